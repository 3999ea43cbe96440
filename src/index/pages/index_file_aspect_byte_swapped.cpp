#include "index/pages/index_file_aspect_byte_swapped.h"

#include "index/index.h"
#include "storage/cache.h"

namespace kor {

Index_File_Aspect_ByteSwapped::Index_File_Aspect_ByteSwapped(I_File* file, Index_Imp* index)
    : File_Aspect_ByteSwapped(file), mIndex(index) {}

void Index_File_Aspect_ByteSwapped::OnPageWrite(PageHandle& page) {
    if (const u32 physical = DataPageOf(page)) mIndex->SwapPageOnSave(page.get_Start(), physical);
}

void Index_File_Aspect_ByteSwapped::OnPageRead(PageHandle& page) {
    if (const u32 physical = DataPageOf(page)) mIndex->SwapPageOnLoad(page.get_Start(), physical);
}

// Page 0 is the header; the inventory pages follow it.
u32 Index_File_Aspect_ByteSwapped::DataPageOf(const PageHandle& page) const {
    const PageDescriptor* descriptor = page.get_Descriptor();
    if (descriptor == nullptr) return 0;
    const u64 offset = descriptor->position;
    constexpr u64 kPageSize = IndexPageStore::kPageSize;
    const u64 firstData = (u64{mIndex->get_Store().get_InventoryPageCount()} + 1) * kPageSize;
    if (offset == 0 || ((offset >> 32) == 0 && offset < firstData)) return 0;
    return static_cast<u32>(offset / kPageSize);
}

}  // namespace kor
