/*
 * Keeps leaf pages on which one key can stand for many RecIDs: entries of a value and a counter
 * grow from the header upwards, and the RecID lists grow from the page end down towards them. No
 * offsets are stored, so an entry's list is found by adding up the counters before it. A key whose
 * list outgrows its page runs on over a chain of big pages, each repeating the key with a counter
 * of its own. Binding a page forgets the last search; Locate then sets mCurrent and mFound, from
 * which inserting, removing and collecting work. Changes must keep counters, header counts and
 * mEntryCount in step.
 */
#include "index/pages/not_unique_page.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index.h"
#include "kor/engine.h"

namespace kor {

namespace {

// The first place in a list of `n` RecIDs, descending with the address, whose RecID is not
// greater than `key`; n when every one is greater.
u32 DescendingPlace(const u8* list, u32 n, u32 key) {
    // An equal RecID gives its own place, so callers still have to compare the RecID found there.
    // In the list 90, 70, 40 the key 70 gives 1, 50 gives 2 and 10 gives 3, which is n.
    u32 lo = 0, hi = n;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (LoadU32(list + 4 * mid) > key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The bytes the processor fetches from memory at once.
constexpr u32 kMemoryLine = 64;
// The lines of a page's entries asked for before its header says how many there are.
constexpr u32 kEarlyLines = 32;
// The bytes on either side of a guessed entry asked for with it: a guess from the first keys of
// the page and the next is seldom more than a few entries off.
constexpr u32 kGuessReach = 96;

// The longest value text a dump shows.
constexpr i32 kDumpTextRoom = 256;

// Makes room for one RecID at place `i` from the lowest-addressed one, moving the `i` before
// it one place towards the front.
void InsertRecID(u8* listStart, u32 i, RecID recID) {
    // Nothing here checks that the four bytes below listStart are free. With i = 2 the two lowest
    // RecIDs move down by one place and the new one takes the place the second of them had.
    std::memmove(listStart - 4, listStart, 4 * static_cast<size_t>(i));
    StoreU32(listStart - 4 + 4 * i, recID);
}

// The reverse of InsertRecID: the i RecIDs below the removed one move up over it, and the lowest
// place, now free, is cleared so that no stale RecID stays behind.
void RemoveRecID(u8* listStart, u32 i) {
    std::memmove(listStart + 4, listStart, 4 * static_cast<size_t>(i));
    StoreU32(listStart, 0);
}

}  // namespace

// A headerSize of 0 stands for this page kind's own header; another size lets the entries begin
// further on. The 4 bytes added to the value are its RecID counter.
Index_NotUnique_Page::Index_NotUnique_Page(Index_Imp& index, u16 headerSize)
    : Index_Page_imp(index, headerSize == 0 ? kHeaderSize : headerSize), mEntrySize(static_cast<u16>(mValueSize + 4)) {}

// Every binding drops the result of the last search, also when the same bytes are bound again
// after a change. Null leaves the object with no entries.
void Index_NotUnique_Page::put_Data(u8* data) {
    mData = data;
    mFound = false;
    mCounted = false;
    mCurrent = 0;
    mEntryCount = 0;
    if (data != nullptr) mEntryCount = BindEntries();
    // Cleared only after BindEntries has read it: a guess serves one load and must not steer the
    // next page.
    mEntryGuess = kNoGuess;
}

u32 Index_NotUnique_Page::BindEntries() {
    // The search over the entries of a page just loaded would wait for each of their memory
    // lines in turn; asked for at once, they arrive together. Outside big chains, whose pages
    // hold one entry, the lines of the first entries are asked for before the header is read,
    // so that they travel with it: such a page is seldom less than half full, and its entries
    // take most of it. An image bound again in the middle of a change is in the cache already.
    const u8* entries = mData + mHeaderSize;
    if (mFreshLoad && mEntryGuess != kNoGuess && !get_IsBigPage()) {
        // A search that guessed where the key stands reads a few entries about it.
        AskForGuessedLines(mData, mEntryGuess);
        // The count is cut to the entries that fit behind the header, so a damaged header cannot
        // lead a walk up to mEntryCount past the page end.
        return std::min<u32>(get_ValuesCount(), (kPageSize - mHeaderSize) / mEntrySize);
    }
    // 32 lines of 64 bytes make 2048 bytes asked for early. A fresh big page starts at 0 instead,
    // and the loop after the header is read asks for what it really holds.
    const u32 early = mFreshLoad && !get_IsBigPage() ? kEarlyLines * kMemoryLine : 0;
    for (u32 at = 0; at < early; at += kMemoryLine) __builtin_prefetch(entries + at);
    const u32 n = std::min<u32>(get_ValuesCount(), (kPageSize - mHeaderSize) / mEntrySize);
    if (mFreshLoad)
        for (u32 at = early; at < n * mEntrySize; at += kMemoryLine) __builtin_prefetch(entries + at);
    return n;
}

void Index_NotUnique_Page::AskForGuessedLines(const u8* image, u32 entry) const {
    __builtin_prefetch(image);
    const u8* entries = image + mHeaderSize;
    const u32 at = entry * mEntrySize;
    // Entry 20 of 8 bytes lies at 160, so the span is 64 to 264 and the lines at 64, 128, 192 and
    // 256 are asked for. Near the first entry the span starts at 0, as the unsigned subtraction
    // would wrap.
    const u32 from = at > kGuessReach ? at - kGuessReach : 0;
    const u32 to = std::min(kPageSize - mHeaderSize, at + mEntrySize + kGuessReach);
    for (u32 line = from & ~(kMemoryLine - 1); line < to; line += kMemoryLine) __builtin_prefetch(entries + line);
    // Where each value holds one RecID, the entry's RecID lies at its own number from the end.
    if (entry < kPageSize / 4) __builtin_prefetch(image + kPageSize - 4 * (entry + 1));
}

// Each value owns at least one RecID, so there are never more values than RecIDs, and RecIDs
// without a value are refused. The sum is made in 64 bits so that large counts cannot wrap and
// seem to fit.
bool Index_NotUnique_Page::get_IsHeaderSane() const {
    const u32 vc = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    return vc <= rc && (vc != 0 || rc == 0) && mHeaderSize + u64{vc} * mEntrySize + 4 * u64{rc} <= kPageSize;
}

u32 Index_NotUnique_Page::get_ValuesBytes() const { return mEntryCount == 0 ? 0 : get_EntryOffset(mEntryCount); }

// An overfull page reports 0 rather than a negative number turned into a large unsigned one.
u16 Index_NotUnique_Page::get_FreeSpace() const {
    const i64 used = 4 * i64{get_RecIDsCount()} + mHeaderSize + get_ValuesBytes();
    return used >= kPageSize ? 0 : static_cast<u16>(kPageSize - used);
}

// The index answers by logical page number, not from the page bytes, so the number must already be
// right when a page is bound.
bool Index_NotUnique_Page::get_IsBigPage() const { return mIndex.IsBig(get_LogicalIndex()); }

// With counters 3, 1 and 4, entry 2 has 4 RecIDs before it. An i past the last entry gives the sum
// of all counters. The cost grows with i, which is why callers avoid it where each value has one
// RecID.
u32 Index_NotUnique_Page::get_RecIDsBefore(u32 i) const {
    u32 sum = 0;
    const u8* counter = mData + mHeaderSize + mValueSize;
    for (u32 k = std::min(i, mEntryCount); k != 0; --k, counter += mEntrySize) sum += LoadU32(counter);
    return sum;
}

// Here only the uniqueness of the index decides; the RecID list and the entry passed in go unread.
bool Index_NotUnique_Page::AllowsEqualKey(const u8*, u32, const u8*) { return !mIndex.get_IsUnique(); }

// The value comes back by reference, and the search state keeps its address, so it has to outlive
// the search.
const I_Value& Index_NotUnique_Page::SearchKey(const I_Value& value, bool& cut) {
    cut = false;
    return value;
}

// A big page has one entry, so mCurrent stays 0 even when the key differs, and only mFound tells
// the two cases apart.
bool Index_NotUnique_Page::LocateOnBigPage(const IndexSearchState& state) {
    mCurrent = 0;
    mFound = mEntryCount != 0 && Compare(state, 0, 0) == 0;
    return mFound;
}

// Finds the first entry not less than the key, or with behindEqual the first one greater. Compare
// is positive when the key is greater than the entry. Among 10, 20, 30 the key 20 gives 1, or 2
// with behindEqual; 40 gives 3, which is no entry, so mFound stays false.
bool Index_NotUnique_Page::SearchEntries(const IndexSearchState& state, bool behindEqual) {
    const u32 n = mEntryCount;
    u32 lo = 0, hi = n;
    // A guess counts only on the page it was made for and only for a comparison with compareParam
    // 0. It sets lo and hi to the same entry, so the halving loop below is skipped.
    if (state.guessPage != 0 && state.guessPage == get_LogicalIndex() && state.compareParam == 0) {
        lo = hi = SearchFromGuess(n, state.guessEntry, [&](u32 i) {
            const int c = Compare(state, i, 0);
            return behindEqual ? c >= 0 : c > 0;
        });
    }
    // The entry the search ends on was compared already when the search moved its upper end
    // there: its comparison is kept rather than made again.
    bool comparedAtHi = false;
    int atHi = 0;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        const int c = Compare(state, mid, state.compareParam);
        if (behindEqual ? c >= 0 : c > 0) {
            lo = mid + 1;
        } else {
            hi = mid;
            atHi = c;
            comparedAtHi = true;
        }
    }
    mCurrent = lo;
    mFound = lo < n && (comparedAtHi ? atHi : Compare(state, lo, state.compareParam)) == 0;
    return mFound;
}

bool Index_NotUnique_Page::Locate(IndexSearchState& state) {
    mCounted = false;
    if (get_IsBigPage()) return LocateOnBigPage(state);
    return SearchEntries(state, false);
}

// Tells where the key stands relative to the bound page, so that the caller can go on to other
// pages. With a RecID the comparison is made with 0 and the RecID picks the page within a chain;
// without one, compareParam and findLast decide.
void Index_NotUnique_Page::FindPosition(IndexSearchState& state) {
    const u32 page = get_LogicalIndex();
    state.lastTestedPage = page;
    const u32 n = mEntryCount;
    if (n == 0) {
        state.position = kPosOnPage;
        return;
    }
    const bool big = get_IsBigPage();
    if (state.recID != 0) {
        const int c1 = Compare(state, 0, 0);
        if (!big) {
            state.position = c1 < 0 ? kPosBefore : (Compare(state, n - 1, 0) > 0 ? kPosAfter : kPosOnPage);
        } else if (c1 != 0) {
            state.position = c1 < 0 ? kPosBeforeChain : kPosAfterChain;
        } else {
            // RecIDs rise from the page end towards the list start and from page to page of a
            // chain. On a page holding 40 to 60, RecID 70 lies above and 50 on the page; 30 lies
            // below, except on the first page of the chain, where it belongs because no earlier
            // page could take it.
            const RecID largest = LoadU32(get_ListStart());
            const RecID smallest = LoadU32(get_RecIDPlace(0));
            if (state.recID > largest)
                state.position = kPosAboveChainPage;
            else if (state.recID >= smallest || mIndex.IsFirstOfChain(page))
                state.position = kPosOnPage;
            else
                state.position = kPosBelowChainPage;
        }
        return;
    }
    const u32 param = state.compareParam;
    const int c1 = Compare(state, 0, param);
    if (big) {
        if (c1 != 0)
            state.position = c1 > 0 ? kPosAfterChain : kPosBeforeChain;
        else
            state.position = param == 0 ? kPosOnPage : (state.findLast ? kPosAfterChain : kPosBeforeChain);
        return;
    }
    // When compareParam is set and the first entry matches, the page before may hold matches too,
    // so a search for the first of them has to go on there.
    if (c1 < 0 || (c1 == 0 && param != 0 && !state.findLast)) {
        state.position = kPosBefore;
        return;
    }
    // The mirror case: with findLast, a match in the last entry may continue on the next page.
    const int c2 = Compare(state, n - 1, param);
    if (c2 < 0)
        state.position = kPosOnPage;
    else if (c2 == 0 && param != 0 && state.findLast)
        state.position = kPosAfter;
    else
        state.position = c2 != 0 ? kPosAfter : kPosOnPage;
}

// A found key needs just 4 bytes for its RecID. A new one needs its value, a 4-byte counter and
// the 4-byte RecID; an 8-byte key thus takes 16. The key written may differ from the one searched
// for, so altKey is measured when present.
u16 Index_NotUnique_Page::get_NeededSpace(IndexSearchState& state) {
    if (get_IsBigPage() || mFound) return 4;
    const I_Value& written = state.altKey != nullptr ? *state.altKey : *state.key;
    return static_cast<u16>(get_KeySizeOf(written) + 8);
}

// Opens a gap at mCurrent and writes the value with a counter of 0. It raises mEntryCount but not
// the count in the header, which the caller must raise, and it does not check for room. With
// 12-byte entries, five of them and mCurrent 2, the 36 bytes from offset 24 move to 36.
void Index_NotUnique_Page::OpenEntry(const I_Value& value) {
    const u32 room = get_KeySizeOf(value) + 4;
    const u32 end = get_ValuesBytes();
    const u32 at = mCurrent < mEntryCount ? get_EntryOffset(mCurrent) : end;
    u8* place = mData + mHeaderSize + at;
    std::memmove(place + room, place, end - at);
    value.CopyToIndex(place, mSwap);
    put_Counter(place, 0);
    ++mEntryCount;
    OnEntryOpened(mCurrent, room);
}

// Closes the gap and clears the bytes freed at the end. As with OpenEntry, the header count is
// left to the caller.
void Index_NotUnique_Page::RemoveEntry() {
    const u32 at = get_EntryOffset(mCurrent);
    const u32 size = get_EntrySize(get_Entry(mCurrent));
    const u32 end = get_ValuesBytes();
    u8* place = mData + mHeaderSize + at;
    std::memmove(place, place + size, end - at - size);
    std::memset(mData + mHeaderSize + end - size, 0, size);
    --mEntryCount;
    OnEntryRemoved(mCurrent, size);
    // Removing the last entry would leave mCurrent behind the end, so it steps back to the new
    // last one.
    if (mCurrent >= mEntryCount && mCurrent > 0) --mCurrent;
}

void Index_NotUnique_Page::InsertAtPosition(IndexSearchState& state) {
    // This comes before any pointer into the page is taken, because the walk over the chain loads
    // other pages into this object.
    if (!state.positioned && mFound && get_IsBigPage()) RefuseOnChain();
    const I_Value& written = state.altKey != nullptr ? *state.altKey : *state.key;
    u8* listStart = get_ListStart();
    const u32 rc = get_RecIDsCount();
    MarkDirty();
    if (state.positioned) {
        const bool big = get_IsBigPage();
        // A page just added for this key starts from nothing: the counts are cleared and the page
        // bound again, so that mCurrent and mEntryCount are 0 when OpenEntry uses them.
        put_ValuesCount(0);
        put_RecIDsCount(0);
        put_Data(mData);
        OpenEntry(written);
        put_Counter(get_Entry(0), 1);
        StoreU32(get_RecIDPlace(0), state.recID);
        put_ValuesCount(1);
        put_RecIDsCount(1);
        // A new page within a chain repeats a key the index already has, so only a page outside a
        // chain brings a new one.
        state.keyChanged = !big;
        state.positioned = false;
        return;
    }
    u32 i;
    if (get_IsBigPage()) {
        const u32 p = DescendingPlace(listStart, rc, state.recID);
        // A RecID already in the list is left as it is, before any counter changes.
        if (p < rc && LoadU32(listStart + 4 * p) == state.recID) return;
        put_Counter(get_Entry(0), get_Counter(get_Entry(0)) + 1);
        i = p;
    } else {
        const u32 before = get_RecIDsBefore(mCurrent);
        if (mFound) {
            u8* entry = get_Entry(mCurrent);
            const u32 count = get_Counter(entry);
            // Checked before the subtraction below, which would otherwise wrap and point outside
            // the page.
            if (before + count > rc) throw xIndexError(err::kRecIDNotInValueList, mIndex.get_Name());
            const u8* list = listStart + 4 * (rc - before - count);
            if (!AllowsEqualKey(list, count, entry)) throw xIndexError(err::kDuplicateKey);
            const u32 p = DescendingPlace(list, count, state.recID);
            if (p < count && LoadU32(list + 4 * p) == state.recID) return;
            // Lists of later entries lie at lower addresses. With rc = 10, before = 3 and count =
            // 2, the list takes places 5 and 6 from listStart; p = 1 gives i = 6, and six RecIDs
            // move down.
            i = rc - before - count + p;
            put_Counter(entry, count + 1);
        } else {
            if (before > rc) throw xIndexError(err::kRecIDNotInValueList, mIndex.get_Name());
            OpenEntry(written);
            put_Counter(get_Entry(mCurrent), 1);
            state.keyChanged = true;
            put_ValuesCount(static_cast<u16>(get_ValuesCount() + 1));
            // A new key's list goes directly below those of the entries before it: with rc = 10
            // and before = 3, the seven RecIDs of later entries move.
            i = rc - before;
        }
    }
    InsertRecID(listStart, i, state.recID);
    put_RecIDsCount(rc + 1);
}

// Makes the same test for an equal key as the insert, but before a split has changed pages, so
// that a refused key leaves them as they were.
void Index_NotUnique_Page::RefuseBeforeSplit(const IndexSearchState& state) {
    if (state.positioned || !mFound) return;
    if (get_IsBigPage()) {
        RefuseOnChain();
        return;
    }
    const u8* entry = get_Entry(mCurrent);
    const u32 count = get_Counter(entry);
    const u32 before = get_RecIDsBefore(mCurrent);
    const u32 rc = get_RecIDsCount();
    // A list that does not fit the page is reported by the insert itself.
    if (before + count > rc) return;
    if (!AllowsEqualKey(get_ListStart() + 4 * (rc - before - count), count, entry))
        throw xIndexError(err::kDuplicateKey);
}

void Index_NotUnique_Page::RefuseOnChain() {
    // Only a key that may stand for longer texts grows a chain in a unique index: the records
    // of every page of the chain decide whether one of them holds the same whole text.
    if (!mIndex.get_IsUnique()) return;
    const u32 page = get_LogicalIndex();
    const u32 first = mIndex.FindFirstOfChain(page);
    if (first == 0) throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
    const u32 last = mIndex.FindLastOfChain(first);
    std::vector<u32> recIDs;
    for (u32 p = first; p <= last; ++p) {
        if (!LoadByLogicalIndex(p)) throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
        for (u32 k = 0, n = get_RecIDsCount(); k < n; ++k) recIDs.push_back(LoadU32(get_RecIDPlace(k)));
    }
    // The caller expects its own page and search result. Loading has cleared both mCurrent and
    // mFound, so they are set again by hand.
    if (!LoadByLogicalIndex(page)) throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
    mCurrent = 0;
    mFound = true;
    // These RecIDs were gathered upwards, while a list on a page falls with the address, so
    // AllowsEqualKey cannot rely on one order.
    const auto* list = reinterpret_cast<const u8*>(recIDs.data());
    if (!AllowsEqualKey(list, static_cast<u32>(recIDs.size()), get_Entry(0))) throw xIndexError(err::kDuplicateKey);
}

// Searches the bound page itself, and checks the key and its RecID before the first byte changes,
// so that a throw leaves the page as it was.
void Index_NotUnique_Page::RemoveAtPosition(IndexSearchState& state) {
    u8* listStart = get_ListStart();
    const u32 rc = get_RecIDsCount();
    if (!Locate(state)) throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
    u32 i;
    if (!get_IsBigPage()) {
        const u32 before = get_RecIDsBefore(mCurrent);
        const u32 count = get_Counter(get_Entry(mCurrent));
        if (before + count > rc) throw xIndexError(err::kRecIDNotInValueList, mIndex.get_Name());
        const u8* list = listStart + 4 * (rc - before - count);
        const u32 k = DescendingPlace(list, count, state.recID);
        if (k >= count || LoadU32(list + 4 * k) != state.recID)
            throw xIndexError(err::kRecIDNotInValueList, mIndex.get_Name());
        i = rc - count - before + k;
        MarkDirty();
        // An entry with no RecID may not stay, since a counter of 0 breaks the rule that every
        // value owns one. The last RecID takes its entry along.
        if (count == 1) {
            RemoveEntry();
            put_ValuesCount(static_cast<u16>(get_ValuesCount() - 1));
            state.keyChanged = true;
        } else {
            put_Counter(get_Entry(mCurrent), count - 1);
        }
    } else {
        // A chain holds one value: a RecID of another value is never taken from it.
        const u32 k = DescendingPlace(listStart, rc, state.recID);
        if (k >= rc || LoadU32(listStart + 4 * k) != state.recID) throw xIndexError(err::kRecIDNotInValueList);
        i = k;
        MarkDirty();
        put_Counter(get_Entry(0), get_Counter(get_Entry(0)) - 1);
    }
    RemoveRecID(listStart, i);
    put_RecIDsCount(rc - 1);
    // On a big page the entry is still there with a counter of 0; it is cleared and the page bound
    // again as empty. Freeing the page is not done here.
    if (rc - 1 == 0) {
        std::memset(mData + mHeaderSize, 0, get_ValuesBytes());
        put_ValuesCount(0);
        put_Data(mData);
    }
}

// Gives a key that cannot join the page in lowPage a page of its own. For a chain on pages 5 to 8,
// a smaller key gets page 5 and pushes the chain to 6 to 9, while a greater key gets page 9.
void Index_NotUnique_Page::AdjustInsertTarget(IndexSearchState& state) {
    u32 chosen = state.lowPage;
    if (state.lastTestedPage != chosen || get_LogicalIndex() != chosen) {
        LoadByLogicalIndex(chosen);
        FindPosition(state);
    }
    i32 code = state.position;
    // A page with a single value and no room for another is treated like a chain, so that its one
    // value is not split for the sake of a different key.
    if ((code == kPosAfter || code == kPosBefore) && get_ValuesCount() == 1 && !get_IsBigPage()) {
        Locate(state);
        if (get_FreeSpace() < get_NeededSpace(state)) code = code > 0 ? kPosAfterChain : kPosBeforeChain;
    }
    if (code == kPosBeforeChain) {
        if (get_IsBigPage()) chosen = mIndex.FindFirstOfChain(chosen);
    } else if (code == kPosAfterChain) {
        chosen = (get_IsBigPage() ? mIndex.FindLastOfChain(chosen) : chosen) + 1;
    } else {
        return;
    }
    state.lowPage = state.highPage = chosen;
    mIndex.get_Store().AddLogicalPage(chosen);
    LoadByLogicalIndex(chosen);
    // Set after the load. It tells InsertAtPosition to fill the page from scratch rather than
    // search it.
    state.positioned = true;
    state.position = kPosOnPage;
    state.lastTestedPage = chosen;
}

void Index_NotUnique_Page::AddPageAfter() {
    // Read before the call, since afterwards the object stands on the new page, which has to be
    // marked as part of the same chain.
    const bool big = get_IsBigPage();
    Index_Page_imp::AddPageAfter();
    if (big) mIndex.MarkBig(get_LogicalIndex());
}

bool Index_NotUnique_Page::get_AppendInsteadOfSplit(IndexSearchState& state) {
    if (!get_IsBigPage()) return Index_Page_imp::get_AppendInsteadOfSplit(state);
    const u32 n = get_LogicalIndex();
    // Only a RecID above all those of the chain's last page starts a fresh page; anywhere else the
    // page is halved to keep the chain in RecID order.
    if (mIndex.FindLastOfChain(n) != n) return false;
    FindPosition(state);
    return state.position == kPosAboveChainPage;
}

void Index_NotUnique_Page::Split(IndexSearchState& state) {
    // A page that holds one value is never split for another: that value gets a page of its
    // own before or after the page, or its chain.
    if (get_ValuesCount() == 1 && !mFound) {
        const u32 n = get_LogicalIndex();
        const bool big = get_IsBigPage();
        u32 target;
        // The key is not on the page, so it is either smaller or greater than the single value.
        // Taking the first page's number puts the new page before the chain, and the last one's
        // plus 1 puts it behind.
        if (Compare(state, 0, 0) < 0)
            target = big ? mIndex.FindFirstOfChain(n) : n;
        else
            target = (big ? mIndex.FindLastOfChain(n) : n) + 1;
        mIndex.get_Store().AddLogicalPage(target);
        LoadByLogicalIndex(target);
        state.positioned = true;
        return;
    }
    Index_Page_imp::Split(state);
}

// Called with the new page bound and the image of the full one, whose number is one lower. The
// object is bound to the image meanwhile so that its methods read that, which is why the new
// page's header is written by raw stores, and bound back at the end.
void Index_NotUnique_Page::TakeUpperPart(u8* image) {
    u8* page = mData;
    const u32 newPage = get_LogicalIndex();
    put_Data(image);
    const u32 vc = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    u8* imageList = get_ListStart();
    if (vc == 1) {
        // A single value is split by its RecIDs: of 101, the 50 largest, which lie at the lowest
        // addresses, move on and 51 stay. Both pages then carry the value, each with its own
        // counter.
        const u32 m = rc / 2;
        u8* entry = get_Entry(0);
        put_Counter(entry, rc - m);
        put_RecIDsCount(rc - m);
        std::memcpy(page + mHeaderSize, entry, get_EntrySize(entry));
        put_Counter(page + mHeaderSize, m);
        StoreU16(page, 1);
        StoreU16(page + 2, static_cast<u16>(m));
        std::memcpy(page + kPageSize - 4 * m, imageList, 4 * static_cast<size_t>(m));
        std::memset(imageList, 0, 4 * static_cast<size_t>(m));
        // Only a page that was not big yet becomes the first of a chain. One already in a chain
        // keeps its marks, or a second chain would begin in the middle.
        if (!mIndex.IsBig(newPage - 1)) mIndex.MarkFirstOfChain(newPage - 1);
        mIndex.MarkBig(newPage);
    } else {
        u32 k = 0, bytes = 0, keptRecIDs = 0;
        // Entries stay until they and their RecIDs fill half a page. At least one stays, and the
        // bound of vc - 1 leaves at least one to move, even if the first alone takes more than
        // half.
        do {
            const u8* entry = get_Entry(k);
            const u32 counter = get_Counter(entry);
            bytes += get_EntrySize(entry) + 4 * counter;
            keptRecIDs += counter;
            ++k;
        } while (bytes < kPageSize / 2 && k < vc - 1);
        const u32 movedValues = vc - k;
        const u32 movedRecIDs = rc - keptRecIDs;
        const u32 from = get_EntryOffset(k);
        const u32 movedBytes = get_ValuesBytes() - from;
        std::memcpy(page + mHeaderSize, image + mHeaderSize + from, movedBytes);
        std::memset(image + mHeaderSize + from, 0, movedBytes);
        // The lists of the later entries lie lowest, so the RecIDs to move are one block starting
        // at imageList.
        std::memcpy(page + kPageSize - 4 * movedRecIDs, imageList, 4 * static_cast<size_t>(movedRecIDs));
        std::memset(imageList, 0, 4 * static_cast<size_t>(movedRecIDs));
        StoreU16(page, static_cast<u16>(movedValues));
        StoreU16(page + 2, static_cast<u16>(movedRecIDs));
        put_ValuesCount(static_cast<u16>(k));
        put_RecIDsCount(keptRecIDs);
    }
    put_Data(page);
}

// Appends the entries behind those of the target and the RecIDs below its lists. This keeps the
// order only if the target's keys come before the image's, or if both pages belong to one chain,
// where just the counter grows.
void Index_NotUnique_Page::MergeInto(const u8* image, u32 target) {
    // The image is that of the bound page, whose entries are known.
    const u32 rc = LoadU16(image + 2);
    const u32 vc = get_EntryCount();
    const u32 bytes = get_ValuesBytes();
    // One store clears both 16-bit counts, leaving the old page empty. The counts needed later
    // were taken before this, as loading the target binds other data.
    StoreU32(mData, 0);
    MarkDirty();
    LoadByLogicalIndex(target);
    MarkDirty();
    u8* listStart = get_ListStart();
    if (!get_IsBigPage()) {
        std::memcpy(mData + mHeaderSize + get_ValuesBytes(), image + mHeaderSize, bytes);
        put_ValuesCount(static_cast<u16>(get_ValuesCount() + vc));
    } else {
        put_Counter(get_Entry(0), get_Counter(get_Entry(0)) + rc);
    }
    std::memcpy(listStart - 4 * rc, image + kPageSize - 4 * rc, 4 * static_cast<size_t>(rc));
    put_RecIDsCount(get_RecIDsCount() + rc);
    put_Data(mData);
}

bool Index_NotUnique_Page::get_IsUnderfull(IndexSearchState&) {
    const u32 n = get_LogicalIndex();
    if (n <= mIndex.get_FirstLeafPage() || get_FreeSpace() <= 0.8 * static_cast<double>(kPageSize)) return false;
    // The first page of a chain has a different key before it, so it never joins that page. Later
    // pages of a chain can join their predecessor, and an ordinary page only one that is not big.
    if (mIndex.IsFirstOfChain(n)) return false;
    return mIndex.IsBig(n) || !mIndex.IsBig(n - 1);
}

// Searches.

void Index_NotUnique_Page::LocateKey(IndexSearchState& state) {
    mIndex.LocatePage(state);
    if (!get_IsBound() || !Locate(state)) return;
    // Where each value holds one RecID, the found value's RecID lies at its own number from
    // the page end; its line is asked for while the caller still counts or sizes its set.
    if (get_RecIDsCount() == get_ValuesCount() && mCurrent < mEntryCount) __builtin_prefetch(get_RecIDPlace(mCurrent));
}

// Places count from the page end, start included and end not. The end is cut to the RecIDs the
// page has, and remaining falls by what was appended, so several calls can share one limit.
void Index_NotUnique_Page::CollectPlaces(u32 start, u32 end, Set& set, u32& remaining) const {
    end = std::min(end, get_RecIDsCount());
    if (end <= start) return;
    const u32 take = std::min(end - start, remaining);
    for (u32 k = 0; k < take; ++k) set.Append(LoadU32(get_RecIDPlace(start + k)));
    remaining -= take;
}

void Index_NotUnique_Page::CollectEntries(u32 a, u32 b, Set& set, u32& remaining) const {
    // Every value holds at least one RecID, so on a page with as many RecIDs as values each
    // holds one, and the RecIDs before an entry are as many as the entries before it.
    if (get_RecIDsCount() == get_ValuesCount() && b <= mEntryCount) {
        CollectPlaces(a, b, set, remaining);
        return;
    }
    const u32 start = get_RecIDsBefore(a);
    // A range that reaches the last value ends at the header's RecID count, which saves adding up
    // the counters a second time.
    CollectPlaces(start, b >= get_ValuesCount() ? get_RecIDsCount() : get_RecIDsBefore(b), set, remaining);
}

// Stops at the limit or at a page that cannot be loaded, and leaves the object on the last page it
// loaded.
void Index_NotUnique_Page::CollectChain(u32 page, Set& set, u32& remaining) {
    const u32 first = mIndex.FindFirstOfChain(page);
    const u32 last = mIndex.FindLastOfChain(first);
    for (u32 p = first; p <= last && remaining != 0; ++p) {
        if (!LoadByLogicalIndex(p)) break;
        CollectEntries(0, get_EntryCount(), set, remaining);
    }
}

void Index_NotUnique_Page::CollectLocated(Set& set, u32& remaining) {
    if (get_IsBigPage())
        CollectChain(get_LogicalIndex(), set, remaining);
    else
        CollectEntries(mCurrent, mCurrent + 1, set, remaining);
}

// Adding up a chain loads its pages, so afterwards another page of the chain may be bound.
// CollectLocated still works then, since it looks up the first page from any page of the chain.
u32 Index_NotUnique_Page::CountLocated() {
    if (!get_IsBigPage()) return get_Counter(get_Entry(mCurrent));
    u32 count = 0;
    const u32 first = mIndex.FindFirstOfChain(get_LogicalIndex());
    const u32 last = mIndex.FindLastOfChain(first);
    for (u32 p = first; p <= last; ++p)
        if (LoadByLogicalIndex(p)) count += get_RecIDsCount();
    return count;
}

bool Index_NotUnique_Page::FindCount(const I_Value& value, u32& count) {
    count = 0;
    mCounted = false;
    if (mIndex.get_KeyCount() == 0) return false;
    IndexSearchState state(&value, 0, false);
    LocateKey(state);
    if (!mFound) return false;
    count = CountLocated();
    // Set only after counting, because loading the pages of a chain clears it.
    mCounted = true;
    return true;
}

// Collects what FindCount has just counted, without a second search. It works once, and not after
// another page was bound or searched; false tells the caller to search anew.
bool Index_NotUnique_Page::CollectCounted(Set& set, u32& remaining) {
    if (!mCounted || !get_IsBound()) return false;
    mCounted = false;
    if (remaining != 0) CollectLocated(set, remaining);
    return true;
}

void Index_NotUnique_Page::FindRecIDs(const I_Value& value, Set& set, u32& remaining) {
    IndexSearchState state(&value, 0, false);
    LocateKey(state);
    if (!mFound || remaining == 0) return;
    CollectLocated(set, remaining);
}

// Gives the first entry of a range. Among 10, 20, 30 the value 20 gives entry 1, or 2 when
// exclusive, and 25 gives 2; 30 when exclusive runs off the page and becomes entry 0 of the next.
// A chain is taken or passed over as a whole.
BookMark Index_NotUnique_Page::get_LowBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) {
    bool cut = false;
    IndexSearchState state(&SearchKey(value, cut), 0, false);
    state.compareParam = range.compareParam;
    if (range.firstPage != 0) state.lowPage = range.firstPage;
    LocateKey(state);
    if (NoteBorder(cut)) inclusive = true;
    const u32 n = get_LogicalIndex();
    u32 page = n;
    u32 entry = 0;
    if (get_IsBigPage()) {
        const bool after = mFound ? !inclusive : Compare(state, 0, 0) > 0;
        page = after ? mIndex.FindLastOfChain(n) + 1 : mIndex.FindFirstOfChain(n);
    } else {
        entry = mCurrent;
        if (mFound && !inclusive) ++entry;
        if (entry >= get_EntryCount()) {
            page = n + 1;
            entry = 0;
        }
    }
    if (page > mIndex.get_DataPageCount()) return BookMark::After();
    // The value lies before every key of the index. A value equal to the first key gets a real
    // place instead.
    if (page == mIndex.get_FirstLeafPage() && entry == 0 && !mFound) return BookMark::Before();
    return BookMark::Place(page, static_cast<u16>(entry));
}

BookMark Index_NotUnique_Page::get_HighBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) {
    bool cut = false;
    IndexSearchState state(&SearchKey(value, cut), 0, false);
    state.findLast = true;
    state.compareParam = range.compareParam;
    LocateKey(state);
    if (NoteBorder(cut)) inclusive = true;
    const u32 n = get_LogicalIndex();
    u32 page = n;
    u32 entry = 0;
    if (state.compareParam != 0 && !get_IsBigPage()) {
        // The upper-bound search stands behind the last matching key.
        if (mCurrent == 0) {
            page = n - 1;
            entry = BookMark::kPastLastEntry;
        } else {
            entry = mCurrent - 1;
        }
        if (page < mIndex.get_FirstLeafPage()) return BookMark::Before();
        return BookMark::Place(page, static_cast<u16>(entry));
    }
    if (get_IsBigPage()) {
        // The chain belongs to the range if its key is below the limit, or equal to it and
        // included. Otherwise the range ends on the page before the chain.
        const bool whole = mFound ? inclusive : Compare(state, 0, 0) > 0;
        if (whole) {
            page = mIndex.FindLastOfChain(n);
        } else {
            page = mIndex.FindFirstOfChain(n) - 1;
            entry = BookMark::kPastLastEntry;
        }
    } else {
        entry = mCurrent;
        // The search stands on the first key not below the limit, so a limit that is missing or
        // excluded steps back by one. Among 10, 20, 30 the value 25 goes from entry 2 to 1, and 5
        // goes to the end of the page before.
        if (!inclusive || !mFound) {
            if (entry == 0) {
                page = n - 1;
                entry = BookMark::kPastLastEntry;
            } else {
                --entry;
            }
        }
    }
    if (page < mIndex.get_FirstLeafPage()) return BookMark::Before();
    return BookMark::Place(page, static_cast<u16>(entry));
}

void Index_NotUnique_Page::EstimateCount(BookMarkRange& range) {
    Index_Page_imp::EstimateCount(range);
    if (range.firstPage > range.lastPage) {
        range.count = 0;
    } else if (range.firstPage < range.lastPage) {
        // Counts every page as full: pages 4 to 6 with room for 500 RecIDs each give 1500.
        range.count = std::max<u32>(get_MaxRecIDs(), 1) * (range.lastPage - range.firstPage + 1);
    } else {
        const i64 low = range.start.kind == BookMark::kPlace ? range.start.entry : 0;
        const i64 high = range.end.kind == BookMark::kPlace ? range.end.entry : BookMark::kPastLastEntry;
        // Both ends belong to the range, so entries 3 to 7 count as 5. These are entries, not
        // RecIDs.
        range.count = high < low ? 0 : static_cast<u32>(high - low + 1);
    }
}

bool Index_NotUnique_Page::CollectRange(Set& set, BookMarkRange& range, u32& remaining) {
    const u32 before = remaining;
    for (u32 p = range.firstPage; p <= range.lastPage && remaining != 0; ++p) {
        if (!LoadByLogicalIndex(p)) break;
        const u32 vc = get_EntryCount();
        const u32 a = (p == range.firstPage && range.start.kind == BookMark::kPlace) ? range.start.entry : 0;
        u32 b = vc;
        // The end mark includes its entry, while CollectEntries stops before b, hence the 1 added.
        // kPastLastEntry is a marker, not a number, and takes the whole page.
        if (p == range.lastPage && range.end.kind == BookMark::kPlace && range.end.entry != BookMark::kPastLastEntry)
            b = std::min<u32>(range.end.entry + 1u, vc);
        if (a < b) CollectEntries(a, b, set, remaining);
    }
    return remaining != before;
}

void Index_NotUnique_Page::DumpValues(I_OStream& stream, I_IndexIterator& iterator, I_Value& value) {
    Index_Page_imp::DumpValues(stream, iterator, value);
    stream.WriteText("Header { ValuesCount = ");
    stream.WriteUNumber(get_ValuesCount());
    stream.WriteText("; RecIDsCount = ");
    stream.WriteUNumber(get_RecIDsCount());
    stream.WriteText("; IsBig = ");
    stream.WriteText(get_IsBigPage() ? "YES" : "NO");
    stream.WriteText(" }\n\n");
    const u32 values = get_ValuesCount();
    for (u32 i = 1; i <= values; ++i) {
        iterator.GetValue(value);
        stream.WriteUNumber(i);
        stream.WriteText(":\tValueCount = ");
        stream.WriteUNumber(iterator.get_RecIDCount());
        stream.WriteText("\t Value = ");
        UChar text[kDumpTextRoom];
        value.get_String(text, kDumpTextRoom);
        stream.WriteText(text);
        stream.WriteText("\n");
        // The RecIDs of this page only: on a big chain the walk goes on into the next page
        // without ending the key.
        bool ended = false;
        u32 left = iterator.get_RecIDCount();
        RecID r = iterator.get_RecID();
        while (r != 0 && !ended && left != 0) {
            stream.WriteText("\t{ ");
            u32 inLine = 0;
            while (r != 0 && !ended && left != 0 && inLine < 10) {
                stream.WriteUNumber(r);
                ++inLine;
                --left;
                // Stepping past the last RecID of a key moves the iterator to the next one, which
                // the following round of the outer loop reads.
                r = iterator.NextRecID(&ended);
                if (inLine < 10) stream.WriteText(",");
            }
            stream.WriteText(" } \n");
        }
        stream.WriteText("\n");
    }
}

void Index_NotUnique_Page::DiagnoseHeader(const char** failures, u32& count) const {
    const u32 vc = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    const u32 maxRecIDs = get_MaxRecIDs();
    if (maxRecIDs < vc) failures[count++] = "Corrupted Header (Values Count). ";
    if (maxRecIDs < rc) failures[count++] = "Corrupted Header (RecIDs Count). ";
    if (rc < vc) failures[count++] = "Corrupted Header (Values count < RecID count). ";
    if (get_IsBigPage() && vc != 1) failures[count++] = "Big page has > 1 values. ";
}

bool Index_NotUnique_Page::DiagnoseSelf(I_OStream* stream, u32 verbosity) {
    // The header checks here add at most four texts, and the later checks run only when there were
    // none and stop at the first, so eight places are enough.
    const char* failures[8] = {};
    u32 count = 0;
    // A check that throws counts as a failure; the exception goes to the warnings log.
    bool threw = false;
    try {
        DiagnoseSelfChecks(failures, count);
    } catch (const xException& e) {
        threw = true;
        LogWarning("Index_NotUnique_Page::DiagnoseSelf() have catch exception:", e.get_ErrorString().c_str(), true);
    } catch (...) {
        threw = true;
        LogWarning("Index_NotUnique_Page::DiagnoseSelf() have catch unkonwn exception", u"", true);
    }
    if (stream != nullptr && verbosity >= 3) {
        if (count == 0 && !threw) stream->WriteText("OK.");
        for (u32 i = 0; i < count; ++i) stream->WriteText(failures[i]);
    }
    return count == 0 && !threw;
}

void Index_NotUnique_Page::DiagnoseSelfChecks(const char** failures, u32& count) {
    const u32 vc = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    DiagnoseHeader(failures, count);
    if (count == 0) {
        const I_Value& key = mIndex.get_Key();
        u32 sum = 0;
        const u32 listLimit = kPageSize - mHeaderSize - get_ValuesBytes();
        for (u32 i = 0; i < vc && count == 0; ++i) {
            const u8* e = get_Entry(i);
            sum += get_Counter(e);
            if (i + 1 == vc) break;
            const u8* next = get_Entry(i + 1);
            // Equal neighbours fail as well: a key stands in one entry only, however many RecIDs
            // it has.
            if (key.CompareIndexValues(e, next, mSwap) >= 0)
                failures[count++] = "Values have wrong order. ";
            else if (get_RecIDsBefore(i) > listLimit || get_RecIDsBefore(i + 1) > listLimit)
                failures[count++] = "List offset is too big. ";
            else if (get_RecIDsBefore(i) >= get_RecIDsBefore(i + 1))
                failures[count++] = "Lists have wrong order. ";
        }
        if (count == 0 && sum != rc) failures[count++] = "At least one value counter is wrong. ";
        if (count == 0) {
            u32 k = 0;
            for (u32 i = 0; i < vc && count == 0; ++i) {
                const u32 n = get_Counter(get_Entry(i));
                for (u32 j = 1; j < n; ++j)
                    if (LoadU32(get_RecIDPlace(k + j - 1)) >= LoadU32(get_RecIDPlace(k + j))) {
                        failures[count++] = "RecID in list have wrong order. ";
                        break;
                    }
                k += n;
            }
        }
    }
}

// The pointers lead into the bound page and hold only while it stays bound.
bool Index_NotUnique_Page::get_ValueBounds(const u8*& first, const u8*& last) const {
    if (get_ValuesCount() == 0) return false;
    first = get_Entry(0);
    last = get_Entry(get_ValuesCount() - 1u);
    return true;
}

// Later pages of a chain repeat a key that was counted on its first page, so adding this up over
// all leaves counts each key once.
u32 Index_NotUnique_Page::get_KeysStartingHere() const {
    const u32 page = get_LogicalIndex();
    const bool continuesChain = mIndex.IsBig(page) && !mIndex.IsFirstOfChain(page);
    return continuesChain ? 0 : get_ValuesCount();
}

// Byte order.

void Index_NotUnique_Page_ByteSwapper::SwapNumbers(u8* image, u32 values, u32 recIDs) const {
    const u32 entrySize = mValueSize + 4;
    // The counts are cut to what fits behind the header, so a damaged page cannot make the swap
    // write outside the image. The value bytes are not touched: they are written and compared with
    // mSwap and so already have the file's order.
    values = std::min(values, (IndexPageStore::kPageSize - mHeaderSize) / entrySize);
    recIDs = std::min(recIDs, (IndexPageStore::kPageSize - mHeaderSize) / 4);
    SwapU16At(image);
    SwapU16At(image + 2);
    for (u32 i = 0; i < values; ++i) SwapU32At(image + mHeaderSize + i * entrySize + mValueSize);
    for (u32 k = 0; k < recIDs; ++k) SwapU32At(image + IndexPageStore::kPageSize - 4 * (k + 1));
}

void Index_NotUnique_Page_ByteSwapper::SwapForWrite(u8* image, u32) const {
    // The counts are read before swapping starts, while the header is still in the processor's
    // order.
    SwapNumbers(image, LoadU16(image), LoadU16(image + 2));
}

void Index_NotUnique_Page_ByteSwapper::SwapAfterRead(u8* image, u32) const {
    // Here the header is still in the file's order, so the counts are turned round first; a count
    // of 3 would otherwise be read as 768.
    SwapNumbers(image, __builtin_bswap16(LoadU16(image)), __builtin_bswap16(LoadU16(image + 2)));
}

}  // namespace kor
