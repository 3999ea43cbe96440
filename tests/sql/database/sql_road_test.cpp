#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/values/value_factory.h"
#include "sql/database/sql_database.h"
#include "support/address_space.h"
#include "support/sql_database_test.h"

namespace kor::ksql {
namespace {

class SqlRoad : public testing::Test {
protected:
    SqlRoad() : sql(CreateSqlDatabase(kStorageDisk)), db(query_interface<I_Database>(sql.get())) {
        db->put_Location(place.Location("road"));
        db->Create();
    }
    ~SqlRoad() override { db->Close(); }

    u32 FailureCode(const char* text) {
        try {
            sql->SqlExecute(String(text));
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }

    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
};

// The texts of the three count codes fit every statement that raises them: a missing value, a
// row comparison of unequal widths and a query without the row it needs.
TEST_F(SqlRoad, CountFailuresSayWhatDoesNotMatch) {
    sql->SqlExecute(String("CREATE TABLE c (a LONG, b LONG); INSERT INTO c VALUES (1, 2)"));
    const struct {
        const char* text;
        u32 code;
        const char* message;
    } cases[] = {
        {"SET PROPERTY LocaleName, StorageEncoding OF TABLE c TO 'de'", 0x21501,
         "The numbers of values and of their targets differ, or no row was found where one is needed."},
        {"INSERT INTO c VALUES (1, 2, 3)", 0x21502,
         "The numbers of values and of their targets differ, or several rows were found where one is needed. The "
         "INSERT gives 3 values for 2 columns."},
        {"SELECT a FROM c WHERE (a, b) = (1)", 0x21503,
         "The subquery or row has 1 column where its place needs 2 columns."},
        {"SELECT a FROM c WHERE a = (SELECT a, b FROM c)", 0x21503,
         "The subquery or row has 2 columns where its place needs 1 column."},
    };
    for (const auto& c : cases) {
        try {
            sql->SqlExecute(String(c.text));
            ADD_FAILURE() << c.text;
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), c.code) << c.text;
            EXPECT_EQ(failure.get_ErrorString().toUTF8(), c.message) << c.text;
        }
    }
}

TEST_F(SqlRoad, FacesShareOneObject) {
    EXPECT_NE(query_interface<I_SqlDatabaseEx>(sql.get()), nullptr);
    EXPECT_NE(query_interface<I_DatabaseEx>(sql.get()), nullptr);
    EXPECT_EQ(query_interface<I_SqlDatabase>(db.get()).get(), sql.get());
    EXPECT_EQ(GetLocalConnection().get(), GetLocalConnection().get());
}

TEST_F(SqlRoad, SyntaxErrorRunsNothingAndEmptyTextAnswersNull) {
    EXPECT_EQ(FailureCode("commit; rollback; commit commit"), 0x71000u);
    EXPECT_EQ(sql->SqlQuery(String()), nullptr);
    const smart_ptr<QueryResult> none = sql->SqlQuery(String("-- no statement"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->get_Kind(), QueryResult::Kind::kULong);
    EXPECT_EQ(none->get_ULong(), 0u);
}

TEST_F(SqlRoad, TransactionStatementsRun) {
    EXPECT_EQ(sql->SqlExecute(String("set transaction isolation level serializable, read write; commit work")), 0u);
    EXPECT_EQ(GetLocalConnection()->get_CurrentDatabase().get(), sql.get());
    // Nothing is undone and nothing kept from being written: both are refused.
    for (const char* text : {"rollback", "set transaction read only"}) {
        try {
            sql->SqlExecute(String(text));
            ADD_FAILURE() << text << " ran";
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), 0x0A000u) << text;
        }
    }
}

TEST_F(SqlRoad, PlanPoolServesTheSameTextOnly) {
    const auto ex = query_interface<I_SqlDatabaseEx>(sql.get());
    smart_ptr<BoundValues> values(new BoundValues);
    sql->SqlExecute(String("commit"), values);
    sql->SqlExecute(String("commit"), values);
    sql->SqlExecute(String("COMMIT"), values);
    EXPECT_EQ(ex->get_PlanReuseCount(), 1u);
    EXPECT_EQ(ex->get_SqlPlanPool()->get_Count(), 2u);
    for (int i = 0; i < 12; ++i) sql->SqlExecute(String("commit") + String(std::string(i, ' ').c_str()), values);
    EXPECT_EQ(ex->get_SqlPlanPool()->get_Count(), SqlPlanPool::kCapacity);
}

// A full pool lets go of the plan used longest ago: a text that keeps running keeps its plan
// while other texts come and go.
TEST_F(SqlRoad, PlanPoolKeepsThePlansUsedLast) {
    const auto ex = query_interface<I_SqlDatabaseEx>(sql.get());
    smart_ptr<BoundValues> values(new BoundValues);
    const auto other = [](int i) { return String("commit") + String(std::string(i + 1, ' ').c_str()); };
    sql->SqlExecute(String("commit"), values);
    for (int i = 0; i < 2 * int(SqlPlanPool::kCapacity); ++i) {
        sql->SqlExecute(other(i), values);
        sql->SqlExecute(String("commit"), values);
    }
    EXPECT_EQ(ex->get_PlanReuseCount(), 2 * SqlPlanPool::kCapacity);
    EXPECT_EQ(ex->get_SqlPlanPool()->get_Count(), SqlPlanPool::kCapacity);
    // The last nine others are still there, the one before them is gone.
    const u32 reused = ex->get_PlanReuseCount();
    for (int i = 2 * int(SqlPlanPool::kCapacity) - 1; i >= int(SqlPlanPool::kCapacity) + 1; --i)
        sql->SqlExecute(other(i), values);
    EXPECT_EQ(ex->get_PlanReuseCount(), reused + SqlPlanPool::kCapacity - 1);
    sql->SqlExecute(other(int(SqlPlanPool::kCapacity)), values);
    EXPECT_EQ(ex->get_PlanReuseCount(), reused + SqlPlanPool::kCapacity - 1);
}

TEST_F(SqlRoad, ASchemaChangeThroughTheInterfacesEmptiesThePlanPool) {
    const auto ex = query_interface<I_SqlDatabaseEx>(sql.get());
    smart_ptr<BoundValues> values(new BoundValues);
    sql->SqlExecute(String("commit"), values);
    ASSERT_EQ(ex->get_SqlPlanPool()->get_Count(), 1u);
    const smart_ptr<I_Table> table =
        db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    sql->SqlExecute(String("commit"), values);
    EXPECT_EQ(ex->get_PlanReuseCount(), 0u);
    table->AddField(String("f"), kTypeLong, kFieldNoFlags, nullptr);
    sql->SqlExecute(String("commit"), values);
    EXPECT_EQ(ex->get_PlanReuseCount(), 0u);
    sql->SqlExecute(String("commit"), values);
    EXPECT_EQ(ex->get_PlanReuseCount(), 1u);
}

// A query of SqlExecute answers nobody: its cursor is gone before the next statement runs.
TEST_F(SqlRoad, ExecuteLetsGoOfEachQuerysCursorAtOnce) {
    sql->SqlExecute(String("CREATE TABLE t (a LONG); INSERT INTO t VALUES (1)"));
    EXPECT_EQ(sql->SqlExecute(String("SELECT a FROM t; SELECT a FROM t ORDER BY a; DROP TABLE t")), 0u);
    EXPECT_EQ(db->get_Table(String("t")), nullptr);
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_CursorCount(), 0u);
}

TEST_F(SqlRoad, CursorIdsAreTheLowestFree) {
    const auto ex = query_interface<I_SqlDatabaseEx>(sql.get());
    EXPECT_EQ(ex->TakeCursorId(), 1);
    EXPECT_EQ(ex->TakeCursorId(), 2);
    ex->FreeCursorId(1);
    EXPECT_EQ(ex->TakeCursorId(), 1);
    EXPECT_EQ(ex->TakeCursorId(), 3);
}

TEST_F(SqlRoad, ColumnsOfUnequalLengthAreRefusedAndRunNothing) {
    smart_ptr<BoundColumns> columns(new BoundColumns);
    smart_ptr<BoundValues> a(new BoundValues), b(new BoundValues);
    columns->AddItem(a);
    columns->AddItem(b);
    a->AddItem({});
    sql->SqlExecute(String("CREATE TABLE w (n LONG)"));
    try {
        sql->SqlExecute(String("INSERT INTO w VALUES (1)"), columns);
        ADD_FAILURE() << "columns of unequal length ran";
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), 0x21502u);
    }
    EXPECT_EQ(db->get_Table(String("w"))->get_RecordCount(), 0u);
}

// A closed database runs no statement: each road says so, rather than answering that the
// tables it holds do not exist.
TEST_F(SqlRoad, EveryRoadRefusesAClosedDatabase) {
    sql->SqlExecute(String("CREATE TABLE w (n LONG)"));
    db->Close();
    const std::function<void()> roads[] = {
        [&] { sql->SqlExecute(String("INSERT INTO w VALUES (1)")); },
        [&] { sql->SqlSelect(String("SELECT n FROM w")); },
        [&] { sql->SqlQuery(String("SELECT n FROM w")); },
    };
    for (const auto& road : roads) {
        try {
            road();
            ADD_FAILURE() << "a statement ran on a closed database";
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), 0x51504u);
        }
    }
    db->Open();
}

// A database in memory that was never made has no name to quote: the refusal says what to do.
TEST(SqlUnopened, AStatementOnADatabaseNeverMadeSaysItIsNotOpen) {
    const smart_ptr<I_SqlDatabase> unmade = CreateSqlDatabase(kStorageRAM);
    try {
        unmade->SqlExecute(String("CREATE TABLE w (n LONG)"));
        ADD_FAILURE() << "a statement ran on a database that was never made";
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), 0x51504u);
        EXPECT_STREQ(failure.what(), "The database is not open: open or create it first.");
    }
}

// Markers checked in the copies of the environment that set-operation operands, subqueries
// beside other FROM items and WITH definitions are checked in read each run's values, on the
// first run and from the cached plan alike.
TEST_F(SqlRoad, MarkersOfOperandsAndSubqueriesReadEachRunsValues) {
    sql->SqlExecute(
        String("CREATE TABLE t (a LONG); CREATE TABLE lg (v LONG, w LONG);"
               "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); INSERT INTO t VALUES (3)"));
    const char* texts[] = {
        "INSERT INTO lg SELECT a, ? FROM t WHERE a = ? UNION ALL SELECT a, ? FROM t WHERE a = ?",
        "INSERT INTO lg SELECT t.a, ? FROM t JOIN (SELECT a FROM t WHERE a = ?) AS s ON t.a = s.a;"
        "INSERT INTO lg SELECT t.a, :3 FROM t JOIN (SELECT a FROM t WHERE a = :4) AS s ON t.a = s.a",
    };
    const auto values = [](std::initializer_list<i32> numbers) {
        smart_ptr<BoundValues> array(new BoundValues);
        for (const i32 number : numbers) {
            const smart_ptr<I_Value> value = internal::CreateValue(kTypeLong, kValueNullable);
            value->put_Long(number);
            array->AddItem(value);
        }
        return array;
    };
    const auto run = [&](const char* text, std::initializer_list<i32> numbers) {
        sql->SqlExecute(String(text), values(numbers));
    };
    const auto rows = [&] {
        std::string text;
        const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String("SELECT v, w FROM lg"));
        while (cursor->Next())
            text += std::to_string(cursor->get_Field(1)->get_Value()->get_Long()) + "|" +
                    std::to_string(cursor->get_Field(2)->get_Value()->get_Long()) + " ";
        sql->SqlExecute(String("DELETE FROM lg"));
        return text;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        run(texts[0], {10 + round, 1, 20 + round, 2});
        EXPECT_EQ(rows(), "1|" + std::to_string(10 + round) + " 2|" + std::to_string(20 + round) + " ");
        run(texts[1], {30 + round, 3, 40 + round, 2});
        EXPECT_EQ(rows(), "3|" + std::to_string(30 + round) + " 2|" + std::to_string(40 + round) + " ");
    }
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(), 4u);
    const smart_ptr<I_Cursor> with =
        sql->SqlSelect(String("WITH w (k) AS (SELECT a FROM t WHERE a > ?) SELECT k FROM w"), 2, 1, 1, values({2}));
    ASSERT_TRUE(with && with->Next());
    EXPECT_EQ(with->get_Field(1)->get_Value()->get_Long(), 3);
    EXPECT_FALSE(with->Next());
}

// A host may refill the same value objects between runs of a bound INSERT or hand over other
// ones; each run stores the values it has then, whether the row fills every column or leaves
// one at its default, and a record keeps nothing of the one before it.
TEST_F(SqlRoad, BoundInsertStoresEachRunsValues) {
    sql->SqlExecute(String("CREATE TABLE t (a LONG, b DOUBLE DEFAULT 2.5, c LONG NOT NULL DEFAULT 7)"));
    const auto cell = [](VALUE_TYPE type) { return internal::CreateValue(type, kValueNullable); };
    smart_ptr<BoundValues> all(new BoundValues);
    smart_ptr<I_Value> a = cell(kTypeLong), b = cell(kTypeDouble), c = cell(kTypeLong);
    all->AddItem(a);
    all->AddItem(b);
    all->AddItem(c);
    const String full("INSERT INTO t VALUES (?, ?, ?)");
    a->put_Long(1);
    b->put_Double(1.5);
    c->put_Long(10);
    sql->SqlExecute(full, all);
    a->put_Long(2);
    b->put_IsNull(true);
    c->put_Long(20);
    sql->SqlExecute(full, all);
    const smart_ptr<I_Value> other = cell(kTypeLong);
    other->put_Long(30);
    all->put_Item(3, other);
    a->put_Long(3);
    b->put_Double(3.5);
    sql->SqlExecute(full, all);
    smart_ptr<BoundValues> two(new BoundValues);
    two->AddItem(a);
    two->AddItem(c);
    a->put_Long(4);
    c->put_Long(40);
    sql->SqlExecute(String("INSERT INTO t VALUES (?, DEFAULT, ?)"), two);
    a->put_Long(5);
    sql->SqlExecute(full, all);

    std::string rows;
    const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String("SELECT a, b, c FROM t"));
    while (cursor->Next()) {
        const smart_ptr<I_Value> tenths = cursor->get_Field(2)->get_Value();
        rows += std::to_string(cursor->get_Field(1)->get_Value()->get_Long()) + "|" +
                (tenths->get_IsNull() ? std::string("NULL") : std::to_string(i64(tenths->get_Double() * 10))) + "|" +
                std::to_string(cursor->get_Field(3)->get_Value()->get_Long()) + " ";
    }
    EXPECT_EQ(rows, "1|15|10 2|NULL|20 3|35|30 4|25|40 5|35|30 ");
}

// A bound INSERT run once for each record stores the very bytes that an INSERT of literal
// values, parsed for each record, stores: numbers, texts of every length up to the column's
// room, NULLs in every column, over enough records to fill several pages of each file.
TEST_F(SqlRoad, BoundInsertStoresTheBytesOfTheTextInsert) {
    const char* const create = "CREATE TABLE t (a LONG, b DOUBLE, c VARCHAR(12), d LLONG, e SHORT)";
    const auto nth = [](u32 i, u32 every) { return i % every == 0; };
    const auto text = [](u32 i) { return std::string("ab'c de fghi").substr(0, i % 13); };
    constexpr u32 kRecords = 3000;

    sql->SqlExecute(String(create));
    const auto cell = [](VALUE_TYPE type, u32 length = 0) {
        return internal::CreateValue(type, kValueNullable, length);
    };
    const smart_ptr<I_Value> a = cell(kTypeLong), b = cell(kTypeDouble), c = cell(kTypeString, 12),
                             d = cell(kTypeLLong), e = cell(kTypeShort);
    smart_ptr<BoundValues> values(new BoundValues);
    for (const smart_ptr<I_Value>& value : {a, b, c, d, e}) values->AddItem(value);
    const String bound("INSERT INTO t VALUES (?, ?, ?, ?, ?)");
    for (u32 i = 1; i <= kRecords; ++i) {
        a->put_Long(i32(i * 7919 % 100003) - 50000);
        b->put_Double(i * 0.25 - 100);
        const std::string t = text(i);
        c->put_String(t.data(), t.data() + t.size());
        d->put_LLong(i64(i) << 33);
        e->put_Long(i32(i % 30000));
        for (const auto& [value, every] : {std::pair{a, 11u}, {b, 13u}, {c, 17u}, {d, 19u}, {e, 23u}})
            if (nth(i, every)) value->put_IsNull(true);
        sql->SqlExecute(bound, values);
    }

    const smart_ptr<I_SqlDatabase> other = CreateSqlDatabase(kStorageDisk);
    const smart_ptr<I_Database> otherDb = query_interface<I_Database>(other.get());
    otherDb->put_Location(place.Location("literal"));
    otherDb->Create();
    other->SqlExecute(String(create));
    for (u32 i = 1; i <= kRecords; ++i) {
        std::string t = text(i);
        for (size_t q = t.find('\''); q != std::string::npos; q = t.find('\'', q + 2)) t.insert(q, "'");
        const std::string row[] = {
            nth(i, 11) ? "NULL" : std::to_string(i32(i * 7919 % 100003) - 50000),
            nth(i, 13) ? "NULL" : std::to_string(i * 0.25 - 100), nth(i, 17) ? "NULL" : "'" + t + "'",
            nth(i, 19) ? "NULL" : std::to_string(i64(i) << 33), nth(i, 23) ? "NULL" : std::to_string(i % 30000)};
        other->SqlExecute(String(
            ("INSERT INTO t VALUES (" + row[0] + ", " + row[1] + ", " + row[2] + ", " + row[3] + ", " + row[4] + ")")
                .c_str()));
    }
    db->Flush();
    otherDb->Flush();
    for (const std::string extension : {".dat", ".blb", ".ind"})
        EXPECT_EQ(test::FileBytes(place / ("road" + extension), 0, ~size_t(0)),
                  test::FileBytes(place / ("literal" + extension), 0, ~size_t(0)))
            << extension;
    otherDb->Close();
}

// The address space is bounded in a child process, which a build with the address sanitizer
// cannot do: its shadow memory takes more than the bound.
#if !defined(__SANITIZE_ADDRESS__)
class SqlOutOfMemory : public test::SqlDatabaseTest {
protected:
    // t: 20,000 records of one key, so that each record of t joined to t makes 20,000 rows.
    SqlOutOfMemory() : SqlDatabaseTest(kStorageRAM) {
        Run("CREATE TABLE d (k LONG, v LONG); CREATE TABLE t (k LONG, v LONG); "
            "CREATE TABLE kept (a LONG, b LONG, c VARCHAR(200))");
        for (int v = 0; v < 200; ++v) Run("INSERT INTO d VALUES (7, " + std::to_string(v) + ")");
        Run("INSERT INTO t SELECT 7, a.v * 200 + b.v FROM d a JOIN d b ON a.k = b.k WHERE a.v < 100");
        Run("INSERT INTO kept VALUES (1, 2, 'x')");
    }
    i64 Count(const std::string& table) {
        const smart_ptr<ksql::I_Cursor> rows = Select("SELECT COUNT(*) FROM " + table);
        rows->put_Position(1);
        return rows->get_Field(1)->get_Value()->get_Long();
    }

    const std::string join = " FROM t a JOIN t b ON a.k = b.k WHERE a.v < ";
    // The 4,000,000 rows of the join fit in 64 MB more than the process has mapped, their sort
    // does not; the write runs out among the 200,000 records it adds, each of them a text of
    // 190 bytes.
    const std::string sortBeyondMemory = "SELECT a.v, b.v" + join + "200 ORDER BY b.v DESC, a.v DESC";
    const std::string writeBeyondMemory =
        "INSERT INTO kept SELECT a.v, b.v, '" + std::string(190, 'p') + "'" + join + "10";
    static constexpr size_t kHeadroom = size_t{64} << 20;
};

TEST_F(SqlOutOfMemory, AStatementBeyondMemoryFailsChangingNothingAndTheNextOneRuns) {
    const int ended = kor::test::RunWithinAddressSpace(kHeadroom, [&] {
        const u32 read = FailureCode(sortBeyondMemory + " LIMIT 1");
        const u32 write = FailureCode(writeBeyondMemory);
        const smart_ptr<ksql::I_Cursor> rows = Select("SELECT a, b, c FROM kept");
        rows->put_Position(1);
        const bool unchanged = rows->get_RecordCount() == 1 && rows->get_Field(1)->get_Value()->get_Long() == 1 &&
                               rows->get_Field(2)->get_Value()->get_Long() == 2 &&
                               rows->get_Field(3)->get_Value()->get_String() == String("x");
        return read == kor::err::kOutOfResources && write == kor::err::kOutOfResources && unchanged;
    });
    ASSERT_NE(ended, -1) << "a statement ended the process";
    EXPECT_EQ(ended, 0)
        << "a statement beyond memory was not refused with 0x53502, changed kept, or the next one failed";
}

// A statement of a procedure that runs out of memory fails as any other does: the handler of its
// block takes the failure, and the statement's records are taken back.
TEST_F(SqlOutOfMemory, AHandlerTakesTheFailureOfAStatementBeyondMemory) {
    Run("CREATE TABLE log (n LONG); CREATE PROCEDURE fill() BEGIN " + writeBeyondMemory +
        "; EXCEPTION WHEN 53502 THEN INSERT INTO log VALUES (1); END");
    const int ended = kor::test::RunWithinAddressSpace(
        kHeadroom, [&] { return FailureCode("CALL fill()") == 0 && Count("log") == 1 && Count("kept") == 1; });
    ASSERT_NE(ended, -1) << "the call ended the process";
    EXPECT_EQ(ended, 0) << "the handler did not take the failure, or the statement's records stayed";
}

// Requery answers the code of a query that runs out of memory, as of any failure, and keeps it,
// where std::bad_alloc escaped the call; the cursor then stands without rows.
TEST_F(SqlOutOfMemory, ARequeryBeyondMemoryAnswersTheEnginesCode) {
    const smart_ptr<ksql::I_Cursor> cursor = Select(sortBeyondMemory.substr(0, sortBeyondMemory.find("200")) + "1");
    ASSERT_EQ(cursor->get_RecordCount(), 20000u);
    ASSERT_EQ(cursor->SetSql(String(sortBeyondMemory.c_str())), 0u);
    const int ended = kor::test::RunWithinAddressSpace(kHeadroom, [&] {
        return cursor->Requery() == kor::err::kOutOfResources && cursor->get_ErrorCode() == kor::err::kOutOfResources &&
               cursor->Requery() == kor::err::kOutOfResources && cursor->get_RecordCount() == 0 && Count("kept") == 1;
    });
    ASSERT_NE(ended, -1) << "Requery ended the process";
    EXPECT_EQ(ended, 0) << "Requery did not answer 0x53502";
}
#endif

}  // namespace
}  // namespace kor::ksql
