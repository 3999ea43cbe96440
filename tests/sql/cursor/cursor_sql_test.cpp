#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/values/value_factory.h"
#include "support/code_of.h"

namespace kor::ksql {
namespace {

using test::CodeOf;

// The cursors that SELECT hands a host, over the table t of n: 10, 20, 30 in a disk database.
class CursorThroughSql : public testing::Test {
protected:
    CursorThroughSql() : sql(CreateSqlDatabase(kStorageDisk)), db(query_interface<I_Database>(sql.get())) {
        db->put_Location(place.Location("cursors"));
        db->Create();
        Run("CREATE TABLE t (n LONG)");
        for (const char* value : {"10", "20", "30"}) Run(std::string("INSERT INTO t VALUES (") + value + ")");
    }
    ~CursorThroughSql() override {
        if (db->get_IsOpen()) db->Close();
    }

    void Run(const std::string& text) { sql->SqlExecute(String(text.c_str())); }
    smart_ptr<I_Cursor> Select(const char* text, u32 first = 2, u32 lock = 1) {
        return sql->SqlSelect(String(text), first, lock, 1);
    }
    static i32 N(I_Cursor& cursor) { return cursor.get_Field(String("n"))->get_Value()->get_Long(); }
    // What a cursor shows after a change under it: its count, the row it stands on and each
    // row Next reaches, then every row walked from First; `read` gives a row's value.
    template <class Read>
    static void ExpectRowsAfterTheChange(I_Cursor& cursor, const std::vector<i32>& shownThenNext,
                                         const std::vector<i32>& fromFirst, Read read) {
        EXPECT_EQ(cursor.get_RecordCount(), fromFirst.size());
        std::vector<i32> shown;
        if (!cursor.IsEOF()) {
            shown.push_back(read(cursor));
            while (cursor.Next()) shown.push_back(read(cursor));
        }
        EXPECT_EQ(shown, shownThenNext);
        EXPECT_TRUE(cursor.IsEOF());
        std::vector<i32> all;
        for (bool on = cursor.First(); on; on = cursor.Next()) all.push_back(read(cursor));
        EXPECT_EQ(all, fromFirst);
    }
    std::vector<i32> Stored() {
        std::vector<i32> values;
        const smart_ptr<I_Cursor> cursor = Select("SELECT n FROM t ORDER BY n");
        while (cursor->Next()) values.push_back(N(*cursor));
        return values;
    }

    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
};

TEST_F(CursorThroughSql, WalksForwardsAndBack) {
    const smart_ptr<I_Cursor> cursor = Select("SELECT n FROM t ORDER BY n DESC");
    ASSERT_NE(cursor, nullptr);
    std::vector<std::pair<u32, i32>> seen;
    while (cursor->Next()) seen.push_back({cursor->get_Position(), N(*cursor)});
    EXPECT_EQ(seen, (std::vector<std::pair<u32, i32>>{{1, 30}, {2, 20}, {3, 10}}));
    EXPECT_TRUE(cursor->IsEOF());
    seen.clear();
    while (cursor->Prev()) seen.push_back({cursor->get_Position(), N(*cursor)});
    EXPECT_EQ(seen, (std::vector<std::pair<u32, i32>>{{3, 10}, {2, 20}, {1, 30}}));
}

TEST_F(CursorThroughSql, WritesReachTheStoredTableAndSurviveAReopen) {
    smart_ptr<I_Cursor> cursor = Select("SELECT n FROM t ORDER BY n");
    ASSERT_TRUE(cursor->put_Position(2));
    cursor->get_Field(String("n"))->get_ValueForChange(kKeepOldValue)->put_Long(25);
    cursor->UpdateRecord(0);
    cursor->get_Field(String("n"))->get_ValueForChange(kKeepOldValue)->put_Long(40);
    cursor->AddRecord();
    ASSERT_TRUE(cursor->put_Position(1));
    cursor->DeleteRecord(0);
    cursor = nullptr;
    db->Close();
    db->Open();
    EXPECT_EQ(Stored(), (std::vector<i32>{25, 30, 40}));
}

TEST_F(CursorThroughSql, ReadOnlyCursorRefusesWrites) {
    const smart_ptr<I_Cursor> cursor = Select("SELECT n FROM t", 2, 2);
    EXPECT_TRUE(cursor->get_IsReadOnly());
    EXPECT_EQ(CodeOf([&] { cursor->AddRecord(); }), err::kCursorReadOnly);
    EXPECT_EQ(CodeOf([&] { cursor->UpdateRecord(0); }), err::kCursorReadOnly);
    EXPECT_EQ(CodeOf([&] { cursor->DeleteRecord(0); }), err::kCursorReadOnly);
    EXPECT_EQ(Stored(), (std::vector<i32>{10, 20, 30}));
}

// The rows' table that a read-only cursor hands out reads them, and refuses every write as a
// read-only table does, whatever query made them.
TEST_F(CursorThroughSql, ReadOnlyCursorsTableRefusesWrites) {
    for (const char* query : {"SELECT n FROM t", "SELECT * FROM t WHERE n > 15 ORDER BY n DESC", "TABLE t"}) {
        SCOPED_TRACE(query);
        const smart_ptr<I_Cursor> cursor = Select(query, 2, 2);
        const smart_ptr<I_TableEx> table = cursor->get_Table();
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(table->FirstRecord());
        EXPECT_GE(table->get_Field(String("n"))->get_Value()->get_Long(), 10);
        table->get_Field(String("n"))->get_ValueForChange(kKeepOldValue)->put_Long(99);
        EXPECT_EQ(CodeOf([&] { table->AddRecord(); }), kor::err::kStorageIsReadOnly);
        EXPECT_EQ(CodeOf([&] { table->UpdateRecord(1); }), kor::err::kStorageIsReadOnly);
        EXPECT_EQ(CodeOf([&] { table->UpdateRecords(nullptr); }), kor::err::kStorageIsReadOnly);
        EXPECT_EQ(CodeOf([&] { table->DeleteRecord(1); }), kor::err::kStorageIsReadOnly);
        EXPECT_EQ(CodeOf([&] { table->DeleteRecords(nullptr); }), kor::err::kStorageIsReadOnly);
        EXPECT_EQ(Stored(), (std::vector<i32>{10, 20, 30}));
    }
    // A cursor that may write hands out a table that writes.
    const smart_ptr<I_TableEx> writable = Select("SELECT n FROM t")->get_Table();
    writable->get_Field(String("n"))->get_ValueForChange(kKeepOldValue)->put_Long(40);
    writable->AddRecord();
    EXPECT_EQ(Stored(), (std::vector<i32>{10, 20, 30, 40}));
}

TEST_F(CursorThroughSql, LockingCursorsMeetOnCommonRowsOnly) {
    smart_ptr<I_Cursor> holder = Select("SELECT n FROM t WHERE n < 25", 2, 3);
    EXPECT_EQ(CodeOf([&] { Select("SELECT n FROM t WHERE n > 15", 2, 3); }), kor::err::kRecordLocked);
    EXPECT_NE(Select("SELECT n FROM t WHERE n > 25", 2, 3), nullptr);
    holder = nullptr;
    EXPECT_NE(Select("SELECT n FROM t WHERE n > 15", 2, 3), nullptr);
}

// A look-up of a few rows of a larger table locks those rows only, as a wide selection does.
TEST_F(CursorThroughSql, LockingCursorsOfLookUpsMeetOnCommonRowsOnly) {
    Run("CREATE TABLE big (k LONG)");
    Run("CREATE INDEX big_k ON big (k)");
    for (int k = 1; k <= 200; ++k) Run("INSERT INTO big VALUES (" + std::to_string(k % 100) + ")");
    smart_ptr<I_Cursor> holder = Select("SELECT k FROM big WHERE k = 50", 2, 3);
    ASSERT_EQ(holder->get_RecordCount(), 2u);
    EXPECT_EQ(CodeOf([&] { Select("SELECT k FROM big WHERE k = 50", 2, 3); }), kor::err::kRecordLocked);
    EXPECT_EQ(CodeOf([&] { Select("SELECT k FROM big WHERE k > 40", 2, 3); }), kor::err::kRecordLocked);
    EXPECT_NE(Select("SELECT k FROM big WHERE k = 51", 2, 3), nullptr);
    EXPECT_NE(Select("SELECT k FROM big WHERE k < 50", 2, 3), nullptr);
    holder = nullptr;
    EXPECT_NE(Select("SELECT k FROM big WHERE k > 40", 2, 3), nullptr);
}

TEST_F(CursorThroughSql, LiveCursorKeepsItsTableFromBeingDropped) {
    smart_ptr<I_Cursor> cursor = Select("SELECT n FROM t");
    EXPECT_EQ(CodeOf([&] { Run("DROP TABLE t"); }), 0x70508u);
    cursor = nullptr;
    EXPECT_EQ(CodeOf([&] { Run("DROP TABLE t"); }), 0u);
}

TEST_F(CursorThroughSql, ClosingACursorOfAStoredTableKeepsTheTable) {
    const smart_ptr<I_Cursor> cursor = Select("TABLE t");
    ASSERT_NE(cursor, nullptr);
    cursor->Close();
    Run("INSERT INTO t VALUES (40)");
    db->Close();
    db->Open();
    EXPECT_EQ(Stored(), (std::vector<i32>{10, 20, 30, 40}));
}

TEST_F(CursorThroughSql, ClosingTheDatabaseReleasesOpenCursors) {
    const smart_ptr<I_Cursor> cursor = Select("SELECT n FROM t", 2, 3);
    db->Close();
    EXPECT_EQ(cursor->get_Table(), nullptr);
    db->Open();
    EXPECT_EQ(Stored(), (std::vector<i32>{10, 20, 30}));
    EXPECT_NE(Select("SELECT n FROM t", 2, 3), nullptr);  // no lock outlived the close
}

// Rows whose records go while a cursor is open, by a statement or through the table, leave the
// cursor: it stands on the row that took the current one's place, counts only the rows left, and
// a record that later takes a freed slot is no row of it.
TEST_F(CursorThroughSql, RowsDeletedUnderItLeaveTheCursor) {
    struct Case {
        u32 standOn;                     // position of the cursor before the change
        const char* change;              // run through SQL; empty: the table deletes the record of 20 itself
        std::vector<i32> shownThenNext;  // the current row, then each row Next reaches
        std::vector<i32> fromFirst;      // every row, walked from First
    };
    const Case cases[] = {
        {1, "DELETE FROM t", {}, {}},
        {1, "DELETE FROM t WHERE n = 20", {10, 30}, {10, 30}},
        {2, "DELETE FROM t WHERE n = 20", {30}, {10, 30}},
        {2, "", {30}, {10, 30}},
        {3, "DELETE FROM t WHERE n = 30", {}, {10, 20}},
        {2, "DELETE FROM t WHERE n < 25", {30}, {30}},
        {1, "DELETE FROM t WHERE n = 20; INSERT INTO t VALUES (40)", {10, 30}, {10, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.change) + " at " + std::to_string(c.standOn));
        Run("DELETE FROM t");
        for (const char* value : {"10", "20", "30"}) Run(std::string("INSERT INTO t VALUES (") + value + ")");
        const smart_ptr<I_Cursor> cursor = Select("SELECT n FROM t ORDER BY n");
        ASSERT_TRUE(cursor->put_Position(c.standOn));
        if (*c.change != 0) {
            Run(c.change);
        } else {
            const smart_ptr<I_Table> table = db->get_Table(String("t"));
            table->DeleteRecords(table->get_Field(String("n"))
                                     ->FindValue(
                                         [] {
                                             smart_ptr<I_Value> twenty = internal::CreateValue(kTypeLong);
                                             twenty->put_Long(20);
                                             return twenty;
                                         }(),
                                         nullptr, false));
        }
        ExpectRowsAfterTheChange(*cursor, c.shownThenNext, c.fromFirst, N);
    }
}

// A row of a join holds a record of each joined table: when one of them goes, by a statement or
// through its table, the row leaves the cursor as a deleted record leaves a cursor over one
// table, the missing side of an outer join included, and a record that later takes the freed
// slot is no row of it.
TEST_F(CursorThroughSql, JoinRowsWhoseRecordsWereDeletedLeaveTheCursor) {
    struct Case {
        const char* join;
        u32 standOn;
        const char* change;              // empty: the table u deletes the record of w = 2 itself
        std::vector<i32> shownThenNext;  // w of the current row, then of each row Next reaches
        std::vector<i32> fromFirst;      // w of every row, walked from First
    };
    const char* inner = "SELECT t.n, u.w FROM t JOIN u ON t.n = u.n ORDER BY u.w";
    const char* outer = "SELECT t.n, u.w FROM t LEFT JOIN u ON t.n = u.n ORDER BY u.w";
    const Case cases[] = {
        {inner, 2, "DELETE FROM t WHERE n = 20", {4}, {1, 4}},
        {inner, 2, "DELETE FROM u WHERE w = 2", {3, 4}, {1, 3, 4}},
        {inner, 2, "", {3, 4}, {1, 3, 4}},
        {inner, 3, "DELETE FROM u WHERE w < 3", {3, 4}, {3, 4}},
        {inner, 4, "DELETE FROM u WHERE w = 4", {}, {1, 2, 3}},
        {inner, 1, "DELETE FROM u", {}, {}},
        {inner, 1, "DELETE FROM u WHERE w = 2; INSERT INTO u VALUES (20, 9)", {1, 3, 4}, {1, 3, 4}},
        {outer, 1, "DELETE FROM u WHERE w = 1", {2, 3, 4}, {2, 3, 4}},
    };
    Run("CREATE TABLE u (n LONG, w LONG)");
    const auto w = [](I_Cursor& cursor) { return cursor.get_Field(String("w"))->get_Value()->get_Long(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.change) + " at " + std::to_string(c.standOn) + " in " + c.join);
        Run("DELETE FROM t");
        Run("DELETE FROM u");
        for (const char* n : {"10", "20", "30"}) Run(std::string("INSERT INTO t VALUES (") + n + ")");
        for (const char* row : {"10, 1", "20, 2", "20, 3", "30, 4"})
            Run(std::string("INSERT INTO u VALUES (") + row + ")");
        const smart_ptr<I_Cursor> cursor = Select(c.join);
        ASSERT_TRUE(cursor->put_Position(c.standOn));
        if (*c.change != 0) {
            Run(c.change);
        } else {
            const smart_ptr<I_Table> table = db->get_Table(String("u"));
            smart_ptr<I_Value> two = internal::CreateValue(kTypeLong);
            two->put_Long(2);
            table->DeleteRecords(table->get_Field(String("w"))->FindValue(two, nullptr, false));
        }
        ExpectRowsAfterTheChange(*cursor, c.shownThenNext, c.fromFirst, w);
    }
}

// Before its first move a cursor stands on the first row of the result, whatever the query did
// to its rows, and a kept plan's next run shows the row as it is then.
TEST_F(CursorThroughSql, StandsOnTheFirstRowBeforeItsFirstMove) {
    const std::pair<const char*, i32> cases[] = {
        {"SELECT n FROM t", 10},
        {"SELECT n FROM t WHERE n > 15", 20},
        {"SELECT n FROM t ORDER BY n DESC", 30},
        {"SELECT n FROM t ORDER BY n DESC LIMIT 1 OFFSET 1", 20},
        {"SELECT n FROM t LIMIT 2 OFFSET 2", 30},
        {"SELECT DISTINCT n FROM t WHERE n < 25 ORDER BY n DESC", 20},
    };
    for (const auto& [text, first] : cases) {
        const smart_ptr<I_Cursor> cursor = Select(text);
        ASSERT_NE(cursor, nullptr) << text;
        EXPECT_EQ(N(*cursor), first) << text;
        ASSERT_TRUE(cursor->Next()) << text;
        EXPECT_EQ(N(*cursor), first) << text;
    }
    Run("CREATE INDEX t_n ON t (n)");
    const smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
    const smart_ptr<BoundValues> values(new BoundValues);
    values->AddItem(key);
    const auto lookUp = [&](i32 n) {
        key->put_Long(n);
        const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String("SELECT n FROM t WHERE n = ?"), 2, 1, 1, values);
        return cursor->get_RecordCount() == 0 ? -1 : N(*cursor);
    };
    EXPECT_EQ(lookUp(20), 20);
    EXPECT_EQ(lookUp(30), 30);
    Run("UPDATE t SET n = 35 WHERE n = 30");
    EXPECT_EQ(lookUp(30), -1);
    EXPECT_EQ(lookUp(35), 35);
}

// The first move of a cursor shows its first row as stored at that move: what was written
// between the query and the move shows, by SQL, through the table's calls or into the row's
// values, whether the text ran with bound values or without.
TEST_F(CursorThroughSql, ItsFirstMoveShowsTheFirstRowAsStoredThen) {
    Run("CREATE TABLE k (id LONG, n LONG, r DOUBLE, s VARCHAR(5))");
    Run("CREATE INDEX k_id ON k (id)");
    const smart_ptr<I_Table> k = db->get_Table(String("k"));
    const auto write = [&](const char* name, i32 n) {
        k->put_RecID(1);
        k->get_Field(String(name))->get_ValueForChange(kKeepOldValue)->put_Long(n);
        k->UpdateRecord(1);
    };
    using Change = std::function<void(I_Cursor&)>;
    const std::pair<Change, const char*> changes[] = {
        {[](I_Cursor&) {}, "10 1.5"},
        {[&](I_Cursor&) { Run("UPDATE k SET n = 11 WHERE id = 1"); }, "11 1.5"},
        {[&](I_Cursor&) { Run("UPDATE k SET r = 3.5 WHERE id = 1"); }, "10 3.5"},
        {[&](I_Cursor&) { write("n", 12); }, "12 1.5"},
        {[](I_Cursor& cursor) { cursor.get_Field(u16(1))->get_Value()->put_Long(99); }, "10 1.5"},
        {[&](I_Cursor&) { Run("DELETE FROM k WHERE id = 1"); }, "none"},
    };
    const smart_ptr<I_Value> key = internal::CreateValue(kTypeLong);
    const smart_ptr<BoundValues> values(new BoundValues);
    values->AddItem(key);
    for (const bool bound : {false, true}) {
        for (const auto& [change, expected] : changes) {
            Run("DELETE FROM k; INSERT INTO k VALUES (1, 10, 1.5, 'a'); INSERT INTO k VALUES (2, 20, 2.5, 'b')");
            key->put_Long(1);
            // The first query of each text leaves its plan; the second runs it.
            smart_ptr<I_Cursor> cursor;
            for (int run = 0; run < 2; ++run)
                cursor = bound ? sql->SqlSelect(String("SELECT n, r FROM k WHERE id = ?"), 2, 1, 1, values)
                               : sql->SqlSelect(String("SELECT n, r FROM k WHERE id = 1"), 2, 1, 1);
            change(*cursor);
            std::string shown = "none";
            if (cursor->Next())
                shown = std::to_string(cursor->get_Field(u16(1))->get_Value()->get_Long()) + " " +
                        cursor->get_Field(u16(2))->get_Value()->get_String().toUTF8();
            EXPECT_EQ(shown, expected) << (bound ? "bound " : "text ") << expected;
        }
    }
}

// Every row's n from the first; a cursor fresh from its query, or from Requery, shows the
// first row before it moves.
std::vector<i32> Rows(I_Cursor& cursor) {
    std::vector<i32> rows;
    if (cursor.get_RecordCount() != 0) {
        EXPECT_TRUE(cursor.IsBOF());
        rows.push_back(cursor.get_Field(String("n"))->get_Value()->get_Long());
        for (bool on = cursor.Next() && cursor.Next(); on; on = cursor.Next())
            rows.push_back(cursor.get_Field(String("n"))->get_Value()->get_Long());
    }
    return rows;
}

// Requery runs the query again: the rows are those the query finds now, whichever statement
// changed the table and whichever kind of cursor the query makes.
TEST_F(CursorThroughSql, RequeryShowsTheRowsTheQueryFindsNow) {
    const struct Case {
        const char* query;
        const char* change;
        std::vector<i32> before, after;
        u32 rowsOfNone;  // once t is empty
    } cases[] = {
        {"SELECT * FROM t WHERE n > 15", "INSERT INTO t VALUES (40)", {20, 30}, {20, 30, 40}, 0},
        {"SELECT n FROM t WHERE n > 15 ORDER BY n DESC", "DELETE FROM t WHERE n = 30", {30, 20}, {20}, 0},
        {"SELECT n FROM t WHERE n > 15 ORDER BY n", "UPDATE t SET n = 25 WHERE n = 10", {20, 30}, {20, 25, 30}, 0},
        {"SELECT n FROM t WHERE n > 15 ORDER BY n", "UPDATE t SET n = 5 WHERE n = 30", {20, 30}, {20}, 0},
        {"TABLE t", "INSERT INTO t VALUES (40)", {10, 20, 30}, {10, 20, 30, 40}, 0},
        {"SELECT COUNT(*) AS n FROM t", "DELETE FROM t WHERE n < 25", {3}, {1}, 1},
        {"SELECT (SELECT MAX(n) FROM t) AS n", "INSERT INTO t VALUES (40)", {30}, {40}, 1},
        {"SELECT a.n FROM t a JOIN t b ON a.n = b.n WHERE a.n > 15 ORDER BY a.n",
         "DELETE FROM t WHERE n = 20",
         {20, 30},
         {30},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Run("DELETE FROM t; INSERT INTO t VALUES (10); INSERT INTO t VALUES (20); INSERT INTO t VALUES (30)");
        const smart_ptr<I_Cursor> cursor = Select(c.query);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(Rows(*cursor), c.before);
        Run(c.change);
        ASSERT_EQ(cursor->Requery(), 0u);
        EXPECT_EQ(cursor->get_RecordCount(), c.after.size());
        EXPECT_EQ(Rows(*cursor), c.after);
        // And again, after one more change.
        Run("DELETE FROM t");
        EXPECT_EQ(cursor->Requery(), 0u);
        EXPECT_EQ(cursor->get_RecordCount(), c.rowsOfNone);
    }
}

// A field the host took before Requery showed rows of a table that is gone: every read through
// it is refused in words that say to take the fields again, where it answered the old row, and
// so after Close. The fields taken after Requery read the new rows.
TEST_F(CursorThroughSql, AFieldTakenBeforeRequeryOrCloseReadsNoRowOfTheOldTable) {
    const struct Case {
        const char* query;
        const char* change;
        i32 firstAfter;
    } cases[] = {
        {"SELECT n FROM t WHERE n > 15 ORDER BY n", "UPDATE t SET n = 17 WHERE n = 30", 17},
        {"SELECT COUNT(*) AS n FROM t", "INSERT INTO t VALUES (40)", 4},
        {"SELECT a.n FROM t a JOIN t b ON a.n = b.n ORDER BY a.n DESC", "DELETE FROM t WHERE n = 30", 20},
        {"TABLE t", "DELETE FROM t WHERE n = 10", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Run("DELETE FROM t; INSERT INTO t VALUES (10); INSERT INTO t VALUES (20); INSERT INTO t VALUES (30)");
        const smart_ptr<I_Cursor> cursor = Select(c.query);
        ASSERT_NE(cursor, nullptr);
        const smart_ptr<I_Field> before = cursor->get_Field(String("n"));
        ASSERT_NE(before, nullptr);
        EXPECT_FALSE(before->get_IsNull());
        Run(c.change);
        ASSERT_EQ(cursor->Requery(), 0u);
        EXPECT_EQ(N(*cursor), c.firstAfter);
        const std::function<void()> reads[] = {[&] { before->get_Value(); }, [&] { before->get_IsNull(); }};
        for (const auto& read : reads) {
            const auto [code, words] = test::FailureOf(read);
            EXPECT_EQ(code, 0x8050Bu);
            EXPECT_NE(words.find("Ask the cursor"), std::string::npos) << words;
        }
        const smart_ptr<I_Field> after = cursor->get_Field(String("n"));
        cursor->Close();
        EXPECT_EQ(test::FailureOf([&] { after->get_Value(); }).first, 0x8050Bu);
    }
}

// The values bound to a text are the query's: refilling the host's objects for another call
// leaves them, and so does the cursor of a plan run again.
TEST_F(CursorThroughSql, RequeryRunsWithTheValuesBoundWhenTheCursorWasMade) {
    const smart_ptr<I_Value> bound = internal::CreateValue(kTypeLong);
    const smart_ptr<BoundValues> values(new BoundValues);
    values->AddItem(bound);
    const auto select = [&](i32 above) {
        bound->put_Long(above);
        return sql->SqlSelect(String("SELECT n FROM t WHERE n > ? ORDER BY n"), 2, 1, 1, values);
    };
    const smart_ptr<I_Cursor> first = select(15);
    const smart_ptr<I_Cursor> second = select(25);
    bound->put_Long(0);
    Run("INSERT INTO t VALUES (40)");
    ASSERT_EQ(first->Requery(), 0u);
    ASSERT_EQ(second->Requery(), 0u);
    EXPECT_EQ(Rows(*first), (std::vector<i32>{20, 30, 40}));
    EXPECT_EQ(Rows(*second), (std::vector<i32>{30, 40}));
}

// The rows of a requeried cursor keep its lock option: read-only rows stay unwritable, and
// locked rows are locked under the cursor, which gives them back as it closes.
TEST_F(CursorThroughSql, RequeryKeepsTheLockOption) {
    const smart_ptr<I_Table> t = db->get_Table(String("t"));
    const smart_ptr<I_Cursor> reader = Select("SELECT n FROM t WHERE n > 15", 2, 2);
    ASSERT_EQ(reader->Requery(), 0u);
    EXPECT_TRUE(reader->get_IsReadOnly());
    EXPECT_EQ(CodeOf([&] { reader->AddRecord(); }), err::kCursorReadOnly);
    EXPECT_EQ(CodeOf([&] { reader->get_Table()->DeleteRecord(1); }), kor::err::kStorageIsReadOnly);
    EXPECT_EQ(t->get_LockMode(2), LockMode::kShared);
    reader->Close();

    const smart_ptr<I_Cursor> writer = Select("SELECT n FROM t WHERE n > 15", 2, 3);
    ASSERT_EQ(writer->Requery(), 0u);
    EXPECT_EQ(t->get_LockMode(1), LockMode::kFree);
    EXPECT_EQ(t->get_LockMode(2), LockMode::kExclusive);
    EXPECT_EQ(t->get_LockMode(3), LockMode::kExclusive);
    EXPECT_EQ(CodeOf([&] { Select("SELECT n FROM t WHERE n = 20", 2, 3); }), kor::err::kRecordLocked);
    writer->Close();
    EXPECT_EQ(t->get_LockMode(2), LockMode::kFree);
    EXPECT_NE(Select("SELECT n FROM t WHERE n = 20", 2, 3), nullptr);
}

// SetSql keeps its text's first statement, and Requery runs it, alone; a failure is kept and
// answered until the next SetSql.
TEST_F(CursorThroughSql, RequeryRunsTheStatementSetSqlKept) {
    const smart_ptr<I_Cursor> cursor = Select("SELECT n FROM t WHERE n = 10");
    ASSERT_EQ(cursor->SetSql(String("SELECT n FROM t WHERE n > 15 ORDER BY n DESC; DELETE FROM t")), 0u);
    EXPECT_EQ(cursor->get_RecordCount(), 0u);
    ASSERT_EQ(cursor->Requery(), 0u);
    EXPECT_EQ(Rows(*cursor), (std::vector<i32>{30, 20}));
    EXPECT_EQ(Stored(), (std::vector<i32>{10, 20, 30}));

    ASSERT_EQ(cursor->SetSql(String("SELECT n FROM later")), 0u);
    EXPECT_EQ(cursor->Requery(), 0x70503u);
    Run("CREATE TABLE later (n LONG)");
    Run("INSERT INTO later VALUES (7)");
    EXPECT_EQ(cursor->Requery(), 0x70503u);
    EXPECT_EQ(cursor->get_ErrorCode(), 0x70503u);
    EXPECT_EQ(cursor->get_RecordCount(), 0u);
    ASSERT_EQ(cursor->SetSql(String("SELECT n FROM later")), 0u);
    EXPECT_EQ(cursor->get_ErrorCode(), 0u);
    ASSERT_EQ(cursor->Requery(), 0u);
    EXPECT_EQ(Rows(*cursor), (std::vector<i32>{7}));
}

// A cursor without a query it can run again says so, and runs nothing: one of a text of
// several statements, and one that is closed.
TEST_F(CursorThroughSql, RequeryRefusesWhereItCannotRunTheQuery) {
    const smart_ptr<I_Cursor> several = Select("INSERT INTO t VALUES (40); SELECT n FROM t WHERE n > 35");
    ASSERT_NE(several, nullptr);
    EXPECT_EQ(test::FailureOf([&] { several->Rebuild(); }).first, err::kFeatureNotSupported);
    EXPECT_NE(test::FailureOf([&] { several->Rebuild(); }).second.find("no query it can run again"), std::string::npos);
    EXPECT_EQ(several->Requery(), err::kFeatureNotSupported);
    EXPECT_EQ(several->get_ErrorCode(), err::kFeatureNotSupported);
    EXPECT_EQ(Stored(), (std::vector<i32>{10, 20, 30, 40}));

    const smart_ptr<I_Cursor> closed = Select("SELECT n FROM t");
    closed->Close();
    EXPECT_EQ(closed->SetSql(String("SELECT n FROM t")), err::kCursorNotOpen);
    EXPECT_EQ(closed->get_Table(), nullptr);
    EXPECT_EQ(closed->Requery(), err::kCursorNotOpen);
    EXPECT_EQ(closed->get_RecordCount(), 0u);
}

}  // namespace
}  // namespace kor::ksql
