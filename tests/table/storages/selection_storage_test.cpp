/*
 * Checks the storage of derived tables, which holds a set of another table's RecIDs instead of
 * records. The ordered kind walks a list by positions from 1 and answers RecIDs, while the
 * unordered kind knows membership alone. Make builds either kind through the factory, and a test
 * then hands it a set, without which adds do nothing. A list given to the ordered kind, or a bit
 * set given to the unordered one, is shared with the caller, so changes show on both sides.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "table/selection_storage.h"
#include "table/support/table_doubles.h"
#include "table/table_storage.h"

namespace kor::test {
namespace {

// Keeps the items in the order given, which is the order that positions follow.
smart_ptr<ArraySet> Array(std::initializer_list<RecID> items) {
    smart_ptr<ArraySet> set(new ArraySet());
    for (RecID r : items) set->Append(r);
    return set;
}

smart_ptr<BitSet> Bits(u32 max, std::initializer_list<RecID> items) {
    smart_ptr<BitSet> set(new BitSet(max));
    for (RecID r : items) set->Append(r);
    return set;
}

// A null set and an empty one both give an empty vector, so tests that tell them apart ask for the
// set itself.
std::vector<RecID> Items(const smart_ptr<ArraySet>& set) {
    return set ? std::vector<RecID>(set->begin(), set->end()) : std::vector<RecID>{};
}

class SelectionStorage : public testing::Test {
protected:
    // The reference points into `storage`, and the next Make replaces that object, so a reference
    // must not be used past it.
    TableStorage_Indirect& Make(ETableStorageKind kind) {
        storage = CreateTableStorage(table.get(), kTableDerived, kStorageDefault, kind);
        return *dynamic_cast<TableStorage_Indirect*>(storage.get());
    }

    smart_ptr<FieldsTable> table{new FieldsTable};
    smart_ptr<I_TableStorage> storage;
};

// RecIDs and positions are kept apart here: in {7, 3, 9}, position 2 holds RecID 3.
TEST_F(SelectionStorage, WalksAnOrderedSelectionByPositionAndAnswersRecIDs) {
    TableStorage_Indirect& s = Make(kTableStorageArraySet);
    s.put_ArraySet(Array({7, 3, 9}));
    EXPECT_EQ(s.get_Position(), 1u);
    EXPECT_EQ(s.FirstRecord(), 7u);
    EXPECT_EQ(s.NextRecord(), 3u);
    EXPECT_EQ(s.get_Position(), 2u);
    EXPECT_EQ(s.LastRecord(), 9u);
    // Stepping past the end answers 0 but leaves the position at 3, which is why PrevRecord then
    // finds position 2. A failed GoToRecord keeps the position in the same way.
    EXPECT_EQ(s.NextRecord(), 0u);
    EXPECT_EQ(s.get_Position(), 3u);
    EXPECT_EQ(s.PrevRecord(), 3u);
    EXPECT_EQ(s.GoToRecord(2), 3u);
    EXPECT_EQ(s.GoToRecord(4), 0u);
    EXPECT_EQ(s.GoToRecord(0), 0u);
    EXPECT_EQ(s.get_Position(), 2u);
    EXPECT_EQ(s.get_RecIDAt(3), 9u);
    EXPECT_EQ(s.get_RecIDAt(4), 0u);
    // Existence is asked of the original table's RecIDs, not of positions.
    EXPECT_TRUE(s.IsRecordExists(9));
    EXPECT_FALSE(s.IsRecordExists(2));
    EXPECT_EQ(s.get_RecordCount(), 3u);
    // Three RecIDs of four bytes each.
    EXPECT_EQ(s.get_Size(), 12u);
    EXPECT_EQ(s.get_PhysicalRecordCount(), 0u);
    EXPECT_EQ(s.get_TableKind(), kTableDerived);
}

struct Removal {
    u32 position;   // where the selection stands
    RecID removed;  // the position removed
    std::vector<RecID> left;
    // A position, not a RecID: the old one, lowered when it lay past the new end.
    u32 answer;
};

TEST_F(SelectionStorage, RemovesByPositionAndStepsBackFromTheOldEnd) {
    // Standing at 3 and removing 3 leaves two entries, so the answer steps back to 2. Standing at
    // 2 and removing 1 answers 2 still, which now means RecID 9 instead of 3.
    const Removal cases[] = {
        {3, 3, {7, 3}, 2}, {1, 1, {3, 9}, 1}, {2, 1, {3, 9}, 2}, {1, 4, {7, 3, 9}, 1},  // outside: nothing
    };
    for (const Removal& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.position << ", removing " << c.removed);
        TableStorage_Indirect& s = Make(kTableStorageArraySet);
        s.put_ArraySet(Array({7, 3, 9}));
        s.GoToRecord(c.position);
        EXPECT_EQ(s.RemoveRecord(c.removed), c.answer);
        EXPECT_EQ(Items(s.get_ArraySet()), c.left);
    }
}

TEST_F(SelectionStorage, ChangesAnOrderedSelectionAsAWhole) {
    TableStorage_Indirect& s = Make(kTableStorageArraySet);
    smart_ptr<ArraySet> shared = Array({7, 3, 9});
    s.put_ArraySet(shared);
    s.AddRecord(12);
    EXPECT_EQ(s.get_Position(), 4u);
    EXPECT_EQ(Items(shared), (std::vector<RecID>{7, 3, 9, 12}));  // shared, not copied

    // Both ends belong to the range, so positions 2 to 3 keep two entries.
    s.KeepRange(2, 3);
    EXPECT_EQ(Items(s.get_ArraySet()), (std::vector<RecID>{3, 9}));
    EXPECT_EQ(s.get_Position(), 4u);  // kept, as the caller re-seats it

    s.put_ArraySet(Array({7, 3, 9, 12}));
    s.KeepPositions(Bits(4, {1, 2, 3, 4}));  // as many as there are: unchanged
    EXPECT_EQ(Items(s.get_ArraySet()), (std::vector<RecID>{7, 3, 9, 12}));
    // An array of positions also sets the new order: position 4 holds 12 and position 1 holds 7,
    // which gives {12, 7}.
    s.KeepPositions(Array({4, 1}));
    EXPECT_EQ(Items(s.get_ArraySet()), (std::vector<RecID>{12, 7}));
    // The limit counts entries, not RecIDs, so 12 stays.
    s.Truncate(1);
    EXPECT_EQ(Items(s.get_ArraySet()), (std::vector<RecID>{12}));
    // Position 0 does not exist, so this range empties the list but leaves a set in place. Keeping
    // no positions, as below, drops the set altogether.
    s.KeepRange(0, 1);
    EXPECT_TRUE(s.get_ArraySet());
    EXPECT_EQ(s.get_RecordCount(), 0u);
    s.put_ArraySet(Array({5}));
    s.KeepPositions(Bits(4, {}));
    EXPECT_FALSE(s.get_Set());
    EXPECT_EQ(s.FirstRecord(), 0u);
    EXPECT_EQ(s.NextRecord(), 0u);
    EXPECT_EQ(s.get_RecordCount(), 0u);
    s.AddRecord(3);  // needs a selection
    EXPECT_EQ(s.get_RecordCount(), 0u);
}

TEST_F(SelectionStorage, TakesABitSetInAscendingOrder) {
    TableStorage_Indirect& s = Make(kTableStorageArraySet);
    s.put_BitSet(Bits(10, {5, 2}));
    EXPECT_EQ(Items(s.get_ArraySet()), (std::vector<RecID>{2, 5}));
    EXPECT_EQ(s.get_Position(), 1u);
    // A null bit set becomes an empty list, not a missing one, and the position falls to 0.
    s.put_BitSet(nullptr);
    ASSERT_TRUE(s.get_ArraySet());
    EXPECT_EQ(s.get_RecordCount(), 0u);
    EXPECT_EQ(s.get_Position(), 0u);

    // The original table's highest RecID sizes the answer: 40, although the highest member is 30.
    table->physicalRecords = 40;
    s.put_ArraySet(Array({30, 4}));
    smart_ptr<BitSet> all = s.SelectAllRecords();
    EXPECT_EQ(all->get_MaxValue(), 40u);
    EXPECT_EQ(all->get_Count(), 2u);
    EXPECT_TRUE(all->Include(30));
}

// A set of bits is taken as it stands and listed only when needed: whatever comes first after
// it, every answer is the model's, the members in ascending order.
TEST_F(SelectionStorage, AnswersFromASetOfBitsAsFromItsList) {
    table->physicalRecords = 3000;
    smart_ptr<BitSet> bits(new BitSet(3000));
    std::vector<RecID> model;
    // The members are 7, 10, 13 and so on to 2998, 998 in all, so position p holds 7 + 3 * (p -
    // 1). Position 300 is RecID 904.
    for (RecID r = 7; r <= 3000; r += 3) {
        bits->Append(r);
        model.push_back(r);
    }
    const u32 n = static_cast<u32>(model.size());
    struct Case {
        const char* what;
        // Gets the storage and the list expected afterwards, which a step that changes the
        // selection has to change in the same way.
        std::function<void(TableStorage_Indirect&, std::vector<RecID>&)> step;
    };
    const Case cases[] = {
        {"walk",
         [&](TableStorage_Indirect& s, std::vector<RecID>&) {
             std::vector<RecID> walked;
             for (RecID r = s.FirstRecord(); r != 0; r = s.NextRecord()) walked.push_back(r);
             EXPECT_EQ(walked, model);
         }},
        {"positions",
         [&](TableStorage_Indirect& s, std::vector<RecID>&) {
             for (u32 p : {1u, 2u, 256u, 257u, n}) EXPECT_EQ(s.get_RecIDAt(p), model[p - 1]) << p;
             EXPECT_EQ(s.get_RecIDAt(n + 1), 0u);
             EXPECT_EQ(s.GoToRecord(300), model[299]);
             EXPECT_EQ(s.PrevRecord(), model[298]);
             EXPECT_EQ(s.LastRecord(), model.back());
         }},
        {"members",
         [&](TableStorage_Indirect& s, std::vector<RecID>&) {
             EXPECT_EQ(s.get_Set().get(), bits.get());
             EXPECT_TRUE(s.IsRecordExists(10));
             EXPECT_FALSE(s.IsRecordExists(11));
             const smart_ptr<BitSet> all = s.SelectAllRecords();
             EXPECT_EQ(all->get_MaxValue(), 3000u);
             const ArraySet listed(*all);
             EXPECT_EQ(std::vector<RecID>(listed.begin(), listed.end()), model);
             // The size follows the original table at each call. It is set back since the other
             // cases share the table.
             table->physicalRecords = 4000;
             EXPECT_EQ(s.SelectAllRecords()->get_MaxValue(), 4000u);
             table->physicalRecords = 3000;
         }},
        {"range",
         [&](TableStorage_Indirect& s, std::vector<RecID>& want) {
             s.KeepRange(300, 310);
             // Positions 300 to 310 are the indexes 299 to 309, eleven entries.
             want.assign(model.begin() + 299, model.begin() + 310);
         }},
        {"add",
         [&](TableStorage_Indirect& s, std::vector<RecID>& want) {
             s.AddRecord(2);
             // The new RecID goes to the end although it is the smallest: once changed, the list
             // need not be ascending.
             want.push_back(2);
             EXPECT_EQ(s.get_Position(), n + 1);
         }},
        {"remove",
         [&](TableStorage_Indirect& s, std::vector<RecID>& want) {
             s.RemoveRecord(2);
             // The 2 is a position, so RecID 10 at index 1 goes.
             want.erase(want.begin() + 1);
         }},
        {"truncate",
         [&](TableStorage_Indirect& s, std::vector<RecID>& want) {
             s.Truncate(5);
             want.resize(5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableStorage_Indirect& s = Make(kTableStorageArraySet);
        // The cases share one bit set, so a step that changes the selection must leave these bits
        // as they are, or the count check of the next case would fail.
        s.put_BitSet(bits);
        EXPECT_EQ(s.get_RecordCount(), n);
        EXPECT_EQ(s.get_Position(), 1u);
        std::vector<RecID> want = model;
        // The step runs before the list is asked for below, so its first call meets the selection
        // while it is still a set of bits.
        c.step(s, want);
        EXPECT_EQ(Items(s.get_ArraySet()), want);
    }
}

TEST_F(SelectionStorage, KeepsAnUnorderedSelectionWithoutPositions) {
    TableStorage_Indirect& s = Make(kTableStorageBitSet);
    EXPECT_FALSE(s.SelectAllRecords());
    EXPECT_EQ(s.get_Size(), 0u);
    s.AddRecord(2);  // needs a selection
    smart_ptr<BitSet> shared = Bits(20, {1, 4, 6});
    s.put_BitSet(shared);
    s.put_ArraySet(Array({9}));  // not this kind's
    EXPECT_EQ(s.get_Set().get(), shared.get());
    EXPECT_EQ(s.get_Size(), 3u);
    // An unordered selection has no positions, so calls that rest on them answer 0 even though the
    // set has members.
    for (RecID r : {s.FirstRecord(), s.LastRecord(), s.NextRecord(), s.PrevRecord(), s.GoToRecord(1), s.get_RecIDAt(1),
                    s.GetFreeRecID(), s.get_PhysicalRecordCount(), s.get_Position()})
        EXPECT_EQ(r, 0u);
    s.AddRecord(9);
    // Here the argument is a RecID, and the answer is that RecID too. The shared set goes from {1,
    // 4, 6, 9} to {1, 6, 9}.
    EXPECT_EQ(s.RemoveRecord(4), 4u);
    EXPECT_EQ(shared->get_Count(), 3u);
    EXPECT_TRUE(s.IsRecordExists(9));
    smart_ptr<BitSet> copy = s.SelectAllRecords();
    // The answer is a copy, so a caller can change it without touching the selection.
    EXPECT_NE(copy.get(), shared.get());
    EXPECT_TRUE(*copy == *shared);
    s.Truncate(1);
    EXPECT_EQ(s.get_RecordCount(), 1u);
    EXPECT_TRUE(s.IsRecordExists(1));
    EXPECT_FALSE(s.get_ArraySet());
}

}  // namespace
}  // namespace kor::test
