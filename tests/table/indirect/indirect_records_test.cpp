/*
 * Tests a result table, Table_Indirect, that lists record numbers of an original table and passes
 * writes and locks on to it. A typical test fills the original, shapes the result with
 * AttachSelection or Order, binds columns to fields, then moves or writes through the result and
 * checks both tables. Rows are addressed by position in the result, counted from 1, while record
 * sets given for deletes and locks hold record numbers of the original. The original can log the
 * set and lock calls it gets and can be told to refuse, which shows what reached it and what was
 * left behind.
 */
#include "fields/fld_storage.h"
#include "frame/error_codes.h"
#include "support/doubles/method_doubles.h"
#include "table/indirect/indirect_fixture.h"

namespace kor::test {
namespace {

using IndirectRecords = IndirectTest;

TEST_F(IndirectRecords, SelectsTheRecordsAConditionHoldsFor) {
    // Each pair gives one record's a and b. Records are numbered from 1 in the order listed, so a
    // result with neither condition nor order shows 1, 2, 3, 4.
    Fill({{1, 0}, {2, 0}, {3, 0}, {4, 0}});
    EXPECT_EQ(Result(), (std::vector<RecID>{1, 2, 3, 4}));

    // The condition also holds for 9, which the original does not have, so only 2 and 4 come out.
    indirect->AttachSelection(make_counted<HoldsFor>(std::set<RecID>{2, 4, 9}));
    EXPECT_EQ(Result(), (std::vector<RecID>{2, 4}));

    // A condition that holds for nothing leaves a valid but empty result: no first row, and 0 as
    // the current record number.
    indirect->AttachSelection(make_counted<HoldsFor>(std::set<RecID>{}));
    EXPECT_EQ(indirect->get_RecordCount(), 0u);
    EXPECT_FALSE(indirect->FirstRecord());
    EXPECT_EQ(indirect->get_RecID(), 0u);

    // A null condition lifts the selection, and every record shows again.
    indirect->AttachSelection(nullptr);
    EXPECT_EQ(Result(), (std::vector<RecID>{1, 2, 3, 4}));
}

TEST_F(IndirectRecords, FindsNoRecordByPositionInASelectionWithoutOrder) {
    Fill({{1, 0}, {2, 0}, {3, 0}});
    // Bit storage tells which records belong to the result but keeps no order. Counting and
    // membership work, while whatever needs a row at a position finds none.
    smart_ptr<Table_Indirect> bits = Table_Indirect::Make(original, String(), 0, kTableStorageBitSet, nullptr);
    bits->AttachSelection(make_counted<HoldsFor>(std::set<RecID>{1, 3}));
    EXPECT_EQ(bits->get_RecordCount(), 2u);
    EXPECT_TRUE(bits->IsRecordExists(3));
    EXPECT_FALSE(bits->get_Selection());
    EXPECT_FALSE(bits->FirstRecord());
    EXPECT_FALSE(bits->GoToPosition(1));
    // Record 1 is in the selection, yet the argument is a position, and without an order position
    // 1 names no row.
    EXPECT_EQ(CodeOf([&] { bits->UpdateRecord(1); }), err::kRecordNotFound);
    EXPECT_EQ(CodeOf([&] { bits->DeleteRecord(1); }), err::kRecordNotFound);

    // A delete by set needs no order because the set names records. Record 3 leaves the bits and
    // the original alike, so the counts drop from 2 to 1 and from 3 to 2.
    smart_ptr<BitSet> three(new BitSet(3));
    three->Append(3);
    bits->DeleteRecords(three);
    EXPECT_EQ(bits->get_RecordCount(), 1u);
    EXPECT_FALSE(bits->IsRecordExists(3));
    EXPECT_EQ(original->get_RecordCount(), 2u);
}

// A selection of bits is told empty or not without being counted; either way it has no first row.
TEST_F(IndirectRecords, StandsOnNoRowOfASelectionWithoutOrderWhetherItHoldsRecordsOrNone) {
    Fill({{1, 0}, {2, 0}, {3, 0}});
    smart_ptr<Table_Indirect> bits = Table_Indirect::Make(original, String(), 0, kTableStorageBitSet, nullptr);
    for (const std::set<RecID>& members : {std::set<RecID>{}, std::set<RecID>{3}, std::set<RecID>{1, 2, 3}}) {
        bits->AttachSelection(make_counted<HoldsFor>(members));
        const bool empty = members.empty();
        EXPECT_EQ(bits->get_RecordCount(), members.size());
        EXPECT_FALSE(bits->FirstRecord());
        EXPECT_FALSE(bits->LastRecord());
        // A result without records counts as being on its first and last row at once. With one or
        // three records it is on neither, because FirstRecord and LastRecord found no row to stand
        // on.
        EXPECT_EQ(bits->IsFirstRecord(), empty) << members.size();
        EXPECT_EQ(bits->IsLastRecord(), empty) << members.size();
    }
}

TEST_F(IndirectRecords, HandsOutACopyOfTheSelection) {
    Fill({{1, 0}, {2, 0}});
    // If this were the result's own set, the append would reach its rows. Result() must still read
    // 1, 2.
    indirect->get_Selection()->Append(1);
    EXPECT_EQ(Result(), (std::vector<RecID>{1, 2}));
}

// Over the result 3, 1, 2: the moves follow the result's order and load the columns.
TEST_F(IndirectRecords, MovesThroughTheResultInItsOrder) {
    Fill({{10, 0}, {20, 0}, {30, 0}});
    smart_ptr<TestColumn> column = Column(a);
    Order({3, 1, 2});
    // Pairs the record number with the value loaded for it, so that a move which changes one
    // without the other is caught.
    auto at = [&] { return std::pair{indirect->get_RecID(), column->get_Value()->get_Long()}; };

    ASSERT_TRUE(indirect->FirstRecord());
    EXPECT_EQ(at(), (std::pair<RecID, i32>{3, 30}));
    EXPECT_TRUE(indirect->IsFirstRecord());
    EXPECT_FALSE(indirect->IsLastRecord());
    ASSERT_TRUE(indirect->NextRecord());
    EXPECT_EQ(at(), (std::pair<RecID, i32>{1, 10}));
    // Asking where it stands does not move it.
    EXPECT_FALSE(indirect->IsFirstRecord());
    EXPECT_EQ(indirect->get_Position(), 2u);
    ASSERT_TRUE(indirect->NextRecord());
    EXPECT_TRUE(indirect->IsLastRecord());
    // A step past the end fails without moving: the row with record 2 and its value 20 stay
    // current.
    EXPECT_FALSE(indirect->NextRecord());
    EXPECT_EQ(at(), (std::pair<RecID, i32>{2, 20}));
    ASSERT_TRUE(indirect->PrevRecord());
    EXPECT_EQ(at(), (std::pair<RecID, i32>{1, 10}));
    ASSERT_TRUE(indirect->LastRecord());
    EXPECT_EQ(at(), (std::pair<RecID, i32>{2, 20}));

    // The number given here is a position, not a record of the original: 1 selects the first row,
    // which holds record 3.
    indirect->put_RecID(1);
    EXPECT_EQ(at(), (std::pair<RecID, i32>{3, 30}));
    EXPECT_TRUE(indirect->GoToPosition(2));
    EXPECT_EQ(at(), (std::pair<RecID, i32>{1, 10}));
    // Valid positions are 1 to 3. A jump that misses, unlike a step past the end, empties the
    // buffer to record 0, so NextRecord then has no row to go on from.
    EXPECT_FALSE(indirect->GoToPosition(4));
    EXPECT_FALSE(indirect->GoToPosition(0));
    EXPECT_EQ(indirect->get_Record()->get_RecID(), 0u);
    EXPECT_FALSE(indirect->NextRecord());
}

TEST_F(IndirectRecords, AddsThroughTheOriginalAndAppendsTheRecordWhateverTheOrder) {
    Fill({{10, 1}, {20, 2}});
    smart_ptr<TestColumn> column = Column(a);
    // Descending order, so that a new record 3 sorted into place would land first instead of at
    // the end.
    Order({2, 1});
    indirect->FirstRecord();

    // Typed over the values of row 1, but AddRecord uses it for a new record: 77 ends up in record
    // 3.
    column->get_ValueForChange(kChangeWithoutOldValue)->put_Long(77);
    const RecID added = indirect->AddRecord();
    EXPECT_EQ(added, 3u);
    EXPECT_EQ(Result(), (std::vector<RecID>{2, 1, 3}));
    EXPECT_EQ(indirect->get_RecID(), 3u);
    EXPECT_EQ(indirect->get_Position(), 3u);
    EXPECT_FALSE(column->get_IsChanged());
    EXPECT_EQ(Stored(a, 3), 77);
    // A field without a column starts blank.
    smart_ptr<I_Value> value = b->get_Value()->Clone(false);
    b->ReadRecValue(3, value);
    EXPECT_TRUE(value->get_IsNull());
}

TEST_F(IndirectRecords, ShowsTheNewRecIDInARecIDMirrorColumn) {
    smart_ptr<I_FieldEx> id = original->AddFieldEx(String("id"), kTypeULong, kFieldNullable, nullptr);
    // Nothing is put into this field. The flag alone makes the column show 2, the number of the
    // record just added, without a change mark.
    id->get_Storage()->SetFlags(kFieldRecIDMirror);
    Fill({{10, 1}});
    smart_ptr<TestColumn> column = Column(id);
    EXPECT_EQ(indirect->AddRecord(), 2u);
    EXPECT_EQ(column->get_Value()->get_ULong(), 2u);
    EXPECT_FALSE(column->get_IsChanged());
}

// A refused write leaves no field of the original marked changed for the next one.
TEST_F(IndirectRecords, LeavesTheResultAndTheOriginalsFieldsAsTheyWereWhenTheOriginalRefuses) {
    Fill({{10, 1}});
    smart_ptr<TestColumn> column = Column(a);
    original->refuseAdd = true;
    original->refuseUpdates = true;
    // Gives UpdateRecord(0) below a current row to work on, as 0 stands for the current one.
    indirect->FirstRecord();
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"add", [&] { indirect->AddRecord(); }},
        {"update", [&] { indirect->UpdateRecord(0); }},
        {"set update", [&] { indirect->UpdateRecords(nullptr); }},
    };
    for (const auto& [what, write] : writes) {
        SCOPED_TRACE(what);
        // Marks the column changed afresh for each case, so that each write has a value to carry
        // to the original's field.
        column->get_ValueForChange(kKeepOldValue)->put_Long(5);
        EXPECT_EQ(CodeOf(write), 0x23503u);
        EXPECT_EQ(Result(), (std::vector<RecID>{1}));
        EXPECT_FALSE(a->get_IsChanged());
        EXPECT_EQ(Stored(a, 1), 10);
        EXPECT_EQ(original->get_RecordCount(), 1u);
    }
}

TEST_F(IndirectRecords, RefusesAWriteByAPositionThatHoldsNoRecord) {
    Fill({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    struct Case {
        const char* what;
        RecID position;
        // No move was made after Fill, so 0, the current row, has nothing to refer to. With five
        // rows, 6 is the first position past the end.
        std::function<void(RecID)> write;
    } cases[] = {
        {"update, no current record", 0, [&](RecID p) { indirect->UpdateRecord(p); }},
        {"update past the end", 7, [&](RecID p) { indirect->UpdateRecord(p); }},
        {"delete, no current record", 0, [&](RecID p) { indirect->DeleteRecord(p); }},
        {"delete past the end", 6, [&](RecID p) { indirect->DeleteRecord(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.write(c.position);
            // Reached only when the write returns. Without this line a write that wrongly
            // succeeded would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), err::kRecordNotFound);
            // The error names the position as the caller gave it, so the first case expects "0"
            // and not some row it was resolved to.
            EXPECT_EQ(String(e.get_Text(1)), String(std::to_string(c.position).c_str()));
            EXPECT_EQ(String(e.get_Text(2)), String("people"));
        }
    }
    EXPECT_EQ(original->get_RecordCount(), 5u);
}

// The record at position 2 takes the changed column; its other fields keep their values.
TEST_F(IndirectRecords, UpdatesTheRecordAtAPositionThroughTheOriginal) {
    Fill({{10, 1}, {20, 2}, {30, 3}});
    smart_ptr<TestColumn> first = Column(a);
    smart_ptr<TestColumn> second = Column(b);
    Order({3, 2, 1});
    indirect->FirstRecord();
    first->get_ValueForChange(kKeepOldValue)->put_Long(99);
    second->get_ValueForChange(kKeepOldValue)->put_Long(-1);
    // Drops the mark but leaves -1 in the column. Only marked columns are written, so b of record
    // 2 keeps its 2.
    second->put_IsChanged(false);

    // The buffer was loaded from row 1, record 3, but the change goes to the record at position 2,
    // which is record 2. Record 3 therefore still holds 30 below.
    indirect->UpdateRecord(2);
    EXPECT_EQ(Stored(a, 2), 99);
    EXPECT_EQ(Stored(b, 2), 2);
    EXPECT_EQ(Stored(a, 3), 30);
    EXPECT_FALSE(first->get_IsChanged());
    // A search by value in the original's field must find the new 99 as well.
    EXPECT_TRUE(a->FindValue(first->get_Value(), nullptr, false));
}

// A set update goes to the original's own set update, with its checks and triggers, for the
// records at the chosen positions.
TEST_F(IndirectRecords, UpdatesSetsThroughTheOriginalsSetUpdate) {
    Fill({{10, 1}, {20, 2}, {30, 3}, {40, 4}});
    smart_ptr<TestColumn> first = Column(a);
    // Column b exists but is not changed, so the logged updates name a alone.
    Column(b);
    Order({4, 3, 2, 1});
    indirect->FirstRecord();

    first->get_ValueForChange(kKeepOldValue)->put_Long(7);
    // The set holds positions. In the order 4, 3, 2, 1 the positions 1 and 3 are records 4 and 2,
    // which the original logs as {2,4}.
    smart_ptr<BitSet> positions(new BitSet(4));
    positions->Append(1);
    positions->Append(3);
    indirect->UpdateRecords(positions);
    first->get_ValueForChange(kKeepOldValue)->put_Long(8);
    // A null set means every row of the result, while the empty set on the next line means none
    // and does not reach the original at all: two calls are logged, not three.
    indirect->UpdateRecords(nullptr);
    indirect->UpdateRecords(smart_ptr<Set>(new BitSet(4)));

    EXPECT_EQ(original->calls, (std::vector<std::string>{"update {2,4} a=7", "update {1,2,3,4} a=8"}));
    EXPECT_FALSE(a->get_IsChanged());
    EXPECT_FALSE(first->get_IsChanged());
    // The 8 typed into the column is dropped. It shows 40 again, the value filled in for record 4,
    // which is the current row.
    EXPECT_EQ(first->get_Value()->get_Long(), 40);
}

TEST_F(IndirectRecords, StandsOnTheRowThatTakesTheDeletedOnesPlace) {
    // The row that moves up into the gap becomes current. From 3, 2, 1, deleting position 2 brings
    // record 1 there; deleting position 3 leaves nothing behind it, so the new last row, record 2,
    // is taken.
    struct Case {
        const char* what;
        u32 position;
        std::vector<RecID> left;
        RecID current;
    } cases[] = {
        {"the first", 1, {2, 1}, 2},
        {"a middle one", 2, {3, 1}, 1},
        {"the last", 3, {3, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case deletes from the original too, so the fixture is rebuilt to start again with
        // records 1 to 3.
        TearDown();
        SetUp();
        Fill({{10, 0}, {20, 0}, {30, 0}});
        smart_ptr<TestColumn> column = Column(a);
        Order({3, 2, 1});
        indirect->GoToPosition(c.position);
        indirect->DeleteRecord(0);
        EXPECT_EQ(Result(), c.left);
        EXPECT_EQ(indirect->get_RecID(), c.current);
        // The column must be loaded for the new row as well. Record r was filled with 10 r, so
        // record 2 shows 20.
        EXPECT_EQ(column->get_Value()->get_Long(), i32(c.current * 10));
        EXPECT_EQ(original->get_RecordCount(), 2u);
    }
}

// An update by position moves the result's position but not the buffer's record.
TEST_F(IndirectRecords, TakesOutOfTheResultTheRowItDeletes) {
    Fill({{10, 0}, {20, 0}, {30, 0}});
    Column(a);
    Order({3, 2, 1});
    indirect->FirstRecord();
    // Position 3 holds record 1, while the buffer still holds record 3 from row 1. DeleteRecord(0)
    // goes by the buffer, so row 1 must leave the result; dropping row 3 instead would keep a row
    // for a record that no longer exists.
    indirect->UpdateRecord(3);
    indirect->DeleteRecord(0);
    EXPECT_FALSE(original->IsRecordExists(3));
    EXPECT_EQ(Result(), (std::vector<RecID>{2, 1}));
    EXPECT_EQ(indirect->get_RecID(), 2u);
}

TEST_F(IndirectRecords, EmptiesTheBufferWhenTheOnlyRowIsDeleted) {
    Fill({{10, 0}});
    // No move comes first: a position is enough to delete a row. With none left to take its place,
    // both the result and its buffer report record 0.
    indirect->DeleteRecord(1);
    EXPECT_EQ(indirect->get_RecordCount(), 0u);
    EXPECT_EQ(indirect->get_RecID(), 0u);
    EXPECT_EQ(indirect->get_Record()->get_RecID(), 0u);
    EXPECT_EQ(original->get_RecordCount(), 0u);
}

// The set holds 5, which the result does not: it goes from the original too.
TEST_F(IndirectRecords, DeletesSetsThroughTheOriginalAndKeepsTheOrderOfTheRest) {
    Fill({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    indirect->AttachSelection(make_counted<HoldsFor>(std::set<RecID>{1, 2, 3, 4}));
    Order({4, 2, 3, 1});
    // Filled as 5, 2 but logged as {2,5}: the order in which the set was filled does not matter.
    smart_ptr<ArraySet> doomed(new ArraySet);
    doomed->Append(5);
    doomed->Append(2);
    indirect->DeleteRecords(doomed);
    EXPECT_EQ(original->calls, (std::vector<std::string>{"delete {2,5}"}));
    EXPECT_EQ(Result(), (std::vector<RecID>{4, 3, 1}));
    EXPECT_EQ(original->get_RecordCount(), 3u);
    EXPECT_EQ(indirect->get_RecID(), 4u);

    // A null set stands for the records still in the result. 2 and 5 went before, so deleting 1, 3
    // and 4 empties the original too.
    indirect->DeleteRecords(nullptr);
    EXPECT_EQ(original->calls.back(), "delete {1,3,4}");
    EXPECT_EQ(original->get_RecordCount(), 0u);
    EXPECT_EQ(indirect->get_RecordCount(), 0u);
    EXPECT_EQ(indirect->get_Record()->get_RecID(), 0u);
}

TEST_F(IndirectRecords, LocksSetsOfTheOriginalAndTheResultForANullSet) {
    Fill({{1, 0}, {2, 0}, {3, 0}});
    indirect->AttachSelection(make_counted<HoldsFor>(std::set<RecID>{1, 3}));
    smart_ptr<BitSet> two(new BitSet(3));
    two->Append(2);
    // LockRecords returns the conflict, so an empty answer means the locks were granted.
    // UnlockRecords returns true on success instead.
    EXPECT_FALSE(indirect->LockRecords(nullptr, LockMode::kExclusive, 7, true));
    // The set is passed on as record numbers, even for a record the result does not show. Read as
    // a position, 2 would have meant record 3.
    EXPECT_FALSE(indirect->LockRecords(two, LockMode::kShared, 7, false));
    EXPECT_FALSE(indirect->FindLockedRecords(nullptr, LockMode::kShared, 8));
    EXPECT_TRUE(indirect->UnlockRecords(nullptr, 7, true));
    EXPECT_EQ(original->calls, (std::vector<std::string>{"lock {1,3} owner 7", "lock {2} owner 7", "find {1,3} owner 8",
                                                         "unlock {1,3} owner 7"}));
}

// A computed column reads the same records of another table; locking the result locks them
// there first, and a conflict anywhere leaves them free.
TEST_F(IndirectRecords, LocksTheSourcesOfComputedColumnsAllOrNothing) {
    Fill({{1, 0}, {2, 0}, {3, 0}});
    indirect->AttachSelection(make_counted<HoldsFor>(std::set<RecID>{1, 3}));
    smart_ptr<Table> source =
        Table::Make(database.get(), String("source"), 4, kTablePersistent, kStorageDefault, kTableStorageSeparate);
    source->get_Storage()->Create();
    // Three records, so that the source has the same numbers 1 to 3 as the original.
    for (int r = 0; r < 3; ++r) source->AddRecord();
    smart_ptr<I_FieldEx> elsewhere =
        indirect->AddFieldEx(String("elsewhere"), kTypeLong, kFieldMethod | kFieldNullable, nullptr);
    dynamic_cast<FldStorage&>(*elsewhere->get_Storage())
        .put_Method(new ExpressionMethod(smart_ptr<I_ENode>(new SameRecordsElsewhere(source.get()))));
    // Reads the locks from the source itself. Record 2 is outside the result and must stay free
    // throughout.
    const auto modes = [&] {
        return std::vector<LockMode>{source->get_LockMode(1), source->get_LockMode(2), source->get_LockMode(3)};
    };
    constexpr LockMode kFree = LockMode::kFree, kExclusive = LockMode::kExclusive;

    EXPECT_FALSE(indirect->LockRecords(nullptr, kExclusive, 7, false));
    EXPECT_EQ(modes(), (std::vector<LockMode>{kExclusive, kFree, kExclusive}));
    EXPECT_TRUE(indirect->UnlockRecords(nullptr, 7, false));
    EXPECT_EQ(modes(), (std::vector<LockMode>{kFree, kFree, kFree}));

    // The source is locked before the original is asked, so a refusal at record 3 comes when locks
    // on 1 and 3 of the source are already held. They must be given back.
    original->refuseLockAt = 3;
    LockResult refused = indirect->LockRecords(nullptr, kExclusive, 7, false);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->table, static_cast<I_RecordTable*>(original.get()));
    EXPECT_EQ(refused->recID, 3u);
    EXPECT_EQ(modes(), (std::vector<LockMode>{kFree, kFree, kFree}));

    // A conflict in the source: the original is not asked.
    original->refuseLockAt = 0;
    // Forgets the earlier lock calls, so that the check for no calls at the end covers this
    // attempt alone.
    original->calls.clear();
    EXPECT_FALSE(source->LockRecord(1, kExclusive, 9));
    refused = indirect->LockRecords(nullptr, kExclusive, 7, false);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->table, static_cast<I_RecordTable*>(source.get()));
    EXPECT_EQ(refused->recID, 1u);
    // The lock left on record 1 belongs to owner 9. Giving up the attempt of owner 7 must not
    // release it.
    EXPECT_EQ(modes(), (std::vector<LockMode>{kExclusive, kFree, kFree}));
    EXPECT_TRUE(original->calls.empty());
}

TEST_F(IndirectRecords, GivesUpTheLockOfARowDeletedByOtherMeans) {
    Fill({{1, 0}, {2, 0}});
    indirect->GoToPosition(1);
    // Deletes behind the result's back: it goes on listing record 1 until OnCurrentRecordDeleted
    // takes the row out, unlocks the record for the given owner and moves on to record 2.
    original->DeleteRecord(1);
    indirect->OnCurrentRecordDeleted(4);
    EXPECT_EQ(original->calls, (std::vector<std::string>{"unlock 1 owner 4"}));
    EXPECT_EQ(Result(), (std::vector<RecID>{2}));
    EXPECT_EQ(indirect->get_RecID(), 2u);
}

}  // namespace
}  // namespace kor::test
