/*
 * Ties a byte-swap aspect to its file: both constructors end by registering the object with the
 * file's aspect host, and throw when there is none.
 */
#include "storage/pages/file_aspect_byte_swapped.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

File_Aspect_ByteSwapped::File_Aspect_ByteSwapped(I_File* file, I_Page_ByteSwapper* swapper)
    : mFile(file), mSwapper(swapper) {
    // The page hooks call the swapper without checking it, so null is refused here.
    if (swapper == nullptr) throw xInternalError(err::kNullArgument, "A byte-swap aspect needs a swapper");
    AddToHost();
}

// Leaves the swapper null, so a derived class must override both page hooks.
File_Aspect_ByteSwapped::File_Aspect_ByteSwapped(I_File* file) : mFile(file) { AddToHost(); }

void File_Aspect_ByteSwapped::AddToHost() {
    // The file is tested first because get_Host dereferences it.
    I_AspectHost* host = mFile != nullptr ? get_Host().get() : nullptr;
    if (host == nullptr) throw xInternalError(err::kNullArgument, "A byte-swap aspect needs a file with aspects");
    host->AddAspect(this);
}

smart_ptr<I_AspectHost> File_Aspect_ByteSwapped::get_Host() const {
    return smart_ptr<I_AspectHost>(static_cast<I_AspectHost*>(mFile->QueryInterface(I_AspectHost::kIID)));
}

}  // namespace kor
