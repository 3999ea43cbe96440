/*
 * Moves a position along with reads and writes made directly on a file, and picks the kind of
 * iterator that suits a file.
 */
#include "storage/file_iterator.h"

#include "storage/file_aspect_cached.h"
#include "storage/file_iterator_not_cached.h"
#include "storage/file_iterator_ram.h"

namespace kor {

u32 FileIterator_imp::Read(void* buffer, u32 count) {
    const u32 done = mFile->Read(buffer, mPos, count);
    mPos += done;
    return done;
}

u32 FileIterator_imp::Write(const void* buffer, u32 count) {
    const u32 done = mFile->Write(buffer, mPos, count);
    mPos += done;
    return done;
}

smart_ptr<I_FileIterator> CreateFileIterator(I_File* file, u32 mode) {
    if (file == nullptr) return nullptr;
    // The cache is asked first, so a file in memory that also has a cached aspect goes through the
    // cache.
    if (GetCachedAspect(file) != nullptr) return CreateCachedFileIterator(file, mode);
    if (auto* ram = dynamic_cast<File_RAM_Base*>(file)) return smart_ptr<I_FileIterator>(new FileIterator_RAM(ram));
    return smart_ptr<I_FileIterator>(new FileIterator_NotCached(file));
}

}  // namespace kor
