#include "index/pages/byte_page.h"

#include <algorithm>
#include <cstring>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index.h"

namespace kor {

// The groups page. Its view is loaded before each use: logical page 1 never changes its
// number, but its physical place may move when the inventory grows.

u8* Index_Byte_Page_Groups::Group(u32 b) {
    if (!LoadByLogicalIndex(kLogicalPage)) throw xIndexError(err::kIndexPageOutOfFile);
    return mData + 8 * b;
}

u32 Index_Byte_Page_Groups::get_GroupFirstPage(u32 b) { return LoadU32(Group(b)); }

u32 Index_Byte_Page_Groups::get_GroupCount(u32 b) { return LoadU32(Group(b) + 4); }

void Index_Byte_Page_Groups::put_GroupCount(u32 b, u32 count) {
    StoreU32(Group(b) + 4, count);
    MarkDirty();
}

void Index_Byte_Page_Groups::put_Group(u32 b, u32 firstPage, u32 count) {
    u8* group = Group(b);
    StoreU32(group, firstPage);
    StoreU32(group + 4, count);
    MarkDirty();
}

u32 Index_Byte_Page_Groups::FindGroupFrom(u32 b, u32& value) {
    Group(0);
    for (u32 v = b; v < kGroups; ++v) {
        const u32 first = LoadU32(mData + 8 * v);
        if (first != 0) {
            value = v;
            return first;
        }
    }
    value = b;
    return mIndex.get_DataPageCount() + 1;
}

u32 Index_Byte_Page_Groups::FindGroupOfPage(u32 page) {
    Group(0);
    u32 found = kGroups;
    u32 firstWithRecords = kGroups;
    for (u32 v = 0; v < kGroups; ++v) {
        const u32 first = LoadU32(mData + 8 * v);
        if (first == 0) continue;
        if (firstWithRecords == kGroups) firstWithRecords = v;
        if (first <= page) found = v;
    }
    if (found != kGroups) return found;
    return firstWithRecords == kGroups ? 0 : firstWithRecords;
}

u32 Index_Byte_Page_Groups::get_GroupLastPage(u32 b) {
    Group(0);
    for (u32 v = b + 1; v < kGroups; ++v) {
        const u32 first = LoadU32(mData + 8 * v);
        if (first != 0) return first - 1;
    }
    return mIndex.get_DataPageCount();
}

void Index_Byte_Page_Groups::AddGroupPage(u32 b, u32 page) {
    u8* group = Group(b);
    if (LoadU32(group) == 0) StoreU32(group, page);
    for (u32 v = b + 1; v < kGroups; ++v) {
        u8* later = mData + 8 * v;
        if (LoadU32(later) != 0) StoreU32(later, LoadU32(later) + 1);
    }
    MarkDirty();
}

void Index_Byte_Page_Groups::RemoveGroupPage(u32 b, u32 page) {
    u8* group = Group(b);
    if (LoadU32(group) == page && LoadU32(group + 4) == 0) StoreU32(group, 0);
    for (u32 v = b + 1; v < kGroups; ++v) {
        u8* later = mData + 8 * v;
        if (LoadU32(later) != 0) StoreU32(later, LoadU32(later) - 1);
    }
    MarkDirty();
}

bool Index_Byte_Page_Groups::DiagnoseSelf(I_OStream* stream, u32 verbosity) {
    bool ok = true;
    const bool show = stream != nullptr && verbosity >= 3;
    Group(0);
    u64 sum = 0;
    for (u32 v = 0; v < kGroups; ++v) sum += LoadU32(mData + 8 * v + 4);
    if (sum > mIndex.get_RecordCount()) {
        ok = false;
        if (show) stream->WriteText("Count of recs on Groups Page must be <= of ByteIndexHeader.RecordCount.\n");
    }
    u32 previous = LoadU32(mData);
    for (u32 v = 1; v < kGroups; ++v) {
        const u32 first = LoadU32(mData + 8 * v);
        if (first != 0 && previous != 0 && first <= previous) {
            ok = false;
            if (show) {
                stream->WriteText("GROUPS PAGE is broken in the ");
                stream->WriteUNumber(v);
                stream->WriteText(" group.\n");
            }
        }
        if (first > previous || first == 0) previous = first;
    }
    return ok;
}

// RecID pages.

Index_Byte_Page::Index_Byte_Page(Index_Imp& index, Index_Byte_Page_Groups& groups)
    : Index_Page_imp(index, kHeaderSize), mGroups(groups) {}

u16 Index_Byte_Page::get_FreeSpace() const { return static_cast<u16>(kPageSize - 4 * get_Count() - kHeaderSize); }

void Index_Byte_Page::FindPosition(IndexSearchState& state) {
    state.lastTestedPage = get_LogicalIndex();
    const u32 n = get_Count();
    if (n == 0)
        state.position = kPosOnPage;
    else if (state.recID < LoadU32(get_RecIDPlace(0)))
        state.position = kPosBefore;
    else if (state.recID > LoadU32(get_RecIDPlace(n - 1)))
        state.position = kPosAfter;
    else
        state.position = kPosOnPage;
}

void Index_Byte_Page::InsertAtPosition(IndexSearchState& state) {
    state.positioned = false;
    const u32 n = get_Count();
    u32 p = n;
    if (n != 0 && state.recID <= LoadU32(get_RecIDPlace(n - 1))) {
        p = LowerBound(state.recID, reinterpret_cast<const u32*>(get_RecIDPlace(0)), n);
        if (LoadU32(get_RecIDPlace(p)) == state.recID) return;
    }
    MarkDirty();
    std::memmove(get_RecIDPlace(p + 1), get_RecIDPlace(p), 4 * static_cast<size_t>(n - p));
    StoreU32(get_RecIDPlace(p), state.recID);
    put_Count(n + 1);
    mGroups.put_GroupCount(state.byteValue, mGroups.get_GroupCount(state.byteValue) + 1);
}

void Index_Byte_Page::RemoveAtPosition(IndexSearchState& state) {
    const u32 n = get_Count();
    const u32 p = LowerBound(state.recID, reinterpret_cast<const u32*>(get_RecIDPlace(0)), n);
    if (p >= n || LoadU32(get_RecIDPlace(p)) != state.recID) throw xIndexError(err::kRecIDNotOnPage);
    MarkDirty();
    std::memmove(get_RecIDPlace(p), get_RecIDPlace(p + 1), 4 * static_cast<size_t>(n - p - 1));
    StoreU32(get_RecIDPlace(n - 1), 0);
    put_Count(n - 1);
    const u32 left = mGroups.get_GroupCount(state.byteValue) - 1;
    mGroups.put_GroupCount(state.byteValue, left);
    if (left == 0) state.keyChanged = true;
}

void Index_Byte_Page::TakeUpperPart(u8* image) {
    u8* page = mData;
    const u32 count = std::min<u32>(LoadU32(image), kCapacity);
    const u32 kept = count / 2;
    std::memcpy(page + kHeaderSize, image + kHeaderSize + 4 * kept, 4 * static_cast<size_t>(count - kept));
    std::memset(image + kHeaderSize + 4 * kept, 0, 4 * static_cast<size_t>(count - kept));
    StoreU32(image, kept);
    StoreU32(page, count - kept);
}

void Index_Byte_Page::Split(IndexSearchState& state) {
    const u32 n = get_LogicalIndex();
    Index_Page_imp::Split(state);
    mGroups.AddGroupPage(state.byteValue, n + 1);
}

void Index_Byte_Page::MergeInto(const u8* image, u32 target) {
    const u32 count = std::min<u32>(LoadU32(image), kCapacity);
    LoadByLogicalIndex(target);
    MarkDirty();
    std::memcpy(get_RecIDPlace(get_Count()), image + kHeaderSize, 4 * static_cast<size_t>(count));
    put_Count(get_Count() + count);
}

bool Index_Byte_Page::get_IsUnderfull(IndexSearchState& state) {
    return mGroups.get_GroupFirstPage(state.byteValue) != get_LogicalIndex() &&
           get_FreeSpace() > 0.8 * static_cast<double>(kPageSize);
}

void Index_Byte_Page::CollectPages(u32 first, u32 last, Set& set, u32& remaining) {
    for (u32 p = first; p <= last && remaining != 0; ++p) {
        if (!LoadByLogicalIndex(p)) break;
        const u32 take = std::min(get_Count(), remaining);
        set.AppendItems(reinterpret_cast<const RecID*>(get_RecIDPlace(0)), take, true);
        remaining -= take;
    }
}

bool Index_Byte_Page::FindCount(const I_Value& value, u32& count) {
    count = mGroups.get_GroupCount(value.begin()[0]);
    return count != 0;
}

void Index_Byte_Page::FindRecIDs(const I_Value& value, Set& set, u32& remaining) {
    const u32 b = value.begin()[0];
    if (mGroups.get_GroupCount(b) == 0) return;
    CollectPages(mGroups.get_GroupFirstPage(b), mGroups.get_GroupLastPage(b), set, remaining);
}

void Index_Byte_Page::EstimateCount(BookMarkRange& range) {
    Index_Page_imp::EstimateCount(range);
    range.count = range.firstPage > range.lastPage ? 0 : kCapacity * (range.lastPage - range.firstPage + 1);
}

bool Index_Byte_Page::CollectRange(Set& set, BookMarkRange& range, u32& remaining) {
    const u32 before = remaining;
    CollectPages(std::max(range.firstPage, mIndex.get_FirstLeafPage()), range.lastPage, set, remaining);
    return remaining != before;
}

BookMark Index_Byte_Page::get_LowBookMark(const I_Value& value, bool inclusive, BookMarkRange&) {
    const u32 b = value.begin()[0];
    u32 found = 0;
    u32 page;
    if (inclusive)
        page = mGroups.FindGroupFrom(b, found);
    else
        page = b == 255 ? mIndex.get_DataPageCount() + 1 : mGroups.FindGroupFrom(b + 1, found);
    if (page > mIndex.get_DataPageCount()) return BookMark::After();
    return BookMark::Place(page, 0);
}

BookMark Index_Byte_Page::get_HighBookMark(const I_Value& value, bool inclusive, BookMarkRange&) {
    u32 b = value.begin()[0];
    if (!inclusive) {
        if (b == 0) return BookMark::Before();
        --b;
    }
    const u32 page = mGroups.get_GroupLastPage(b);
    if (page < mIndex.get_FirstLeafPage()) return BookMark::Before();
    return BookMark::Place(page, BookMark::kPastLastEntry);
}

bool Index_Byte_Page::DiagnoseSelf(I_OStream* stream, u32 verbosity) {
    const char* failure = nullptr;
    const u32 count = LoadU32(mData);
    if (count > kCapacity) {
        failure = "Corrupted Header. ";
    } else {
        for (u32 i = 0; i + 1 < count; ++i)
            if (LoadU32(get_RecIDPlace(i)) >= LoadU32(get_RecIDPlace(i + 1))) {
                failure = "Corrupted Record List. ";
                break;
            }
    }
    if (stream != nullptr && verbosity >= 3) stream->WriteText(failure == nullptr ? "OK." : failure);
    return failure == nullptr;
}

// Byte order.

void Index_Byte_Page_ByteSwapper::Swap(u8* image, u32 physical, bool countIsNative) const {
    if (physical == mStore.get_FirstPagePlace()) {
        for (u32 i = 0; i < 2 * Index_Byte_Page_Groups::kGroups; ++i) SwapU32At(image + 4 * i);
        return;
    }
    u32 count = LoadU32(image);
    if (!countIsNative) count = __builtin_bswap32(count);
    count = std::min(count, Index_Byte_Page::kCapacity);
    SwapU32At(image);
    for (u32 i = 0; i < count; ++i) SwapU32At(image + Index_Byte_Page::kHeaderSize + 4 * i);
}

void Index_Byte_Page_ByteSwapper::SwapForWrite(u8* image, u32 physical) const { Swap(image, physical, true); }

void Index_Byte_Page_ByteSwapper::SwapAfterRead(u8* image, u32 physical) const { Swap(image, physical, false); }

}  // namespace kor
