/*
 * Keeps the table from logical to physical page numbers in step as pages come and go. Insert and
 * Remove expect the page count to be changed already; they shift the entries behind the place and
 * let the inventory grow or shrink by a page when the entries cross a page boundary. Single
 * entries go through the logical file's current position, which get_Item and put_Item move, while
 * block reads and shifts name their own offsets. The two counters tally entries, not calls.
 */
#include "storage/pages/inventory_page.h"

#include <algorithm>

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/pages/file_bytes.h"
#include "storage/pages/page_file.h"

namespace kor {

namespace {

// Entries moved or scanned with one read.
constexpr u32 kBlockEntries = 1024;

}  // namespace

InventoryPage::InventoryPage(PageFile* file)
    : Page(file, 0), mLogical(file), mPageSize(file->get_PageSize()), mPerPage(file->get_PageSize() / 4) {}

u32 InventoryPage::get_Item(u32 i) {
    ++mReads;
    mLogical->put_Pos(EntryOffset(i));
    return mLogical->ReadULong();
}

void InventoryPage::put_Item(u32 i, u32 physical) {
    ++mWrites;
    mLogical->put_Pos(EntryOffset(i));
    mLogical->WriteULong(physical);
}

u32 InventoryPage::Find(u32 physical) {
    // Compared in the file's byte order, a block of entries at a time.
    const u32 wanted = mLogical->get_IsSwapped() ? ReversedBytes(physical) : physical;
    const u32 n = get_File()->get_DataPageCount();
    u32 block[kBlockEntries];
    for (u32 first = 1; first <= n; first += kBlockEntries) {
        const u32 count = std::min(kBlockEntries, n - first + 1);
        mLogical->Read(block, EntryOffset(first), count * 4);
        for (u32 k = 0; k < count; ++k) {
            if (block[k] == wanted) {
                // Only the entries up to the match count as read, although the whole block was
                // fetched.
                mReads += k + 1;
                return first + k;
            }
        }
        mReads += count;
    }
    return 0;
}

void InventoryPage::MoveEntries(u32 from, u32 to, u32 count) {
    // The count is widened before it is multiplied, so the byte count cannot overflow 32 bits.
    MoveFileBytes(*mLogical, EntryOffset(from), EntryOffset(to), u64(count) * 4);
    mReads += count;
    mWrites += count;
}

void InventoryPage::Insert(u32 i, u32 physical) {
    PageFile* file = get_File();
    const u32 n = file->get_DataPageCount() - 1;
    // Here n is the count before the new page. Entry n + 1 needs room before the shift writes to
    // it: with 4096-byte pages one inventory page holds 1024 entries, so the 1025th brings a
    // second.
    if (n >= file->get_InventoryPageCount() * mPerPage) file->AddInventoryPage();
    // With i = 3 and n = 5, entries 3 to 5 move to 4 to 6; an append at n + 1 moves nothing.
    if (n >= i) MoveEntries(i, i + 1, n - i + 1);
    put_Item(i, physical);
}

void InventoryPage::Remove(u32 i) {
    PageFile* file = get_File();
    const u32 n = file->get_DataPageCount();
    if (i > n + 1) return;
    // The hook runs before the shift, while entry i still holds its value.
    OnRemove(i);
    if (n >= i) MoveEntries(i + 1, i, n - i + 1);
    // The removed page is no longer in n, so the old last entry sits at n + 1 and is cleared to
    // keep the entries past the end at 0.
    put_Item(n + 1, 0);
    if (n <= (file->get_InventoryPageCount() - 1) * mPerPage) DropInventoryPage();
}

void InventoryPage::DropInventoryPage() {
    PageFile* file = get_File();
    const u32 inventoryPages = file->get_InventoryPageCount();
    if (inventoryPages <= 1) return;
    // The count goes down first, so that the page taking the inventory page's place is a data
    // page from the start, also for a cache that converts data pages on their way out.
    file->put_InventoryPageCount(inventoryPages - 1);
    // The last physical page fills the gap before the cut, which would otherwise take a data page.
    // With no data page behind it, the inventory page is itself the last one and needs no move.
    if (file->get_PageCount() > inventoryPages) file->MovePage(file->get_PageCount(), inventoryPages, false);
    file->SaveHeader();
    file->CutLastPage();
}

u8 InventoryPage::get_Fragmentation() {
    const u32 n = get_File()->get_DataPageCount();
    if (n < 2) return 0;
    u32 block[kBlockEntries];
    u32 previous = 0;
    u32 downs = 0;
    const bool swapped = mLogical->get_IsSwapped();
    for (u32 first = 1; first <= n; first += kBlockEntries) {
        const u32 count = std::min(kBlockEntries, n - first + 1);
        mLogical->Read(block, EntryOffset(first), count * 4);
        for (u32 k = 0; k < count; ++k) {
            // Finding which entry is larger needs native values, unlike the equality test in Find.
            const u32 entry = swapped ? ReversedBytes(block[k]) : block[k];
            if (first + k > 1 && previous > entry) ++downs;
            // Kept across blocks, so the step from entry 1024 to 1025 is compared too.
            previous = entry;
        }
        mReads += count;
    }
    return u8(downs / (n - 1));
}

bool InventoryPage::DiagnoseSelf(I_OStream* stream, u32 verbosity) {
    DiagnoseReporter section(stream, verbosity, 4, String());
    PageFile* file = get_File();
    const u32 n = file->get_DataPageCount();
    const u32 total = file->get_PageCount();
    bool numbersOk = true;
    u64 sum = 0;
    for (u32 i = 1; i <= n; ++i) {
        const u32 value = DecodeItem(get_Item(i));
        if (value < 1 || value > total) {
            numbersOk = false;
            break;
        }
        sum += value;
    }
    const u32 first = file->get_InventoryPageCount() + 1;
    // Data pages fill first to total without gaps, so their numbers form a series: with one
    // inventory page and 4 pages in all, (2 + 4) × 3 / 2 = 9 = 2 + 3 + 4.
    const u64 expected = total >= first ? (u64(first) + total) * (total - first + 1) / 2 : 0;
    const bool sumOk = sum == expected;
    if (stream != nullptr) {
        if (numbersOk && sumOk) {
            if (verbosity >= 3) stream->WriteText("Inventory pages OK.\n");
        } else {
            if (!numbersOk) stream->WriteText("Inventory pages have wrong physical page number.");
            if (!sumOk) stream->WriteText("Inventory pages have wrong sum of physical page numbers.");
        }
    }
    section.put_Result(numbersOk && sumOk);
    return numbersOk && sumOk;
}

}  // namespace kor
