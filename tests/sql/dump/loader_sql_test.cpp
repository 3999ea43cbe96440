/*
 * Checks how SQL scripts are decoded, cut into statements and run. A test writes its script's
 * bytes to load.sql and then either runs a Loader_SQL directly, comparing the counts of executed
 * and failed statements, or calls LoadDump on a database and looks at the error, the tables and
 * the tasks left afterwards. Write has to come before the load that reads the file, and each Write
 * replaces the script before it.
 */
#include "sql/dump/loader_sql.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kor/engine.h"
#include "kor/task.h"
#include "sql/dump/dump_fixture.h"
#include "support/code_of.h"

namespace kor::test {
namespace {

// Scripts of the transaction statements, which run on any SQL database: the counts tell which
// statements the loader cut and decoded.
class SqlDumpLoader : public SqlDumpTest {
protected:
    // Binary mode keeps marks, zero bytes and line ends exactly as given. The stream closes when
    // the function returns, so the whole script is on disk before a loader opens it.
    void Write(const std::string& bytes) {
        std::ofstream out(place / "load.sql", std::ios::binary);
        out << bytes;
    }
    struct Counts {
        u32 executed;
        u32 failed;
    };
    // Each call makes a new loader, so the counts start afresh. The failed count is read only
    // after DoLoad has gone through the script.
    Counts Load(const char* encoding) {
        const auto loader = make_counted<ksql::Loader_SQL>(place.Location("load.sql"), sql, String(encoding));
        const u32 executed = loader->DoLoad();
        return {executed, loader->get_FailedCount()};
    }
    // Works for ASCII only: each character becomes one unit with a zero byte beside it, so 'c'
    // gives 63 00, or 00 63 when big-endian.
    static std::string Utf16(const std::string& ascii, bool bigEndian) {
        std::string bytes;
        for (const char c : ascii) {
            bytes += bigEndian ? '\0' : c;
            bytes += bigEndian ? c : '\0';
        }
        return bytes;
    }
};

TEST_F(SqlDumpLoader, DecodesByTheMarkFirstAndElseByTheNameGiven) {
    // Holds four statements. The comment at the top belongs to the first commit and adds none, and
    // text decoded wrongly would not give four commits that run.
    const std::string script = "-- dump\r\ncommit; commit;\r\ncommit work; commit";
    // A mark outranks the name, even a contradicting one such as "utf-16le" on a script with a
    // UTF-8 mark. Without a mark plain "UTF-16" is read as little-endian, and no name at all means
    // UTF-8.
    const struct {
        const char* what;
        std::string bytes;
        const char* encoding;
    } cases[] = {
        {"UTF-16 mark, whatever the name", "\xFF\xFE" + Utf16(script, false), "ISO-8859-1"},
        {"UTF-16 without a mark, by name", Utf16(script, false), "utf16le"},
        {"UTF-16 without a mark, every spelling little-endian", Utf16(script, false), "UTF-16"},
        {"UTF-16 big-endian by name", Utf16(script, true), "UTF-16BE"},
        {"UTF-16 big-endian mark", "\xFE\xFF" + Utf16(script, true), ""},
        {"UTF-8 mark", "\xEF\xBB\xBF" + script, "utf-16le"},
        {"no mark and no name: UTF-8", script, ""},
        {"a named 8-bit encoding", script, "ISO-8859-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        const Counts counts = Load(c.encoding);
        EXPECT_EQ(counts.executed, 4u);  // the last statement needs no semicolon
        EXPECT_EQ(counts.failed, 0u);
    }
}

TEST_F(SqlDumpLoader, FailedStatementsAreCountedAndTheLoadGoesOn) {
    // The semicolons cut five pieces: three commits, the unknown statement, and the comment, which
    // a semicolon ends. Four count as executed and one as failed.
    Write("commit; no such statement; commit;\r\n-- only a comment\r\n;commit;");
    const Counts counts = Load("");
    EXPECT_EQ(counts.executed, 4u);  // the comment alone runs as nothing
    EXPECT_EQ(counts.failed, 1u);
}

TEST_F(SqlDumpLoader, TrailingBlanksAndCommentsAreNoStatement) {
    // Unlike a comment closed by a semicolon, comments and blanks left over at the end of the
    // script are not counted.
    Write("commit;\n  -- done\n/* really */\n");
    EXPECT_EQ(Load("").executed, 1u);
}

TEST_F(SqlDumpLoader, ALoadWithFailedStatementsEndsWithTheFirstFailureAndKeepsTheRest) {
    // Statements 2 and 4 of the five fail. The comment "-- the rows" belongs to statement 2 but
    // must not show up in the text the message quotes.
    Write(
        "CREATE TABLE kept (n LONG);\n-- the rows\nINSERT INTO nosuch VALUES (1);\n"
        "INSERT INTO kept VALUES (1);\nSELEC garbage;\nINSERT INTO kept VALUES (2)");
    try {
        db->LoadDump(place.Location("load.sql"), place.Location("db"), kDumpSql, "");
        FAIL() << "the load reported success";
    } catch (const xException& failure) {
        const std::string message = failure.what();
        EXPECT_EQ(failure.get_ErrorCode(), 0x70503u) << message;  // the first failure's own code
        EXPECT_NE(message.find("2 statements of the dump failed"), std::string::npos) << message;
        EXPECT_NE(message.find("statement 2 (\"INSERT INTO nosuch VALUES (1)\")"), std::string::npos) << message;
        EXPECT_NE(message.find("nosuch"), std::string::npos) << message;
    }
    // The failure is reported only at the end, and nothing is rolled back: the INSERTs after each
    // failed statement have run, which makes two rows.
    const smart_ptr<I_Table> kept = db->get_Table("kept");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->get_RecordCount(), 2u);
}

// A script that makes a table the database has already is refused before anything of it runs,
// whatever its rows and other tables; a table the script drops first may be made again.
TEST_F(SqlDumpLoader, AScriptMakingATableThatExistsRunsNothing) {
    // Table t starts with one row. A refused script must leave it at one, while IF NOT EXISTS
    // keeps the table and adds a second row.
    sql->SqlExecute(String("CREATE TABLE t (n LONG); INSERT INTO t VALUES (1)"));
    const struct {
        const char* script;
        u32 code;  // 0: the load runs
        u32 rowsOfT;
    } cases[] = {
        {"CREATE TABLE other (m LONG);\nINSERT INTO other VALUES (5);\nCREATE TABLE t (n LONG);\n"
         "INSERT INTO t VALUES (2);\nINSERT INTO t VALUES (3)",
         0x70506, 1},
        {"-- rows\ncreate  table T (n LONG);\nINSERT INTO t VALUES (2)", 0x70506, 1},
        {"CREATE TABLE other AS SELECT n FROM t; CREATE TABLE t AS SELECT n FROM t", 0x70506, 1},
        {"CREATE TABLE IF NOT EXISTS t (n LONG);\nINSERT INTO t VALUES (2)", 0, 2},
        {"DROP TABLE t;\nCREATE TABLE t (n LONG);\nINSERT INTO t VALUES (7)", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Write(c.script);
        const u32 code = CodeOf([&] { db->LoadDump(place.Location("load.sql"), place.Location("db"), kDumpSql, ""); });
        EXPECT_EQ(code, c.code);
        // Two of the refused scripts create "other" before they reach t, so its absence shows that
        // the refusal came before the first statement ran.
        if (c.code != 0) {
            EXPECT_FALSE(db->get_Table("other"));
        }
        const smart_ptr<I_Table> t = db->get_Table("t");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->get_RecordCount(), c.rowsOfT);
        // A script that ran has changed t, so it is rebuilt with its single row for the next case.
        // Refused scripts leave nothing to restore.
        if (c.code == 0)
            sql->SqlExecute(String("DROP TABLE IF EXISTS t; CREATE TABLE t (n LONG); INSERT INTO t VALUES (1)"));
    }
}

// A script in another encoding than the one it is read in, or with a damaged or cut character,
// runs nothing: the bytes that read as no character are named with their place.
TEST_F(SqlDumpLoader, BytesThatReadAsNoCharacterRunNothing) {
    sql->SqlExecute(String("CREATE TABLE t (s VARCHAR(10))"));
    // Places count from 0. The first line takes 29 bytes with its line end, and the second has 23
    // up to its string, so the string's text starts at byte 52 and the E9 after "caf" is byte 55.
    // E9 needs two following bytes that are not there, and C3 is cut off by the end of the file.
    const struct {
        std::string bytes;
        const char* named;
    } cases[] = {
        {"INSERT INTO t VALUES ('a');\r\nINSERT INTO t VALUES ('caf\xE9');", "(E9) at byte 55 "},
        {"INSERT INTO t VALUES ('a');\r\nINSERT INTO t VALUES ('\xC3", "(C3) at byte 52 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        Write(c.bytes);
        try {
            Load("UTF-8");
            ADD_FAILURE() << "the script ran";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        // Zero rows means that even the faultless first INSERT was held back.
        const smart_ptr<ksql::I_Cursor> rows = sql->SqlSelect(String("SELECT COUNT(*) FROM t"));
        EXPECT_EQ(rows->get_Field(1)->get_Value()->get_ULong(), 0u);
    }
}

TEST_F(SqlDumpLoader, CharacterZeroEndsTheInput) {
    // The length is given because the literal contains a zero: 15 bytes before it, the zero itself
    // and 7 after it make 23. The third commit must not be seen.
    Write(std::string("commit; commit;\0commit;", 23));
    EXPECT_EQ(Load("").executed, 2u);
}

TEST_F(SqlDumpLoader, LongScriptsStreamAcrossBlocksWithoutBreakingCharacters) {
    // Each line is 14 bytes, so the two bytes of "é" fall across many block ends.
    std::string script;
    const u32 lines = 20000;
    // Each comment goes with the commit after it, and the last one is left over at the end, so the
    // count equals the number of lines.
    for (u32 i = 0; i < lines; ++i) script += "commit; -- \xC3\xA9\n";
    Write(script);
    EXPECT_EQ(Load("").executed, lines);
    EXPECT_EQ(Load("").failed, 0u);
}

TEST_F(SqlDumpLoader, KeepsObjectPtrValuesOnTypeChangesWhileItLives) {
    // The flag is global, so its value is put back at the end for the tests that follow.
    const bool before = gOnChangeTypeZeroedObjectPtr;
    gOnChangeTypeZeroedObjectPtr = true;
    {
        const auto loader = make_counted<ksql::Loader_SQL>(place.Location("load.sql"), sql, String());
        EXPECT_FALSE(gOnChangeTypeZeroedObjectPtr);
    }
    EXPECT_TRUE(gOnChangeTypeZeroedObjectPtr);
    gOnChangeTypeZeroedObjectPtr = before;
}

TEST_F(SqlDumpLoader, LoadDumpGivesALocationCreatesAndLeavesNoTask) {
    Write("commit;");
    const smart_ptr<ksql::I_SqlDatabase> fresh = ksql::CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> target = query_interface<I_Database>(fresh.get());
    // Tasks are compared with the count taken before the load, since others may exist already.
    const u32 tasks = get_TaskManager()->get_Count();
    // This database has not been created or opened by the test; LoadDump has to do that at the
    // location given.
    target->LoadDump(place.Location("load.sql"), place.Location("fresh"), kDumpSql, "");
    EXPECT_TRUE(target->get_IsOpen());
    EXPECT_NE(target->get_Location(), nullptr);
    EXPECT_EQ(get_TaskManager()->get_Count(), tasks);
    target->Close();
}

TEST_F(SqlDumpLoader, MissingFileFailsTheLoadAndLeavesNoTask) {
    const u32 tasks = get_TaskManager()->get_Count();
    EXPECT_THROW(db->LoadDump(place.Location("absent.sql"), place.Location("db"), kDumpSql, ""), xException);
    EXPECT_EQ(get_TaskManager()->get_Count(), tasks);
}

}  // namespace
}  // namespace kor::test
