// Procedure cursors and SET from a query, over a table of the numbers 1 to 3 made through the
// kernel's interfaces.
#include <gtest/gtest.h>

#include <string>

#include "kor/field.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/values/value.h"
#include "procedure_fixture.h"

namespace kor::ksql {
namespace {

class ProcedureCursors : public ProcedureTest {
protected:
    ProcedureCursors() : ProcedureTest(kStorageRAM) {
        const smart_ptr<I_Table> table =
            db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        table->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
        for (i32 n : {2, 3, 1}) {
            table->get_Field(String("n"))->get_ValueForChange(kKeepOldValue)->put_Long(n);
            table->AddRecord();
        }
        db->CreateTable(String("empty"), kTablePersistent, kStorageDefault, kTableStorageSeparate)
            ->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
    }
};

// Each body leaves digits in @r; OPEN stands on the first row, so FETCH NEXT reads the second.
TEST_F(ProcedureCursors, FetchMovesAsItsOrientationSays) {
    const struct {
        const char* body;
        i64 expected;
    } cases[] = {
        // read to the end; the failing FETCH ends the loop through the handler
        {"DECLARE s, v INT; DECLARE c CURSOR FOR SELECT n FROM t ORDER BY n DESC; OPEN c; FETCH c INTO v; "
         "SET s = v; BEGIN LOOP FETCH NEXT FROM c INTO v; SET s = s * 10 + v; END LOOP "
         "EXCEPTION WHEN 56503 THEN SET @r = s; END",
         321},
        // FETCH without orientation reads the current row again
        {"DECLARE v, w INT; DECLARE c CURSOR FOR SELECT n FROM t ORDER BY n; OPEN c; FETCH c INTO v; FETCH c INTO w; "
         "SET @r = v * 10 + w;",
         11},
        {"DECLARE a, b, c2, d, e INT; DECLARE c CURSOR FOR SELECT n FROM t ORDER BY n; OPEN c; "
         "FETCH LAST c INTO a; FETCH PRIOR c INTO b; FETCH FIRST c INTO c2; FETCH ABSOLUTE 3 c INTO d; "
         "FETCH FIRST c INTO e; FETCH RELATIVE 1 c INTO e; SET @r = a * 10000 + b * 1000 + c2 * 100 + d * 10 + e;",
         32132},
        // the declared order and limit hold at OPEN
        {"DECLARE v INT; DECLARE c CURSOR FOR SELECT n FROM t ORDER BY n DESC LIMIT 2; OPEN c; FETCH LAST c INTO v; "
         "SET @r = v;",
         2},
        {"DECLARE a, b INT; SET a, b = SELECT n, n * 2 FROM t WHERE n = 3; SET @r = a * 10 + b;", 36},
        // a cursor of an inner block hides the outer one of its name there, and only there
        {"DECLARE a, b, e INT; DECLARE c CURSOR FOR SELECT n FROM t ORDER BY n; "
         "DECLARE d CURSOR FOR SELECT n FROM t ORDER BY n DESC; OPEN c; OPEN d; "
         "BEGIN DECLARE c CURSOR FOR SELECT n * 5 FROM t ORDER BY n; OPEN c; FETCH c INTO a; FETCH d INTO b; END "
         "FETCH c INTO e; SET @r = a * 100 + b * 10 + e;",
         531},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "f" + std::to_string(++n);
        ASSERT_EQ(FailureCode("CREATE PROCEDURE " + name + "() BEGIN " + c.body + " END"), 0u) << c.body;
        ASSERT_EQ(FailureCode("CALL " + name + "()"), 0u) << c.body;
        EXPECT_EQ(Value("@r"), c.expected) << c.body;
    }
}

TEST_F(ProcedureCursors, RefuseWhatCannotBeDone) {
    const std::string declare = "DECLARE v, w INT; DECLARE c CURSOR FOR SELECT n FROM t; ";
    const struct {
        std::string body;
        u32 code;
    } cases[] = {
        {declare + "OPEN c; OPEN c;", 0x56501},
        {declare + "CLOSE c;", 0x56502},
        {declare + "FETCH c INTO v;", 0x56502},
        {declare + "OPEN c; CLOSE c; CLOSE c;", 0x56502},
        {declare + "OPEN nothing;", 0x51500},
        {declare + "OPEN c; FETCH c INTO nothing;", 0x51500},
        {"DECLARE v INT; DECLARE c CURSOR FOR SELECT n, n FROM t; OPEN c; FETCH c INTO v;", 0x21501},
        {declare + "OPEN c; FETCH c INTO v, w;", 0x21502},
        {declare + "DECLARE c CURSOR FOR SELECT n FROM t;", 0x93501},
        {"BEGIN DECLARE c CURSOR FOR SELECT n FROM t; END OPEN c;", 0x51500},
        {"DECLARE v INT; DECLARE c CURSOR FOR SELECT n FROM empty; OPEN c; FETCH c INTO v;", 0x56503},
        {"DECLARE v INT; DECLARE c CURSOR FOR SELECT n FROM t; OPEN c; FETCH ABSOLUTE 9 c INTO v;", 0x56503},
        {"DECLARE a, b INT; SET a, b = SELECT n, n FROM t WHERE n = 9;", 0x21501},
        {"DECLARE a, b INT; SET a, b = SELECT n, n FROM t;", 0x21502},
        {"DECLARE a, b INT; SET a, b = SELECT n, n, n FROM t WHERE n = 1;", 0x21501},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "e" + std::to_string(++n);
        EXPECT_EQ(FailureCode("CREATE PROCEDURE " + name + "() BEGIN " + c.body + " END; CALL " + name + "()"), c.code)
            << c.body;
    }
}

// A cursor left open, also by an error, is closed when its block is left: the next call opens it
// again, and a call inside a call has a cursor of its own.
TEST_F(ProcedureCursors, EveryCallHasItsOwnCursors) {
    Run("CREATE PROCEDURE leaves_open(IN fail INT) BEGIN DECLARE v INT; DECLARE c CURSOR FOR SELECT n FROM t ORDER BY "
        "n; "
        "OPEN c; FETCH c INTO v; SET @r = v; IF fail = 1 THEN RAISE 45001; END IF END");
    Run("CALL leaves_open(0)");
    EXPECT_EQ(FailureCode("CALL leaves_open(1)"), 0x45001u);
    Run("CALL leaves_open(0)");
    EXPECT_EQ(Value("@r"), 1);
    Run("CREATE PROCEDURE nest(IN depth INT) BEGIN DECLARE v INT; DECLARE c CURSOR FOR SELECT n FROM t ORDER BY n; "
        "OPEN c; IF depth < 3 THEN CALL nest(depth + 1); END IF FETCH NEXT c INTO v; SET @r = @r * 10 + v; END");
    Run("SET @r = 0; CALL nest(1)");
    EXPECT_EQ(Value("@r"), 222);
}

}  // namespace
}  // namespace kor::ksql
