// SQL triggers over a table made through the kernel's interfaces: the record writes of the
// table fire them, and their bodies report through user variables.
#include <gtest/gtest.h>

#include <string>

#include "database/storage/storage_place.h"
#include "expressions/environment/environment.h"
#include "expressions/variables/user_variables.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kor/table.h"
#include "kor/trigger.h"
#include "kshared/base/exception.h"
#include "kshared/values/value.h"
#include "support/code_of.h"

namespace kor::ksql {
namespace {

class Triggers : public testing::Test {
protected:
    Triggers() {
        SetUserVariables(nullptr);
        Open(true);
        table = db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        table->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
    }
    ~Triggers() override {
        table = nullptr;
        db->Close();
        SetUserVariables(nullptr);
    }

    void Open(bool create) {
        sql = CreateSqlDatabase(kStorageDisk);
        db = query_interface<I_Database>(sql.get());
        db->put_Location(place.Location("triggers"));
        if (create)
            db->Create();
        else
            db->Open();
    }
    void Reopen() {
        table = nullptr;
        db->Close();
        Open(false);
        table = db->get_Table(String("t"));
    }

    void Run(const std::string& text) { sql->SqlExecute(String(text.c_str())); }
    u32 FailureCode(const std::string& text) {
        try {
            Run(text);
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }

    // Adds a record with n = `value` and answers what was stored.
    i32 Insert(i32 value) {
        table->get_Field(String("n"))->get_ValueForChange(kKeepOldValue)->put_Long(value);
        const RecID rec = table->AddRecord();
        table->put_RecID(rec);
        return table->get_Field(String("n"))->get_Value()->get_Long();
    }

    static i64 Value(const char* name) {
        Environment env(nullptr, nullptr);
        const smart_ptr<I_ENode> node = GetUserVariable(&env, String(name), false);
        return node->IsNull() ? -999 : node->get_LLong(0);
    }

    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_Table> table;
};

TEST_F(Triggers, RowTriggersSeeAndChangeTheNewRow) {
    Run("SET @count = 0; "
        "CREATE TRIGGER doubler BEFORE INSERT ON t REFERENCING NEW AS Fresh FOR EACH ROW "
        "BEGIN SET fresh.n = FRESH.n * 2; END; "
        "CREATE TRIGGER counter AFTER INSERT ON t FOR EACH ROW WHEN NEW.n > 5 "
        "BEGIN SET @count = @count + 1; SET @last = NEW.n; END");
    EXPECT_EQ(Insert(2), 4);
    EXPECT_EQ(Value("@count"), 0);
    EXPECT_EQ(Insert(7), 14);
    EXPECT_EQ(Value("@count"), 1);
    EXPECT_EQ(Value("@last"), 14);
    // The texts are each trigger's own statement.
    const String text = db->get_Trigger(String("counter"))->get_Text();
    EXPECT_EQ(text, String("CREATE TRIGGER counter AFTER INSERT ON t FOR EACH ROW WHEN NEW.n > 5 "
                           "BEGIN SET @count = @count + 1; SET @last = NEW.n; END"));
}

TEST_F(Triggers, KeepFiringAfterReopenAndStaySilentWhenDisabled) {
    Run("SET @count = 0; CREATE TRIGGER counter AFTER INSERT ON t FOR EACH ROW BEGIN SET @count = @count + 1; END");
    Reopen();
    Insert(1);
    EXPECT_EQ(Value("@count"), 1);
    Run("ALTER TRIGGER counter DISABLE");
    Insert(1);
    EXPECT_EQ(Value("@count"), 1);
    const smart_ptr<I_Cursor> shown = sql->SqlSelect(String("SHOW TRIGGERS"));
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->get_RecordCount(), 1u);
    EXPECT_EQ(shown->get_Field(String("Name"))->get_Value()->get_String(), String("counter"));
    EXPECT_EQ(shown->get_Field(String("Enabled"))->get_Value()->get_Long(), 0);
    Reopen();
    EXPECT_FALSE(db->get_Trigger(String("counter"))->get_IsEnabled());
    Insert(1);
    EXPECT_EQ(Value("@count"), 1);
    Run("ALTER TRIGGER counter ENABLE");
    Insert(1);
    EXPECT_EQ(Value("@count"), 2);
    Run("DROP TRIGGER counter");
    Insert(1);
    EXPECT_EQ(Value("@count"), 2);
}

// The factory is the process's, installed when the engine starts: making other databases, a
// plain kernel one or an SQL one, leaves it in place for every SQL database.
TEST_F(Triggers, KeepFiringAfterOtherDatabasesAreMade) {
    const CreateTriggerFunc installed = pCreateTriggerFactory;
    ASSERT_NE(installed, nullptr);
    Run("SET @count = 0; CREATE TRIGGER counter AFTER INSERT ON t FOR EACH ROW BEGIN SET @count = @count + 1; END");
    { const smart_ptr<I_Database> plain = CreateDatabase(kStorageRAM); }
    { const smart_ptr<I_SqlDatabase> other = CreateSqlDatabase(kStorageRAM); }
    EXPECT_EQ(pCreateTriggerFactory, installed);
    Reopen();
    Insert(1);
    EXPECT_EQ(Value("@count"), 1);
}

TEST_F(Triggers, RefuseWhatCannotBeMadeAndLeaveNothingBehind) {
    const struct {
        const char* text;
        u32 code;
    } cases[] = {
        {"CREATE TRIGGER a AFTER INSERT ON nowhere FOR EACH ROW BEGIN END", 0x70503},
        {"CREATE TRIGGER b INSTEAD OF INSERT ON t FOR EACH ROW BEGIN END", 0x91504},
        {"CREATE TRIGGER c AFTER INSERT ON t FOR EACH ROW BEGIN SET @x = missing; END", 0x51500},
        {"CREATE TRIGGER d AFTER DELETE ON t FOR EACH ROW BEGIN SET @x = NEW.n; END", 0x91507},
        {"CREATE TRIGGER e AFTER INSERT ON t FOR EACH STATEMENT BEGIN SET @x = NEW.n; END", 0x91507},
        {"CREATE TRIGGER f AFTER INSERT ON t FOR EACH ROW BEGIN SET NEW.n = 1; END", 0x91504},
        {"DROP TRIGGER nowhere", 0x91501},
        {"DROP TRIGGER IF EXISTS nowhere", 0},
        {"ALTER TRIGGER nowhere ENABLE", 0x91501},
        // the aliases of a trigger that failed while walking do not reach the next one
        {"CREATE TRIGGER h AFTER INSERT ON t REFERENCING NEW AS nw FOR EACH ROW BEGIN SET @v = nw.n; "
         "LOOP GRANT ALL ON t TO u; END LOOP END",
         0x71000},
        {"CREATE TRIGGER i AFTER INSERT ON t FOR EACH ROW BEGIN SET @v = nw.n; END", 0x70507},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureCode(c.text), c.code) << c.text;
    EXPECT_EQ(db->get_TriggerCount(), 0u);
    Run("CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW BEGIN END");
    EXPECT_EQ(FailureCode("CREATE TRIGGER g AFTER UPDATE ON t FOR EACH ROW BEGIN END"), 0x91502u);
    EXPECT_EQ(FailureCode("CREATE TRIGGER IF NOT EXISTS g AFTER UPDATE ON t FOR EACH ROW BEGIN END"), 0u);
    EXPECT_EQ(db->get_Trigger(String("g"))->get_TriggeredEvents(), kTriggerOnInsert);
}

// A body compiles again after its tables change; a write that fires one that no longer does is
// refused under the code of the failure, with the trigger and the name it lacks in the message.
// Such a change is refused, unless a statement of a running body makes it.
TEST_F(Triggers, AWriteThatFiresABodyThatNoLongerCompilesNamesTheTriggerAndWhatItLacks) {
    Run("CREATE TRIGGER copy_n AFTER INSERT ON t FOR EACH ROW BEGIN SET @seen = NEW.n; END");
    EXPECT_EQ(FailureCode("ALTER TABLE t CHANGE n m LONG"), 0x23506u);
    Run("CREATE PROCEDURE rename_n() BEGIN ALTER TABLE t CHANGE n m LONG; END; CALL rename_n()");
    for (int write = 0; write < 2; ++write) {
        const auto [code, message] = test::FailureOf([&] { Run("INSERT INTO t VALUES (1)"); });
        EXPECT_EQ(code, 0x51500u);
        EXPECT_NE(message.find("Trigger \"copy_n\""), std::string::npos) << message;
        EXPECT_NE(message.find("\"n\""), std::string::npos) << message;
        Reopen();
    }
}

TEST_F(Triggers, FailedReplacementKeepsTheOldTrigger) {
    Run("SET @count = 0; CREATE TRIGGER counter AFTER INSERT ON t FOR EACH ROW BEGIN SET @count = @count + 1; END");
    const i32 id = db->get_Trigger(String("counter"))->get_ID();
    EXPECT_EQ(FailureCode("CREATE OR REPLACE TRIGGER counter AFTER INSERT ON t FOR EACH ROW BEGIN SET @x = nope; END"),
              0x51500u);
    const smart_ptr<I_Trigger> kept = db->get_Trigger(String("counter"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->get_ID(), id);
    Insert(1);
    EXPECT_EQ(Value("@count"), 1);
    Run("CREATE OR REPLACE TRIGGER counter AFTER INSERT ON t FOR EACH ROW BEGIN SET @count = @count + 10; END");
    Insert(1);
    EXPECT_EQ(Value("@count"), 11);
    EXPECT_EQ(db->get_TriggerCount(), 1u);
}

// The count of an UPDATE is the records it wrote, whatever its statement triggers add or delete.
TEST_F(Triggers, AnUpdateCountsTheRecordsItWroteWhileItsStatementTriggersAddOrDeleteOthers) {
    Run("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); INSERT INTO t VALUES (3); "
        "CREATE TRIGGER grow AFTER UPDATE ON t FOR EACH STATEMENT BEGIN INSERT INTO t VALUES (9); END");
    EXPECT_EQ(sql->SqlExecute(String("UPDATE t SET n = 0")), 3u);
    EXPECT_EQ(table->get_RecordCount(), 4u);
    Run("DROP TRIGGER grow; "
        "CREATE TRIGGER shrink BEFORE UPDATE ON t FOR EACH STATEMENT BEGIN DELETE FROM t WHERE n = 9; END");
    EXPECT_EQ(sql->SqlExecute(String("UPDATE t SET n = 1 WHERE n >= 0")), 3u);
    EXPECT_EQ(table->get_RecordCount(), 3u);
}

// The count of a statement is the records it wrote itself: a chosen record that a row trigger
// deleted before the statement came to it is not counted, nor is a record a trigger added.
// Each group of two records of "p" goes as a whole; where the order of the walk does not matter,
// the counts are those of SQLite.
TEST_F(Triggers, AStatementCountsTheRecordsItWroteItselfWhileRowTriggersDeleteOrAddOthers) {
    struct Case {
        const char* trigger;
        const char* statement;
        u32 count;
        u32 left;
    };
    const Case cases[] = {
        {"AFTER DELETE ON p FOR EACH ROW BEGIN DELETE FROM p WHERE g = OLD.g; END", "DELETE FROM p WHERE a < 5", 2, 4},
        // A DELETE walks from the last chosen record: 4 takes 3 with it, and 2 takes 1.
        {"BEFORE DELETE ON p FOR EACH ROW WHEN (OLD.a % 2 = 0) BEGIN DELETE FROM p WHERE a = OLD.a - 1; END",
         "DELETE FROM p WHERE a < 5", 2, 4},
        {"AFTER DELETE ON p FOR EACH ROW BEGIN DELETE FROM p WHERE g = OLD.g; END", "DELETE FROM p", 4, 0},
        {"BEFORE UPDATE ON p FOR EACH ROW BEGIN DELETE FROM p WHERE g = OLD.g AND a <> OLD.a; END",
         "UPDATE p SET a = a + 100 WHERE a < 5", 2, 6},
        {"AFTER INSERT ON p FOR EACH ROW WHEN (NEW.a < 10) BEGIN INSERT INTO p VALUES (NEW.a + 10, 0); END",
         "INSERT INTO p VALUES (1, 9)", 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Run("CREATE TABLE p (a INT, g INT)");
        for (int a = 1; a <= 8; ++a)
            Run("INSERT INTO p VALUES (" + std::to_string(a) + ", " + std::to_string((a + 1) / 2) + ")");
        Run(std::string("CREATE TRIGGER partner ") + c.trigger);
        EXPECT_EQ(sql->SqlExecute(String(c.statement)), c.count);
        EXPECT_EQ(db->get_Table(String("p"))->get_RecordCount(), c.left);
        Run("DROP TRIGGER partner; DROP TABLE p");
    }
}

TEST_F(Triggers, BodiesCallProcedures) {
    Run("CREATE PROCEDURE note(IN v INT) BEGIN SET @seen = v; END; "
        "CREATE TRIGGER caller AFTER INSERT ON t FOR EACH ROW BEGIN CALL note(NEW.n + 1); END");
    Insert(41);
    EXPECT_EQ(Value("@seen"), 42);
}

// A definition in a body is checked again at each run, so it names the table of that moment.
TEST_F(Triggers, DefinitionsInBodiesResolveAtEveryRun) {
    Run("SET @count = 0; CREATE PROCEDURE arm() BEGIN DROP TRIGGER IF EXISTS counter; "
        "CREATE TRIGGER counter AFTER INSERT ON t FOR EACH ROW BEGIN SET @count = @count + 1; END; END; CALL arm()");
    Insert(1);
    EXPECT_EQ(Value("@count"), 1);
    db->DropTable(table);
    table = db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    table->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
    Run("CALL arm()");
    Insert(1);
    EXPECT_EQ(Value("@count"), 2);
}

}  // namespace
}  // namespace kor::ksql
