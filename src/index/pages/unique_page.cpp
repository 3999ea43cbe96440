/*
 * Searches, edits, splits and merges index pages that hold sorted entries of one fixed size, and
 * converts them between byte orders. Locate does the binary search and leaves its result in
 * mCurrent and mFound. Inserts and lookups build on that result, so it must come from the page
 * that is loaded at that moment. Range queries turn two values into bookmarks and then walk the
 * pages between them. The swapper at the end works on raw page images and shares no state with the
 * page object.
 */
#include "index/pages/unique_page.h"

#include <algorithm>
#include <cstring>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index.h"

namespace kor {

Index_Unique_Page::Index_Unique_Page(Index_Imp& index)
    : Index_Page_imp(index, kHeaderSize), mEntrySize(static_cast<u16>(mValueSize + 4)) {}

u16 Index_Unique_Page::get_FreeSpace() const {
    // With 4-byte values an entry takes 8 bytes, so 100 entries use 4 + 800 = 804 bytes and leave
    // 3292. A count that would run past the page gives 0 rather than a wrapped difference.
    const u64 used = kHeaderSize + u64{get_Count()} * mEntrySize;
    return used >= kPageSize ? 0 : static_cast<u16>(kPageSize - used);
}

// Finds the first entry not less than the key. On a miss mCurrent is the place where the key
// belongs: with 10, 20, 30 on the page, 25 ends at entry 2 and 35 at entry 3, one past the last.
bool Index_Unique_Page::Locate(IndexSearchState& state) {
    mCurrent = get_Entry(0);
    // The count is cut to the capacity so that a damaged header cannot send the search beyond the
    // page.
    const u32 n = std::min(get_Count(), get_Capacity());
    if (n == 0) return mFound = false;
    u32 lo = 0, hi = n;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        if (state.key->CompareToIndexValue(get_Entry(mid), 0, mSwap) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    mCurrent = get_Entry(lo);
    // The test of lo comes first because at lo == n there is no entry to compare.
    mFound = lo < n && state.key->CompareToIndexValue(mCurrent, 0, mSwap) == 0;
    return mFound;
}

// Compares the key with the two ends of the page only. kPosOnPage therefore means that the key
// belongs here, not that it is present, and an empty page accepts any key.
void Index_Unique_Page::FindPosition(IndexSearchState& state) {
    state.lastTestedPage = get_LogicalIndex();
    const u32 n = get_Count();
    if (n == 0) {
        state.position = kPosOnPage;
        return;
    }
    if (state.key->CompareToIndexValue(get_Entry(0), 0, mSwap) < 0)
        state.position = kPosBefore;
    else
        state.position = state.key->CompareToIndexValue(get_Entry(n - 1), 0, mSwap) > 0 ? kPosAfter : kPosOnPage;
}

void Index_Unique_Page::InsertAtPosition(IndexSearchState& state) {
    // A positioned insert makes the new entry the only one on the page: the count becomes 1 and no
    // earlier search result is read.
    if (state.positioned) {
        MarkDirty();
        put_Count(1);
        state.key->CopyToIndex(get_Entry(0), mSwap);
        StoreU32(get_Entry(0) + mValueSize, state.recID);
        state.keyChanged = true;
        state.positioned = false;
        return;
    }
    // This path relies on a Locate of the same key on this page, and on room for one more entry,
    // since the entries from mCurrent on move up by one.
    if (mFound) throw xIndexError(err::kDuplicateKey);
    MarkDirty();
    u8* end = get_Entry(get_Count());
    std::memmove(mCurrent + mEntrySize, mCurrent, static_cast<size_t>(end - mCurrent));
    state.key->CopyToIndex(mCurrent, mSwap);
    StoreU32(mCurrent + mValueSize, state.recID);
    put_Count(get_Count() + 1);
    state.keyChanged = true;
}

// Throws on the duplicate while the entries are still untouched. A positioned insert is exempt
// because mFound does not describe its target.
void Index_Unique_Page::RefuseBeforeSplit(const IndexSearchState& state) {
    if (!state.positioned && mFound) throw xIndexError(err::kDuplicateKey);
}

void Index_Unique_Page::RemoveAtPosition(IndexSearchState& state) {
    // The search is run again here, so no earlier Locate is needed. A key to be removed that is
    // not on its page means the index contradicts itself.
    if (!Locate(state)) throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
    MarkDirty();
    u8* end = get_Entry(get_Count());
    std::memmove(mCurrent, mCurrent + mEntrySize, static_cast<size_t>(end - mCurrent - mEntrySize));
    // Clears the slot freed at the end, which keeps the bytes behind the last entry zero.
    std::memset(end - mEntrySize, 0, mEntrySize);
    put_Count(get_Count() - 1);
    state.keyChanged = true;
}

// Splits the full page in `image`: its upper half goes to the loaded page, its lower half stays in
// the image. Of 5 entries, 2 stay and 3 move.
void Index_Unique_Page::TakeUpperPart(u8* image) {
    u8* page = mData;
    // mData points at the image for a while so that the entry and count accessors work on it; it
    // must be set back before returning.
    put_Data(image);
    const u32 count = get_Count();
    const u32 kept = count / 2;
    const size_t moved = static_cast<size_t>(count - kept) * mEntrySize;
    std::memcpy(page + kHeaderSize, get_Entry(kept), moved);
    std::memset(get_Entry(kept), 0, moved);
    put_Count(kept);
    StoreU32(page, count - kept);
    put_Data(page);
}

// Appends the entries of `image` behind those of page `target`. Nothing is compared or measured
// here, so the keys must all be greater than the target's and both sets must fit on one page.
void Index_Unique_Page::MergeInto(const u8* image, u32 target) {
    const u32 count = LoadU32(image) & 0xFFFF;
    LoadByLogicalIndex(target);
    MarkDirty();
    std::memcpy(get_Entry(get_Count()), image + kHeaderSize, static_cast<size_t>(count) * mEntrySize);
    put_Count(get_Count() + count);
}

// Searches.

bool Index_Unique_Page::FindCount(const I_Value& value, u32& count) {
    count = 0;
    if (mIndex.get_KeyCount() == 0) return false;
    IndexSearchState state(&value, 0, false);
    mIndex.LocatePage(state);
    if (!Locate(state)) return false;
    count = 1;
    return true;
}

void Index_Unique_Page::FindRecIDs(const I_Value& value, Set& set, u32& remaining) {
    IndexSearchState state(&value, 0, false);
    mIndex.LocatePage(state);
    if (Locate(state) && remaining != 0) {
        --remaining;
        set.Append(get_EntryRecID(mCurrent));
    }
}

void Index_Unique_Page::CollectEntries(u32 a, u32 b, Set& set, u32& remaining) const {
    // Takes the entries from a up to but not including b. This test also keeps b - a from wrapping
    // below zero.
    if (b <= a) return;
    const u32 take = std::min(b - a, remaining);
    for (u32 i = 0; i < take; ++i) set.Append(get_EntryRecID(get_Entry(a + i)));
    remaining -= take;
}

// Bookmarks limit only the first and the last page; pages between them are taken whole. The walk
// ends early once `remaining` is used up, and the result tells whether any record was added.
bool Index_Unique_Page::CollectRange(Set& set, BookMarkRange& range, u32& remaining) {
    const u32 before = remaining;
    for (u32 p = range.firstPage; p <= range.lastPage && remaining != 0; ++p) {
        if (!LoadByLogicalIndex(p)) break;
        const u32 count = std::min(get_Count(), get_Capacity());
        const u32 a = (p == range.firstPage && range.start.kind == BookMark::kPlace) ? range.start.entry : 0;
        u32 b = count;
        // The end bookmark names the last entry wanted, hence the + 1. An entry number beyond the
        // page is cut to its count.
        if (p == range.lastPage && range.end.kind == BookMark::kPlace) b = std::min<u32>(range.end.entry + 1u, count);
        CollectEntries(a, b, set, remaining);
    }
    return remaining != before;
}

// Gives the first entry inside the range. With 10, 20, 30 on the page, an inclusive 20 gives entry
// 1, an exclusive 20 gives entry 2, and 25 gives entry 2 either way.
BookMark Index_Unique_Page::get_LowBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) {
    IndexSearchState state(&value, 0, false);
    if (range.firstPage != 0) state.lowPage = range.firstPage;
    mIndex.LocatePage(state);
    const bool found = Locate(state);
    u32 page = get_LogicalIndex();
    u32 i = static_cast<u32>(mCurrent - get_Entry(0)) / mEntrySize;
    if (found && !inclusive) ++i;
    // A start behind the last entry is the first entry of the next page, or After when there is no
    // further page.
    if (i >= get_Count()) {
        ++page;
        i = 0;
    }
    if (page > mIndex.get_DataPageCount()) return BookMark::After();
    if (page == mIndex.get_FirstLeafPage() && i == 0 && !found && inclusive) return BookMark::Before();
    return BookMark::Place(page, static_cast<u16>(i));
}

// Gives the last entry inside the range. With 10, 20, 30 on the page, an inclusive 20 gives entry
// 1, an exclusive 20 gives entry 0, and 25 gives entry 1.
BookMark Index_Unique_Page::get_HighBookMark(const I_Value& value, bool inclusive, BookMarkRange&) {
    IndexSearchState state(&value, 0, false);
    mIndex.LocatePage(state);
    const bool found = Locate(state);
    u32 page = get_LogicalIndex();
    u32 i = static_cast<u32>(mCurrent - get_Entry(0)) / mEntrySize;
    u16 entry;
    if (!inclusive || !found) {
        // Nothing on this page is low enough, so the range ends with the whole page before it, or
        // is Before when that lies ahead of the first leaf.
        if (i == 0) {
            --page;
            entry = BookMark::kPastLastEntry;
        } else {
            entry = static_cast<u16>(i - 1);
        }
    } else {
        entry = static_cast<u16>(i);
    }
    if (page < mIndex.get_FirstLeafPage()) return BookMark::Before();
    return BookMark::Place(page, entry);
}

void Index_Unique_Page::EstimateCount(BookMarkRange& range) {
    Index_Page_imp::EstimateCount(range);
    // Counts every page as full, a ceiling rather than an exact number: pages 3 to 5 at 511
    // entries each give 1533.
    range.count = range.firstPage > range.lastPage ? 0 : get_Capacity() * (range.lastPage - range.firstPage + 1);
}

bool Index_Unique_Page::DiagnoseSelf(I_OStream* stream, u32 verbosity) {
    const char* failure = nullptr;
    // Reads all 32 bits, unlike get_Count, so that stray high bits are noticed too. The entries
    // are compared only when the count fits the page.
    const u32 count = LoadU32(mData);
    if (count > get_Capacity()) {
        failure = "Corrupted Header. ";
    } else {
        const I_Value& key = mIndex.get_Key();
        for (u32 i = 0; i + 1 < count; ++i)
            if (key.CompareIndexValues(get_Entry(i), get_Entry(i + 1), mSwap) >= 0) {
                failure = "Values have wrong order! ";
                break;
            }
    }
    if (stream != nullptr && verbosity >= 3) stream->WriteText(failure == nullptr ? "OK." : failure);
    return failure == nullptr;
}

// Byte order.

void Index_Unique_Page_ByteSwapper::SwapNumbers(u8* image, u32 count) const {
    const u32 entrySize = mValueSize + 4;
    // Limits a damaged count to what a page can hold, so the loop stays inside the image.
    count = std::min(count, (IndexPageStore::kPageSize - Index_Unique_Page::kHeaderSize) / entrySize);
    SwapU32At(image);
    for (u32 i = 0; i < count; ++i) SwapU32At(image + Index_Unique_Page::kHeaderSize + i * entrySize + mValueSize);
}

// The count has to be read before SwapNumbers turns it around; here it is still in native order.
void Index_Unique_Page_ByteSwapper::SwapForWrite(u8* image, u32) const { SwapNumbers(image, LoadU32(image)); }

void Index_Unique_Page_ByteSwapper::SwapAfterRead(u8* image, u32) const {
    // The count just read is in the other order, so it is turned for the loop bound: a 3 arrives
    // as 0x03000000.
    SwapNumbers(image, __builtin_bswap32(LoadU32(image)));
}

}  // namespace kor
