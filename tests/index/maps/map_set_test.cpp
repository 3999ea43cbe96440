/*
 * Checks the sort that turns a choice of records into an ordered list. FillRecIDs takes the
 * records, FillKeys gives each its key from a map, SortByKey orders the pairs and MarkEqualKeys
 * finds out whether neighbours share a key; Refine then orders the runs of equal keys by the next
 * map. ToArraySet and get_GroupStarts read out the order and the group borders. The larger tests
 * compare both with a std::sort over a model, and MapSetOnJoin goes through the same steps with
 * rows of a join in place of records.
 */
#include "index/maps/map_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "index/maps/array_value_map.h"
#include "index/maps/map_set_on_join.h"
#include "kshared/base/exception.h"
#include "search/join/join_rows.h"

namespace kor {
namespace {

constexpr u32 kDescending = 2;

// A map of ranks filled from a model of RecID to rank; records the model lacks keep 0.
smart_ptr<I_SM> RankMap(u32 count, const std::map<RecID, u32>& ranks) {
    // The count is the highest RecID, not the number of ranks given, and Create comes before the
    // first put_Value.
    smart_ptr<I_SM> map = new SM_OnArray_4(nullptr, count);
    map->Create();
    for (auto [rec, rank] : ranks) map->put_Value(rec, rank);
    return map;
}

// Counts the reads, to show which records a refinement looks at.
class CountingMap final : public SM_OnArray_T<u32> {
public:
    using SM_OnArray_T<u32>::SM_OnArray_T;
    u32 get_Value(RecID rec) override {
        // Reads are kept in the order they are made; writes by put_Value are not noted, so a test
        // can fill the map first.
        reads.push_back(rec);
        return SM_OnArray_T<u32>::get_Value(rec);
    }
    std::vector<RecID> reads;
};

std::vector<RecID> Items(const ArraySet& set) { return {set.begin(), set.end()}; }

std::vector<u32> Members(const BitSet& set) {
    std::vector<u32> members;
    set.ForEach_1_Bit([&](u32 n) { members.push_back(n); });
    return members;
}

smart_ptr<BitSet> Bits(u32 size, std::initializer_list<RecID> members) {
    smart_ptr<BitSet> bits = new BitSet(size);
    for (RecID rec : members) bits->Append(rec);
    return bits;
}

TEST(MapSet, EmptyOneDoesNothingAndGivesEmptySets) {
    smart_ptr<MapSet> set = new MapSet(0);
    smart_ptr<I_SM> map = RankMap(3, {{1, 1}});
    set->FillRecIDs(*Bits(3, {1}));  // a sort array of no pairs takes nothing
    set->FillKeys(map.get(), 0);
    set->SortByKey(kDescending);
    set->MarkEqualKeys();
    set->Refine(map.get(), kDescending, 0);
    // Without pairs the calls change nothing: the direction reads ascending though descending was
    // asked for, and get_HasEqualKeys answers true, which therefore proves no tie by itself.
    EXPECT_EQ(set->get_Direction(), kSortAscending);
    EXPECT_TRUE(set->get_HasEqualKeys());
    EXPECT_EQ(set->get_GroupStarts()->get_MaxValue(), 0u);
    EXPECT_EQ(set->ToArraySet()->get_Count(), 0u);
}

TEST(MapSet, SortsByKeyInEitherDirection) {
    smart_ptr<I_SM> map = RankMap(3, {{1, 3}, {2, 1}, {3, 2}});
    for (auto [direction, expected] :
         {std::pair{kSortAscending, std::vector<RecID>{2, 3, 1}}, {kDescending, std::vector<RecID>{1, 3, 2}}}) {
        smart_ptr<MapSet> set = new MapSet(3);
        set->FillRecIDs(*Bits(3, {1, 2, 3}));
        // The last argument picks the table of a join row: a plain MapSet is given 0 throughout,
        // while MapSetOnJoin further down takes 1 or 2 and refuses 0.
        set->FillKeys(map.get(), 0);
        set->SortByKey(direction);
        EXPECT_EQ(set->get_Direction(), direction);
        EXPECT_EQ(Items(*set->ToArraySet()), expected);
    }
}

TEST(MapSet, TakesTheRecordsOfAnUnsortedArraySetInAscendingOrderAndRefusesAWrongCount) {
    smart_ptr<ArraySet> records = new ArraySet;
    for (RecID rec : {9, 4, 7}) records->Append(rec);
    smart_ptr<MapSet> set = new MapSet(3);
    set->FillRecIDs(*records);
    // The pairs start in RecID order, 4, 7, 9; since the sort is stable, this is what later leaves
    // ties in RecID order.
    EXPECT_EQ(set->get_Pairs()[0].recID, 4u);
    EXPECT_EQ(set->get_Pairs()[2].recID, 9u);
    EXPECT_EQ(Items(*records), (std::vector<RecID>{9, 4, 7}));  // the caller's set is left alone
    EXPECT_THROW(set->FillRecIDs(*Bits(9, {1, 2})), xException);
}

// First keys 5, 5, 7; the second item has 9 and 8 for the two records of 5, and the third
// record's second key is never read.
TEST(MapSet, RefinementRanksRunsByTheNextItemAndKeepsTheirOrder) {
    smart_ptr<I_SM> first = RankMap(3, {{1, 5}, {2, 5}, {3, 7}});
    smart_ptr<CountingMap> second = new CountingMap(nullptr, 3);
    second->Create();
    second->put_Value(1, 9);
    second->put_Value(2, 8);
    second->put_Value(3, 1);
    smart_ptr<MapSet> set = new MapSet(3);
    set->FillRecIDs(*Bits(3, {1, 2, 3}));
    set->FillKeys(first.get(), 0);
    set->SortByKey(kSortAscending);
    set->MarkEqualKeys();
    EXPECT_TRUE(set->get_HasEqualKeys());
    set->Refine(second.get(), kSortAscending, 0);
    // Sorted because the choice of records is what matters, not the order in which Refine reads
    // them.
    std::sort(second->reads.begin(), second->reads.end());
    EXPECT_EQ(second->reads, (std::vector<RecID>{1, 2}));
    EXPECT_FALSE(set->get_HasEqualKeys());
    const MapSet::Pair* pairs = set->get_Pairs();
    // Refine also replaces the keys by new ranks: record 2 with (5, 8) becomes 1, record 1 with
    // (5, 9) becomes 2, and record 3 has to move up to 3, although its second key is not read, to
    // stay apart from both.
    EXPECT_EQ((std::vector<std::pair<u32, RecID>>{
                  {pairs[0].key, pairs[0].recID}, {pairs[1].key, pairs[1].recID}, {pairs[2].key, pairs[2].recID}}),
              (std::vector<std::pair<u32, RecID>>{{1, 2}, {2, 1}, {3, 3}}));
    EXPECT_EQ(Members(*set->get_GroupStarts()), (std::vector<u32>{1, 2, 3}));
}

TEST(MapSet, MarksEqualKeysOnlyWhereNeighboursShareOne) {
    struct Case {
        std::map<RecID, u32> ranks;
        bool equal;
    };
    // In the last case records 1 and 3 share a rank but are no neighbours until the sort brings
    // the keys to 1, 1, 2, so marking depends on SortByKey having run.
    for (const Case& c : {Case{{{1, 4}}, false}, Case{{{1, 4}, {2, 5}}, false}, Case{{{1, 4}, {2, 4}}, true},
                          Case{{{1, 1}, {2, 2}, {3, 1}}, true}}) {
        const u32 n = static_cast<u32>(c.ranks.size());
        smart_ptr<MapSet> set = new MapSet(n);
        smart_ptr<BitSet> all = new BitSet(n);
        all->SetAll();
        set->FillRecIDs(*all);
        set->FillKeys(RankMap(n, c.ranks).get(), 0);
        set->SortByKey(kSortAscending);
        set->MarkEqualKeys();
        EXPECT_EQ(set->get_HasEqualKeys(), c.equal) << n;
    }
}

TEST(MapSet, TiesComeOutByAscendingRecIDAndGroupsStartWhereTheKeyChanges) {
    // Records 1, 3 and 5 share rank 1, records 2 and 4 rank 2.
    smart_ptr<I_SM> map = RankMap(5, {{1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}});
    for (u32 direction : {kSortAscending, kDescending}) {
        smart_ptr<MapSet> set = new MapSet(5);
        set->FillRecIDs(*Bits(5, {1, 2, 3, 4, 5}));
        set->FillKeys(map.get(), 0);
        set->SortByKey(direction);
        set->MarkEqualKeys();
        // Descending turns the ranks round but not the records of a tie: the result is 2, 4, 1, 3,
        // 5 and not the plain reverse 4, 2, 5, 3, 1.
        const auto expected =
            direction == kSortAscending ? std::vector<RecID>{1, 3, 5, 2, 4} : std::vector<RecID>{2, 4, 1, 3, 5};
        EXPECT_EQ(Items(*set->ToArraySet()), expected);
        // Group starts are positions counted from 1: the ranks 1, 1, 1, 2, 2 start groups at 1 and
        // 4, the ranks 2, 2, 1, 1, 1 at 1 and 3.
        const auto starts = direction == kSortAscending ? std::vector<u32>{1, 4} : std::vector<u32>{1, 3};
        EXPECT_EQ(Members(*set->get_GroupStarts()), starts);
    }
}

// Three sort items of few distinct ranks, 0 (NULL) among them, in mixed directions, against a
// sort of the model rows by (item 1, item 2, item 3, RecID).
TEST(MapSet, SortsByThreeItemsLikeAModel) {
    constexpr u32 kRecords = 400;
    std::mt19937 random(7);
    std::map<RecID, u32> ranks[3];
    for (RecID rec = 1; rec <= kRecords; ++rec) {
        // 3, 4 and 5 possible ranks give at most 60 combinations for about 300 chosen records, so
        // full ties remain that the RecID alone can order.
        for (int item = 0; item < 3; ++item) ranks[item][rec] = random() % (item + 3);  // 0 .. item + 2
    }
    smart_ptr<BitSet> selection = new BitSet(kRecords);
    for (RecID rec = 1; rec <= kRecords; ++rec) {
        if (random() % 4 != 0) selection->Append(rec);
    }
    const u32 directions[3] = {kDescending, kSortAscending, kDescending};
    smart_ptr<I_SM> maps[3] = {RankMap(kRecords, ranks[0]), RankMap(kRecords, ranks[1]), RankMap(kRecords, ranks[2])};

    smart_ptr<MapSet> set = new MapSet(selection->get_Count());
    set->FillRecIDs(*selection);
    set->FillKeys(maps[0].get(), 0);
    set->SortByKey(directions[0]);
    set->MarkEqualKeys();
    // Once no keys are equal a further item cannot change the order, so the loop may stop early.
    for (int item = 1; item < 3 && set->get_HasEqualKeys(); ++item) set->Refine(maps[item].get(), directions[item], 0);

    auto sortKey = [&](RecID rec, int item) {
        // Widened to i64 so that negating works: as a u32, rank 1 would turn into 0xFFFFFFFF while
        // 0 stayed 0, and NULL would lead a descending sort instead of ending it.
        const i64 rank = ranks[item][rec];
        return directions[item] == kSortAscending ? rank : -rank;
    };
    std::vector<RecID> expected;
    selection->ForEach_1_Bit([&](RecID rec) { expected.push_back(rec); });
    // The RecID closes the tuple without a sign change, so ties ascend by RecID in descending
    // sorts too.
    auto row = [&](RecID rec) { return std::tuple(sortKey(rec, 0), sortKey(rec, 1), sortKey(rec, 2), rec); };
    std::sort(expected.begin(), expected.end(), [&](RecID a, RecID b) { return row(a) < row(b); });
    std::vector<u32> starts;
    for (u32 i = 0; i < expected.size(); ++i) {
        // Groups compare the plain ranks and leave the RecID out, or each record would be a group
        // of its own.
        auto values = [&](RecID rec) { return std::tuple(ranks[0][rec], ranks[1][rec], ranks[2][rec]); };
        if (i == 0 || values(expected[i]) != values(expected[i - 1])) starts.push_back(i + 1);
    }

    EXPECT_EQ(Items(*set->ToArraySet()), expected);
    EXPECT_EQ(Members(*set->get_GroupStarts()), starts);
}

// Selections large enough for the sort by digits: keys over the whole 32-bit range with runs
// of ties, and a first item of few values whose large runs the second item refines, against a
// sort of the model rows by (keys in their directions, RecID).
TEST(MapSet, LargeSelectionsSortLikeAModelInEveryDirection) {
    constexpr u32 kRecords = 20000;
    std::mt19937 random(11);
    struct Case {
        u32 firstValues;  // 0: any 32-bit key
        u32 directions[2];
        bool refine;
    };
    for (const Case& c :
         {Case{0, {kSortAscending, kSortAscending}, false}, Case{0, {kDescending, kSortAscending}, false},
          Case{3, {kSortAscending, kDescending}, true}, Case{3, {kDescending, kSortAscending}, true}}) {
        std::map<RecID, u32> keys[2];
        for (RecID rec = 1; rec <= kRecords; ++rec) {
            // About one key in eight is 0 or 0xFFFFFFFF, which makes long runs of ties at both
            // ends of the range; the others seldom repeat.
            const u32 any = random() % 8 == 0 ? (random() % 2 == 0 ? 0u : ~0u) : u32(random());
            // Three first values split about 13300 chosen records into runs of more than 4000 for
            // Refine to order.
            keys[0][rec] = c.firstValues == 0 ? any : u32(random() % c.firstValues);
            keys[1][rec] = random() % 5 == 0 ? u32(random() % 3) : u32(random());
        }
        smart_ptr<BitSet> selection = new BitSet(kRecords);
        for (RecID rec = 1; rec <= kRecords; ++rec) {
            if (random() % 3 != 0) selection->Append(rec);
        }
        smart_ptr<I_SM> maps[2] = {RankMap(kRecords, keys[0]), RankMap(kRecords, keys[1])};
        smart_ptr<MapSet> set = new MapSet(selection->get_Count());
        set->FillRecIDs(*selection);
        set->FillKeys(maps[0].get(), 0);
        set->SortByKey(c.directions[0]);
        set->MarkEqualKeys();
        if (c.refine) set->Refine(maps[1].get(), c.directions[1], 0);

        const int items = c.refine ? 2 : 1;
        auto sortKey = [&](RecID rec, int item) {
            // Without a second item its key counts as 0 for each record, so equal first keys fall
            // through to the RecID.
            const i64 key = item < items ? i64(keys[item][rec]) : 0;
            return c.directions[item] == kSortAscending ? key : -key;
        };
        std::vector<RecID> expected;
        selection->ForEach_1_Bit([&](RecID rec) { expected.push_back(rec); });
        auto row = [&](RecID rec) { return std::tuple(sortKey(rec, 0), sortKey(rec, 1), rec); };
        std::sort(expected.begin(), expected.end(), [&](RecID a, RecID b) { return row(a) < row(b); });
        u32 groups = 0;
        for (u32 i = 0; i < expected.size(); ++i)
            groups += i == 0 || std::tuple(sortKey(expected[i], 0), sortKey(expected[i], 1)) !=
                                    std::tuple(sortKey(expected[i - 1], 0), sortKey(expected[i - 1], 1));

        // The sorts are stable, so ties are in RecID order before the read-out orders them.
        std::vector<RecID> paired;
        for (u32 i = 0; i < set->get_Count(); ++i) paired.push_back(set->get_Pairs()[i].recID);
        EXPECT_EQ(paired, expected) << c.firstValues << " " << c.directions[0];
        EXPECT_EQ(Items(*set->ToArraySet()), expected) << c.firstValues << " " << c.directions[0];
        EXPECT_EQ(set->get_GroupStarts()->get_Count(), groups);
    }
}

TEST(MapSet, IsUnsignedKeyTypeAnswersForTheUnsignedTypesAndTime) {
    for (VALUE_TYPE type : {kTypeByte, kTypeUShort, kTypeUMedium, kTypeULong, kTypeULLong, kTypeTime})
        EXPECT_TRUE(IsUnsignedKeyType(type)) << type;
    // False does not by itself mean a signed whole number that a bias would put in order:
    // kTypeFloat and kTypeString are answered the same way, so a caller has to sort those out
    // first.
    for (VALUE_TYPE type : {kTypeBoolean, kTypeShort, kTypeMedium, kTypeLong, kTypeLLong, kTypeFloat, kTypeDate,
                            kTypeDateTime, kTypeString})
        EXPECT_FALSE(IsUnsignedKeyType(type)) << type;
}

// Rows hold the RecIDs of two joined tables; 0 where a row has no record of the table.
smart_ptr<TableStorage_Join_Array> JoinRows(std::initializer_list<std::pair<RecID, RecID>> pairs) {
    // Rows count from 1 in the order given, and the join sets below hold these row numbers where a
    // MapSet holds RecIDs.
    smart_ptr<TableStorage_Join_Array> rows = new TableStorage_Join_Array(nullptr, 2);
    for (const auto& [left, right] : pairs) rows->AppendRow(left, right);
    return rows;
}

TEST(MapSetOnJoin, SortsRowsByTheRanksOfTheRecordsTheyHoldForATable) {
    smart_ptr<TableStorage_Join_Array> rows = JoinRows({{1, 3}, {2, 0}, {3, 1}, {1, 2}});
    smart_ptr<I_SM> left = RankMap(3, {{1, 2}, {2, 3}, {3, 1}});
    smart_ptr<I_SM> right = RankMap(3, {{1, 3}, {2, 1}, {3, 2}});
    smart_ptr<MapSetOnJoin> set = new MapSetOnJoin(4, rows);
    set->FillRecIDs(*Bits(4, {1, 2, 3, 4}));
    set->FillKeys(left.get(), 1);
    set->SortByKey(kSortAscending);
    set->MarkEqualKeys();
    // Rows 1 to 4 hold the records 1, 2, 3, 1 of the first table with the ranks 2, 3, 1, 2, so row
    // 3 leads, rows 1 and 4 tie and row 2 ends.
    EXPECT_EQ(Items(*set->ToArraySet()), (std::vector<RecID>{3, 1, 4, 2}));
    // Rows 1 and 4 share record 1 of the first table; the second orders them: 3 (rank 2), 2 (rank 1).
    set->Refine(right.get(), kSortAscending, 2);
    EXPECT_EQ(Items(*set->ToArraySet()), (std::vector<RecID>{3, 4, 1, 2}));

    smart_ptr<MapSetOnJoin> byRight = new MapSetOnJoin(4, rows);
    byRight->FillRecIDs(*Bits(4, {1, 2, 3, 4}));
    byRight->FillKeys(right.get(), 2);
    byRight->SortByKey(kSortAscending);
    byRight->MarkEqualKeys();
    EXPECT_EQ(Items(*byRight->ToArraySet()), (std::vector<RecID>{2, 4, 1, 3}));  // row 2 has no record: NULL first
    // Tables of a row count from 1, so 0 names none; a join set without rows is refused as early
    // as its constructor.
    EXPECT_THROW(byRight->FillKeys(right.get(), 0), xException);
    EXPECT_THROW(smart_ptr<MapSet>(new MapSetOnJoin(1, nullptr)), xException);
}

}  // namespace
}  // namespace kor
