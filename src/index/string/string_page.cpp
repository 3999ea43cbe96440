/*
 * Implements a page of variable-length string entries: binding it, keeping its offset table,
 * searching it, collecting RecIDs and swapping its byte order. BindEntries either walks the image
 * into mOffsets or adopts a shape kept by the index; in the second case mWalked stays false and
 * WalkBoundEntries fills the table on demand. MarkDirty has to run before the image is altered,
 * because the hooks for opened and removed entries only shift offsets that are already there.
 * Searches turn a value into a stored key through SearchKey; where the key found may stand for
 * longer texts, the index compares whole texts to pick the records.
 */
#include "index/string/string_page.h"

#include <algorithm>
#include <cstring>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/string/string_index.h"
#include "kshared/sets/array_set.h"

namespace kor {

namespace {

// The bytes the processor fetches from memory at once.
constexpr u32 kMemoryLine = 64;

// Walks the entries of an image; false when they run past the page or into its lists.
bool WalkEntries(const u8* image, u32 values, u32 recIDs, std::vector<u32>* offsets) {
    constexpr u32 kPage = IndexPageStore::kPageSize;
    if (offsets != nullptr) offsets->clear();
    if (recIDs > Index_String_Page::kMaxRecIDs) return false;
    // With a 4-byte header and 100 RecIDs, 4096 - 4 - 400 leaves 3692 bytes for entries, so a
    // count above 738 is refused at once. The RecID check before it keeps this unsigned
    // subtraction from wrapping.
    const u32 limit = kPage - Index_String_Page::kHeaderSize - 4 * recIDs;
    // Every entry takes at least 5 bytes, so more values than that leave the page.
    if (values > limit / 5) return false;
    const u8* entries = image + Index_String_Page::kHeaderSize;
    if (offsets != nullptr) offsets->resize(values);
    u32* out = offsets != nullptr ? offsets->data() : nullptr;
    u32 at = 0;
    u32 i = 0;
    for (; i < values && at < limit; ++i) {
        // `at` lies below the limit, so the length byte read lies inside the page.
        if (out != nullptr) out[i] = at;
        // Length byte, text and 4-byte counter: a 3-byte key moves `at` by 8. A last entry that
        // runs too far leaves `at` beyond the limit, which the final test catches.
        at += entries[at] + 5u;
    }
    // Every entry starts below the limit and ends at it at the latest.
    const bool fits = i == values && at <= limit;
    if (!fits && offsets != nullptr) offsets->clear();
    return fits;
}

}  // namespace

Index_String_Page::Index_String_Page(Index_String& index)
    : Index_NotUnique_Page(index, kHeaderSize), mStringIndex(index) {
    mOffsets.reserve(kMaxEntries);
}

u32 Index_String_Page::BindEntries() {
    const u32 physical = get_PhysicalIndex();
    // Only a page just loaded takes a shape or leaves one: an image bound again in the middle
    // of a change, or a copy, is walked.
    const u64 stamp = mFreshLoad ? mIndex.get_Store().get_PageStamp(physical) : 0;
    if (const Index_String::PageShape* shape = mStringIndex.FindPageShape(physical, stamp)) {
        mOffsets.clear();
        mWalked = false;
        mShapeBound = true;
        mLastOffset = shape->lastOffset;
        mEnd = shape->end;
        // A search over the entries walks them next, one length byte after the other: their
        // memory lines, asked for at once, arrive together.
        const u8* entries = mData + kHeaderSize;
        for (u32 at = 0; at < mEnd; at += kMemoryLine) __builtin_prefetch(entries + at);
        return get_ValuesCount();
    }
    mWalked = true;
    mShapeBound = false;
    if (!WalkEntries(mData, get_ValuesCount(), get_RecIDsCount(), &mOffsets)) {
        // A page whose entries run out of it is not bound, so that nothing reads it later.
        mOffsets.clear();
        mEnd = 0;
        mData = nullptr;
        throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
    }
    // Relative to the first entry, as the offsets are: a last entry of 8 bytes at offset 20 gives
    // 28.
    mEnd = mOffsets.empty() ? 0 : mOffsets.back() + get_EntrySize(mData + kHeaderSize + mOffsets.back());
    // The stamp is 0 unless the page was just loaded, so an image bound in the middle of a change
    // leaves no shape behind.
    if (stamp != 0) mStringIndex.RememberPageShape(physical, stamp, mOffsets, mEnd);
    return static_cast<u32>(mOffsets.size());
}

void Index_String_Page::WalkBoundEntries() const {
    mWalked = true;
    // A page bound from its shape, unchanged since, takes the offsets the shape kept.
    const u32 physical = get_PhysicalIndex();
    // The lookup uses the stamp the page has now, not the one it was bound with. Without a shape,
    // or with one of another entry count, the image itself is walked.
    const Index_String::PageShape* shape =
        mShapeBound ? mStringIndex.FindPageShape(physical, mIndex.get_Store().get_PageStamp(physical)) : nullptr;
    if (shape != nullptr && shape->offsets.size() == get_ValuesCount()) {
        mOffsets.assign(shape->offsets.begin(), shape->offsets.end());
        return;
    }
    WalkEntries(mData, get_ValuesCount(), get_RecIDsCount(), &mOffsets);
}

u32 Index_String_Page::get_EntryOffset(u32 i) const {
    // The first, the last and the past-the-end offset need no table: of 40 entries, only 1 to 38
    // cause the walk. On a page without entries, index 0 gives mEnd.
    if (!mWalked) {
        const u32 n = get_ValuesCount();
        if (i == 0 && n != 0) return 0;
        if (i + 1 == n) return mLastOffset;
        if (i >= n) return mEnd;
        WalkBoundEntries();
    }
    return i < mOffsets.size() ? mOffsets[i] : mEnd;
}

void Index_String_Page::MarkDirty() {
    // The walk reads the image, so it has to come before any byte moves. A table built afterwards
    // would already show the change, and OnEntryOpened or OnEntryRemoved would shift it a second
    // time.
    if (!mWalked) WalkBoundEntries();
    Index_NotUnique_Page::MarkDirty();
}

void Index_String_Page::RememberShape() const {
    // Only a complete table that agrees with the image is kept: one offset per value, and a last
    // entry that ends exactly at mEnd. A stale table would hand wrong offsets to later loads.
    if (!get_IsBound() || !mWalked || mOffsets.size() != get_ValuesCount()) return;
    if (!mOffsets.empty() && mOffsets.back() + get_EntrySize(mData + kHeaderSize + mOffsets.back()) != mEnd) return;
    const u32 physical = get_PhysicalIndex();
    const u64 stamp = mIndex.get_Store().get_PageStamp(physical);
    mStringIndex.RememberPageShape(physical, stamp, mOffsets, mEnd);
}

void Index_String_Page::OnEntryOpened(u32 i, u32 size) {
    if (!mWalked) WalkBoundEntries();
    // The new entry starts where entry i stood, or at mEnd when it is appended. Opening 10 bytes
    // at index 1 turns offsets 0, 8, 20 into 0, 8, 18, 30.
    mOffsets.insert(mOffsets.begin() + i, i < mOffsets.size() ? mOffsets[i] : mEnd);
    for (size_t k = i + 1; k < mOffsets.size(); ++k) mOffsets[k] += size;
    mEnd += size;
}

void Index_String_Page::OnEntryRemoved(u32 i, u32 size) {
    if (!mWalked) WalkBoundEntries();
    mOffsets.erase(mOffsets.begin() + i);
    // The entries behind the gap move towards the front: removing the 12-byte entry 1 from offsets
    // 0, 8, 20 leaves 0, 8.
    for (size_t k = i; k < mOffsets.size(); ++k) mOffsets[k] -= size;
    mEnd -= size;
}

u32 Index_String_Page::get_KeySizeOf(const I_Value& key) const {
    // The cap keeps the length within its single byte, which the added 1 accounts for: a 3-byte
    // key needs 4 bytes, one of 300 bytes gives 256.
    return std::min(key.get_ByteLengthForIndex(), kMaxKeyImageBytes) + 1;
}

u32 Index_String_Page::get_RecIDsBefore(u32 i) const {
    if (!mWalked) WalkBoundEntries();
    u32 sum = 0;
    const u8* entries = mData + kHeaderSize;
    for (u32 k = 0; k < i && k < mOffsets.size(); ++k) {
        const u8* entry = entries + mOffsets[k];
        // The counter sits right behind the text, at byte 4 of an entry whose length byte is 3.
        // With counters 2, 5 and 1, the sum before entry 2 is 7, which is the index of its first
        // RecID.
        sum += LoadU32(entry + 1 + entry[0]);
    }
    return sum;
}

bool Index_String_Page::AllowsEqualKey(const u8* list, u32 count, const u8* entry) {
    return !mIndex.get_IsUnique() || mStringIndex.AllowsEqualKey(list, count, entry[0]);
}

// Searches.

bool Index_String_Page::Locate(IndexSearchState& state) {
    if (state.compareParam != 0 && state.findLast) return LocateUpperBound(state);
    return Index_NotUnique_Page::Locate(state);
}

bool Index_String_Page::LocateUpperBound(const IndexSearchState& state) {
    if (get_IsBigPage()) return LocateOnBigPage(state);
    return SearchEntries(state, true);
}

const I_Value& Index_String_Page::SearchKey(const I_Value& value, bool& cut) {
    if (!mKeys)
        mKeys = std::make_unique<StringKeyMaker>(mStringIndex.get_Prototype(), mStringIndex.get_StorageConverter());
    const I_Value& key = mKeys->KeyOf(value);
    cut = mKeys->get_WasCut();
    mStringIndex.NoteSearchKey(key, mKeys->get_LastKey());
    return key;
}

bool Index_String_Page::get_LocatedMayBeCut() const {
    // A big page holds a single value, so its entry is number 0 whatever mCurrent says.
    const u8 imageBytes = get_Entry(get_IsBigPage() ? 0 : mCurrent)[0];
    return StringKeyMaker::MayBeCut(imageBytes) && mStringIndex.get_TextSource() != nullptr;
}

void Index_String_Page::CollectWholeTextMatches(const I_Value& value, Set& set, u32& remaining) {
    ArraySet candidates(0);
    // Candidates are gathered without a limit, because the filter may reject some of them and
    // stopping early could miss later matches. The caller's limit goes to FilterWholeText instead.
    u32 all = Index_Imp::kNoLimit;
    CollectLocated(candidates, all);
    std::vector<RecID> ids;
    for (u32 i = 1; i <= candidates.get_Count(); ++i) ids.push_back(candidates.get_Item(i));
    mStringIndex.FilterWholeText(value, ids, set, remaining);
}

bool Index_String_Page::FindCount(const I_Value& value, u32& count) {
    count = 0;
    if (mIndex.get_KeyCount() == 0) return false;
    bool cut = false;
    IndexSearchState state(&SearchKey(value, cut), 0, false);
    LocateKey(state);
    if (!mFound) return false;
    // Texts that share a long prefix can share one key, so finding the key does not prove a match.
    // The count then comes from the whole texts and may be 0 although the key was found.
    if (get_LocatedMayBeCut()) {
        ArraySet kept(0);
        u32 all = Index_Imp::kNoLimit;
        CollectWholeTextMatches(value, kept, all);
        count = kept.get_Count();
        return count != 0;
    }
    count = CountLocated();
    return true;
}

void Index_String_Page::FindRecIDs(const I_Value& value, Set& set, u32& remaining) {
    bool cut = false;
    IndexSearchState state(&SearchKey(value, cut), 0, false);
    LocateKey(state);
    if (!mFound || remaining == 0) return;
    if (get_LocatedMayBeCut())
        CollectWholeTextMatches(value, set, remaining);
    else
        CollectLocated(set, remaining);
}

void Index_String_Page::CollectEntries(u32 a, u32 b, Set& set, u32& remaining) const {
    const u32 n = get_EntryCount();
    // Position in the RecID lists, kept in step with the entries: both ways through the loop have
    // to advance it by the entry's full count, or later entries would get their neighbours'
    // RecIDs.
    u32 k = get_RecIDsBefore(a);
    const u32 rc = get_RecIDsCount();
    for (u32 i = a; i < b && i < n && remaining != 0; ++i) {
        const u8* entry = get_Entry(i);
        // Clips a counter to the RecIDs that are left, without wrapping: with rc 10, k 8 and a
        // counter of 5, two are read.
        const u32 count = std::min(get_Counter(entry), rc - std::min(k, rc));
        // The records of a key that may stand for longer texts come in the order of their texts.
        if (count > 1 && StringKeyMaker::MayBeCut(entry[0]) && !get_IsBigPage()) {
            std::vector<RecID> ids(count);
            for (u32 j = 0; j < count; ++j) ids[j] = LoadU32(get_RecIDPlace(k + j));
            if (mStringIndex.SortByWholeText(ids)) {
                // The whole list is sorted before the limit applies: of 5 records with 3
                // remaining, the first 3 in text order are taken.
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
    // Collecting may leave this object bound to another page, so the page, the current entry and
    // the found flag are put back for the caller.
    if (get_LogicalIndex() != page) LoadByLogicalIndex(page);
    mCurrent = current;
    mFound = true;
    return true;
}

void Index_String_Page::EstimateCount(BookMarkRange& range) {
    Index_Page_imp::EstimateCount(range);
    // An upper estimate that takes each page of the range as full: pages 3 to 5 give three times
    // get_MaxRecIDs(). The test keeps an empty range from wrapping the unsigned subtraction.
    if (range.firstPage > range.lastPage)
        range.count = 0;
    else
        range.count = get_MaxRecIDs() * (range.lastPage - range.firstPage + 1);
}

void Index_String_Page::DiagnoseHeader(const char** failures, u32& count) const {
    const u32 vc = get_ValuesCount();
    const u32 rc = get_RecIDsCount();
    if (kMaxRecIDs < rc) failures[count++] = "Corrupted Header (RecIDs Count). ";
    if (rc < vc) failures[count++] = "Corrupted Header (Values count < RecID count). ";
    if (get_IsBigPage() && vc != 1) failures[count++] = "Big page has > 1 values. ";
    // The entry bytes are summed only while no failure is noted, since the sum relies on the
    // counts checked before.
    if (count == 0 && get_FreeSpace() == 0 && kHeaderSize + get_ValuesBytes() + 4 * rc > kPageSize)
        failures[count++] = "Values overlap the RecID lists. ";
}

// Byte order.

void Index_String_Page_ByteSwapper::SwapNumbers(u8* image, u32 values, u32 recIDs) {
    constexpr u32 kPage = IndexPageStore::kPageSize;
    // Clamped so that a damaged count cannot carry the RecID loop at the end down into the page
    // header.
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
        // A single length byte reads the same in either byte order, so the walk can go on while
        // the counters are being swapped.
        SwapU32At(image + at + 1 + image[at]);
        at += size;
    }
    for (u32 k = 0; k < recIDs; ++k) SwapU32At(image + kPage - 4 * (k + 1));
}

void Index_String_Page_ByteSwapper::SwapForWrite(u8* image, u32) const {
    // Both counts are read while still in native order; SwapNumbers then reverses them in place.
    SwapNumbers(image, LoadU16(image), LoadU16(image + 2));
}

void Index_String_Page_ByteSwapper::SwapAfterRead(u8* image, u32) const {
    // The counts arrive in the other byte order and must be turned before they can steer the walk:
    // a count of 3 would otherwise read as 768.
    SwapNumbers(image, __builtin_bswap16(LoadU16(image)), __builtin_bswap16(LoadU16(image + 2)));
}

}  // namespace kor
