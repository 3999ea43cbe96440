#pragma once

#include "kshared/base/unknown.h"
#include "storage/page_handle.h"

namespace kor {

class Page;

// Converts the pages of one page kind between the byte order of the file and the machine's.
// A file of the other byte order carries one through a File_Aspect_ByteSwapped; the cache
// calls it with every page it reads and every page it writes, and the page's position tells
// the swapper what the page holds.
class I_Page_ByteSwapper : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1651;

    virtual void Bind(Page* page) = 0;
    // Native order to the file's, in place on the page image.
    virtual void SwapForWrite(PageHandle& page) = 0;
    // The file's order to native, in place on the page image.
    virtual void SwapAfterRead(PageHandle& page) = 0;
};

// Reverses the byte order of `count` u32 values in place.
void SwapULongArray(void* values, u32 count);
// Reverses the byte order of `count` u16 values in place.
void SwapUShortArray(void* values, u32 count);

}  // namespace kor
