/*
 * Checks the lower-bound searches and three page layouts: where a full page splits, where the
 * groups page says each run begins, and which chain marks remain once a page is freed. The index
 * tests build an index through IndexPlace, change it with Insert, Remove or FreePage, and then
 * look at the pages underneath. Logical page numbers count from 1 and close up, so adding or
 * freeing a page renumbers those behind it.
 */
#include <gtest/gtest.h>

#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

// Both searches return a 0-based position, or the count when no place fits: in {9, 5, 5, 2} key 1
// gives 4 and key 10 gives 0. Among duplicates the first one is found, so key 5 gives 1 both ways.
TEST(RecIDSearch, FindsTheFirstPlaceNotBeforeAKey) {
    const u32 up[] = {2, 5, 5, 9};
    const u32 down[] = {9, 5, 5, 2};
    struct Case {
        u32 key;
        u32 ascending;
        u32 descending;
    };
    for (const Case c : {Case{5, 1, 1}, Case{10, 4, 0}, Case{1, 0, 4}, Case{9, 3, 0}}) {
        EXPECT_EQ(LowerBound(c.key, up, 4), c.ascending) << c.key;
        EXPECT_EQ(LowerBoundDescending(c.key, down, 4), c.descending) << c.key;
    }
    EXPECT_EQ(LowerBound(3, up, 0), 0u);
}

TEST(UniqueIndex, SplitsAFullPageInHalves) {
    IndexPlace ix(EIndexKind::kUnique, kTypeLong, false);
    // Even keys 2 to 1022 leave the odd key 3 free; it belongs near the front, so it must join the
    // lower half after the split.
    for (RecID r = 1; r <= 511; ++r) ix.index->Insert(&ix.Value(r * 2), r);
    EXPECT_EQ(ix.index->get_LeafPageCount(), 1u);
    ix.index->Insert(&ix.Value(3), 600);  // the 512th
    ASSERT_EQ(ix.index->get_LeafPageCount(), 2u);
    Index_Unique_Page page(ix.Imp());
    ASSERT_TRUE(page.LoadByLogicalIndex(2));
    EXPECT_EQ(page.get_Count(), 256u);  // 255 stayed, then 3 joined them
    ASSERT_TRUE(page.LoadByLogicalIndex(3));
    EXPECT_EQ(page.get_Count(), 256u);
}

// The groups page follows the runs as pages are added and freed.
TEST(ByteIndex, MovesTheLaterRunsWhenARunGainsOrLosesAPage) {
    IndexPlace ix(EIndexKind::kByte, kTypeByte, false);
    auto& index = static_cast<Index_Byte&>(ix.Imp());
    for (RecID r = 1; r <= 5; ++r) ix.index->Insert(&ix.Value(7), r);
    ix.index->Insert(&ix.Value(250), 50);
    Index_Byte_Page_Groups& groups = index.get_Groups();
    EXPECT_EQ(groups.get_GroupFirstPage(7), 3u);
    EXPECT_EQ(groups.get_GroupFirstPage(250), 4u);
    // Runs stand in key order, so the page for 200 goes in before the run of 250 and pushes that
    // from 4 to 5.
    ix.index->Insert(&ix.Value(200), 60);
    EXPECT_EQ(groups.get_GroupFirstPage(200), 4u);
    EXPECT_EQ(groups.get_GroupFirstPage(250), 5u);

    for (RecID r = 6; r <= 1024; ++r) ix.index->Insert(&ix.Value(7), r);  // the 1024th splits
    Index_Byte_Page page(index, groups);
    ASSERT_TRUE(page.LoadByLogicalIndex(3));
    EXPECT_EQ(page.get_Count(), 511u);
    ASSERT_TRUE(page.LoadByLogicalIndex(4));
    EXPECT_EQ(page.get_Count(), 513u);  // 512 moved, then the 1024th joined them
    EXPECT_EQ(groups.get_GroupFirstPage(200), 5u);
    EXPECT_EQ(groups.get_GroupFirstPage(250), 6u);

    // This was the only record of 200, so its page is freed: first page 0 means no run, and 250
    // moves from 6 back to 5.
    ix.index->Remove(&ix.Value(200), 60);
    EXPECT_EQ(groups.get_GroupFirstPage(200), 0u);
    EXPECT_EQ(groups.get_GroupFirstPage(250), 5u);
    EXPECT_EQ(ix.index->get_KeyCount(), 2u);
    u32 count = 0;
    EXPECT_FALSE(ix.index->Contains(ix.Value(200), &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// A page leaving a chain mends the marks of its neighbours: "F" first, "B" later, "." none.
TEST(IndexInventory, MendsTheChainMarksOfAPageThatLeaves) {
    struct Case {
        const char* before;
        u32 removed;
        const char* after;
    };
    const Case cases[] = {
        {".FB.", 2, "..."},
        {".FBB", 2, ".FB"},
        {".FB.", 3, "..."},
        {".FBB", 4, ".FB"},
        {"FB.", 3, "FB"},
        // A first page without a follower marks no page that stands after it.
        {".F..", 2, "..."},
        {".FFB", 2, ".FB"},
    };
    for (const Case& c : cases) {
        IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false, Place::kRam);
        Index_Imp& index = ix.Imp();
        const std::string before = c.before;
        while (index.get_DataPageCount() < before.size()) ix.store->AddLogicalPage(index.get_DataPageCount() + 1);
        for (u32 p = 1; p <= before.size(); ++p)
            ix.store->put_Marks(p, before[p - 1] == 'F'   ? u32{kMarkBig | kMarkFirst}
                                   : before[p - 1] == 'B' ? u32{kMarkBig}
                                                          : 0u);
        ix.store->FreePage(c.removed);
        std::string after;
        // Running to the current page count makes a wrong number of pages show as a string of the
        // wrong length. A first page carries kMarkBig too, so IsFirstOfChain has to be asked
        // before IsBig.
        for (u32 p = 1; p <= index.get_DataPageCount(); ++p)
            after += index.IsFirstOfChain(p) ? 'F' : index.IsBig(p) ? 'B' : '.';
        EXPECT_EQ(after, c.after) << c.before << " - " << c.removed;
    }
}

}  // namespace
}  // namespace kor::test
