/*
 * Checks how not-unique pages split, form chains for a value with many RecIDs and merge again, and
 * the exact bytes that the three index kinds write. Marks turns the state of the data pages into a
 * string, so a test can compare a whole layout at once, such as ".FB". The layout tests flush the
 * index and read the stored pages directly, in both byte orders. The remaining tests reopen a
 * changed index or count the page loads of a lookup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

// The marks of every data page, as the index reads them: 'F' first of a chain, 'B' a later
// chain page, '.' a normal page.
std::string Marks(Index_Imp& index) {
    std::string marks;
    // The header is read anew first, because the page count that ends the loop comes from the
    // index.
    index.RefreshHeader();
    for (u32 p = 1; p <= index.get_DataPageCount(); ++p)
        marks += index.IsFirstOfChain(p) ? 'F' : index.IsBig(p) ? 'B' : '.';
    return marks;
}

TEST(NotUniqueIndex, SplitsAValueOf1022RecIDsIntoAChainOfTwoPages) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    // 1021 RecIDs fill the page exactly: 4 bytes of counts, 8 for the value and its counter, and
    // 1021 times 4 make 4096.
    for (RecID r = 1; r <= 1021; ++r) ix.index->Insert(&ix.Value(42), r);
    EXPECT_EQ(Marks(ix.Imp()), "..");
    ix.index->Insert(&ix.Value(42), 1022);
    EXPECT_EQ(Marks(ix.Imp()), ".FB");
    Index_NotUnique_Page page(ix.Imp());
    ASSERT_TRUE(page.LoadByLogicalIndex(2));
    // Of 1021 RecIDs, 1 to 511 stay. Page 3 gets 512 to 1021 and then 1022, which is also 511.
    EXPECT_EQ(page.get_RecIDsCount(), 511u);  // the 510 largest moved before the 1022nd came
    ASSERT_TRUE(page.LoadByLogicalIndex(3));
    EXPECT_EQ(page.get_RecIDsCount(), 511u);
    EXPECT_EQ(LoadU32(page.get_RecIDPlace(0)), 512u);
}

// One value with 5000 RecIDs among smaller and larger values forms a marked chain; when it
// shrinks to what one page holds, the marks go.
TEST(NotUniqueIndex, MarksAChainForAValueWithManyRecIDsAndUnmarksItWhenItShrinks) {
    for (const bool swapped : {false, true}) {
        IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, swapped);
        RecID next = 1;
        // The values run from 0 to 3990 in steps of 10, so 2005 falls between 2000 and 2010 and
        // its chain has normal pages on both sides.
        for (int v = 0; v < 400; ++v) ix.index->Insert(&ix.Value(v * 10), next++);
        std::vector<RecID> big;
        for (int n = 0; n < 5000; ++n) {
            big.push_back(next);
            ix.index->Insert(&ix.Value(2005), next++);
            // Every seventh round also inserts at the low or the high end, so other pages change
            // while the chain grows. This uses up RecIDs, which leaves gaps in big but keeps it
            // ascending.
            if (n % 7 == 0) ix.index->Insert(&ix.Value(n % 2 ? 1 : 3990), next++);
        }
        ix.Reopen();
        const std::string marks = Marks(ix.Imp());
        const size_t first = marks.find('F');
        ASSERT_NE(first, std::string::npos) << marks;
        // Larger values follow the chain, so a '.' is found behind it. 5000 RecIDs at no more than
        // 1021 a page need at least five pages.
        const size_t end = marks.find_first_not_of('B', first + 1);
        EXPECT_GE(end - first, 5u) << marks;
        EXPECT_EQ(std::count(marks.begin(), marks.end(), 'F'), 1) << marks;
        EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(2005)).get()), big);
        u32 count = 0;
        EXPECT_TRUE(ix.index->Contains(ix.Value(2005), &count));
        EXPECT_EQ(count, 5000u);

        std::mt19937 rng(7);
        std::shuffle(big.begin(), big.end(), rng);
        // Removes 4850 RecIDs in random order, so all pages of the chain shrink together instead
        // of emptying from one end.
        while (big.size() > 150) {
            ix.index->Remove(&ix.Value(2005), big.back());
            big.pop_back();
        }
        EXPECT_EQ(Marks(ix.Imp()).find_first_of("FB"), std::string::npos) << Marks(ix.Imp());
        // The search returns RecIDs in ascending order, so the shuffled rest is sorted before the
        // comparison.
        std::sort(big.begin(), big.end());
        EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(2005)).get()), big);
        EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
    }
}

// A full page of one value never splits into a chain for another value: that value gets a
// page of its own before or after it, and no RecID joins the wrong value.
TEST(NotUniqueIndex, GivesAnotherValueItsOwnPageBesideAFullOneValuePage) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    for (RecID r = 1; r <= 1021; ++r) ix.index->Insert(&ix.Value(10), r);
    ix.index->Insert(&ix.Value(5), 2000);
    ix.index->Insert(&ix.Value(20), 2001);
    // Page 1 holds none of these values. Pages 2 to 4 hold 5, 10 and 20, and no page is marked,
    // since 1021 RecIDs still fit one page.
    EXPECT_EQ(Marks(ix.Imp()), "....");
    EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(5)).get()), std::vector<RecID>{2000});
    EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(20)).get()), std::vector<RecID>{2001});
    u32 count = 0;
    ix.index->Contains(ix.Value(10), &count);
    EXPECT_EQ(count, 1021u);
    EXPECT_EQ(ix.index->get_KeyCount(), 3u);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

TEST(NotUniqueIndex, GivesValuesBeforeAndAfterAChainPagesOfTheirOwn) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    for (RecID r = 1; r <= 2500; ++r) ix.index->Insert(&ix.Value(10), r);
    ix.index->Insert(&ix.Value(5), 3000);
    ix.index->Insert(&ix.Value(20), 3001);
    // 2500 RecIDs are more than the 2042 that two pages hold, so the chain has three. The page
    // before it holds 5 and the one behind it 20.
    EXPECT_EQ(Marks(ix.Imp()), "..FBB.");
    EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(5)).get()), std::vector<RecID>{3000});
    EXPECT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(20)).get()), std::vector<RecID>{3001});
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// The page layout, byte for byte, in both byte orders: values 7 {1, 2} and 9 {3}.
TEST(NotUniqueIndex, WritesItsPagesAsLaidOutInEitherByteOrder) {
    for (const bool swapped : {false, true}) {
        IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, swapped, Place::kRam);
        ix.index->Insert(&ix.Value(7), 1);
        ix.index->Insert(&ix.Value(9), 3);
        // RecID 2 comes after 3 was stored for the larger value 9, so the insert has to move 3 to
        // make room.
        ix.index->Insert(&ix.Value(7), 2);
        // The checks below read the stored pages and not those in memory, so the changes have to
        // be written out first.
        ix.index->Flush();
        auto u32At = [&](const u8* p) {
            u32 v;
            std::memcpy(&v, p, 4);
            return swapped ? __builtin_bswap32(v) : v;
        };
        auto u16At = [&](const u8* p) {
            u16 v;
            std::memcpy(&v, p, 2);
            return swapped ? __builtin_bswap16(v) : v;
        };
        const u8* header = ix.store->DiskPage(0);
        EXPECT_EQ(u32At(header + 0), 4096u);
        EXPECT_EQ(u32At(header + 4), 1u);
        EXPECT_EQ(u32At(header + 8), 1u);   // catalog pages
        EXPECT_EQ(u32At(header + 12), 3u);  // records
        EXPECT_EQ(u32At(header + 16), 2u);  // keys
        const u8* page = ix.store->DiskPage(ix.store->get_PhysicalIndex(2));
        EXPECT_EQ(u16At(page + 0), 2u);
        EXPECT_EQ(u16At(page + 2), 3u);
        EXPECT_EQ(u32At(page + 4), 7u);
        EXPECT_EQ(u32At(page + 8), 2u);
        EXPECT_EQ(u32At(page + 12), 9u);
        EXPECT_EQ(u32At(page + 16), 1u);
        // RecIDs are stored backwards from the end of the page, the i-th from 0 at 4092 - 4 * i,
        // while the values grow forwards from byte 4. Free space is the zero-filled gap between
        // them.
        EXPECT_EQ(u32At(page + 4092), 1u);
        EXPECT_EQ(u32At(page + 4088), 2u);
        EXPECT_EQ(u32At(page + 4084), 3u);
        EXPECT_TRUE(std::all_of(page + 20, page + 4084, [](u8 b) { return b == 0; }));
    }
}

TEST(UniqueIndex, WritesItsPagesAsLaidOutInEitherByteOrder) {
    for (const bool swapped : {false, true}) {
        IndexPlace ix(EIndexKind::kUnique, kTypeShort, swapped, Place::kRam);
        // As a signed short, -2 sorts before 300, although its bytes FFFE would be the larger
        // number if read unsigned.
        ix.index->Insert(&ix.Value(-2), 8);
        ix.index->Insert(&ix.Value(300), 5);
        ix.index->Flush();
        const u8* page = ix.store->DiskPage(ix.store->get_PhysicalIndex(2));
        // Count, then entries of a two-byte value and a four-byte RecID.
        const u8 big[] = {0, 0, 0, 2, 0xFF, 0xFE, 0, 0, 0, 8, 0x01, 0x2C, 0, 0, 0, 5};
        const u8 little[] = {2, 0, 0, 0, 0xFE, 0xFF, 8, 0, 0, 0, 0x2C, 0x01, 5, 0, 0, 0};
        EXPECT_EQ(std::memcmp(page, swapped ? big : little, 16), 0) << swapped;
    }
}

TEST(ByteIndex, WritesItsGroupsAndRecIDPagesInEitherByteOrder) {
    for (const bool swapped : {false, true}) {
        IndexPlace ix(EIndexKind::kByte, kTypeByte, swapped, Place::kRam);
        ix.index->Insert(&ix.Value(7), 4);
        ix.index->Insert(&ix.Value(7), 2);
        ix.index->Flush();
        auto u32At = [&](const u8* p) {
            u32 v;
            std::memcpy(&v, p, 4);
            return swapped ? __builtin_bswap32(v) : v;
        };
        const u8* groups = ix.store->DiskPage(ix.store->get_PhysicalIndex(1));
        // The entry of value 7 starts at byte 56: first the page where its RecIDs begin, 3, then
        // 2, as many as were inserted.
        EXPECT_EQ(u32At(groups + 8 * 7), 3u);
        EXPECT_EQ(u32At(groups + 8 * 7 + 4), 2u);
        const u8* page = ix.store->DiskPage(ix.store->get_PhysicalIndex(3));
        EXPECT_EQ(u32At(page), 2u);
        // RecID 4 was inserted first, but the page keeps its RecIDs ascending.
        EXPECT_EQ(u32At(page + 4), 2u);
        EXPECT_EQ(u32At(page + 8), 4u);
    }
}

// A change that was not marked dirty would be lost here: the store writes only dirty pages.
TEST(NotUniqueIndex, KeepsEveryChangeOfSplitsAndMergesAcrossReopening) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, true, Place::kRam);
    // 7919 and 1500 share no factor, so the RecIDs spread evenly over all 1500 values, four to
    // each, and neighbouring inserts land on distant pages.
    for (RecID r = 1; r <= 6000; ++r) ix.index->Insert(&ix.Value((r * 7919) % 1500), r);
    // Takes out 2000 of the 6000 RecIDs. RecIDs of one value differ by multiples of 1500, which 3
    // divides, so 500 values lose all four and the other 1000 keep theirs.
    for (RecID r = 1; r <= 6000; r += 3) ix.index->Remove(&ix.Value((r * 7919) % 1500), r);
    ix.Reopen();
    u32 total = 0;
    for (i64 v = 0; v < 1500; ++v) {
        u32 count = 0;
        ix.index->Contains(ix.Value(v), &count);
        total += count;
    }
    EXPECT_EQ(total, 4000u);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

TEST(NotUniqueIndex, FindsOneKeyAmongManyByReadingFewPages) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false, Place::kRam);
    // Only even values from 2 to 300000 are stored, so 299999 is a miss between two neighbours,
    // while 2 and 300000 are the two ends.
    for (RecID r = 1; r <= 150000; ++r) ix.index->Insert(&ix.Value(r * 2), r);
    ASSERT_GT(ix.index->get_LeafPageCount(), 300u);
    const u64 before = ix.store->get_PageLoads();
    for (i64 v : {2, 77777 * 2, 299999, 300000}) EXPECT_TRUE(ix.index->Contains(ix.Value(v)) == (v % 2 == 0)) << v;
    // The four lookups together may load 56 pages. Reading through the more than 300 leaf pages
    // even once would exceed that.
    EXPECT_LE(ix.store->get_PageLoads() - before, 4u * 14u);
}

}  // namespace
}  // namespace kor::test
