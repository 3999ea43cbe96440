#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "index/pages/index_page_file.h"
#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

// Each data page carries a tag in its first word, so that a page read through its logical
// number shows whether the store took it from the right physical page.
void PutTag(IndexPageView& view, u32 logical, u32 tag) {
    ASSERT_TRUE(view.Load(logical));
    StoreU32(view.get_Data(), tag);
    view.MarkDirty();
    view.Unload();
}

void ExpectTags(IndexPageStore& store, const std::vector<u32>& tags, const std::vector<u32>& marks) {
    ASSERT_EQ(store.get_DataPageCount(), tags.size());
    std::unique_ptr<IndexPageView> view = store.CreateView();
    for (u32 i = 1; i <= tags.size(); ++i) {
        ASSERT_TRUE(view->Load(i)) << "page " << i;
        EXPECT_EQ(LoadU32(view->get_Data()), tags[i - 1]) << "page " << i;
        EXPECT_EQ(store.get_Marks(i), marks[i - 1]) << "page " << i;
    }
}

// Pages come and go at random places until a second inventory page is needed and given up
// again; every page keeps its bytes and marks, before and after the file is opened anew.
TEST(PageFileIndexStore, FindsEveryPageAfterPagesComeMoveAndGoAcrossInventoryPages) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "other byte order" : "native byte order");
        CachedFile file(swapped, 6);
        std::vector<u32> tags;
        std::vector<u32> marks;
        u32 nextTag = 1;
        std::mt19937 rng(7);
        {
            PageFileIndexStore store(file.file.get(), 1);
            store.Create();
            std::unique_ptr<IndexPageView> view = store.CreateView();
            const auto step = [&](bool grow) {
                const u32 n = u32(tags.size());
                if (grow || n == 0) {
                    const u32 at = 1 + rng() % (n + 1);
                    store.AddLogicalPage(at);
                    tags.insert(tags.begin() + (at - 1), nextTag);
                    marks.insert(marks.begin() + (at - 1), kMarkNone);
                    PutTag(*view, at, nextTag++);
                } else {
                    const u32 at = 1 + rng() % n;
                    store.FreePage(at);
                    tags.erase(tags.begin() + (at - 1));
                    marks.erase(marks.begin() + (at - 1));
                }
                if (!tags.empty() && rng() % 4 == 0) {
                    const u32 at = 1 + rng() % u32(tags.size());
                    const u32 mark = (rng() % 2 == 0) ? kMarkBig : kMarkNone;
                    store.put_Marks(at, mark);
                    marks[at - 1] = mark;
                }
            };
            for (u32 k = 0; k < 1700; ++k) step(rng() % 8 != 0);
            ASSERT_GT(store.get_InventoryCapacity(), IndexPageStore::kPageSize / 4);
            ExpectTags(store, tags, marks);
            while (tags.size() > 200) step(rng() % 8 == 0);
            EXPECT_EQ(store.get_InventoryCapacity(), IndexPageStore::kPageSize / 4);
            ExpectTags(store, tags, marks);
            EXPECT_TRUE(store.DiagnoseInventory(nullptr, 0));
            store.Close();
        }
        file.DropCache();
        PageFileIndexStore reopened(file.file.get(), 1);
        reopened.Open();
        IndexFileHeader fields;
        reopened.LoadHeader(fields);
        ExpectTags(reopened, tags, marks);
        reopened.Close();
    }
}

// The fence of a page is a tag the test gives it; the model knows it until the page is
// written or marked. Pages come and go at random places, across a second inventory page, and
// the store's fences stay with their pages: each one it knows is the model's.
// The count of entries the test gives a page with the fence `tag`.
u32 EntriesOf(u32 tag) { return tag % 300 + 1; }

TEST(PageFileIndexStore, KeepsEachFenceWithItsPageUntilThePageChanges) {
    CachedFile file(false, 6);
    PageFileIndexStore store(file.file.get(), 1);
    store.Create();
    IndexPageFences& fences = *store.get_Fences();
    fences.put_KeySize(4);
    std::unique_ptr<IndexPageView> view = store.CreateView();
    std::vector<u32> model;  // the fence of each page, 0 when unknown
    u32 nextTag = 1;
    u32 known = 0;
    std::mt19937 rng(3);
    const auto expectModel = [&] {
        ASSERT_EQ(store.get_DataPageCount(), model.size());
        for (const u32 first : {1u, 2u, 5u})
            ASSERT_EQ(fences.get_AllKnownFrom(first),
                      std::count(model.begin() + std::min<size_t>(first - 1, model.size()), model.end(), 0u) == 0)
                << first;
        for (u32 i = 1; i <= model.size(); ++i) {
            const u8* fence = fences.get_Fence(i);
            ASSERT_EQ(fence != nullptr, model[i - 1] != 0) << "page " << i;
            if (fence != nullptr) {
                ASSERT_EQ(LoadU32(fence), model[i - 1]) << "page " << i;
            }
            // The count of entries taken with a fence moves and goes with it.
            ASSERT_EQ(fences.get_Entries(i), fence != nullptr ? EntriesOf(model[i - 1]) : 0u) << "page " << i;
        }
    };
    ASSERT_TRUE(fences.Cover(0));
    bool secondInventoryPage = false;
    for (u32 k = 0; k < 4000; ++k) {
        const u32 n = u32(model.size());
        const bool grow = k < 2600;
        const u32 what = rng() % 10;
        if (n == 0 || what < (grow ? 6 : 1)) {
            const u32 at = 1 + rng() % (n + 1);
            store.AddLogicalPage(at);
            model.insert(model.begin() + (at - 1), 0);
        } else if (what < (grow ? 7 : 6)) {
            const u32 at = 1 + rng() % n;
            store.FreePage(at);
            model.erase(model.begin() + (at - 1));
        } else if (what == 7) {
            const u32 at = 1 + rng() % n;
            PutTag(*view, at, nextTag++);
            model[at - 1] = 0;
        } else if (what == 8) {
            const u32 at = 1 + rng() % n;
            store.put_Marks(at, rng() % 2 == 0 ? kMarkBig : kMarkNone);
            model[at - 1] = 0;
        } else {
            const u32 at = 1 + rng() % n;
            const u32 tag = nextTag++;
            u8 key[4];
            StoreU32(key, tag);
            fences.put_Fence(at, key, EntriesOf(tag), nullptr);
            model[at - 1] = tag;
        }
        secondInventoryPage |= store.get_InventoryPageCount() > 1;
        if (k % 100 == 99) {
            expectModel();
            if (HasFatalFailure()) return;
            known += u32(std::count_if(model.begin(), model.end(), [](u32 tag) { return tag != 0; }));
        }
    }
    expectModel();
    EXPECT_TRUE(secondInventoryPage);
    EXPECT_EQ(store.get_InventoryPageCount(), 1u);
    EXPECT_GT(known, 1000u);
    // A view still on a page whose number the page lost, when a page came before it, cannot
    // say whose fence its change makes stale: every fence goes.
    ASSERT_TRUE(view->Load(5));
    store.AddLogicalPage(1);
    view->MarkDirty();
    for (u32 i = 1; i <= store.get_DataPageCount(); ++i) ASSERT_EQ(fences.get_Fence(i), nullptr) << "page " << i;
}

// Searches step past pages by the values they last saw there; those pages then change, split,
// merge and move into the places of freed pages, and every search still agrees with a model.
TEST(NotUniqueIndex, AnswersSearchesAfterThePagesItSteppedPastChangedOrMoved) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "other byte order" : "native byte order");
        IndexPlace ix(EIndexKind::kNotUnique, kTypeULong, swapped, Place::kPageFile, 8);
        std::map<i64, RecID> model;
        RecID next = 1;
        std::mt19937 rng(11);
        // In random order, so that searches go through many pages instead of staying on one.
        const auto lookAll = [&](i64 from, i64 to) {
            std::vector<i64> order;
            for (i64 k = from; k < to; ++k) order.push_back(k);
            std::shuffle(order.begin(), order.end(), rng);
            for (const i64 k : order) {
                u32 count = 0;
                const bool held = ix.index->Contains(ix.Value(k), &count);
                ASSERT_EQ(held, model.count(k) == 1) << "key " << k;
                if (held) {
                    ASSERT_EQ(count, 1u) << "key " << k;
                }
            }
        };
        for (i64 k = 0; k < 12000; k += 2) {
            ix.index->Insert(&ix.Value(k), next);
            model[k] = next++;
        }
        lookAll(0, 12000);
        // Emptied pages in the middle are freed, and the last pages move into their places.
        for (i64 k = 4000; k < 8000; k += 2) {
            ix.index->Remove(&ix.Value(k), model[k]);
            model.erase(k);
        }
        lookAll(0, 12000);
        // Values land between the remembered bounds of pages and past their ends.
        std::vector<i64> added;
        for (i64 k = 1; k < 12000; k += 6) added.push_back(k);
        std::shuffle(added.begin(), added.end(), rng);
        for (const i64 k : added) {
            ix.index->Insert(&ix.Value(k), next);
            model[k] = next++;
        }
        lookAll(0, 12001);
        ASSERT_TRUE(ix.index->Diagnose(nullptr, 0));
        ix.Reopen();
        lookAll(0, 12001);
    }
}

}  // namespace
}  // namespace kor::test
