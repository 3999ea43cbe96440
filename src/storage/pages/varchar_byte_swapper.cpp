/*
 * Passes a page to the VarCharPage conversion only when its position in the file lies behind the
 * inventory pages.
 */
#include "storage/pages/varchar_byte_swapper.h"

#include "storage/cache.h"
#include "storage/pages/varchar_file.h"

namespace kor {

bool VarChar_ByteSwapper::IsDataPage(const PageHandle& page) const {
    const PageDescriptor* descriptor = page.get_Descriptor();
    if (descriptor == nullptr) return false;
    const u64 offset = descriptor->position;
    // The header page and the inventory pages come first: two inventory pages of 4096 bytes put
    // the first data page at 12288.
    return offset > PageFile::kHeaderSize && offset >= u64(mFile->get_InventoryPageCount() + 1) * mFile->get_PageSize();
}

void VarChar_ByteSwapper::SwapForWrite(PageHandle& page) {
    if (IsDataPage(page)) VarCharPage::SwapForWrite(page.get_Start(), page.get_Size());
}

void VarChar_ByteSwapper::SwapAfterRead(PageHandle& page) {
    if (IsDataPage(page)) VarCharPage::SwapAfterRead(page.get_Start(), page.get_Size());
}

}  // namespace kor
