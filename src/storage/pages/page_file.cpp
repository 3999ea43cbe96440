/*
 * Grows, cuts and reorders a file of equal pages while an inventory keeps track of where each
 * logical page lies. A new page goes to the end and is then listed, and is cut off again if the
 * listing fails. Freeing copies the last page over the freed one, cuts the end and then removes
 * the entry. `InitPages` has to run before pages are moved, freed or diagnosed, as these use the
 * page objects it makes.
 */
#include "storage/pages/page_file.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

PageFile::PageFile(I_File* file, u32 pageSize)
    : LogicalFile_Imp(file, kIterReadWrite), mPageSize(pageSize), mStoredPageSize(pageSize) {
    // The inventory is made of 4-byte entries, and `DropUnlistedPages` counts mPageSize / 4 of
    // them to an inventory page.
    if (pageSize == 0 || pageSize % 4 != 0)
        throw xInternalError(err::kInvalidParameter, "A page file needs a page size that is a multiple of 4");
}

PageFile::~PageFile() { PageFile::ReleasePages(); }

void* PageFile::QueryInterface(InterfaceID iid) noexcept {
    if (iid == I_PageFile::kIID) return static_cast<I_PageFile*>(this);
    return LogicalFile_Imp::QueryInterface(iid);
}

void PageFile::Create() {
    InitPages();
    LogicalFile_Imp::Create();
    mPageCount = 1;
    mInventoryPageCount = 1;
    SaveHeader();
    put_Length(kHeaderSize + mPageSize);
    LogicalFile_Imp::Flush();
}

void PageFile::Open() {
    InitPages();
    LogicalFile_Imp::Open();
}

void PageFile::Flush() {
    if (mHeaderDirty) SaveHeader();
    if (mPage) mPage->Unlock();
    LogicalFile_Imp::Flush();
}

void PageFile::Close() {
    if (!get_IsOpen()) throw xInternalError(err::kPageFileNotClosed, get_File()->get_Name());
    // Flushing still uses the working page, so the pages are released after it.
    Flush();
    ReleasePages();
    LogicalFile_Imp::Close();
}

void PageFile::InitPages() {
    if (!mInventory) mInventory = new InventoryPage(this);
    if (!mPage) mPage = new Page(this, 0);
}

void PageFile::ReleasePages() {
    mInventory = nullptr;
    mPage = nullptr;
}

bool PageFile::DumpPage(I_OStream* stream, u32 verbosity) {
    if (!mInventory) throw xOSFileError(err::kFileNotOpen, get_File()->get_Name());
    return mInventory->Dump(stream, verbosity);
}

void PageFile::LoadHeader() {
    put_Pos(0);
    mStoredPageSize = ReadULong();
    mInventoryPageCount = ReadULong();
    mHeaderDirty = false;
}

void PageFile::SaveHeader() {
    put_Pos(0);
    WriteULong(mPageSize);
    WriteULong(mInventoryPageCount);
    mStoredPageSize = mPageSize;
    mHeaderDirty = false;
}

void PageFile::RefreshPageCount() {
    LoadHeader();
    const u64 length = get_Length();
    if (length <= kHeaderSize) {
        mPageCount = 0;
        return;
    }
    // A part page at the end does not count: with 4096-byte pages, length 12388 gives (12388 -
    // 4096) / 4096 = 2.
    const u64 pages = (length - kHeaderSize) / mPageSize;
    if (mStoredPageSize != mPageSize || pages > 0xFFFFFFFF || mInventoryPageCount == 0 || mInventoryPageCount > pages) {
        throw xOSFileError(err::kNotADatabaseFile, get_File()->get_Name(), "The header of a page file is damaged");
    }
    mPageCount = u32(pages);
    DropUnlistedPages();
}

void PageFile::DropUnlistedPages() {
    if (!mInventory) return;
    // A process killed with the file open may leave a stored length that counts pages its
    // inventory never came to list (their entries are still 0). They hold no logical page: the
    // next page added takes the place of the first of them.
    const u64 listable = u64(mInventoryPageCount) * (mPageSize / 4);
    // With one inventory page of 1024 entries and 1030 data pages, the count drops to 1 + 1024 =
    // 1025, so the loop below asks only for entries that the inventory has room for.
    if (get_DataPageCount() > listable) mPageCount = u32(mInventoryPageCount + listable);
    while (get_DataPageCount() != 0 && mInventory->get_Item(get_DataPageCount()) == 0) --mPageCount;
}

u64 PageFile::get_PageOffset(u32 n) const {
    if (n == 0 || n > mPageCount) return 0;
    return kHeaderSize + u64(mPageSize) * (n - 1);
}

u32 PageFile::AddPage() {
    // Worked out from the page count, not from the length, so a part page or an unlisted page at
    // the tail is overwritten by the new one.
    const u64 end = kHeaderSize + u64(mPageSize) * mPageCount;
    try {
        Fill(end, mPageSize, false);
    } catch (...) {
        // The count follows the length: a page half made is no page.
        try {
            put_Length(end);
        } catch (...) {
            // A longer file counts the same whole pages; the failure to report is the first.
        }
        throw;
    }
    return ++mPageCount;
}

void PageFile::CutLastPage() {
    if (mPage) mPage->Unlock();
    if (mPageCount <= get_ReservedPageCount()) return;
    // Cutting lets the cache forget the page, and a later regrowth reads zeros.
    put_Length(get_PageOffset(mPageCount));
    // Lowered after the cut, because `get_PageOffset` answers 0 for a page beyond the count.
    --mPageCount;
    if (mPage) mPage->Unload();
}

void PageFile::MovePage(u32 from, u32 to, bool clearSource) {
    const u32 logical = mInventory->Find(from);
    if (logical == 0 || to == 0 || to > mPageCount)
        throw xInternalError(err::kPageNotFound, get_File()->get_Name(), "A moved page is not in the inventory");
    // Noted before the copy: a working page that stands on the source is bound to the new place
    // afterwards and keeps its logical number.
    const bool followsPage = mPage && mPage->get_IsLocked() && mPage->get_PageIndex() == from;
    if (!mMoveBuffer) mMoveBuffer = std::make_unique<u8[]>(mPageSize);
    Read(mMoveBuffer.get(), get_PageOffset(from), mPageSize);
    if (clearSource) Fill(get_PageOffset(from), mPageSize, false);
    Write(mMoveBuffer.get(), get_PageOffset(to), mPageSize);
    mInventory->put_Item(logical, to);
    if (followsPage) {
        const u32 logicalOfPage = mPage->get_LogicalIndex();
        mPage->LoadByPhysicalIndex(to);
        mPage->put_LogicalIndex(logicalOfPage);
    }
}

u32 PageFile::AddLogicalPage(u32 i) {
    const u32 p = AddPage();
    try {
        InsertInventoryItem(i, p);
    } catch (...) {
        CutLastPage();
        throw;
    }
    return p;
}

// With one inventory page and five pages in all, freeing the logical page on physical 3 copies 5
// over 3 and cuts 5. For a moment two entries name page 3; the removal goes by logical number and
// so drops the right one.
void PageFile::FreePage(u32 i) {
    const u32 p = mInventory->get_Item(i);
    const u32 last = mPageCount;
    if (i == 0 || i > get_DataPageCount() || p <= mInventoryPageCount || p > last)
        throw xInternalError(err::kPageNotFound, get_File()->get_Name(), "A freed page is not in the inventory");
    if (p != last) MovePage(last, p, false);
    CutLastPage();
    RemoveInventoryItem(i, p);
}

// `MovePage` refuses a target beyond the page count, so the count rises first. With one inventory
// page and 1025 pages, physical 2 moves to 1026 and is cleared, so the new inventory page starts
// with empty entries.
void PageFile::AddInventoryPage() {
    ++mPageCount;
    MovePage(mInventoryPageCount + 1, mPageCount, true);
    ++mInventoryPageCount;
    SaveHeader();
}

bool PageFile::DiagnoseHeader(I_OStream* stream, u32 verbosity) {
    // Unsaved header values would be lost by reading the stored ones over them.
    if (!mHeaderDirty) PageFile::LoadHeader();
    const u64 length = get_Length();
    const u64 pages = length > kHeaderSize ? (length - kHeaderSize) / mPageSize : 0;
    const bool talk = stream != nullptr && verbosity >= 1;
    if (mStoredPageSize != 4096) {
        if (talk) stream->WriteText("Wrong page size.\n");
        return false;
    }
    if (mInventoryPageCount > pages) {
        if (talk) stream->WriteText("Wrong inventory page count.\n");
        return false;
    }
    mPageCount = u32(pages);
    bool ok = DumpPage(stream, verbosity);
    if (ok) ok = DiagnosePages(stream, verbosity);
    return ok;
}

bool PageFile::DiagnosePages(I_OStream* stream, u32 verbosity) {
    bool allOk = true;
    const u32 n = get_DataPageCount();
    for (u32 i = 1; i <= n; ++i) {
        if (!mPage->LoadByLogicalIndex(i)) {
            allOk = false;
            continue;
        }
        // After the first bad page the others are still looked up, but no longer dumped.
        if (allOk) allOk = mPage->Dump(stream, verbosity);
    }
    mPage->Unload();
    return allOk;
}

}  // namespace kor
