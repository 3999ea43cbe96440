/*
 * Keeps an order of fence slots in step with the logical pages of an index. Each page change runs
 * on the owned store first, and the order follows only when the page count moved as expected; a
 * failed or unexpected change empties it. After that, Follow makes an unknown fence for each page.
 */
#include "index/string/sort_key_fences.h"

namespace kor {

void SortKeyFences::Reset(u32 pageCount) {
    mOrder.resize(pageCount);
    for (u32 i = 0; i < pageCount; ++i) mOrder[i] = Place{0, i, false};
    mSlots.assign(pageCount, SortKeyFence{});
    mFree.clear();
}

void SortKeyFences::OnPageAdded(u32 logical) {
    // Out of step already: the next use starts again from the page count.
    if (logical == 0 || logical > mOrder.size() + 1) {
        Reset(0);
        return;
    }
    u32 slot;
    if (mFree.empty()) {
        slot = static_cast<u32>(mSlots.size());
        mSlots.emplace_back();
    } else {
        slot = mFree.back();
        mFree.pop_back();
        mSlots[slot] = SortKeyFence{};
    }
    // Pages count from 1: logical page 3 goes in at index 2, and the old page 3 becomes page 4
    // with its slot unchanged.
    mOrder.insert(mOrder.begin() + (logical - 1), Place{0, slot, false});
}

void SortKeyFences::OnPageFreed(u32 logical) {
    if (logical == 0 || logical > mOrder.size()) {
        Reset(0);
        return;
    }
    mFree.push_back(mOrder[logical - 1].slot);
    mOrder.erase(mOrder.begin() + (logical - 1));
}

void FencedPageStore::Create() {
    mStore->Create();
    mFences.Reset(mStore->get_DataPageCount());
}

void FencedPageStore::Open() {
    mFences.Reset(0);
    mStore->Open();
}

void FencedPageStore::Close() {
    mFences.Reset(0);
    mStore->Close();
}

void FencedPageStore::ThrowOut() {
    mFences.Reset(0);
    mStore->ThrowOut();
}

template <class Change, class Follow>
void FencedPageStore::ChangePages(i32 step, Change change, Follow follow) {
    const u32 before = mStore->get_DataPageCount();
    try {
        change();
    } catch (...) {
        mFences.Reset(0);
        throw;
    }
    // As u32 a step of -1 wraps, and the sum still comes out one lower: 5 pages before give 4.
    if (mStore->get_DataPageCount() == before + static_cast<u32>(step))
        follow();
    else
        mFences.Reset(0);
}

void FencedPageStore::AddLogicalPage(u32 logical) {
    ChangePages(
        1, [&] { mStore->AddLogicalPage(logical); }, [&] { mFences.OnPageAdded(logical); });
}

void FencedPageStore::FreePage(u32 logical) {
    ChangePages(
        -1, [&] { mStore->FreePage(logical); }, [&] { mFences.OnPageFreed(logical); });
}

}  // namespace kor
