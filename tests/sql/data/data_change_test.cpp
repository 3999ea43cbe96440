/*
 * Runs UPDATE, DELETE and INSERT texts against a small table and compares the returned counts,
 * stored rows, trigger counts and error codes with expected ones. Rows are mostly added through
 * the table interface, changed through Run and read back through Rows, so that the SQL path is
 * checked by a separate one. Several tests repeat one text with new bound values and count how
 * often its plan was reused. Fields and tables read the current record, so the tests move the
 * table before they look at a value.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "database/storage/storage_place.h"
#include "kor/blob.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/values/value.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"
#include "support/doubles/trigger_double.h"

namespace kor::ksql {
namespace {

// A table t (a, b, s, c) of two integers, a text and a BLOB, filled through the kernel, and the
// SQL database that changes it. A row is read back as its two integers, NULL as nullopt.
class DataStatements : public testing::Test {
protected:
    using Row = std::pair<std::optional<i64>, std::optional<i64>>;

    // The database, the table and its fields are set up before each test. The fields are nullable,
    // because the tests store NULL in each of them or leave them out.
    DataStatements() : sql(CreateSqlDatabase(kStorageRAM)), db(query_interface<I_Database>(sql.get())) {
        db->put_Location(place.Location("data"));
        db->Create();
        table = db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        a = table->AddField(String("a"), kTypeLLong, kFieldNullable, nullptr);
        b = table->AddField(String("b"), kTypeLLong, kFieldNullable, nullptr);
        s = table->AddField(String("s"), kTypeVarChar, kFieldNullable, nullptr);
        c = table->AddField(String("c"), kTypeBLOB, kFieldNullable, nullptr);
    }
    // The database is closed while the members still hold the table and fields; they are released
    // afterwards, and place, declared first, goes last.
    ~DataStatements() override { db->Close(); }

    // Adds a record past the SQL layer. SetBlank has to come first: it clears what the current
    // record held, so s and c, which are not set here, do not carry values over, and a later call
    // would wipe a and b.
    void Add(std::optional<i64> x, std::optional<i64> y) {
        table->SetBlank(kChangeWithoutOldValue);
        Put(*a, x);
        Put(*b, y);
        table->AddRecord();
    }
    // Writes the number, or marks the field as NULL when the optional is empty. The old value is
    // of no use here, as the record is being filled from blank.
    static void Put(I_Field& field, std::optional<i64> value) {
        if (value)
            field.get_ValueForChange(kChangeWithoutOldValue)->put_LLong(*value);
        else
            field.put_IsNull(true, kChangeWithoutOldValue);
    }
    // NULL is tested before the number is read, so that it stays distinct from a stored 0.
    static std::optional<i64> Read(const I_Field& field) {
        if (field.get_IsNull()) return std::nullopt;
        return field.get_Value()->get_LLong();
    }
    // Walks the table in its own record order, which the expected lists follow. It moves the
    // current record of table and leaves it at the end of the walk, so a test that reads a field
    // afterwards must position the table again.
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        for (bool on = table->FirstRecord(); on; on = table->NextRecord()) rows.emplace_back(Read(*a), Read(*b));
        return rows;
    }

    // Returns the number of rows the statement reports. Without values the statement runs with a
    // null pointer for them.
    u32 Run(const char* text, smart_ptr<BoundValues> values = {}) { return sql->SqlExecute(String(text), values); }
    // Returns the error code of a failing text, or 0 when it ran through, in which case the row
    // count is dropped.
    u32 FailureCode(const char* text) {
        try {
            Run(text);
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }
    // A counting trigger of `table` in one slot.
    smart_ptr<test::TriggerDouble> AttachTrigger(ETriggerEvent event, ETriggerTime time, bool forEachRow) {
        // The caller gets the same object the table fires, so its counter can be read after each
        // statement. forEachRow chooses between one call for a row and one for a statement.
        smart_ptr<test::TriggerDouble> trigger(new test::TriggerDouble);
        trigger->countFires = true;
        trigger->events = event;
        trigger->time = time;
        trigger->forEachRow = forEachRow;
        query_interface<I_TableEx>(table.get())->AddTrigger(trigger);
        return trigger;
    }

    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_Table> table;
    smart_ptr<I_Field> a, b, s, c;
};

// Stands for NULL where a row is written as a pair of values.
const std::optional<i64> kNull;

TEST_F(DataStatements, UpdateWritesConstantsOrEvaluatesPerRecord) {
    Add(1, 10);
    Add(2, 20);
    Add(3, kNull);
    // A constant reaches all three records, including the one whose b was NULL.
    EXPECT_EQ(Run("UPDATE t SET b = 7"), 3u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{1, 7}, {2, 7}, {3, 7}}));
    // Here the value depends on the record: 2 gives 200 and 3 gives 300, while record 1 keeps its
    // 7.
    EXPECT_EQ(Run("UPDATE t SET b = a * 100 WHERE a >= 2"), 2u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{1, 7}, {2, 200}, {3, 300}}));
    EXPECT_EQ(Run("UPDATE t SET a = NULL WHERE a = 9"), 0u);
    // The condition is decided on the old a, which is 1, before the same statement sets it to
    // NULL; b goes from 7 to 8.
    EXPECT_EQ(Run("UPDATE t SET a = NULL, b = b + 1 WHERE a = 1"), 1u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{kNull, 8}, {2, 200}, {3, 300}}));
}

// Reading both values before writing would swap (1, 2) into (2, 1). The expected (2, 2) fixes that
// each assignment sees the ones to its left.
TEST_F(DataStatements, AssignmentsRunLeftToRightOnTheRecord) {
    Add(1, 2);
    // a takes the old b; b then reads the new a, which is the old b too.
    Run("UPDATE t SET a = b, b = a");
    EXPECT_EQ(Rows(), (std::vector<Row>{{2, 2}}));
}

TEST_F(DataStatements, SetDefaultWritesTheDefaultOnBothPaths) {
    smart_ptr<I_Value> five = internal::CreateValue(kTypeLLong, kValueNullable);
    five->put_LLong(5);
    // Only a gets a default, so DEFAULT means 5 for a and NULL for b.
    a->put_DefaultValue(five);
    Add(1, 1);
    Add(2, 2);
    Run("UPDATE t SET a = DEFAULT, b = DEFAULT WHERE a = 1");
    // The expression comes first and reads the old a: 2 + 1 gives 3, and a becomes 5 after that.
    // In the other order b would be 6.
    Run("UPDATE t SET b = a + 1, a = DEFAULT WHERE a = 2");
    EXPECT_EQ(Rows(), (std::vector<Row>{{5, kNull}, {5, 3}}));
}

TEST_F(DataStatements, ARecordWalkGivesTheSameRowsAboveAndBelowTheLoadLimit) {
    // 36 records read whole; 37 read only the fields the statement needs.
    for (const u32 count : {36u, 37u}) {
        Run("DELETE FROM t");
        for (u32 i = 1; i <= count; ++i) Add(i, i % 3);
        // The records with i % 3 equal to 1 are left out, and there are (count + 2) / 3 of them:
        // 12 of 36 and 13 of 37. Both sizes therefore change 24 records.
        EXPECT_EQ(Run("UPDATE t SET a = a + b WHERE b <> 1"), count - (count + 2) / 3);
        u32 i = 0;
        for (const Row& row : Rows()) {
            ++i;
            // Record 4 has b = 1 and stays 4, record 5 has b = 2 and becomes 7, and record 6 has b
            // = 0 and is written with the same 6.
            EXPECT_EQ(row, Row(i % 3 == 1 ? i : i + i % 3, i % 3)) << count << " records, row " << i;
        }
    }
}

TEST_F(DataStatements, UpdateFiresStatementTriggersAroundTheWalkOnly) {
    auto before = AttachTrigger(kTriggerOnUpdate, kTriggerBefore, false);
    auto after = AttachTrigger(kTriggerOnUpdate, kTriggerAfter, false);
    auto row = AttachTrigger(kTriggerOnUpdate, kTriggerAfter, true);
    // The table is still empty, so this statement has no row to change.
    Run("UPDATE t SET a = a + 1");
    EXPECT_EQ(before->fireCount, 0u);  // a statement that writes no row fires neither
    EXPECT_EQ(after->fireCount, 0u);
    Add(1, 1);
    Add(2, 2);
    Run("UPDATE t SET a = a + 1");
    EXPECT_EQ(before->fireCount, 1u);
    EXPECT_EQ(after->fireCount, 1u);
    // The row trigger counts two calls for two records, where the statement triggers count one
    // each. The records added in between are inserts and do not touch these update triggers.
    EXPECT_EQ(row->fireCount, 2u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{2, 1}, {3, 2}}));
}

TEST_F(DataStatements, AWalkPassesOverARecordThatARowTriggerDeletedBeforeItsTurn) {
    for (i64 i = 1; i <= 4; ++i) Add(i, i);
    // The trigger fires for the first record and deletes the fourth before the walk gets there. On
    // the later records it finds nothing left to delete.
    Run("CREATE TRIGGER drop_last BEFORE UPDATE ON t FOR EACH ROW BEGIN DELETE FROM t WHERE b = 4; END");
    // The count is of records changed, so it is 3 although the walk began with four. The deleted
    // record must not come back through the update.
    EXPECT_EQ(Run("UPDATE t SET a = a + 10"), 3u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{11, 1}, {12, 2}, {13, 3}}));
}

TEST_F(DataStatements, RowTriggersSeeTheirOwnRowAboveAndBelowTheLoadLimit) {
    Run("CREATE TABLE seen (a LONG, b LONG, old_b LONG); CREATE TABLE runs (n LONG)");
    Run("CREATE TRIGGER each_row AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO seen VALUES (NEW.a, NEW.b, OLD.b); "
        "END");
    // This trigger writes one record for a whole statement, which shows below that a walk over
    // many rows still counts as one statement.
    Run("CREATE TRIGGER whole AFTER UPDATE ON t FOR EACH STATEMENT BEGIN INSERT INTO runs VALUES (1); END");
    for (const u32 count : {36u, 37u}) {
        // All three tables are emptied, as the counts checked below are those of one round.
        Run("DELETE FROM t; DELETE FROM seen; DELETE FROM runs");
        // The cast comes before the minus sign: negating the unsigned 5 would give 4294967291
        // instead of -5.
        for (u32 i = 1; i <= count; ++i) Add(i, -i64(i));
        EXPECT_EQ(Run("UPDATE t SET b = a * 3"), count);
        const smart_ptr<I_Cursor> rows = sql->SqlSelect(String("SELECT a, b, old_b FROM seen"));
        ASSERT_EQ(rows->get_RecordCount(), count);
        // The select has no ORDER BY, so each row is checked against its own a and not against its
        // position. For a = 5 the trigger must have seen the new b as 15 and the old one as -5.
        for (u32 row = 1; row <= count; ++row) {
            rows->put_Position(row);
            const i64 a = rows->get_Field(u16(1))->get_Value()->get_LLong();
            EXPECT_EQ(rows->get_Field(u16(2))->get_Value()->get_LLong(), a * 3) << count << " records";
            EXPECT_EQ(rows->get_Field(u16(3))->get_Value()->get_LLong(), -a) << count << " records";
        }
        rows->Close();
        EXPECT_EQ(sql->SqlSelect(String("SELECT n FROM runs"))->get_RecordCount(), 1u);
    }
}

TEST_F(DataStatements, DeleteCountsWhatItRemoves) {
    // The squares are 1, 4, 9, 16 and 25. A condition of b > 4 and a < 5 therefore hits the
    // records 3 and 4.
    for (i64 i = 1; i <= 5; ++i) Add(i, i * i);
    EXPECT_EQ(Run("DELETE FROM t WHERE b > 100"), 0u);
    EXPECT_EQ(Run("DELETE FROM t WHERE b > 4 AND a < 5"), 2u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{1, 1}, {2, 4}, {5, 25}}));
    // Without a condition the count is still that of the records removed, and a second run over
    // the empty table gives 0.
    EXPECT_EQ(Run("DELETE FROM t"), 3u);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Run("DELETE FROM t"), 0u);
}

TEST_F(DataStatements, ACachedPlanRunsWithEachCallsValues) {
    for (i64 i = 1; i <= 4; ++i) Add(i, 0);
    // Builds the values of one call; the first item goes to the first question mark, the second to
    // the next.
    auto bound = [](std::initializer_list<i64> items) {
        smart_ptr<BoundValues> values(new BoundValues);
        for (const i64 v : items) {
            smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, kValueNullable);
            value->put_LLong(v);
            values->AddItem(value);
        }
        return values;
    };
    EXPECT_EQ(Run("UPDATE t SET b = ? WHERE a <= ?", bound({7, 2})), 2u);
    // The same text now runs with 9 and 3, so three records change. Values kept from the first run
    // would change two and store 7.
    EXPECT_EQ(Run("UPDATE t SET b = ? WHERE a <= ?", bound({9, 3})), 3u);
    EXPECT_EQ(Run("DELETE FROM t WHERE a = ?", bound({4})), 1u);
    EXPECT_EQ(Run("DELETE FROM t WHERE a = ?", bound({1})), 1u);
    // There are two texts with two runs each, and the second run of each reuses its plan.
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(), 2u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{2, 9}, {3, 9}}));
}

TEST_F(DataStatements, ABlobColumnTakesTheWholeTextAsUtf16) {
    Add(1, 1);
    Add(2, 2);
    // The two escaped bytes are one character in UTF-8. The letter l ends the second escape, since
    // it is no hexadecimal digit.
    Run("UPDATE t SET c = 'h\xC3\xA9llo' WHERE a = 1");
    Run("UPDATE t SET c = NULL WHERE a = 2");
    // This is another interface of the field c, so it reads the BLOB of whichever record the table
    // stands on.
    const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(c.get());
    table->FirstRecord();
    // Five characters take ten bytes, low byte first: the accented letter is E9 00, and neither a
    // byte order mark nor a closing zero is stored.
    const std::vector<u8> expected{'h', 0, 0xE9, 0, 'l', 0, 'l', 0, 'o', 0};
    ASSERT_EQ(blob->get_DataSize(), expected.size());
    std::vector<u8> bytes(expected.size());
    blob->ReadData(bytes.data(), u32(bytes.size()));
    EXPECT_EQ(bytes, expected);
    table->NextRecord();
    EXPECT_TRUE(c->get_IsNull());
}

TEST_F(DataStatements, InsertFromAQueryFiresStatementTriggersOnceAndRowTriggersPerRow) {
    // Attached before the two records are added, so it counts them as well: rows added through the
    // table fire row triggers too.
    auto row = AttachTrigger(kTriggerOnInsert, kTriggerBefore, true);
    Add(1, 10);
    Add(2, 20);
    ASSERT_EQ(row->fireCount, 2u);
    // The statement triggers come after the two additions, so their counters start with the SQL
    // statements.
    auto before = AttachTrigger(kTriggerOnInsert, kTriggerBefore, false);
    auto after = AttachTrigger(kTriggerOnInsert, kTriggerAfter, false);
    // An empty source fires nothing and compares no widths.
    EXPECT_EQ(Run("INSERT INTO t SELECT a FROM t WHERE a > 5"), 0u);
    EXPECT_EQ(before->fireCount, 0u);
    // The table is both source and target, and the new rows are not read again: two come in and
    // two are added. The swapped column list turns (1, 10) into (10, 1).
    EXPECT_EQ(Run("INSERT INTO t (b, a) SELECT a, b FROM t"), 2u);
    EXPECT_EQ(before->fireCount, 1u);
    EXPECT_EQ(after->fireCount, 1u);
    EXPECT_EQ(row->fireCount, 4u);
    // A width mismatch is found after the BEFORE trigger has fired, and adds nothing.
    EXPECT_EQ(FailureCode("INSERT INTO t (a) SELECT a, b FROM t"), 0x21502u);
    EXPECT_EQ(before->fireCount, 2u);
    EXPECT_EQ(after->fireCount, 1u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{1, 10}, {2, 20}, {10, 1}, {20, 2}}));
}

TEST_F(DataStatements, InsertStoresBlobTextWholeBoundBytesAsTheyAreAndNullAsNull) {
    Run("INSERT INTO t (a, c) VALUES (1, 'ab')");
    Run("INSERT INTO t (a, c) VALUES (2, NULL)");
    smart_ptr<BoundValues> values(new BoundValues);
    // The value has room for 8 bytes and gets 3; what counts for the stored size is the length put
    // in, not the room.
    smart_ptr<I_Value> binary = internal::CreateValue(kTypeVarBinary, kValueNullable, 8);
    // The zero in the middle checks that bytes are copied by length and not cut at a zero.
    const u8 raw[] = {0x01, 0x00, 0xFE};
    query_interface<I_ValueBinary>(binary.get())->put_Data(raw, 3);
    values->AddItem(binary);
    Run("INSERT INTO t (a, c) VALUES (3, ?)", values);
    const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(c.get());
    // Reads the BLOB of the current record. Nothing is read for an empty one, where the vector may
    // have no memory to point to.
    auto stored = [&]() {
        std::vector<u8> bytes(blob->get_DataSize());
        if (!bytes.empty()) blob->ReadData(bytes.data(), u32(bytes.size()));
        return bytes;
    };
    table->FirstRecord();
    // A literal text is stored in UTF-16, so two characters become four bytes, in contrast to the
    // bound bytes checked last.
    EXPECT_EQ(stored(), (std::vector<u8>{'a', 0, 'b', 0}));
    table->NextRecord();
    EXPECT_TRUE(c->get_IsNull());
    table->NextRecord();
    EXPECT_EQ(stored(), (std::vector<u8>{0x01, 0x00, 0xFE}));
}

TEST_F(DataStatements, BinaryColumnsTakeBytesOrTheBytesOfTheTextsHexadecimalDigits) {
    // The column is added to the existing table, so the statements name it and leave b, s and c
    // out.
    const smart_ptr<I_Field> v = table->AddField(String("v"), kTypeVarBinary, kFieldNullable, nullptr);
    smart_ptr<BoundValues> values(new BoundValues);
    smart_ptr<I_Value> bytes = internal::CreateValue(kTypeVarBinary, kValueNullable, 8);
    const u8 raw[] = {0x00, 0xFF, 0x10};
    query_interface<I_ValueBinary>(bytes.get())->put_Data(raw, 3);
    values->AddItem(bytes);
    Run("INSERT INTO t (a, v) VALUES (1, ?)", values);
    // Digits may be in either case, and the blank between the pairs is passed over: the result is
    // the two bytes C3 and A9.
    Run("INSERT INTO t (a, v) VALUES (2, 'c3 A9')");
    Run("INSERT INTO t (a, v) VALUES (3, NULL)");
    auto stored = [&]() {
        const smart_ptr<I_ValueBinary> value = query_interface<I_ValueBinary>(v->get_Value().get());
        // The bytes are copied by length, so the leading zero of the first record does not end
        // them.
        return std::vector<u8>(value->get_Data(), value->get_Data() + value->get_DataLength());
    };
    table->FirstRecord();
    EXPECT_EQ(stored(), (std::vector<u8>{0x00, 0xFF, 0x10}));
    table->NextRecord();
    EXPECT_EQ(stored(), (std::vector<u8>{0xC3, 0xA9}));
    table->NextRecord();
    EXPECT_TRUE(v->get_IsNull());
    // An update converts the digits as an insert does: 6F and 6B are the characters o and k. The
    // record with a = 3 is the last one.
    Run("UPDATE t SET v = '6F6B' WHERE a = 3");
    table->LastRecord();
    EXPECT_EQ(stored(), (std::vector<u8>{'o', 'k'}));
}

TEST_F(DataStatements, OneInsertTextRunsFromItsPlanWithEachCallsValues) {
    const char* text = "INSERT INTO t (a, s) VALUES (?, ?)";
    u32 total = 0;
    for (i64 i = 1; i <= 1000; ++i) {
        // New value objects are made for each run, so a reused plan must take what it is handed
        // and not hold on to earlier ones.
        smart_ptr<BoundValues> values(new BoundValues);
        smart_ptr<I_Value> number = internal::CreateValue(kTypeLLong, kValueNullable);
        // One number in seven is NULL, which mixes NULL and plain values in the runs of a plan:
        // 1000 / 7 gives 142 of them.
        if (i % 7 == 0)
            number->put_IsNull(true);
        else
            number->put_LLong(i);
        smart_ptr<I_Value> text16 = internal::CreateValue(kTypeString, kValueNullable, 40);
        // The apostrophe needs no doubling, because a bound value is not part of the statement's
        // text.
        const String quoted(("it's " + std::to_string(i)).c_str());
        text16->put_String(quoted.begin(), quoted.end());
        values->AddItem(number);
        values->AddItem(text16);
        total += Run(text, values);
    }
    EXPECT_EQ(total, 1000u);
    // A text longer than every one before it is checked again: at 10, 100 and 1000.
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(), 996u);
    // The walk relies on the records coming back in the order they were inserted, so that i stands
    // for the run that wrote them.
    u32 i = 0, nulls = 0;
    for (bool on = table->FirstRecord(); on; on = table->NextRecord()) {
        ++i;
        const std::optional<i64> number = Read(*a);
        if (!number) ++nulls;
        EXPECT_EQ(number, i % 7 == 0 ? kNull : std::optional<i64>(i));
        // The length is compared with that of the text of this run, which shows a leftover from a
        // longer or shorter one.
        EXPECT_EQ(s->get_Value()->get_StringLength(), String(("it's " + std::to_string(i)).c_str()).length());
    }
    EXPECT_EQ(i, 1000u);
    EXPECT_EQ(nulls, 142u);
}

TEST_F(DataStatements, AnInsertPlanFollowsTheTableItWritesTo) {
    // The four entries mix bound values with DEFAULT and NULL. As b has no default, it ends up
    // NULL.
    const char* text = "INSERT INTO t VALUES (?, DEFAULT, ?, NULL)";
    auto bound = [](i64 x) {
        smart_ptr<BoundValues> values(new BoundValues);
        smart_ptr<I_Value> number = internal::CreateValue(kTypeLLong, kValueNullable);
        number->put_LLong(x);
        values->AddItem(number);
        values->AddItem(internal::CreateValue(kTypeString, kValueNullable, 10));
        return values;
    };
    EXPECT_EQ(Run(text, bound(5)), 1u);
    // The second run of the same text shows that the value of this call, 6, is stored and not the
    // 5 of the first.
    EXPECT_EQ(Run(text, bound(6)), 1u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{5, kNull}, {6, kNull}}));
    // A fifth column leaves the four values one short, whether the plan is kept or made again.
    table->AddField(String("d"), kTypeLLong, kFieldNullable, nullptr);
    u32 code = 0;
    try {
        Run(text, bound(7));
    } catch (const xException& failure) {
        code = failure.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x21501u);
    // The failed run adds nothing; the two earlier records remain.
    EXPECT_EQ(Rows().size(), 2u);
}

// A temporary table keeps no schema, so its plans outlive an added field: the kept plan finds
// the table wider than its row. A field replaced in its place takes the next record's value.
TEST_F(DataStatements, AnInsertPlanWritesToTheFieldsNowInPlace) {
    const smart_ptr<I_Table> temp =
        db->CreateTable(String("tt"), kTableTemporary, kStorageDefault, kTableStorageSeparate);
    temp->AddField(String("x"), kTypeLLong, kFieldNullable, nullptr);
    temp->AddField(String("y"), kTypeLLong, kFieldNullable, nullptr);
    auto run = [&](i64 x, i64 y) {
        smart_ptr<BoundValues> values(new BoundValues);
        for (const i64 v : {x, y}) {
            smart_ptr<I_Value> number = internal::CreateValue(kTypeLLong, kValueNullable);
            number->put_LLong(v);
            values->AddItem(number);
        }
        return Run("INSERT INTO tt VALUES (?, ?)", values);
    };
    // Moves to the newest record and looks the field up by name each time. A pointer kept from
    // before would not do, since changing the type may put another field in its place.
    auto last = [&](const char* name) {
        EXPECT_TRUE(temp->LastRecord());
        return temp->get_Field(String(name))->get_Value()->get_LLong();
    };
    auto reuses = [&] { return query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(); };
    EXPECT_EQ(run(1, 2), 1u);
    EXPECT_EQ(run(3, 4), 1u);
    // The column y changes from an integer to a double between two runs of one text, so a plan
    // that wrote through the old field would miss the new one.
    temp->ChangeFieldType(temp->get_Field(String("y")), kTypeDouble, 0, nullptr);
    EXPECT_EQ(run(5, 6), 1u);
    EXPECT_EQ(temp->get_Field(String("y"))->get_Type(), kTypeDouble);
    EXPECT_EQ(last("x"), 5);
    // The bound integer 6 has to be converted to the new type, and it reads back as 6.
    EXPECT_EQ(last("y"), 6);
    EXPECT_EQ(run(7, 8), 1u);
    EXPECT_EQ(last("y"), 8);
    // Taken just before the table grows, so the difference below belongs to the failing run alone.
    const u32 before = reuses();
    temp->AddField(String("z"), kTypeLLong, kFieldNullable, nullptr);
    u32 code = 0;
    try {
        run(9, 10);
    } catch (const xException& failure) {
        code = failure.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x21501u);
    // The count goes up although the run fails: the plan was taken from the cache, and the
    // mismatch of two values and three columns was found while running it.
    EXPECT_EQ(reuses(), before + 1);
    // Runs 1 to 4 each left a record and the refused one left none.
    EXPECT_EQ(temp->get_RecordCount(), 4u);
}

// A bound number of the column's own type is stored as it stands; a NULL one, or one of
// another type, is converted first. Both give the number that was bound, run after run of
// one plan, whichever way each value takes.
TEST_F(DataStatements, ABoundInsertStoresEachNumberItWasGivenWhateverItsType) {
    struct Column {
        const char* sqlType;
        VALUE_TYPE type;
        // Each number is chosen so that a double holds it exactly, and that makes one type enough
        // for all columns. The largest integers here are 2^53 - 1 on either side of zero.
        double first, second;
        // Tells the floating-point columns from the integer ones, which decides how a value is put
        // and read back.
        bool real;
    };
    // The floating-point numbers survive the way through the other type too: 0.1f is already
    // rounded to a float, and 2^100 and 0.375 fit a float without loss. The checks can therefore
    // compare for equality.
    const Column columns[] = {
        {"BYTE", kTypeByte, 200, 7, false},
        {"SHORT", kTypeShort, -32768, -1, false},
        {"USHORT", kTypeUShort, 65535, 1, false},
        {"MEDIUM", kTypeMedium, -8388608, 2, false},
        {"UMEDIUM", kTypeUMedium, 16777215, 3, false},
        {"LONG", kTypeLong, -2147483648.0, 2147483647, false},
        {"ULONG", kTypeULong, 4294967295.0, 5, false},
        {"LLONG", kTypeLLong, -9007199254740991.0, 9007199254740991.0, false},
        {"ULLONG", kTypeULLong, 1234567890123.0, 8, false},
        {"FLOAT", kTypeFloat, double(0.1f), -2.5, true},
        {"DOUBLE", kTypeDouble, 0x1p100, 0.375, true},
    };
    std::string create = "CREATE TABLE n (", marks;
    for (const Column& column : columns) {
        // Comparing addresses finds the first element, which gets no comma. The text begins as
        // CREATE TABLE n (cBYTE BYTE, cSHORT SHORT, and marks gets one question mark for each
        // column.
        create += std::string(&column == columns ? "" : ", ") + "c" + column.sqlType + " " + column.sqlType;
        marks += &column == columns ? "?" : ", ?";
    }
    Run((create + ")").c_str());
    const std::string insert = "INSERT INTO n VALUES (" + marks + ")";
    // Each run binds every column the same way: 0 its own type, 1 a number of another type
    // that holds it, 2 NULL of its own type.
    auto run = [&](int way, bool second) {
        smart_ptr<BoundValues> values(new BoundValues);
        for (const Column& column : columns) {
            const double number = second ? column.second : column.first;
            VALUE_TYPE type = column.type;
            // Small integer columns get an LLong, while LLong and floating-point columns get a
            // double.
            if (way == 1) type = column.type == kTypeLLong || column.real ? kTypeDouble : kTypeLLong;
            // The line above would give a DOUBLE column its own type, so it gets a float instead.
            // With that, way 1 differs from the column's type throughout.
            if (way == 1 && column.type == kTypeDouble) type = kTypeFloat;
            smart_ptr<I_Value> value = internal::CreateValue(type, kValueNullable);
            if (way == 2)
                value->put_IsNull(true);
            else if (column.real)
                value->put_Double(number);
            else
                value->put_LLong(i64(number));
            values->AddItem(value);
        }
        EXPECT_EQ(Run(insert.c_str(), values), 1u);
    };
    // The ways alternate within one plan, and a NULL run is followed by one with numbers. A NULL
    // flag or a number left over from an earlier run would show up in the row after it.
    const std::pair<int, bool> runs[] = {{0, false}, {1, true}, {2, false}, {0, true}, {1, false}, {0, false}};
    for (const auto& [way, second] : runs) run(way, second);
    const smart_ptr<I_Table> n = db->get_Table(String("n"));
    ASSERT_EQ(n->get_RecordCount(), std::size(runs));
    u32 row = 0;
    // The row number advances together with the record, which pairs each stored record with the
    // run that wrote it.
    for (bool on = n->FirstRecord(); on; on = n->NextRecord(), ++row) {
        const auto& [way, second] = runs[row];
        for (u16 i = 1; i <= std::size(columns); ++i) {
            const Column& column = columns[i - 1];
            SCOPED_TRACE(testing::Message() << "row " << row << " " << column.sqlType);
            const smart_ptr<I_Value> stored = n->get_Field(i)->get_Value();
            EXPECT_EQ(stored->get_IsNull(), way == 2);
            // A NULL has no number to compare, so the check ends with the flag.
            if (way == 2) continue;
            const double number = second ? column.second : column.first;
            if (column.real)
                EXPECT_EQ(stored->get_Double(), number);
            else
                EXPECT_EQ(stored->get_LLong(), i64(number));
        }
    }
}

// A bound text is stored as the same text, in the same bytes, as a literal is, in VarChar,
// String and Text columns, whichever kind of text value the host binds and however it refills
// or replaces the values between runs of one plan; one longer than a column's room is refused
// there too, and its row is not stored.
TEST_F(DataStatements, ABoundTextIsStoredAsItsLiteralIs) {
    // The two tables have the same columns: w takes the bound values and l the literals, so that
    // they can be compared field by field and file by file.
    Run("CREATE TABLE w (k LONG, v VARCHAR(5), f STRING(5), m TEXT); CREATE TABLE l (k LONG, v VARCHAR(5), "
        "f STRING(5), m TEXT)");
    struct Case {
        const char16_t* text;  // null for NULL
        // Used just when values are made anew. A case that is not fresh keeps the objects of an
        // earlier case, whatever kind it names.
        VALUE_TYPE kind;
        // When false, the objects of the run before are filled again, which covers a host that
        // keeps its values and changes their content.
        bool fresh;  // new value objects for this run
    };
    // The lengths run from 0 to 7 around the limit of 5: abcde still fits, while abcdef and
    // abcdefg are refused.
    const Case cases[] = {
        {u"abc", kTypeString, true}, {u"", kTypeString, false},        {u"abcde", kTypeText, true},
        {nullptr, kTypeText, false}, {u"xy\u00e9", kTypeString, true}, {u"abcdef", kTypeString, false},
        {u"q", kTypeText, false},    {u"abcdefg", kTypeText, true},    {u"ok", kTypeString, true},
    };
    smart_ptr<BoundValues> values;
    i64 k = 0;
    u32 refused = 0;
    for (const Case& c : cases) {
        const std::u16string text = c.text != nullptr ? c.text : u"";
        // The first case has nothing to refill, so a missing set of values is made as well.
        if (c.fresh || !values) {
            values = new BoundValues;
            values->AddItem(internal::CreateValue(kTypeLLong, kValueNullable));
            // Each text value has room for 10 characters, so even the longest text fits into it
            // and a refusal comes from the column.
            for (int i = 0; i < 3; ++i) values->AddItem(internal::CreateValue(c.kind, kValueNullable, 10));
        }
        // The number goes up for refused cases too, so the stored rows carry the numbers 1 to 9
        // without 6 and 8.
        values->get_Item(1)->put_LLong(++k);
        for (u32 i = 2; i <= 4; ++i) {
            const smart_ptr<I_Value>& value = values->get_Item(i);
            if (c.text == nullptr)
                value->put_IsNull(true);
            else
                value->put_String(text.data(), text.data() + text.size());
        }
        // None of the texts contains an apostrophe, so plain quotes are enough.
        const std::u16string literal = c.text == nullptr ? u"NULL" : u"'" + text + u"'";
        const std::string digits = std::to_string(k);
        // Copying char by char into 16-bit characters is correct for decimal digits, which are
        // ASCII.
        const std::u16string number(digits.begin(), digits.end());
        const std::u16string insert =
            u"INSERT INTO l VALUES (" + number + u", " + literal + u", " + literal + u", " + literal + u")";
        u32 before = 0;
        // The literal runs first and its outcome becomes the measure for the bound run below,
        // including the error code.
        try {
            sql->SqlExecute(String(insert.c_str()));
        } catch (const xException& failure) {
            before = failure.get_ErrorCode();
        }
        const std::string row = String(insert.c_str()).toUTF8();
        u32 bound = 0;
        try {
            Run("INSERT INTO w VALUES (?, ?, ?, ?)", values);
        } catch (const xException& failure) {
            bound = failure.get_ErrorCode();
        }
        EXPECT_EQ(bound, before) << row;
        // The outcome is also checked by itself, as two equal but wrong codes would pass the
        // comparison above. NULL counts as length 0 here.
        EXPECT_EQ(bound, text.size() > 5 ? u32(err::kValueError) : 0u) << row;
        refused += bound != 0;
    }
    EXPECT_EQ(refused, 2u);
    const smart_ptr<I_Cursor> bound = sql->SqlSelect(String("SELECT k, v, f, m FROM w ORDER BY k"));
    const smart_ptr<I_Cursor> literal = sql->SqlSelect(String("SELECT k, v, f, m FROM l ORDER BY k"));
    u32 rows = 0;
    // New cursors stand before their first row, so the loop starts with Next. Both results are
    // sorted by k and advance in step.
    while (bound->Next()) {
        ASSERT_TRUE(literal->Next());
        ++rows;
        for (u16 i = 1; i <= 4; ++i) {
            const smart_ptr<I_Value> mine = bound->get_Field(i)->get_Value(),
                                     theirs = literal->get_Field(i)->get_Value();
            EXPECT_EQ(mine->get_IsNull(), theirs->get_IsNull()) << "row " << rows << " column " << i;
            EXPECT_EQ(mine->get_String().toUTF8(), theirs->get_String().toUTF8()) << "row " << rows << " column " << i;
        }
    }
    // The loop ends with the bound rows, so this makes sure that no literal row is left over.
    EXPECT_FALSE(literal->Next());
    EXPECT_EQ(rows, std::size(cases) - refused);
    // The files hold the same bytes on both roads.
    const smart_ptr<I_Table> wt = db->get_Table(String("w")), lt = db->get_Table(String("l"));
    auto bytes = [](const smart_ptr<I_LogicalFile>& file) {
        // A field without a data file gives an empty vector, which the check for emptiness below
        // turns into a failure.
        std::vector<u8> all(file ? file->get_Length() : 0);
        if (!all.empty()) file->Read(all.data(), u64(0), u32(all.size()));
        return all;
    };
    // The key column is left out; the three text columns are compared.
    for (u16 i = 2; i <= 4; ++i) {
        const smart_ptr<I_FldStorage> mine = query_interface<I_FieldEx>(wt->get_Field(i))->get_Storage();
        const smart_ptr<I_FldStorage> theirs = query_interface<I_FieldEx>(lt->get_Field(i))->get_Storage();
        const std::vector<u8> stored = bytes(mine->get_DataFile());
        // Two empty files would be equal as well, so the comparison counts only if something was
        // stored.
        EXPECT_FALSE(stored.empty()) << "column " << i;
        EXPECT_EQ(stored, bytes(theirs->get_DataFile())) << "column " << i;
    }
    EXPECT_EQ(db->get_Table(String("w"))->get_RecordCount(), std::size(cases) - refused);
}

// A bound text is held to its column as a literal is: one that spells no number of an integer
// column is refused naming the column's type, not the text's, and nothing is stored.
TEST_F(DataStatements, ABoundTextThatAColumnCannotHoldIsRefusedNamingTheColumnsType) {
    // The second text begins with digits, which must not be enough: a conversion that stopped at
    // the first letter would store 12.
    for (const char16_t* text : {u"abc", u"12abc"}) {
        smart_ptr<BoundValues> values(new BoundValues);
        smart_ptr<I_Value> bound = internal::CreateValue(kTypeText, kValueNullable);
        bound->put_String(String(text));
        values->AddItem(bound);
        try {
            Run("INSERT INTO t (a) VALUES (?)", values);
            // Reached when no exception was thrown. Without it a text that was accepted would pass
            // this part of the test.
            ADD_FAILURE() << "the text was stored";
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), err::kValueError);
            // The message has to name LLong, the type of column a, although the value bound is a
            // Text.
            EXPECT_NE(std::string(failure.what()).find("LLong"), std::string::npos) << failure.what();
        }
    }
    EXPECT_EQ(table->get_RecordCount(), 0u);
}

TEST_F(DataStatements, RefusedTargets) {
    const smart_ptr<I_DatabaseEx> ex = query_interface<I_DatabaseEx>(db.get());
    // The view has no trigger here, so each change aimed at it is refused.
    ex->CreateView(String("v"), String("SELECT a FROM t"), nullptr, nullptr);
    struct Case {
        const char* text;
        u32 code;
    };
    // Four codes cover the cases: 0x70503 for an unknown table, 0x88506 for a view, 0x51500 for an
    // unknown column and 0x57502 for a column named twice. DELETE is tried with and without a
    // condition, and both must notice that the table does not exist.
    for (const Case& c : {Case{"UPDATE nowhere SET a = 1", 0x70503u}, Case{"DELETE FROM nowhere", 0x70503u},
                          Case{"DELETE FROM nowhere WHERE a = 1", 0x70503u}, Case{"UPDATE v SET a = 1", 0x88506u},
                          Case{"DELETE FROM v WHERE a = 1", 0x88506u}, Case{"UPDATE t SET zz = 1", 0x51500u},
                          Case{"UPDATE t SET a = 1, a = 2", 0x57502u}, Case{"INSERT INTO v VALUES (1)", 0x88506u},
                          Case{"INSERT INTO t (a, a) VALUES (1, 2)", 0x57502u}})
        EXPECT_EQ(FailureCode(c.text), c.code) << c.text;
}

TEST_F(DataStatements, AViewTargetFiresItsInsteadOfTriggerOnly) {
    Add(1, 1);
    const smart_ptr<I_DatabaseEx> ex = query_interface<I_DatabaseEx>(db.get());
    const smart_ptr<I_View> view = ex->CreateView(String("v"), String("SELECT a FROM t"), nullptr, nullptr);
    smart_ptr<test::TriggerDouble> instead(new test::TriggerDouble);
    instead->countFires = true;
    instead->time = kTriggerInsteadOf;
    // The events are combined as bits, so this one trigger answers all three kinds of statement.
    instead->events = kTriggerOnDelete | kTriggerOnUpdate | kTriggerOnInsert;
    view->AddTrigger(instead);
    // The condition matches a row of the view, but the trigger stands in for the change and does
    // nothing itself, so the count is 0.
    EXPECT_EQ(Run("UPDATE v SET a = 5 WHERE a = 1"), 0u);
    EXPECT_EQ(Run("DELETE FROM v"), 0u);
    EXPECT_EQ(Run("INSERT INTO v VALUES (7)"), 0u);
    // One call for each of the three statements, and the table below the view keeps its single
    // row.
    EXPECT_EQ(instead->fireCount, 3u);
    EXPECT_EQ(Rows(), (std::vector<Row>{{1, 1}}));
}

}  // namespace
}  // namespace kor::ksql
