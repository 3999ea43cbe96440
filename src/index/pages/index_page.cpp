#include "index/pages/index_page.h"

#include <cstring>
#include <vector>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index.h"

namespace kor {

namespace {

// A page is split at most this many times for one entry; more means a broken page.
constexpr int kMaxSplitsPerInsert = 8;

}  // namespace

Index_Page_imp::Index_Page_imp(Index_Imp& index, u16 headerSize)
    : mIndex(index),
      mView(index.get_Store().CreateView()),
      mHeaderSize(headerSize),
      mValueSize(static_cast<u16>(index.get_ValueSize())),
      mSwap(index.get_IsSwapped()) {}

Index_Page_imp::~Index_Page_imp() = default;

bool Index_Page_imp::LoadByLogicalIndex(u32 logical) {
    const bool loaded = mView->Load(logical);
    {
        struct FreshLoad {
            bool& flag;
            explicit FreshLoad(bool& f, bool on) : flag(f) { flag = on; }
            ~FreshLoad() { flag = false; }
        } fresh(mFreshLoad, loaded);
        put_Data(loaded ? mView->get_Data() : nullptr);
    }
    // A page whose header does not fit it is not kept bound: the next search would start
    // from it.
    if (loaded && !mTolerant && !get_IsHeaderSane()) {
        Unload();
        throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
    }
    return loaded;
}

void Index_Page_imp::Unload() {
    mView->Unload();
    put_Data(nullptr);
}

void Index_Page_imp::Insert(IndexSearchState& state) {
    if (!state.positioned) Locate(state);
    for (int splits = 0; get_FreeSpace() < get_NeededSpace(state); ++splits) {
        if (splits == kMaxSplitsPerInsert) throw xIndexError(err::kIndexCorrupted, mIndex.get_Name());
        if (splits == 0) RefuseBeforeSplit(state);
        Split(state);
        Locate(state);
    }
    InsertAtPosition(state);
}

void Index_Page_imp::Remove(IndexSearchState& state) {
    RemoveAtPosition(state);
    AfterRemove(state);
}

bool Index_Page_imp::get_AppendInsteadOfSplit(IndexSearchState& state) {
    if (get_LogicalIndex() != mIndex.get_DataPageCount()) return false;
    FindPosition(state);
    return state.position == kPosAfter;
}

void Index_Page_imp::AddPageAfter() {
    const u32 next = get_LogicalIndex() + 1;
    mIndex.get_Store().AddLogicalPage(next);
    LoadByLogicalIndex(next);
    std::memset(mData, 0, kPageSize);
    put_Data(mView->get_Data());
    MarkDirty();
}

void Index_Page_imp::Split(IndexSearchState& state) {
    if (get_AppendInsteadOfSplit(state)) {
        AddPageAfter();
        state.positioned = true;
        return;
    }
    const u32 n = get_LogicalIndex();
    std::vector<u8> image(mData, mData + kPageSize);
    mIndex.get_Store().AddLogicalPage(n + 1);
    LoadByLogicalIndex(n + 1);
    TakeUpperPart(image.data());
    MarkDirty();
    LoadByLogicalIndex(n);
    std::memcpy(mView->get_Data(), image.data(), kPageSize);
    put_Data(mView->get_Data());
    MarkDirty();
    FindPosition(state);
    if (state.position > 0) LoadByLogicalIndex(n + 1);
}

u32 Index_Page_imp::get_MergeTarget() {
    const u32 n = get_LogicalIndex();
    if (n <= 1) return 0;
    LoadByLogicalIndex(n - 1);
    const double freeBefore = get_FreeSpace();
    LoadByLogicalIndex(n);
    return freeBefore >= 0.4 * static_cast<double>(kPageSize) ? n - 1 : 0;
}

bool Index_Page_imp::get_IsUnderfull(IndexSearchState&) {
    return get_FreeSpace() > 0.8 * static_cast<double>(kPageSize) && get_LogicalIndex() > mIndex.get_FirstLeafPage();
}

void Index_Page_imp::AfterRemove(IndexSearchState& state) {
    const u32 n = get_LogicalIndex();
    if (kPageSize - get_FreeSpace() == mHeaderSize) {
        FreeLogicalPage(n);
        return;
    }
    if (!get_IsUnderfull(state)) return;
    const u32 target = get_MergeTarget();
    if (target == 0) return;
    std::vector<u8> image(mData, mData + kPageSize);
    MergeInto(image.data(), target);
    FreeLogicalPage(n);
}

void Index_Page_imp::FreeLogicalPage(u32 logical) {
    Unload();
    mIndex.get_Store().FreePage(logical);
}

bool Index_Page_imp::FindCount(const I_Value&, u32& count) {
    count = 0;
    return false;
}

void Index_Page_imp::FindRecIDs(const I_Value&, Set&, u32&) {}

void Index_Page_imp::EstimateCount(BookMarkRange& range) {
    range.firstPage = range.start.kind == BookMark::kBeforeFirst ? mIndex.get_FirstLeafPage() : range.start.page;
    range.lastPage = range.end.kind == BookMark::kAfterLast ? mIndex.get_DataPageCount() : range.end.page;
}

bool Index_Page_imp::CollectRange(Set&, BookMarkRange&, u32&) { return false; }

BookMark Index_Page_imp::get_LowBookMark(const I_Value&, bool, BookMarkRange&) { return BookMark::Before(); }

BookMark Index_Page_imp::get_HighBookMark(const I_Value&, bool, BookMarkRange&) { return BookMark::Before(); }

void Index_Page_imp::DumpValues(I_OStream& stream, I_IndexIterator&, I_Value&) {
    stream.WriteText("-------------------------------------------------------------------------------\n");
    stream.WriteText("LogicalIndex  = ");
    stream.WriteUNumber(get_LogicalIndex());
    stream.WriteText("\nPhysicalIndex = ");
    stream.WriteUNumber(get_PhysicalIndex());
    stream.WriteText("\n\n");
}

bool Index_Page_imp::DiagnoseSelf(I_OStream* stream, u32 verbosity) {
    if (stream != nullptr && verbosity >= 3) stream->WriteText("Not tested.");
    return true;
}

}  // namespace kor
