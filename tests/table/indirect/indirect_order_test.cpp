/*
 * Checks the row order of a result under plain sorts, distinct rows and limits, by comparing lists
 * of RecIDs. Order items name a column by its position in the result, counted from 1, and leave
 * the field null. Where distinct rows follow an order, put_SortOrder comes before put_Distinct,
 * because put_Distinct does the sorting.
 */
#include "frame/error_codes.h"
#include "table/indirect/indirect_fixture.h"

namespace kor::test {
namespace {

using IndirectOrder = IndirectTest;

// (a, b): 1 (2, 9), 2 (1, 5), 3 (2, 1), 4 (1, 5).
class IndirectOrderOfFour : public IndirectTest {
protected:
    void SetUp() override {
        IndirectTest::SetUp();
        Fill({{2, 9}, {1, 5}, {2, 1}, {1, 5}});
    }
};

TEST_F(IndirectOrderOfFour, SortsByEveryColumnAscendingWithoutAnOrder) {
    Column(a);
    Column(b);
    // Narrows the result to records 4 and 3, so a sort of all four would show. Row 4 (1, 5) comes
    // before row 3 (2, 1), which keeps them as they are.
    Order({4, 3});
    smart_ptr<ArraySet> sorted = indirect->Sort(nullptr, SortOrder());
    ASSERT_TRUE(sorted);
    // The whole result, not the original's records.
    EXPECT_EQ(original->calls, (std::vector<std::string>{"sort {3,4}"}));
    EXPECT_EQ(Result(), (std::vector<RecID>{4, 3}));
    EXPECT_EQ(indirect->get_Position(), 1u);

    indirect->AttachSelection(nullptr);
    indirect->Sort(smart_ptr<Set>(new BitSet(4)), SortOrder());
    // By a and then b: (1, 5) twice, (2, 1), (2, 9). The equal rows 2 and 4 stay in RecID order.
    EXPECT_EQ(Result(), (std::vector<RecID>{2, 4, 3, 1}));
}

TEST_F(IndirectOrderOfFour, SortsByTheColumnsAnOrderNames) {
    Column(a);
    Column(b);
    SortOrder byB;
    // Direction 0 sorts downwards, so b runs 9, 5, 5, 1. Column a cannot part records 2 and 4,
    // which are equal in both.
    byB.AddItem(nullptr, 2, 0);
    byB.AddItem(nullptr, 1, kSortAscending);
    indirect->Sort(nullptr, byB);
    EXPECT_EQ(Result(), (std::vector<RecID>{1, 2, 4, 3}));

    SortOrder beyond;
    // The result has two columns, so position 3 names none.
    beyond.AddItem(nullptr, 3, kSortAscending);
    EXPECT_EQ(CodeOf([&] { indirect->Sort(nullptr, beyond); }), err::kFieldNotFound);
}

TEST_F(IndirectOrderOfFour, KeepsTheFirstRowOfEachGroupOfEqualRowsInTheDistinctOrder) {
    Column(a);
    Column(b);
    indirect->put_Distinct(true);
    EXPECT_TRUE(indirect->get_IsSortedByDistinct());
    // (1, 5) (2, 1) (2, 9).
    EXPECT_EQ(Result(), (std::vector<RecID>{2, 3, 1}));
}

// The order's columns with their directions, then the indexed columns, then the others.
TEST_F(IndirectOrder, SortsDistinctRowsByEveryColumnOrderColumnsAndIndexedOnesFirst) {
    // The positions are c 1, a 2 and b 3. Field c is not indexed, so it moves behind the other two
    // when no order is set.
    const smart_ptr<TestColumn> plain = Column(c), first = Column(a), second = Column(b);
    auto items = [&] {
        std::vector<std::pair<I_Field*, u32>> got;
        const smart_ptr<SortOrder> order = indirect->BuildDistinctSortOrder();
        for (const SortItem* item : *order) got.emplace_back(item->field, item->direction);
        return got;
    };
    EXPECT_EQ(items(),
              (std::vector<std::pair<I_Field*, u32>>{
                  {first.get(), kSortAscending}, {second.get(), kSortAscending}, {plain.get(), kSortAscending}}));
    smart_ptr<SortOrder> order(new SortOrder);
    // Positions 3 and 1 are b and c, which lead with direction 0 as given. Column a, which the
    // order leaves out, follows in ascending order.
    order->AddItem(nullptr, 3, 0);
    order->AddItem(nullptr, 1, 0);
    indirect->put_SortOrder(order);
    EXPECT_EQ(items(), (std::vector<std::pair<I_Field*, u32>>{
                           {second.get(), 0}, {plain.get(), 0}, {first.get(), kSortAscending}}));
}

TEST_F(IndirectOrderOfFour, ReducesASingleColumnToItsValues) {
    Column(a);
    indirect->put_Distinct(true);
    // Column a holds 2, 1, 2, 1, so record 2 stands for the value 1 and record 1 for the value 2.
    EXPECT_EQ(Result(), (std::vector<RecID>{2, 1}));
}

TEST_F(IndirectOrderOfFour, PutsTheOrderColumnsFirstInTheDistinctOrder) {
    Column(a);
    Column(b);
    smart_ptr<SortOrder> order(new SortOrder);
    order->AddItem(nullptr, 2, 0);
    indirect->put_SortOrder(order);
    indirect->put_Distinct(true);
    // With b downwards the rows run 9, 5, 5, 1, and record 4 goes as the repeat of record 2.
    EXPECT_EQ(Result(), (std::vector<RecID>{1, 2, 3}));
}

TEST_F(IndirectOrder, KeepsEveryRowWithoutDuplicatesButInTheDistinctOrder) {
    Fill({{3, 0}, {1, 0}, {2, 0}});
    Column(a);
    indirect->put_Distinct(false);
    // Without distinct rows nothing is sorted, so the records keep the order they were added in.
    EXPECT_EQ(Result(), (std::vector<RecID>{1, 2, 3}));
    indirect->put_Distinct(true);
    EXPECT_EQ(Result(), (std::vector<RecID>{2, 3, 1}));
}

TEST_F(IndirectOrderOfFour, RefusesAnOrderByAComputedOrMissingColumnAndKeepsTheResult) {
    Column(a);
    Column(nullptr, "computed");
    struct Case {
        i16 column;
        u32 code;
        // Column 2 exists but is computed, while column 9 does not exist, and each has its own
        // error code.
        const char* text;
    } cases[] = {{2, err::kFeatureNotSupported, "Order by not original-table field"}, {9, err::kFieldNotFound, "9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        smart_ptr<SortOrder> order(new SortOrder);
        order->AddItem(nullptr, c.column, kSortAscending);
        indirect->put_SortOrder(order);
        try {
            indirect->put_Distinct(true);
            ADD_FAILURE() << "no error";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.code);
            EXPECT_EQ(String(e.get_Text(1)), String(c.text));
        }
        // A failed call must leave both the flag and the rows as they were, which also lets the
        // next case start from the same result.
        EXPECT_FALSE(indirect->get_IsSortedByDistinct());
        EXPECT_EQ(Result(), (std::vector<RecID>{1, 2, 3, 4}));
    }
}

TEST_F(IndirectOrder, CutsTheResultToTheWindowOfALimit) {
    struct Case {
        // The offset skips rows before the count applies: 2 from 1 skips record 5 and keeps 4 and
        // 3. A count of 0xFFFFFFFF from 2 must keep all rows after the second, though the sum of
        // the two wraps to 1 in 32 bits.
        u32 count, offset;
        std::vector<RecID> left;
        RecID current;  // 0: the buffer did not move
    } cases[] = {
        {0, 2, {}, 0},
        {10, 0, {5, 4, 3, 2, 1}, 0},
        {5, 0, {5, 4, 3, 2, 1}, 5},
        {2, 1, {4, 3}, 4},
        {10, 3, {2, 1}, 2},
        {2, 5, {}, 0},
        {3, 9, {}, 0},
        {0xFFFFFFFFu, 2, {3, 2, 1}, 3},
        {2, 0xFFFFFFFFu, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.offset));
        // A limit cuts the selection for good and may move the buffer, so each case starts on
        // fresh tables.
        TearDown();
        SetUp();
        Fill({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
        Order({5, 4, 3, 2, 1});
        indirect->ApplyLimit(c.count, c.offset);
        EXPECT_EQ(Result(), c.left);
        EXPECT_EQ(indirect->get_Record()->get_RecID(), c.current);
    }
}

}  // namespace
}  // namespace kor::test
