/*
 * Ties a file to its page cache: construction hangs the aspect on the file's host, host messages
 * empty the cache of the file's pages, and the getters pass on the volume file's byte order and
 * ciphers.
 */
#include "storage/file_aspect_cached.h"

#include <cassert>

#include "storage/byte_swap_aspect.h"
#include "storage/cache.h"
#include "storage/volume_file.h"

namespace kor {

File_Aspect_Cached::File_Aspect_Cached(I_File* file, Cache* cache)
    : mFile(file),
      mHost(static_cast<I_AspectHost*>(file->QueryInterface(I_AspectHost::kIID))),
      mCache(cache),
      mVolumeFile(VolumeFileOf(file)) {
    assert(mHost != nullptr);
    if (mHost != nullptr) mHost->AddAspect(this);
}

File_Aspect_Cached::~File_Aspect_Cached() {
    // Dirty pages still held here are lost, since ForgetPages writes nothing; a release message
    // has to come first to save them.
    if (mPageCount != 0) mCache->ForgetPages(this);
}

smart_ptr<I_AspectHost> File_Aspect_Cached::get_Host() const { return smart_ptr<I_AspectHost>(mHost); }

i32 File_Aspect_Cached::HandleMessage(i32 message, void*) {
    if ((message == kMessageReleasePages || message == kMessageDiscardPages) && mPageCount != 0) {
        // The extra reference keeps this object alive until ReleasePages returns, even if its
        // other holders let go meanwhile.
        smart_ptr<File_Aspect_Cached> keep(this);
        // Only the release message writes dirty pages back; discard drops them unwritten.
        mCache->ReleasePages(this, message == kMessageReleasePages);
    }
    return 0;
}

// A file that is not a volume's counts as native order, and below as plain.
bool File_Aspect_Cached::get_NeedsSwap() const { return mVolumeFile != nullptr && mVolumeFile->get_IsByteSwapped(); }

I_Encryptor* File_Aspect_Cached::get_Encryptor(u32 direction) const {
    return mVolumeFile == nullptr ? nullptr : mVolumeFile->get_Encryptor(direction);
}

I_Aspect_ByteSwap* File_Aspect_Cached::get_ByteSwapAspect() const {
    return mHost == nullptr ? nullptr : dynamic_cast<I_Aspect_ByteSwap*>(mHost->get_Aspect(I_Aspect_ByteSwap::kKind));
}

File_Aspect_Cached* GetCachedAspect(I_File* file) {
    if (file == nullptr) return nullptr;
    auto* host = static_cast<I_AspectHost*>(file->QueryInterface(I_AspectHost::kIID));
    // An aspect of another class under the same kind gives null.
    return host == nullptr ? nullptr : dynamic_cast<File_Aspect_Cached*>(host->get_Aspect(File_Aspect_Cached::kKind));
}

}  // namespace kor
