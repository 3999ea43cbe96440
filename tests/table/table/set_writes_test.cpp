#include "fields/fld_storage.h"
#include "index/sort/sort_order.h"
#include "support/doubles/method_doubles.h"
#include "table/table/set_table_fixture.h"

namespace kor::test {
namespace {

class SetWrites : public SetTableTest {};

TEST_F(SetWrites, DeleteAWholeTableAtOnceWithEmptyIndexesAfterCheckingEveryRecord) {
    AddRows(4);
    table->DeleteRecord(2);
    AddLink("l");
    // Every live record is chosen: the dead and the unknown RecIDs do not count.
    table->DeleteRecords(Records({4, 2, 1, 3, 9}));
    EXPECT_EQ(calls,
              (Calls{"l deletion allowed 1", "l deletion allowed 3", "l deletion allowed 4", "l delete all linked 0"}));
    EXPECT_EQ(table->get_RecordCount(), 0u);
    EXPECT_EQ(table->get_PhysicalRecordCount(), 0u);
    EXPECT_EQ(table->get_RecID(), 0u);
    EXPECT_EQ(IndexSize(*key), 0u);
    EXPECT_EQ(IndexSize(*tag), 0u);
    EXPECT_EQ(AddRow(7, 1), 1u);
    EXPECT_EQ(Indexed(*key, 7, 1), std::vector<RecID>{1});
}

TEST_F(SetWrites, DeleteAPartOfTheTableFromTheHighestRecIDDown) {
    AddRows(5);
    AddLink("l");
    table->DeleteRecords(Records({4, 1, 2, 9}));
    EXPECT_EQ(calls, (Calls{"l deletion allowed 1", "l deletion allowed 2", "l deletion allowed 4", "l delete linked 4",
                            "l delete linked 2", "l delete linked 1"}));
    EXPECT_EQ(table->get_RecordCount(), 2u);
    EXPECT_EQ(table->get_RecID(), 0u);
    EXPECT_EQ(IndexSize(*key), 2u);
    EXPECT_EQ(Indexed(*key, 3, 5), std::vector<RecID>{3});
    EXPECT_EQ(Indexed(*tag, 1, 5), (std::vector<RecID>{3, 5}));
    EXPECT_TRUE(Indexed(*tag, 0, 5).empty());
}

// Without links a deletion reads only the fields that leave an index; the indexes still lose
// exactly the deleted records, with index maintenance on and off.
TEST_F(SetWrites, DeleteAPartOfATableWithoutLinksFromEveryIndexItTakesPartIn) {
    for (const bool maintenance : {true, false}) {
        SCOPED_TRACE(maintenance);
        SetUp();
        AddRows(6);
        table->put_IndexMaintenance(maintenance);
        // A change the buffer holds goes with the deletion, as after a read of a record.
        Set(*note, 99);
        table->DeleteRecords(Records({2, 3, 6}));
        EXPECT_EQ(table->get_RecordCount(), 3u);
        EXPECT_EQ(table->get_RecID(), 0u);
        EXPECT_FALSE(note->get_IsChanged());
        table->put_IndexMaintenance(true);
        EXPECT_EQ(IndexSize(*key), 3u);
        for (const i32 k : {1, 4, 5}) EXPECT_EQ(Indexed(*key, k, 6), std::vector<RecID>{RecID(k)}) << k;
        EXPECT_EQ(Indexed(*tag, 1, 6), (std::vector<RecID>{1, 5}));
        EXPECT_EQ(Indexed(*tag, 0, 6), std::vector<RecID>{4});
        for (const RecID rec : {1u, 4u, 5u}) EXPECT_EQ(Stored(note, rec), i32(10 * rec)) << rec;
        // The freed slots take new records, which the indexes find.
        EXPECT_EQ(AddRow(20, 0, 200), 2u);
        EXPECT_EQ(Indexed(*key, 20, 6), std::vector<RecID>{2});
        EXPECT_EQ(Indexed(*tag, 0, 6), (std::vector<RecID>{2, 4}));
    }
}

TEST_F(SetWrites, DeleteNothingWhenACheckRefusesOneRecord) {
    AddRows(3);
    smart_ptr<CascadeLink> link = AddLink("l");
    link->refuse = 2;
    for (const smart_ptr<kor::Set>& selection : {smart_ptr<kor::Set>(Records({1, 2})), smart_ptr<kor::Set>()}) {
        EXPECT_EQ(CodeOf([&] { table->DeleteRecords(selection); }), err::kDeletionRestricted);
        EXPECT_EQ(table->get_RecordCount(), 3u);
        EXPECT_EQ(IndexSize(*key), 3u);
    }
}

TEST_F(SetWrites, UpdateTheMarkedFieldsOfTheLiveRecordsOfASelection) {
    AddRows(4);
    AddLink("l");
    table->put_RecID(2);
    Set(*tag, 7);
    Set(*note, 70);
    table->UpdateRecords(Records({3, 1, 8}));

    // The cascades run for the live records, lowest first; constraint checks may ask the link
    // too.
    Calls cascades;
    for (const std::string& call : calls)
        if (call.find("linked") != std::string::npos) cascades.push_back(call);
    EXPECT_EQ(cascades, (Calls{"l update linked 1", "l update linked 3"}));
    const i32 tags[] = {7, 0, 7, 0}, notes[] = {70, 20, 70, 40};
    for (RecID rec = 1; rec <= 4; ++rec) {
        EXPECT_EQ(Stored(tag, rec), tags[rec - 1]) << rec;
        EXPECT_EQ(Stored(note, rec), notes[rec - 1]) << rec;
        EXPECT_EQ(Stored(key, rec), i32(rec)) << rec;
    }
    EXPECT_EQ(Indexed(*tag, 7, 4), (std::vector<RecID>{1, 3}));
    EXPECT_EQ(Indexed(*tag, 0, 4), (std::vector<RecID>{2, 4}));
    EXPECT_TRUE(Indexed(*tag, 1, 4).empty());
    EXPECT_FALSE(tag->get_IsChanged() || note->get_IsChanged());
    EXPECT_EQ(table->get_RecID(), 2u);

    // With no field marked nothing is asked or written.
    calls.clear();
    table->UpdateRecords(nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Stored(tag, 2), 0);
}

// Enough records for the entries of one tag to fill a chain of pages, taken by two updates
// in turn: the index holds what a record at a time gives, in RecID order within each tag.
TEST_F(SetWrites, UpdateOfManyRecordsLeavesTheIndexAsARecordAtATimeWould) {
    constexpr u32 kRows = 6000;
    AddRows(i32(kRows));
    std::vector<i32> tags(kRows + 1);
    for (RecID rec = 1; rec <= kRows; ++rec) tags[rec] = i32(rec % 2);
    const auto update = [&](i32 value, RecID from, RecID step) {
        smart_ptr<ArraySet> chosen(new ArraySet);
        for (RecID rec = from; rec <= kRows; rec += step) {
            chosen->Append(rec);
            tags[rec] = value;
        }
        Set(*tag, value);
        table->UpdateRecords(chosen);
    };
    update(7, 2, 3);
    update(0, 1, 2);
    for (const i32 value : {0, 1, 7}) {
        std::vector<RecID> expected;
        for (RecID rec = 1; rec <= kRows; ++rec)
            if (tags[rec] == value) expected.push_back(rec);
        EXPECT_EQ(Indexed(*tag, value, kRows), expected) << value;
    }
    for (RecID rec = 1; rec <= kRows; rec += 499) EXPECT_EQ(Stored(tag, rec), tags[rec]) << rec;
    const smart_ptr<I_Index> index = tag->get_Storage()->get_Index(true);
    EXPECT_EQ(index->get_RecordCount(), kRows);
    EXPECT_TRUE(index->Diagnose(nullptr, 0));
}

TEST_F(SetWrites, PassAnErrorOfTheValueWritesOnAndLeaveTheLaterFieldsUnwritten) {
    AddRows(3);
    // Two records cannot take one value of the unique key.
    Set(*key, 50);
    Set(*tag, 9);
    EXPECT_NE(CodeOf([&] { table->UpdateRecords(Records({1, 2})); }), 0u);
    for (RecID rec = 1; rec <= 3; ++rec) EXPECT_EQ(Stored(tag, rec), i32(rec % 2)) << rec;
}

TEST_F(SetWrites, AreRefusedOnAStorageThatCannotBeWritten) {
    AddRows(1);
    const smart_ptr<I_TableStorage> writable = table->get_Storage();
    table->put_Storage(new ReadOnlyStorage);
    EXPECT_EQ(CodeOf([&] { table->UpdateRecords(nullptr); }), err::kStorageIsReadOnly);
    EXPECT_EQ(CodeOf([&] { table->DeleteRecords(nullptr); }), err::kStorageIsReadOnly);
    table->put_Storage(writable);
    EXPECT_EQ(table->get_RecordCount(), 1u);
}

TEST_F(SetWrites, SortBySeveralFieldsOrByOneInEitherDirection) {
    AddRows(5);
    table->DeleteRecord(3);
    EXPECT_EQ(Members(table->Sort(nullptr, key, false)), (std::vector<RecID>{5, 4, 2, 1}));
    EXPECT_EQ(Members(table->Sort(Records({2, 4, 1}), tag, true)), (std::vector<RecID>{2, 4, 1}));
    // The deleted record and those beyond the table are left out.
    EXPECT_EQ(Members(table->Sort(Records({3, 9, 1, 100000, 2}), key, true)), (std::vector<RecID>{1, 2}));
    SortOrder order;
    order.AddItem(tag.get(), 0, kSortAscending);
    order.AddItem(nullptr, 1, 0);  // the key, by its position, descending
    EXPECT_EQ(Members(table->Sort(nullptr, order)), (std::vector<RecID>{4, 2, 5, 1}));
    // Without a key all records tie and keep their RecID order.
    const SortOrder none;
    EXPECT_EQ(Members(table->Sort(Records({5, 9, 1, 2}), none)), (std::vector<RecID>{1, 2, 5}));
}

// twice = 2 × tag, worked out from the stored record.
class TwiceTag final : public MethodDouble {
public:
    explicit TwiceTag(smart_ptr<I_FieldEx> tag) : MethodDouble("tag * 2"), mTag(std::move(tag)) {}

    void CalculateValue(RecID rec, const smart_ptr<I_Value>& value) override {
        smart_ptr<I_Value> tag = mTag->get_Value()->Clone(false);
        mTag->ReadRecValue(rec, tag);
        value->put_IsNull(false);
        value->put_Long(2 * tag->get_Long());
    }
    bool get_IsChanged() const override { return mTag->get_IsChanged(); }
    bool RefersToField(const smart_ptr<I_Field>& field) const override { return field.get() == mTag.get(); }

private:
    smart_ptr<I_FieldEx> mTag;
};

class CalculatedIndex : public SetTableTest {
protected:
    void SetUp() override {
        SetTableTest::SetUp();
        twice = Add("twice", kFieldMethod | kFieldIndexed | kFieldNullable);
        dynamic_cast<FldStorage&>(*twice->get_Storage()).put_Method(new TwiceTag(tag));
        AddRows(3);
    }
    void ExpectTwiceIndexed(std::initializer_list<std::pair<i32, std::vector<RecID>>> keys) {
        for (const auto& [value, recs] : keys) EXPECT_EQ(Indexed(*twice, value, 3), recs) << value;
        EXPECT_EQ(IndexSize(*twice), 3u);
    }

    smart_ptr<I_FieldEx> twice;
};

TEST_F(CalculatedIndex, FollowsASetUpdateOfItsInputs) {
    ExpectTwiceIndexed({{2, {1, 3}}, {0, {2}}});
    Set(*tag, 5);
    table->UpdateRecords(Records({1, 2}));
    ExpectTwiceIndexed({{10, {1, 2}}, {2, {3}}, {0, {}}});
}

TEST_F(CalculatedIndex, StaysInStepWithTheStoredValuesWhenASetUpdateFails) {
    Set(*key, 50);  // two records cannot take it
    Set(*tag, 5);
    EXPECT_NE(CodeOf([&] { table->UpdateRecords(Records({1, 2})); }), 0u);
    ExpectTwiceIndexed({{2, {1, 3}}, {0, {2}}, {10, {}}});
}

TEST_F(CalculatedIndex, FollowsARowByRowSetUpdateOfItsInputs) {
    smart_ptr<NotingTrigger> after(new NotingTrigger("after", kTriggerOnUpdate, kTriggerAfter, true));
    Attach(after, tag);
    Set(*tag, 5);
    table->UpdateRecords(Records({1, 2}));
    ExpectTwiceIndexed({{10, {1, 2}}, {2, {3}}, {0, {}}});
    EXPECT_EQ(Indexed(*tag, 5, 3), (std::vector<RecID>{1, 2}));
    EXPECT_EQ(Indexed(*tag, 1, 3), std::vector<RecID>{3});
}

class SetTriggers : public SetTableTest {
protected:
    // The four triggers of one event.
    void AttachAll(ETriggerEvent event, const smart_ptr<I_FieldEx>& column) {
        beforeRow = new NotingTrigger("before row", event, kTriggerBefore, true);
        afterRow = new NotingTrigger("after row", event, kTriggerAfter, true);
        beforeStatement = new NotingTrigger("before statement", event, kTriggerBefore, false);
        afterStatement = new NotingTrigger("after statement", event, kTriggerAfter, false);
        Attach(beforeRow, column);
        Attach(afterRow, column);
        Attach(beforeStatement, nullptr);
        Attach(afterStatement, nullptr);
    }

    smart_ptr<NotingTrigger> beforeRow, afterRow, beforeStatement, afterStatement;
};

TEST_F(SetTriggers, OfAnUpdateSeeEachRowsOwnValuesAndKeepABeforeTriggersChangeToItsRow) {
    AddRows(4);
    AttachAll(kTriggerOnUpdate, note);
    beforeRow->action = [&] {
        if (table->get_RecID() == 1) Set(*tag, 8);
    };
    table->put_RecID(2);
    Set(*note, 7);
    table->UpdateRecords(Records({3, 1}));

    EXPECT_EQ(calls, (Calls{"before statement", "before row 1 7/10", "after row 1 7/10", "before row 3 7/30",
                            "after row 3 7/30", "after statement"}));
    EXPECT_EQ(Stored(tag, 1), 8);
    EXPECT_EQ(Stored(tag, 3), 1);
    EXPECT_EQ(Stored(note, 1), 7);
    EXPECT_EQ(Stored(note, 3), 7);
    EXPECT_EQ(Indexed(*tag, 8, 4), std::vector<RecID>{1});
    EXPECT_EQ(Indexed(*tag, 1, 4), std::vector<RecID>{3});
    // The current record is read again, unmarked.
    EXPECT_EQ(table->get_RecID(), 2u);
    EXPECT_EQ(Get(*note), 20);
    EXPECT_FALSE(note->get_IsChanged() || tag->get_IsChanged());
}

// A write by RecID (a cursor's row) need not be the table's current record: its row triggers
// see that row, and the current record stays as it was, also when the write is refused.
TEST_F(SetTriggers, OfAnUpdateOfAnotherRecordSeeThatRowAndLeaveTheCurrentOne) {
    AddRows(4);
    AttachAll(kTriggerOnUpdate, note);
    table->put_RecID(2);
    Set(*tag, 0);
    table->UpdateRecord(3);
    EXPECT_EQ(calls, (Calls{"before statement", "before row 3 30/30", "after row 3 30/30", "after statement"}));
    EXPECT_EQ(Stored(tag, 3), 0);
    EXPECT_EQ(Indexed(*tag, 0, 4), (std::vector<RecID>{2, 3, 4}));
    EXPECT_EQ(table->get_RecID(), 2u);
    EXPECT_EQ(Get(*note), 20);
    EXPECT_FALSE(tag->get_IsChanged());

    calls.clear();
    Set(*key, 1);
    EXPECT_EQ(CodeOf([&] { table->UpdateRecord(4); }), err::kUniqueViolated);
    EXPECT_EQ(calls, (Calls{"before statement", "before row 4 40/40"}));
    EXPECT_EQ(Stored(key, 4), 4);
    EXPECT_EQ(table->get_RecID(), 2u);
    EXPECT_EQ(Get(*key), 2);
    EXPECT_FALSE(key->get_IsChanged());

    // Its stored value again: nothing to write, so no AFTER row trigger.
    calls.clear();
    Set(*note, 30);
    table->UpdateRecord(3);
    EXPECT_EQ(calls, (Calls{"before statement", "before row 3 30/30", "after statement"}));
    EXPECT_EQ(Get(*note), 20);

    // A BEFORE trigger that deletes the row leaves nothing to write into its freed slot.
    calls.clear();
    beforeRow->action = [&] { table->DeleteRecord(4); };
    Set(*tag, 7);
    table->UpdateRecord(4);
    EXPECT_EQ(calls, (Calls{"before statement", "before row 4 40/40", "after statement"}));
    EXPECT_FALSE(table->IsRecordExists(4));
    EXPECT_TRUE(Indexed(*tag, 7, 4).empty());
    EXPECT_FALSE(tag->get_IsChanged());
}

TEST_F(SetTriggers, OfAnUpdateOfNoRecordOrNoMarkedFieldFireOncePerStatement) {
    AddRows(2);
    AttachAll(kTriggerOnUpdate, note);
    Set(*note, 7);
    table->UpdateRecords(Records({}));
    EXPECT_EQ(calls, (Calls{"before statement", "after statement"}));

    calls.clear();
    note->put_IsChanged(false);
    table->UpdateRecords(nullptr);
    EXPECT_EQ(calls, (Calls{"before statement", "after statement"}));
    EXPECT_EQ(Stored(note, 1), 10);
}

TEST_F(SetTriggers, OfADeleteSeeTheStoredValuesOfEachRowFromTheHighestDown) {
    AddRows(3);
    AttachAll(kTriggerOnDelete, note);
    afterRow->column = nullptr;  // the values are gone by then
    table->put_RecID(2);
    Set(*note, 99);  // a pending change of another record shows in no row
    table->DeleteRecords(Records({1, 3}));
    EXPECT_EQ(calls, (Calls{"before statement", "before row 3 30/30", "after row", "before row 1 10/10", "after row",
                            "after statement"}));
    EXPECT_EQ(table->get_RecordCount(), 1u);
    EXPECT_EQ(table->get_RecID(), 0u);
}

}  // namespace
}  // namespace kor::test
