#include "index/string/string_page.h"

#include <algorithm>
#include <cstring>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/iterators/index_iterator.h"
#include "index/string/string_index.h"
#include "kshared/sets/array_set.h"

namespace kor {

namespace {

// The longest text a dump prints of one key, terminator included.
constexpr i32 kDumpTextRoom = 256;

// The first place in a list of `n` RecIDs, descending with the address, whose RecID is not
// greater than `key`; n when every one is greater.
u32 DescendingPlace(const u8* list, u32 n, u32 key) {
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

void InsertRecID(u8* listStart, u32 i, RecID recID) {
    std::memmove(listStart - 4, listStart, 4 * static_cast<size_t>(i));
    StoreU32(listStart - 4 + 4 * i, recID);
}

void RemoveRecID(u8* listStart, u32 i) {
    std::memmove(listStart + 4, listStart, 4 * static_cast<size_t>(i));
    StoreU32(listStart, 0);
}

// Walks the entries of an image; false when they run past the page or into its lists.
bool WalkEntries(const u8* image, u32 values, u32 recIDs, std::vector<u32>* offsets) {
    constexpr u32 kPage = IndexPageStore::kPageSize;
    if (offsets != nullptr) offsets->clear();
    if (recIDs > Index_String_Page::get_MaxRecIDs()) return false;
    const u32 limit = kPage - Index_String_Page::kHeaderSize - 4 * recIDs;
    u32 at = 0;
    for (u32 i = 0; i < values; ++i) {
        if (at >= limit) return false;
        const u32 size = image[Index_String_Page::kHeaderSize + at] + 5u;
        if (at + size > limit) return false;
        if (offsets != nullptr) offsets->push_back(at);
        at += size;
    }
    return true;
}

}  // namespace

Index_String_Page::Index_String_Page(Index_String& index) : Index_Page_imp(index, kHeaderSize), mStringIndex(index) {
    mOffsets.reserve(kMaxEntries);
}

void Index_String_Page::put_Data(u8* data) {
    mData = data;
    mFound = false;
    mCurrent = 0;
    RebuildOffsets();
}

void Index_String_Page::RebuildOffsets() {
    if (mData == nullptr) {
        mOffsets.clear();
        return;
    }
    if (!WalkEntries(mData, get_ValuesCount(), get_RecIDsCount(), &mOffsets)) {
        // A page whose entries run out of it is not bound, so that nothing reads it later.
        mOffsets.clear();
        mData = nullptr;
        throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
    }
}

u32 Index_String_Page::get_ValuesBytes() const {
    if (mOffsets.empty()) return 0;
    const u32 last = mOffsets.back();
    return last + get_EntrySize(mData + kHeaderSize + last);
}

u16 Index_String_Page::get_FreeSpace() const {
    const i64 used = 4 * i64{get_RecIDsCount()} + kHeaderSize + get_ValuesBytes();
    return used >= kPageSize ? 0 : static_cast<u16>(kPageSize - used);
}

bool Index_String_Page::get_IsBigPage() const { return mIndex.IsBig(get_LogicalIndex()); }

u32 Index_String_Page::get_RecIDsBefore(u32 entryIndex) const {
    u32 sum = 0;
    for (u32 i = 0; i < entryIndex && i < mOffsets.size(); ++i) sum += get_Counter(get_Entry(i)) & 0xFFFF;
    return sum;
}

int Index_String_Page::Compare(const IndexSearchState& state, u32 entryIndex, u32 param) const {
    return state.key->CompareToIndexValue(get_Entry(entryIndex), param, mSwap);
}

u32 Index_String_Page::get_KeyImageSize(const IndexSearchState& state) const {
    const I_Value& written = state.altKey != nullptr ? *state.altKey : *state.key;
    return std::min(written.get_ByteLengthForIndex(), kMaxKeyImageBytes) + 1;
}

bool Index_String_Page::Locate(IndexSearchState& state) {
    mCurrent = 0;
    const u32 n = get_EntryCount();
    if (get_IsBigPage()) {
        mFound = n != 0 && Compare(state, 0, 0) == 0;
        return mFound;
    }
    if (n == 0) return mFound = false;
    // With a prefix length and the last match asked for, the search ends behind the equal
    // keys; otherwise on the first key not below the value.
    const bool upper = state.compareParam != 0 && state.findLast;
    u32 lo = 0, hi = n;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        const int c = Compare(state, mid, state.compareParam);
        if (upper ? c >= 0 : c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    mCurrent = lo;
    mFound = lo < n && Compare(state, lo, state.compareParam) == 0;
    return mFound;
}

void Index_String_Page::FindPosition(IndexSearchState& state) {
    const u32 page = get_LogicalIndex();
    state.lastTestedPage = page;
    const u32 n = get_EntryCount();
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
    if (c1 < 0 || (c1 == 0 && param != 0 && !state.findLast)) {
        state.position = kPosBefore;
        return;
    }
    const int c2 = Compare(state, n - 1, param);
    if (c2 < 0)
        state.position = kPosOnPage;
    else if (c2 == 0 && param != 0 && state.findLast)
        state.position = kPosAfter;
    else
        state.position = c2 != 0 ? kPosAfter : kPosOnPage;
}

u16 Index_String_Page::get_NeededSpace(IndexSearchState& state) {
    return (get_IsBigPage() || mFound) ? 4 : static_cast<u16>(get_KeyImageSize(state) + 8);
}

void Index_String_Page::OpenEntry(const I_Value& value) {
    const u32 room = std::min(value.get_ByteLengthForIndex(), kMaxKeyImageBytes) + 5;
    const u32 at = mCurrent < mOffsets.size() ? mOffsets[mCurrent] : get_ValuesBytes();
    u8* place = mData + kHeaderSize + at;
    std::memmove(place + room, place, get_ValuesBytes() - at);
    value.CopyToIndex(place, mSwap);
    StoreU32(place + 1 + place[0], 0);
    mOffsets.insert(mOffsets.begin() + mCurrent, at);
    for (size_t i = mCurrent + 1; i < mOffsets.size(); ++i) mOffsets[i] += room;
}

void Index_String_Page::RemoveEntry() {
    const u32 at = mOffsets[mCurrent];
    const u32 size = get_EntrySize(get_Entry(mCurrent));
    const u32 end = get_ValuesBytes();
    u8* place = mData + kHeaderSize + at;
    std::memmove(place, place + size, end - at - size);
    std::memset(mData + kHeaderSize + end - size, 0, size);
    mOffsets.erase(mOffsets.begin() + mCurrent);
    for (size_t i = mCurrent; i < mOffsets.size(); ++i) mOffsets[i] -= size;
    if (mCurrent >= mOffsets.size() && mCurrent > 0) --mCurrent;
}

void Index_String_Page::InsertAtPosition(IndexSearchState& state) {
    const I_Value& written = state.altKey != nullptr ? *state.altKey : *state.key;
    u8* listStart = get_ListStart();
    const u32 rc = get_RecIDsCount();
    MarkDirty();
    if (state.positioned) {
        const bool big = get_IsBigPage();
        mOffsets.clear();
        put_ValuesCount(0);
        put_RecIDsCount(0);
        mCurrent = 0;
        OpenEntry(written);
        put_Counter(get_Entry(0), 1);
        StoreU32(get_RecIDPlace(0), state.recID);
        put_ValuesCount(1);
        put_RecIDsCount(1);
        state.keyChanged = !big;
        state.positioned = false;
        return;
    }
    u32 i;
    if (get_IsBigPage()) {
        const u32 p = DescendingPlace(listStart, rc, state.recID);
        if (p < rc && LoadU32(listStart + 4 * p) == state.recID) return;
        put_Counter(get_Entry(0), get_Counter(get_Entry(0)) + 1);
        i = p;
    } else {
        const u32 before = get_RecIDsBefore(mCurrent);
        if (mFound) {
            u8* entry = get_Entry(mCurrent);
            const u32 count = get_Counter(entry);
            if (before + count > rc) throw xIndexError(err::kRecIDNotInValueList, mIndex.get_Name());
            u8* list = listStart + 4 * (rc - before - count);
            if (mIndex.get_IsUnique() && !mStringIndex.AllowsEqualKey(list, count, entry[0]))
                throw xIndexError(err::kDuplicateKey);
            const u32 p = DescendingPlace(list, count, state.recID);
            if (p < count && LoadU32(list + 4 * p) == state.recID) return;
            i = rc - before - count + p;
            put_Counter(entry, count + 1);
        } else {
            if (before > rc) throw xIndexError(err::kRecIDNotInValueList, mIndex.get_Name());
            OpenEntry(written);
            put_Counter(get_Entry(mCurrent), 1);
            state.keyChanged = true;
            put_ValuesCount(static_cast<u16>(get_ValuesCount() + 1));
            i = rc - before;
        }
    }
    InsertRecID(listStart, i, state.recID);
    put_RecIDsCount(rc + 1);
}

void Index_String_Page::RemoveAtPosition(IndexSearchState& state) {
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
        if (count == 1) {
            RemoveEntry();
            put_ValuesCount(static_cast<u16>(get_ValuesCount() - 1));
            state.keyChanged = true;
        } else {
            put_Counter(get_Entry(mCurrent), count - 1);
        }
    } else {
        const u32 k = DescendingPlace(listStart, rc, state.recID);
        if (k >= rc || LoadU32(listStart + 4 * k) != state.recID)
            throw xIndexError(err::kRecIDNotInValueList, mIndex.get_Name());
        i = k;
        MarkDirty();
        put_Counter(get_Entry(0), get_Counter(get_Entry(0)) - 1);
    }
    RemoveRecID(listStart, i);
    put_RecIDsCount(rc - 1);
    if (rc - 1 == 0) {
        std::memset(mData + kHeaderSize, 0, get_ValuesBytes());
        put_ValuesCount(0);
        mOffsets.clear();
        mCurrent = 0;
    }
}

void Index_String_Page::AdjustInsertTarget(IndexSearchState& state) {
    u32 chosen = state.lowPage;
    if (state.lastTestedPage != chosen || get_LogicalIndex() != chosen) {
        LoadByLogicalIndex(chosen);
        FindPosition(state);
    }
    i32 code = state.position;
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
    state.positioned = true;
    state.position = kPosOnPage;
    state.lastTestedPage = chosen;
}

void Index_String_Page::AddPageAfter() {
    const bool big = get_IsBigPage();
    Index_Page_imp::AddPageAfter();
    if (big) mIndex.MarkBig(get_LogicalIndex());
}

bool Index_String_Page::get_AppendInsteadOfSplit(IndexSearchState& state) {
    if (!get_IsBigPage()) return Index_Page_imp::get_AppendInsteadOfSplit(state);
    const u32 n = get_LogicalIndex();
    if (mIndex.FindLastOfChain(n) != n) return false;
    FindPosition(state);
    return state.position == kPosAboveChainPage;
}

void Index_String_Page::Split(IndexSearchState& state) {
    // A page that holds one value is never split for another: that value gets a page of its
    // own before or after the page, or its chain.
    if (get_ValuesCount() == 1 && !mFound) {
        const u32 n = get_LogicalIndex();
        const bool big = get_IsBigPage();
        u32 target;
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

void Index_String_Page::TakeUpperPart(u8* image) {
    u8* page = mData;
    const u32 newPage = get_LogicalIndex();
    put_Data(image);
    const u32 vc = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    u8* imageList = get_ListStart();
    if (vc == 1) {
        const u32 m = rc / 2;
        u8* entry = get_Entry(0);
        const u32 size = get_EntrySize(entry);
        put_Counter(entry, rc - m);
        put_RecIDsCount(rc - m);
        std::memcpy(page + kHeaderSize, entry, size);
        put_Counter(page + kHeaderSize, m);
        StoreU16(page, 1);
        StoreU16(page + 2, static_cast<u16>(m));
        std::memcpy(page + kPageSize - 4 * m, imageList, 4 * static_cast<size_t>(m));
        std::memset(imageList, 0, 4 * static_cast<size_t>(m));
        if (!mIndex.IsBig(newPage - 1)) mIndex.MarkFirstOfChain(newPage - 1);
        mIndex.MarkBig(newPage);
    } else {
        u32 k = 0, bytes = 0, keptRecIDs = 0;
        do {
            const u8* entry = get_Entry(k);
            const u32 counter = get_Counter(entry);
            bytes += get_EntrySize(entry) + 4 * counter;
            keptRecIDs += counter;
            ++k;
        } while (bytes < kPageSize / 2 && k < vc - 1);
        const u32 movedValues = vc - k;
        const u32 movedRecIDs = rc - keptRecIDs;
        const u32 from = mOffsets[k];
        const u32 movedBytes = get_ValuesBytes() - from;
        std::memcpy(page + kHeaderSize, mData + kHeaderSize + from, movedBytes);
        std::memset(mData + kHeaderSize + from, 0, movedBytes);
        std::memcpy(page + kPageSize - 4 * movedRecIDs, imageList, 4 * static_cast<size_t>(movedRecIDs));
        std::memset(imageList, 0, 4 * static_cast<size_t>(movedRecIDs));
        StoreU16(page, static_cast<u16>(movedValues));
        StoreU16(page + 2, static_cast<u16>(movedRecIDs));
        put_ValuesCount(static_cast<u16>(k));
        put_RecIDsCount(keptRecIDs);
    }
    put_Data(page);
}

void Index_String_Page::MergeInto(const u8* image, u32 target) {
    const u32 vc = LoadU16(image);
    const u32 rc = LoadU16(image + 2);
    StoreU32(mData, 0);
    MarkDirty();
    LoadByLogicalIndex(target);
    MarkDirty();
    u8* listStart = get_ListStart();
    if (!get_IsBigPage()) {
        std::vector<u32> offsets;
        if (!WalkEntries(image, vc, rc, &offsets)) throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
        const u32 bytes = vc == 0 ? 0 : offsets.back() + image[kHeaderSize + offsets.back()] + 5u;
        std::memcpy(mData + kHeaderSize + get_ValuesBytes(), image + kHeaderSize, bytes);
        put_ValuesCount(static_cast<u16>(get_ValuesCount() + vc));
    } else {
        put_Counter(get_Entry(0), get_Counter(get_Entry(0)) + rc);
    }
    std::memcpy(listStart - 4 * rc, image + kPageSize - 4 * rc, 4 * static_cast<size_t>(rc));
    put_RecIDsCount(get_RecIDsCount() + rc);
    put_Data(mData);
}

bool Index_String_Page::get_IsUnderfull(IndexSearchState&) {
    const u32 n = get_LogicalIndex();
    if (n <= mIndex.get_FirstLeafPage() || get_FreeSpace() <= 0.8 * static_cast<double>(kPageSize)) return false;
    if (mIndex.IsFirstOfChain(n)) return false;
    return mIndex.IsBig(n) || !mIndex.IsBig(n - 1);
}

// Searches.

const I_Value& Index_String_Page::SearchKey(const I_Value& value, bool& cut) {
    if (!mKeys)
        mKeys = std::make_unique<StringKeyMaker>(mStringIndex.get_Prototype(), mStringIndex.get_StorageConverter());
    const I_Value& key = mKeys->KeyOf(value);
    cut = mKeys->get_WasCut();
    return key;
}

void Index_String_Page::LocateKey(IndexSearchState& state) {
    mIndex.LocatePage(state);
    if (get_IsBound()) Locate(state);
}

void Index_String_Page::CollectLocated(Set& set, u32& remaining) {
    if (get_IsBigPage()) {
        CollectChain(get_LogicalIndex(), set, remaining);
    } else {
        CollectEntries(mCurrent, mCurrent + 1, set, remaining);
    }
}

bool Index_String_Page::FindCount(const I_Value& value, u32& count) {
    count = 0;
    if (mIndex.get_KeyCount() == 0) return false;
    bool cut = false;
    IndexSearchState state(&SearchKey(value, cut), 0, false);
    LocateKey(state);
    if (!mFound) return false;
    const u8 imageBytes = get_Entry(get_IsBigPage() ? 0 : mCurrent)[0];
    if (StringKeyMaker::MayBeCut(imageBytes) && mStringIndex.get_TextSource() != nullptr) {
        ArraySet candidates(0);
        u32 all = Index_Imp::kNoLimit;
        CollectLocated(candidates, all);
        std::vector<RecID> ids;
        for (u32 i = 1; i <= candidates.get_Count(); ++i) ids.push_back(candidates.get_Item(i));
        ArraySet kept(0);
        all = Index_Imp::kNoLimit;
        mStringIndex.FilterWholeText(value, ids, kept, all);
        count = kept.get_Count();
        return count != 0;
    }
    if (!get_IsBigPage()) {
        count = get_Counter(get_Entry(mCurrent));
        return true;
    }
    const u32 first = mIndex.FindFirstOfChain(get_LogicalIndex());
    const u32 last = mIndex.FindLastOfChain(first);
    for (u32 p = first; p <= last; ++p)
        if (LoadByLogicalIndex(p)) count += get_RecIDsCount();
    return true;
}

void Index_String_Page::FindRecIDs(const I_Value& value, Set& set, u32& remaining) {
    bool cut = false;
    IndexSearchState state(&SearchKey(value, cut), 0, false);
    LocateKey(state);
    if (!mFound || remaining == 0) return;
    const u8 imageBytes = get_Entry(get_IsBigPage() ? 0 : mCurrent)[0];
    if (StringKeyMaker::MayBeCut(imageBytes) && mStringIndex.get_TextSource() != nullptr) {
        ArraySet candidates(0);
        u32 all = Index_Imp::kNoLimit;
        CollectLocated(candidates, all);
        std::vector<RecID> ids;
        for (u32 i = 1; i <= candidates.get_Count(); ++i) ids.push_back(candidates.get_Item(i));
        mStringIndex.FilterWholeText(value, ids, set, remaining);
        return;
    }
    CollectLocated(set, remaining);
}

void Index_String_Page::CollectEntries(u32 a, u32 b, Set& set, u32& remaining) const {
    const u32 n = get_EntryCount();
    u32 k = get_RecIDsBefore(a);
    const u32 rc = get_RecIDsCount();
    for (u32 i = a; i < b && i < n && remaining != 0; ++i) {
        const u8* entry = get_Entry(i);
        const u32 count = std::min(get_Counter(entry), rc - std::min(k, rc));
        // The records of a key that may stand for longer texts come in the order of their texts.
        if (count > 1 && StringKeyMaker::MayBeCut(entry[0]) && !get_IsBigPage()) {
            std::vector<RecID> ids(count);
            for (u32 j = 0; j < count; ++j) ids[j] = LoadU32(get_RecIDPlace(k + j));
            if (mStringIndex.SortByWholeText(ids)) {
                const u32 take = std::min(count, remaining);
                for (u32 j = 0; j < take; ++j) set.Append(ids[j]);
                remaining -= take;
                k += count;
                continue;
            }
        }
        const u32 take = std::min(count, remaining);
        for (u32 j = 0; j < take; ++j) set.Append(LoadU32(get_RecIDPlace(k + j)));
        remaining -= take;
        k += count;
    }
}

void Index_String_Page::CollectChain(u32 page, Set& set, u32& remaining) {
    const u32 first = mIndex.FindFirstOfChain(page);
    const u32 last = mIndex.FindLastOfChain(first);
    for (u32 p = first; p <= last && remaining != 0; ++p) {
        if (!LoadByLogicalIndex(p)) break;
        CollectEntries(0, get_EntryCount(), set, remaining);
    }
}

bool Index_String_Page::NoteBorder(bool boundCut) {
    if (!mFound || mStringIndex.get_IsByWords() || mStringIndex.get_TextSource() == nullptr) return false;
    const u8* entry = get_Entry(get_IsBigPage() ? 0 : mCurrent);
    if (!boundCut && !StringKeyMaker::MayBeCut(entry[0])) return false;
    // The key stands for texts on both sides of the bound: the range takes all its records,
    // and their whole texts decide.
    const u32 page = get_LogicalIndex();
    const u32 current = mCurrent;
    ArraySet records(0);
    u32 all = Index_Imp::kNoLimit;
    CollectLocated(records, all);
    mStringIndex.NoteBorderRecords(records);
    if (get_LogicalIndex() != page) LoadByLogicalIndex(page);
    mCurrent = current;
    mFound = true;
    return true;
}

BookMark Index_String_Page::get_LowBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) {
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
    if (page == mIndex.get_FirstLeafPage() && entry == 0 && !mFound) return BookMark::Before();
    return BookMark::Place(page, static_cast<u16>(entry));
}

BookMark Index_String_Page::get_HighBookMark(const I_Value& value, bool inclusive, BookMarkRange& range) {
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
        const bool whole = mFound ? inclusive : Compare(state, 0, 0) > 0;
        if (whole) {
            page = mIndex.FindLastOfChain(n);
        } else {
            page = mIndex.FindFirstOfChain(n) - 1;
            entry = BookMark::kPastLastEntry;
        }
    } else {
        entry = mCurrent;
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

void Index_String_Page::EstimateCount(BookMarkRange& range) {
    Index_Page_imp::EstimateCount(range);
    if (range.firstPage > range.lastPage)
        range.count = 0;
    else
        range.count = get_MaxRecIDs() * (range.lastPage - range.firstPage + 1);
}

bool Index_String_Page::CollectRange(Set& set, BookMarkRange& range, u32& remaining) {
    const u32 before = remaining;
    for (u32 p = range.firstPage; p <= range.lastPage && remaining != 0; ++p) {
        if (!LoadByLogicalIndex(p)) break;
        const u32 vc = get_EntryCount();
        const u32 a = (p == range.firstPage && range.start.kind == BookMark::kPlace) ? range.start.entry : 0;
        u32 b = vc;
        if (p == range.lastPage && range.end.kind == BookMark::kPlace && range.end.entry != BookMark::kPastLastEntry)
            b = std::min<u32>(range.end.entry + 1u, vc);
        if (a < b) CollectEntries(a, b, set, remaining);
    }
    return remaining != before;
}

void Index_String_Page::DumpValues(I_OStream& stream, I_IndexIterator& iterator, I_Value& value) {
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
        bool ended = false;
        RecID r = iterator.get_RecID();
        while (r != 0 && !ended) {
            stream.WriteText("\t{ ");
            u32 inLine = 0;
            while (r != 0 && !ended && inLine < 10) {
                stream.WriteUNumber(r);
                ++inLine;
                r = iterator.NextRecID(&ended);
                if (inLine < 10) stream.WriteText(",");
            }
            stream.WriteText(" } \n");
        }
        stream.WriteText("\n");
    }
}

bool Index_String_Page::DiagnoseSelf(I_OStream* stream, u32 verbosity) {
    const char* failures[8] = {};
    u32 count = 0;
    const u32 vc = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    if (get_MaxRecIDs() < rc) failures[count++] = "Corrupted Header (RecIDs Count). ";
    if (rc < vc) failures[count++] = "Corrupted Header (Values count < RecID count). ";
    if (get_IsBigPage() && vc != 1) failures[count++] = "Big page has > 1 values. ";
    if (count == 0 && get_FreeSpace() == 0 && kHeaderSize + get_ValuesBytes() + 4 * rc > kPageSize)
        failures[count++] = "Values overlap the RecID lists. ";
    if (count == 0) {
        const I_Value& key = mIndex.get_Key();
        u32 sum = 0;
        for (u32 i = 0; i < vc && count == 0; ++i) {
            sum += get_Counter(get_Entry(i));
            if (i + 1 < vc && key.CompareIndexValues(get_Entry(i), get_Entry(i + 1), mSwap) >= 0)
                failures[count++] = "Values have wrong order. ";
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
    if (stream != nullptr && verbosity >= 3) {
        if (count == 0) stream->WriteText("OK.");
        for (u32 i = 0; i < count; ++i) stream->WriteText(failures[i]);
    }
    return count == 0;
}

// Byte order.

void Index_String_Page_ByteSwapper::SwapNumbers(u8* image, u32 values, u32 recIDs) {
    constexpr u32 kPage = IndexPageStore::kPageSize;
    recIDs = std::min(recIDs, (kPage - Index_String_Page::kHeaderSize) / 4);
    SwapU16At(image);
    SwapU16At(image + 2);
    // A damaged page is swapped only as far as its entries stay inside it.
    const u32 limit = kPage - 4 * recIDs;
    u32 at = Index_String_Page::kHeaderSize;
    for (u32 i = 0; i < values; ++i) {
        if (at >= limit) break;
        const u32 size = image[at] + 5u;
        if (at + size > limit) break;
        SwapU32At(image + at + 1 + image[at]);
        at += size;
    }
    for (u32 k = 0; k < recIDs; ++k) SwapU32At(image + kPage - 4 * (k + 1));
}

void Index_String_Page_ByteSwapper::SwapForWrite(u8* image, u32) const {
    SwapNumbers(image, LoadU16(image), LoadU16(image + 2));
}

void Index_String_Page_ByteSwapper::SwapAfterRead(u8* image, u32) const {
    SwapNumbers(image, __builtin_bswap16(LoadU16(image)), __builtin_bswap16(LoadU16(image + 2)));
}

}  // namespace kor
