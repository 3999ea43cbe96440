#pragma once

#include "storage/pages/file_aspect_byte_swapped.h"

namespace kor {

class Index_Imp;

// The byte-swap aspect of an index file of the other byte order. The cache hands it every
// page it reads or writes; the data pages go on to the index, whose page swapper knows what
// they hold. The header and the inventory pages are left alone: they hold plain numbers,
// which the page file converts as it reads and writes them.
class Index_File_Aspect_ByteSwapped final : public File_Aspect_ByteSwapped {
public:
    // Adds itself to the file's aspects; the index must outlive it or take it off first.
    Index_File_Aspect_ByteSwapped(I_File* file, Index_Imp* index);

    void OnPageWrite(PageHandle& page) override;
    void OnPageRead(PageHandle& page) override;

private:
    // The physical page at the handle's place when it is a data page; else 0.
    u32 DataPageOf(const PageHandle& page) const;

    Index_Imp* mIndex;
};

}  // namespace kor
