#include "storage/pages/file_aspect_byte_swapped.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

File_Aspect_ByteSwapped::File_Aspect_ByteSwapped(I_File* file, I_Page_ByteSwapper* swapper)
    : mFile(file), mSwapper(swapper) {
    I_AspectHost* host = get_Host().get();
    if (host == nullptr || swapper == nullptr)
        throw xInternalError(err::kNullArgument, "A byte-swap aspect needs a file with aspects and a swapper");
    host->AddAspect(this);
}

smart_ptr<I_AspectHost> File_Aspect_ByteSwapped::get_Host() const {
    return smart_ptr<I_AspectHost>(static_cast<I_AspectHost*>(mFile->QueryInterface(I_AspectHost::kIID)));
}

}  // namespace kor
