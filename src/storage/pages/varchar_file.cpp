/*
 * Keeps variable-length records in RecID order on 4096-byte pages, with a reference file that
 * holds the first RecID of each data page. A RecID is looked up by a binary search over these
 * references, unless the page already loaded, or the one after it, can serve it. All page work
 * goes through the single page object mVarPage, so a step that loads another page changes what
 * every reference to it shows. Writes append behind the last record or resize one in place,
 * splitting its page when it lacks room. Adding, splitting or freeing a page must change the
 * reference file in step, since page numbers index it.
 */
#include "storage/pages/varchar_file.h"

#include <algorithm>
#include <cstring>

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/record_table.h"
#include "storage/pages/file_bytes.h"

namespace kor {

namespace {

constexpr u32 kVarCharPageSize = 4096;
// Stands in for the first RecID of the page after the last, so that the search takes the last page
// for RecIDs beyond its records too.
constexpr u32 kLastRef = 0xFFFFFFFF;

[[noreturn]] void ThrowNoPage() { throw xInternalError(err::kPageNotFound, String()); }

}  // namespace

VarCharFile::VarCharFile(I_File* file) : PageFile(file, kVarCharPageSize) {}

void VarCharFile::InitPages() {
    if (!get_InventoryPage()) put_Inventory(new InventoryPage(this));
    mVarPage = new VarCharPage(this);
    put_Page(mVarPage.get());
}

// Clearing mVarPage is what makes EnsureHeader refuse work on a closed file.
void VarCharFile::ReleasePages() {
    mVarPage = nullptr;
    PageFile::ReleasePages();
}

void VarCharFile::EnsureHeader() {
    if (!mRefFile) throw xInternalError(err::kNullArgument, "A VarChar file has no reference file");
    // Its pages live while the file is open; one whose open failed still gets asked.
    if (!mVarPage) throw xOSFileError(err::kFileNotOpen, get_File()->get_Name());
    if (get_InventoryPageCount() == 0) RefreshPageCount();
}

// The first RecID comes from the reference file, not from the page. A reference file too short to
// have an entry for p gives 0.
bool VarCharFile::LoadPage(u32 p) {
    if (!mVarPage->LoadByLogicalIndex(p)) return false;
    mVarPage->put_FirstRecID(mRefFile->get_Length() >= u64(p) * 4 ? ReadRef(p) : 0);
    return true;
}

// Pages count from 1 and an entry takes 4 bytes: page 3 has its reference at byte 8.
u32 VarCharFile::ReadRef(u32 p) {
    mRefFile->put_Pos(u64(p - 1) * 4);
    return mRefFile->ReadULong();
}

void VarCharFile::WriteRef(u32 p, RecID first) {
    mRefFile->put_Pos(u64(p - 1) * 4);
    mRefFile->WriteULong(first);
}

// Expects the new page to be in the page count already, so n - p old entries move up. With p = 3
// and n = 5, the 8 bytes at 8 move to 12, and the entry at 8 is written anew.
void VarCharFile::InsertRef(u32 p, RecID first) {
    const u32 n = get_DataPageCount();
    if (n > p) MoveFileBytes(*mRefFile, u64(p - 1) * 4, u64(p) * 4, u64(n - p) * 4);
    WriteRef(p, first);
}

// Closes the gap, then cuts one entry off: for p = 2 of four entries, the 8 bytes at 8 move to 4
// and the length falls from 16 to 12. A missing entry leaves the file unchanged.
void VarCharFile::RemoveRef(u32 p) {
    const u64 length = mRefFile->get_Length();
    if (length < u64(p) * 4) return;
    MoveFileBytes(*mRefFile, u64(p) * 4, u64(p - 1) * 4, length - u64(p) * 4);
    mRefFile->put_Length(length - 4);
}

// True also for a RecID past the end of the last page, where an append would go; callers that need
// an existing record must still ask Contains. The first test keeps the subtraction from wrapping
// below zero.
bool VarCharFile::CanHold(RecID recID) const {
    const VarCharPage& page = *mVarPage;
    if (recID < page.get_FirstRecID()) return false;
    if (recID - page.get_FirstRecID() < page.get_Count()) return true;
    return page.get_LogicalIndex() == get_DataPageCount();
}

// Needs ascending references and low of at least 1, so that mid - 1 cannot wrap. With references
// 1, 40 and 90, RecID 57 ends at page 2, as 40 < 57 < 90. A RecID below the first reference
// throws.
u32 VarCharFile::FindPageByRecID(u32 low, u32 high, RecID recID) {
    const u32 n = get_DataPageCount();
    while (low <= high) {
        const u32 mid = low + (high - low) / 2;
        const RecID first = ReadRef(mid);
        const RecID next = mid < n ? ReadRef(mid + 1) : kLastRef;
        if (recID == first || (first < recID && recID < next)) return mid;
        if (recID < first)
            high = mid - 1;
        else
            low = mid + 1;
    }
    ThrowNoPage();
}

void VarCharFile::LoadPageForRecID(RecID recID) {
    VarCharPage& page = *mVarPage;
    if (page.get_IsLocked()) {
        if (CanHold(recID)) return;
        const u32 logical = page.get_LogicalIndex();
        // In a sequential run the record after the last one here starts the next page, which is
        // then loaded without a search.
        if (CanHold(recID - 1) && logical < get_DataPageCount() && LoadPage(logical + 1)) return;
    }
    const u32 n = get_DataPageCount();
    if (!LoadPage(n == 1 ? 1 : FindPageByRecID(1, n, recID))) ThrowNoPage();
}

// RecIDs run from 1 without gaps, so the last RecID on the last page is the count.
RecID VarCharFile::get_RecordCount() {
    const ParkWhenCrowded park{*this};
    EnsureHeader();
    const u32 n = get_DataPageCount();
    if (n == 0) return 0;
    // Appends keep the last page loaded: it is not read again for every record.
    const VarCharPage& page = *mVarPage;
    if (!(page.get_IsLocked() && page.get_IsLoaded() && page.get_LogicalIndex() == n) && !LoadPage(n)) return 0;
    return mVarPage->get_LastRecID();
}

bool VarCharFile::Holds(RecID recID) {
    const ParkWhenCrowded park{*this};
    if (recID == 0) return false;
    EnsureHeader();
    if (get_DataPageCount() == 0) return false;
    const VarCharPage& page = *mVarPage;
    // A hit on the loaded page answers at once; otherwise the count decides, which may load the
    // last page.
    return (page.get_IsLocked() && page.get_IsLoaded() && page.Contains(recID)) || recID <= get_RecordCount();
}

u32 VarCharFile::ReadValue(RecID recID, void* buffer, u32 maximum) {
    const ParkWhenCrowded park{*this};
    if (recID == 0) return 0;
    EnsureHeader();
    if (get_DataPageCount() == 0) ThrowNoPage();
    LoadPageForRecID(recID);
    // The last page is also loaded for RecIDs behind its records, so the record itself has to be
    // checked.
    if (!mVarPage->Contains(recID)) ThrowNoPage();
    return mVarPage->ReadRecord(recID, buffer, maximum);
}

// Calls the visitor once per page with an inclusive range. If pages hold 1 to 40 and 41 to 90, a
// request for 30 to 50 gives 30 to 40, then 41 to 50. A last beyond the record count is cut to it.
void VarCharFile::ReadPages(RecID first, RecID last, const PageVisitor& visit) {
    const ParkWhenCrowded park{*this};
    if (first == 0) first = 1;
    EnsureHeader();
    if (get_DataPageCount() == 0) return;
    last = std::min(last, get_RecordCount());
    for (RecID recID = first; recID <= last;) {
        LoadPageForRecID(recID);
        const VarCharPage& page = *mVarPage;
        if (!page.Contains(recID)) ThrowNoPage();
        const RecID end = std::min(last, page.get_LastRecID());
        visit(page, recID, end);
        recID = end + 1;
    }
}

// Overwrites an existing record or appends exactly the next one: a last page that starts at 41
// with 10 records accepts 51 and throws for 52. In an empty file that next one is RecID 1.
u32 VarCharFile::WriteValue(RecID recID, const void* buffer, u32 length) {
    const ParkWhenCrowded park{*this};
    if (recID == 0) return 0;
    if (length > kMaxValueLength)
        throw xInternalError(err::kInvalidParameter, "A VarChar value is longer than a page can hold");
    EnsureHeader();
    VarCharPage& page = *mVarPage;
    if (get_DataPageCount() == 0)
        AddPageAt(1, 1);
    else
        LoadPageForRecID(recID);
    page.MarkDirty();
    if (page.Contains(recID)) {
        UpdateRecord(recID, buffer, length);
        return length;
    }
    // Records are appended one after the last, on the last page.
    if (page.get_LogicalIndex() != get_DataPageCount() || recID != page.get_FirstRecID() + page.get_Count())
        throw xInternalError(err::kInvalidParameter, "A VarChar value is appended after a record that is not the last");
    if (!page.HasRoomFor(length)) {
        // The new page is now the loaded one, so `page` below means it and not the full page.
        AddPageAt(get_DataPageCount() + 1, recID);
        page.MarkDirty();
    }
    page.AppendRecord(buffer, length);
    return length;
}

void VarCharFile::UpdateRecord(RecID recID, const void* buffer, u32 length) {
    if (!mVarPage->CanResize(recID, length)) MakeRoom(recID, length);
    // Marked only here because MakeRoom may have left a different page loaded.
    mVarPage->MarkDirty();
    mVarPage->WriteRecord(recID, buffer, length);
}

void VarCharFile::MakeRoom(RecID recID, u32 length) {
    VarCharPage& page = *mVarPage;
    while (!page.CanResize(recID, length)) {
        // A value that fits an empty page fits a page of its own.
        if (page.get_Count() < 2) ThrowNoPage();
        SplitPage(recID, length);
        // SplitPage ends on the new upper page; a record that stayed in the lower half is one page
        // back.
        if (!page.Contains(recID) && !LoadPage(page.get_LogicalIndex() - 1)) ThrowNoPage();
    }
}

// Moves the records from `split` on to a new page right behind this one and leaves that page
// loaded. Both halves pass through mVarPage in turn, so the tail waits in mSplitImage while the
// pages change.
void VarCharFile::SplitPage(RecID recID, u32 length) {
    VarCharPage& page = *mVarPage;
    const RecID split = page.ChooseSplit(recID, length);
    const u32 logical = page.get_LogicalIndex();
    // The new page and its reference come first: files that cannot grow leave every record
    // where it was.
    page.Unload();
    AddLogicalPage(logical + 1);
    try {
        InsertRef(logical + 1, split);
    } catch (...) {
        FreePage(logical + 1);
        throw;
    }
    if (!page.LoadByLogicalIndex(logical)) ThrowNoPage();
    if (!mSplitImage) mSplitImage = std::make_unique<u8[]>(kVarCharPageSize);
    std::memset(mSplitImage.get(), 0, kVarCharPageSize);
    page.MarkDirty();
    page.MoveTail(split, mSplitImage.get());
    page.Unload();
    if (!page.LoadByLogicalIndex(logical + 1)) ThrowNoPage();
    page.MarkDirty();
    std::memcpy(page.get_Data(), mSplitImage.get(), kVarCharPageSize);
    // Set by hand, as LoadPage, which would take it from the reference file, is not used here.
    page.put_FirstRecID(split);
}

// Writes the reference without shifting others, so p must lie behind the last page; a page in the
// middle needs InsertRef. The new page stays loaded for the caller.
void VarCharFile::AddPageAt(u32 p, RecID first) {
    AddLogicalPage(p);
    try {
        if (!mVarPage->LoadByLogicalIndex(p)) ThrowNoPage();
        mVarPage->put_FirstRecID(first);
        WriteRef(p, first);
    } catch (...) {
        // A page without its reference would be found for the wrong records.
        mVarPage->Unload();
        FreePage(p);
        throw;
    }
}

// Makes the record count n, by adding empty records or by cutting from the end. From 100 records
// to 30, with 40 on the last page and 60 before it, r is 70: the last page goes whole, then 30 of
// the 60 are dropped.
void VarCharFile::Compact(u32 n) {
    const ParkWhenCrowded park{*this};
    EnsureHeader();
    if (get_DataPageCount() == 0 && n == 0) return;
    VarCharPage& page = *mVarPage;
    RecID current = 0;
    if (get_DataPageCount() != 0 && LoadLastPage()) current = page.get_LastRecID();
    if (n > current) {
        AddEmptyRecords(n - current);
        return;
    }
    u32 r = current - n;
    while (r > 0 && page.get_IsLocked()) {
        if (r >= page.get_Count()) {
            // Read before the call, which leaves the page before loaded.
            const u32 p = page.get_LogicalIndex();
            r = TruncateRecords(r);
            RemoveRef(p);
        } else {
            r = TruncateRecords(r);
        }
    }
}

// Drops up to m records from the loaded last page and answers how many remain to be dropped from
// earlier pages. When m equals the count, the page is freed rather than kept empty.
u32 VarCharFile::TruncateRecords(u32 m) {
    VarCharPage& page = *mVarPage;
    const u32 count = page.get_Count();
    if (m >= count) {
        const u32 logical = page.get_LogicalIndex();
        FreePage(logical);
        // The page before takes its first RecID from the reference file, so that the next
        // append lands after its own last record.
        if (logical != 1) LoadPage(logical - 1);
        return m - count;
    }
    page.MarkDirty();
    page.DropLast(u16(m));
    return 0;
}

// Fills the last page before adding new ones.
void VarCharFile::AddEmptyRecords(u32 n) {
    VarCharPage& page = *mVarPage;
    RecID next = 1;
    if (get_DataPageCount() != 0 && LoadLastPage()) {
        page.MarkDirty();
        n = page.AppendEmpty(n);
        next = page.get_LastRecID() + 1;
    }
    while (n > 0) {
        AddPageAt(get_DataPageCount() + 1, next);
        page.MarkDirty();
        const u32 left = page.AppendEmpty(n);
        // AppendEmpty answers what did not fit: if 400 of 1000 are left and next was 51, 600 were
        // placed and the next page starts at 651.
        next += n - left;
        n = left;
    }
}

// Walks the pages in order and derives each first RecID from the counts before it: pages with 40
// and 50 records make page 3 start at 91. Without a stream the findings show only in the result,
// and without a table the total is not compared.
bool VarCharFile::Diagnose(I_OStream* stream, u32 verbosity, const I_RecordTable* table, u32 maxLength) {
    DiagnoseReporter section(stream, verbosity, 4, String("VarCharFile"));
    bool result = true;
    bool refWrong = false;
    RecID expected = 1;
    u64 total = 0;
    try {
        EnsureHeader();
    } catch (const xException& e) {
        if (stream != nullptr) {
            stream->WriteText(e.what());
            stream->WriteChar('\n');
        }
        section.put_Result(false);
        return false;
    }
    const u32 n = get_DataPageCount();
    VarCharPage& page = *mVarPage;
    for (u32 p = 1; p <= n; ++p) {
        try {
            if (!LoadPage(p)) continue;
            if (page.get_FirstRecID() != expected && stream != nullptr) {
                stream->WriteText("(!) FirstRecID is not correct");
                stream->WriteText(" Must be ");
                stream->WriteUNumber(expected);
                stream->WriteText(" but it is ");
                stream->WriteUNumber(page.get_FirstRecID());
                stream->WriteChar('\n');
            }
            if (mRefFile->get_Length() < u64(p) * 4 || ReadRef(p) != expected) {
                // Only noted here, so that the message about the reference file appears once,
                // after the walk.
                refWrong = true;
                result = false;
            }
            if (!page.CheckPage(stream, verbosity, table, maxLength)) {
                result = false;
                if (stream != nullptr) {
                    stream->WriteText("...........Page ");
                    stream->WriteUNumber(p);
                    stream->WriteChar('\n');
                }
            }
            expected += page.get_Count();
            total += page.get_Count();
        } catch (const xException&) {
            // A page that cannot be read is skipped; it is still a finding.
            result = false;
        }
    }
    if (refWrong && stream != nullptr) stream->WriteText("(!) RefFile is not correct. Must be rebuilt.\n");
    if (table != nullptr && total != table->get_PhysicalRecordCount()) {
        result = false;
        if (stream != nullptr)
            stream->WriteText("(!) Total number of records on VarChar pages does not match table's record count.\n");
    }
    section.put_Result(result);
    return result;
}

}  // namespace kor
