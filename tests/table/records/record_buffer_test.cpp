/*
 * Tests the record buffer, which keeps a table's fields in order and passes reads, writes,
 * blanking and undo on to them. The fields are doubles that add a line to one shared log for what
 * they are asked to do, such as "a read 5" for field a and record 5. Comparing the whole log
 * checks which fields were reached, in what order, and where a failure stopped the run. Change
 * marks link the steps: reading and storing clear them, and undoing a store sets them again.
 */
#include <gtest/gtest.h>

#include "table/record_buffer.h"
#include "table/support/table_doubles.h"

namespace kor::test {
namespace {

// A buffer of a table with the two pseudo-fields and four user fields a to d.
class RecordBuffer : public testing::Test {
protected:
    void SetUp() override {
        record = CreateRecord(kTableStorageSeparate, table.get());
        for (const char* name : {"RecID", "OID", "a", "b", "c", "d"}) {
            smart_ptr<LoggingField> field(new LoggingField(name, &log));
            // Positions count from 1 and the vector from 0, so b has position 4 and is fields[3].
            field->position = u16(fields.size() + 1);
            fields.push_back(field);
            record->AddField(field);
        }
        record->put_RecID(5);
    }

    // The name must be one the buffer finds, as the result is dereferenced without a check.
    LoggingField& F(const char* name) { return *dynamic_cast<LoggingField*>(record->get_Field(String(name)).get()); }

    // Declared first and so destroyed last: the fields keep its address.
    Log log;
    smart_ptr<FieldsTable> table{new FieldsTable};
    smart_ptr<I_Record> record;
    std::vector<smart_ptr<LoggingField>> fields;
};

TEST_F(RecordBuffer, FindsFieldsByNameInAnyCaseAndByPosition) {
    EXPECT_EQ(record->get_FieldCount(), 6u);
    EXPECT_EQ(record->get_Field(String("recid")).get(), fields[0].get());
    EXPECT_EQ(record->get_Field(String("C")).get(), fields[4].get());
    EXPECT_FALSE(record->get_Field(String("e")));
    EXPECT_FALSE(record->get_Field(u16(0)));
    EXPECT_FALSE(record->get_Field(u16(7)));
    EXPECT_EQ(record->get_Field(u16(6)).get(), fields[5].get());
    EXPECT_EQ(record->IndexOf(fields[3]), 4u);
    // Since positions start at 1, 0 is free to mean that the field is not there.
    EXPECT_EQ(record->IndexOf(nullptr), 0u);
    EXPECT_EQ(record->QueryInterface(I_Record::kIID), static_cast<I_Record*>(record.get()));
}

TEST_F(RecordBuffer, TellsTheFieldsBehindARemovedOneTheirNewPositions) {
    // With a gone from position 3, b, c and d move up by one and each is told its new number. The
    // fields before the gap hear nothing.
    EXPECT_EQ(record->RemoveFieldAt(3), 3u);
    EXPECT_EQ(log, (Log{"b position 3", "c position 4", "d position 5"}));
    EXPECT_FALSE(record->get_Field(String("a")));
    EXPECT_EQ(record->get_Field(u16(3)).get(), fields[3].get());
    // d was at 6 and now stands at 5. Removing it again, or removing at a position past the end,
    // returns 0 and changes nothing.
    EXPECT_EQ(record->RemoveField(fields[5]), 5u);
    EXPECT_EQ(record->RemoveField(fields[5]), 0u);
    EXPECT_EQ(record->RemoveFieldAt(9), 0u);
    EXPECT_EQ(record->get_FieldCount(), 4u);
}

TEST_F(RecordBuffer, PutsAFieldInPlaceAndSortsByTheReportedPositions) {
    smart_ptr<LoggingField> e(new LoggingField("e", &log));
    record->put_Field(e, 4);
    EXPECT_EQ(record->get_Field(u16(4)).get(), e.get());
    EXPECT_EQ(record->get_Field(String("b")).get(), fields[3].get());  // the map is the caller's
    // The buffer holds e at 4 and d at 6, and the fields now report the reverse. SortFields goes
    // by what they report, so the two trade places.
    e->position = 6;
    fields[5]->position = 4;
    record->SortFields();
    EXPECT_EQ(record->get_Field(u16(4)).get(), fields[5].get());
    EXPECT_EQ(record->get_Field(u16(6)).get(), e.get());
}

TEST_F(RecordBuffer, ReadsEveryFieldOrTheGivenOnesAndClearsTheirMarks) {
    for (auto& f : fields) f->changed = true;
    record->ReadRecord(nullptr);
    EXPECT_EQ(log, (Log{"RecID read 5", "OID read 5", "a read 5", "b read 5", "c read 5", "d read 5"}));
    for (auto& f : fields) EXPECT_FALSE(f->changed);

    log.clear();
    smart_ptr<FieldExList> some(new FieldExList);
    some->AddItem(fields[4]);
    some->AddItem(fields[2]);
    // The given list decides both the choice and the order: c is read before a, and no other field
    // is touched.
    record->ReadRecord(some);
    EXPECT_EQ(log, (Log{"c read 5", "a read 5"}));
}

TEST_F(RecordBuffer, BlanksAFieldWhoseReadFailsOnlyWhileTheTableIsMarked) {
    // On an unmarked table the error reaches the caller: a was read, b keeps its change mark, and
    // c and d are never asked.
    F("b").failing = "read";
    F("b").changed = true;
    EXPECT_THROW(record->ReadRecord(nullptr), xException);
    EXPECT_EQ(log.back(), "a read 5");  // the rest is not read
    EXPECT_TRUE(F("b").changed);

    log.clear();
    // On a marked table the failing field is blanked and the rest are still read. Blanking clears
    // its change mark too.
    table->mark = true;
    record->ReadRecord(nullptr);
    EXPECT_EQ(log, (Log{"RecID read 5", "OID read 5", "a read 5", "b blank 2", "c read 5", "d read 5"}));
    EXPECT_FALSE(F("b").changed);

    log.clear();
    // Old values follow the same rule. b is still set to fail a plain read, which does not affect
    // its read of the old value.
    F("c").failing = "read old";
    record->ReadOldValues(nullptr);
    EXPECT_EQ(log,
              (Log{"RecID read old 5", "OID read old 5", "a read old 5", "b read old 5", "c blank 2", "d read old 5"}));
}

TEST_F(RecordBuffer, ReadsOldValuesOnlyForFieldsWithoutAChangeMark) {
    F("a").changed = true;
    F("d").changed = true;
    record->ReadOldValues(nullptr);
    EXPECT_EQ(log, (Log{"RecID read old 5", "OID read old 5", "b read old 5", "c read old 5"}));
}

TEST_F(RecordBuffer, UndoesAStoreThatFailedHalfWay) {
    for (auto& f : fields) f->changed = true;
    // a and b are written before c fails. Each field loses its mark as soon as its own write
    // succeeds, so a is clear while c is still marked.
    F("c").failing = "write";
    EXPECT_THROW(record->StoreRecord(), xException);
    EXPECT_EQ(log, (Log{"a write 5", "b write 5"}));  // pseudo-fields store nothing
    EXPECT_FALSE(F("a").changed);
    EXPECT_TRUE(F("c").changed);

    log.clear();
    // Undoing also restores the marks of a and b. Without them the second store would skip both
    // and write only c and d.
    record->UndoStore();
    // The field whose write failed may have written part of its value; those behind it wrote nothing.
    EXPECT_EQ(log, (Log{"a cut 5", "b cut 5", "c cut 5"}));
    for (const char* name : {"a", "b", "c", "d"}) EXPECT_TRUE(F(name).changed) << name;

    log.clear();
    F("c").failing.clear();
    record->StoreRecord();
    EXPECT_EQ(log, (Log{"a write 5", "b write 5", "c write 5", "d write 5"}));
}

TEST_F(RecordBuffer, BlanksOnlyUserFields) {
    record->SetBlank(kChangeWithoutOldValue);
    EXPECT_EQ(log, (Log{"a blank 1", "b blank 1", "c blank 1", "d blank 1"}));
}

TEST(RecordBufferFactory, MakesTheKindThatGoesWithTheStorage) {
    smart_ptr<FieldsTable> table(new FieldsTable);
    for (ETableStorageKind kind : {kTableStorageSeparate, kTableStorageBitSet, kTableStorageArraySet})
        EXPECT_TRUE(dynamic_cast<Record_Separate*>(CreateRecord(kind, table.get()).get())) << kind;
    // This kind has no record buffer, and the factory answers with null.
    EXPECT_FALSE(CreateRecord(kTableStorageJoinBare, table.get()));

    // A solid buffer moves every field, pseudo-fields included, and keeps no old values.
    Log log;
    smart_ptr<I_Record> solid = CreateRecord(kTableStorageSolid, table.get());
    ASSERT_TRUE(dynamic_cast<Record_Solid*>(solid.get()));
    solid->AddField(new LoggingField("RecID", &log));
    solid->AddField(new LoggingField("a", &log));
    solid->put_RecID(2);
    solid->ReadRecord(nullptr);
    // Neither this call nor UndoStore leaves a line in the log below.
    solid->ReadOldValues(nullptr);
    solid->StoreRecord();
    solid->UndoStore();
    EXPECT_EQ(log, (Log{"RecID read 2", "a read 2", "RecID write 2", "a write 2"}));
}

}  // namespace
}  // namespace kor::test
