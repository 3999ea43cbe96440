#pragma once

#include "kshared/io/aspect.h"
#include "storage/page_handle.h"

namespace kor {

// An aspect of kind 1: converts whole pages of a file that was written on a machine of the
// other byte order. The page cache hands it every page it loads and every page it writes;
// what a page holds, and so how it is converted, is the business of the implementation.
class I_Aspect_ByteSwap : public I_Aspect {
public:
    static constexpr u16 kKind = 1;

    // Native order to the file's order, in place, before the page is written.
    virtual void OnPageWrite(PageHandle& page) = 0;
    // The file's order to native order, in place, after the page is read.
    virtual void OnPageRead(PageHandle& page) = 0;
};

}  // namespace kor
