// Stored procedures from SQL text: blocks, variables, control flow, handlers and calls. The
// bodies report through user variables, which the tests read back directly.
#include <gtest/gtest.h>

#include <string>

#include "expressions/environment/environment.h"
#include "expressions/variables/user_variables.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/base/exception.h"
#include "procedure_fixture.h"
#include "support/code_of.h"

namespace kor::ksql {
namespace {

using Procedures = ProcedureTest;

// Each body sets @r; the value follows from reading the body.
TEST_F(Procedures, ControlFlowTakesTheStatedPaths) {
    const struct {
        const char* body;
        i64 expected;
    } cases[] = {
        // only the first true branch runs; ELSE only when none holds
        {"IF 1 = 0 THEN SET @r = 1; ELSEIF 2 = 2 THEN SET @r = 2; ELSEIF 3 = 3 THEN SET @r = 3; ELSE SET @r = 4; "
         "END IF",
         2},
        {"SET @r = 7; IF 1 = 0 THEN SET @r = 1; END IF", 7},
        // ITERATE skips 2, LEAVE stops at 4: 1 + 3
        {"DECLARE i INT DEFAULT 0; SET @r = 0; WHILE i < 10 DO SET i = i + 1; IF i = 2 THEN ITERATE END IF "
         "IF i = 4 THEN LEAVE END IF SET @r = @r + i; END WHILE",
         4},
        {"SET @r = 5; WHILE 1 = 0 DO SET @r = 0; END WHILE", 5},
        {"SET @r = 0; REPEAT SET @r = @r + 1; UNTIL 1 = 1 END REPEAT", 1},
        {"SET @r = 0; REPEAT SET @r = @r + 1; UNTIL @r >= 3 END REPEAT", 3},
        {"SET @r = 0; LOOP SET @r = @r + 1; IF @r = 6 THEN LEAVE END IF END LOOP", 6},
        // LEAVE with a label ends the loop of that label, not the innermost one
        {"DECLARE i INT DEFAULT 0; SET @r = 0; lbl: WHILE i < 3 DO SET i = i + 1; "
         "LOOP SET @r = @r + 1; LEAVE lbl END LOOP END WHILE",
         1},
        // a LEAVE in a nested BEGIN ... END ends that block only
        {"SET @r = 1; BEGIN LEAVE SET @r = 2; END SET @r = @r + 10;", 11},
        // a LEAVE in the outermost block ends the procedure
        {"SET @r = 1; LEAVE SET @r = 2;", 1},
        // a LEAVE inside a BEGIN ... END of a loop body ends the loop
        {"SET @r = 0; LOOP SET @r = @r + 1; BEGIN LEAVE END END LOOP SET @r = @r + 100;", 101},
        {"DECLARE v INT DEFAULT 2; CASE v WHEN 1 THEN SET @r = 10; WHEN 2 THEN SET @r = 20; ELSE SET @r = 30; "
         "END CASE",
         20},
        {"SET @r = 9; CASE WHEN 1 = 0 THEN SET @r = 1; END CASE", 9},
        {"SET @r = 0; CASE WHEN 1 = 1 THEN SET @r = 1; WHEN 2 = 2 THEN SET @r = 2; END CASE", 1},
        // an inner declaration hides the outer one inside its block only
        {"DECLARE v INT DEFAULT 1; BEGIN DECLARE v INT DEFAULT 5; SET @r = v; END SET @r = @r * 10 + v;", 51},
        // DECLARE without DEFAULT starts at 0; each name of one DECLARE has its own value
        {"DECLARE a, b INT DEFAULT 5; DECLARE z INT; SET a = 7; SET @r = b * 100 + a * 10 + z;", 570},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "p" + std::to_string(++n);
        ASSERT_EQ(FailureCode("CREATE PROCEDURE " + name + "() BEGIN " + c.body + " END"), 0u) << c.body;
        ASSERT_EQ(FailureCode("CALL " + name + "()"), 0u) << c.body;
        EXPECT_EQ(Value("@r"), c.expected) << c.body;
    }
}

TEST_F(Procedures, RefusesWhatCannotRun) {
    const struct {
        const char* text;
        u32 code;
    } cases[] = {
        {"CREATE PROCEDURE e1() BEGIN WHILE 1 = 1 DO BEGIN ITERATE END END WHILE END; CALL e1()", 0x55502},
        {"CREATE PROCEDURE e2() BEGIN DECLARE v INT; DECLARE v INT; END", 0x93501},
        {"CREATE PROCEDURE e3(a INT, a INT) BEGIN END", 0x93501},
        {"CREATE PROCEDURE e4(a INT) BEGIN DECLARE a INT; END", 0x93501},
        {"CREATE PROCEDURE e5() BEGIN SET @r = v; DECLARE v INT; END", 0x51500},
        {"CREATE PROCEDURE e6() BEGIN BEGIN DECLARE v INT; END SET v = 1; END", 0x51500},
        {"CALL nowhere()", 0x92501},
        {"DROP PROCEDURE nowhere", 0x92501},
        {"DROP PROCEDURE IF EXISTS nowhere", 0},
        {"CREATE PROCEDURE e7() BEGIN END; CREATE PROCEDURE e7() BEGIN END", 0x92502},
        {"CREATE PROCEDURE e8() BEGIN END; CREATE OR REPLACE PROCEDURE e8() BEGIN END", 0},
        {"CREATE PROCEDURE e9(a INT, b INT) BEGIN END; CALL e9(1)", 0x21501},
        {"CREATE PROCEDURE e10(a INT) BEGIN END; CALL e10(1, 2)", 0x21502},
        {"CREATE PROCEDURE e11() BEGIN END; CALL e11(1, 2)", 0},
        {"CREATE PROCEDURE e12() BEGIN BEGIN END EXCEPTION WHEN 2202 THEN END", 0x62507},
        {"CREATE PROCEDURE e13() BEGIN BEGIN END EXCEPTION WHEN 00000 THEN END", 0x62507},
        {"CREATE PROCEDURE e14() BEGIN RAISE 51500; END", 0x92504},
        {"CREATE PROCEDURE e15() BEGIN RAISE 45001, 'mine'; END; CALL e15()", 0x45001},
        {"CREATE PROCEDURE e16() BEGIN LOOP GRANT ALL ON t TO u; END LOOP END", 0x71000},
        // a LEAVE from a handler of the outermost block passes out of the call
        {"CREATE PROCEDURE e17() BEGIN RAISE 45002; EXCEPTION WHEN 45002 THEN LEAVE END; CALL e17()", 0x55502},
        {"CREATE PROCEDURE e18(IN n INT) BEGIN CALL e18(n + 1); END; CALL e18(1)", 0x0A000},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureCode(c.text), c.code) << c.text;
    try {
        Run("CREATE PROCEDURE e19() BEGIN BEGIN END EXCEPTION WHEN 2202 THEN END");
        FAIL() << "no error";
    } catch (const xException& failure) {
        EXPECT_STREQ(failure.what(), "\"2202\" cannot be taken as an error code.");
    }
}

TEST_F(Procedures, HandlersRunTheClausesThatListTheCode) {
    Run("CREATE PROCEDURE h(IN code INT) BEGIN "
        "  SET @r = 0; "
        "  BEGIN "
        "    BEGIN "
        "      IF code = 1 THEN RAISE 45001; ELSEIF code = 2 THEN RAISE 45002; ELSE RAISE 45003; END IF "
        "      SET @r = -1; "
        "    EXCEPTION WHEN 45001 THEN SET @r = @r + 1; "
        "              WHEN 45009, 45001 THEN SET @r = @r + 10; "
        "              WHEN 45002 OR 45008 THEN SET @r = @r + 100; "
        "    END "
        "    SET @r = @r + 1000; "
        "  EXCEPTION WHEN 45999 THEN SET @r = -5; WHEN OTHERS THEN SET @r = @r + 5000; "
        "  END "
        "END");
    const struct {
        int code;
        i64 expected;
    } cases[] = {{1, 1011}, {2, 1100}, {3, 5000}};
    for (const auto& c : cases) {
        Run("CALL h(" + std::to_string(c.code) + ")");
        EXPECT_EQ(Value("@r"), c.expected) << c.code;
    }
}

TEST_F(Procedures, UnhandledRaiseReachesTheHostWithItsMessage) {
    Run("CREATE PROCEDURE r() BEGIN RAISE 45abc, 'left unhandled'; EXCEPTION WHEN 45001 THEN SET @r = 1; END");
    try {
        Run("CALL r()");
        FAIL() << "no error";
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), 0x45ABCu);
        ASSERT_NE(failure.get_Text(1), nullptr);
        EXPECT_EQ(String(failure.get_Text(1)), String("left unhandled"));
        EXPECT_STREQ(failure.what(), "Error 0x45ABC: left unhandled");
    }
}

TEST_F(Procedures, HandlerSeesItsBlocksVariablesAndParameters) {
    Run("CREATE PROCEDURE s(IN p INT) BEGIN DECLARE v INT DEFAULT 3; RAISE 45001; "
        "EXCEPTION WHEN 45001 THEN SET @r = p * 10 + v; END");
    Run("CALL s(4)");
    EXPECT_EQ(Value("@r"), 43);
}

TEST_F(Procedures, EveryCallHasItsOwnVariablesAndArguments) {
    // DECLARE starts afresh at each call; OUT binds to this call's argument
    Run("CREATE PROCEDURE c(INOUT total INT, OUT seen INT) BEGIN DECLARE n INT DEFAULT 0; "
        "SET n = n + 1; SET total = total + n; SET seen = n; END");
    Run("SET @a = 10; SET @b = 20; CALL c(@a, @x); CALL c(@b, @y); CALL c(@a, @x)");
    EXPECT_EQ(Value("@a"), 12);
    EXPECT_EQ(Value("@b"), 21);
    EXPECT_EQ(Value("@x"), 1);
    EXPECT_EQ(Value("@y"), 1);
    // an IN parameter is a copy
    Run("CREATE PROCEDURE k(IN v INT, OUT w INT) BEGIN SET v = v + 1; SET w = v; END");
    Run("SET @v = 1; CALL k(@v, @w)");
    EXPECT_EQ(Value("@v"), 1);
    EXPECT_EQ(Value("@w"), 2);
}

TEST_F(Procedures, RecursiveCallsKeepTheirOwnState) {
    Run("CREATE PROCEDURE fact(IN n INT, OUT r INT) BEGIN DECLARE t INT DEFAULT 0; "
        "IF n <= 1 THEN SET r = 1; ELSE CALL fact(n - 1, t); SET r = n * t; END IF END");
    Run("CALL fact(10, @f)");
    EXPECT_EQ(Value("@f"), 3628800);
    Run("CALL fact(5, @f)");
    EXPECT_EQ(Value("@f"), 120);
    // a procedure that replaces the procedure it is called from while that one runs
    Run("CREATE PROCEDURE outer_p(IN d INT) BEGIN "
        "CREATE OR REPLACE PROCEDURE inner_p(IN e INT) BEGIN IF e < 3 THEN CALL outer_p(e + 1); END IF "
        "SET @r = @r * 10 + e; END; "
        "CALL inner_p(d); END");
    Run("SET @r = 0; CALL outer_p(1)");
    EXPECT_EQ(Value("@r"), 321);
}

// A CALL answers the records its body changed, counted afresh at every call.
TEST_F(Procedures, CallCountsTheRecordsItsBodyChanged) {
    Run("CREATE TABLE c (n LONG); "
        "CREATE PROCEDURE ins(IN k LONG) BEGIN DECLARE i LONG DEFAULT 0; "
        "WHILE i < k DO SET i = i + 1; INSERT INTO c VALUES (i); END WHILE END; "
        "CREATE PROCEDURE handled() BEGIN INSERT INTO c VALUES (10); RAISE 45001; INSERT INTO c VALUES (11); "
        "EXCEPTION WHEN 45001 THEN INSERT INTO c VALUES (12); END");
    EXPECT_EQ(Run("CALL ins(3)"), 3u);
    EXPECT_EQ(Run("CALL ins(3)"), 3u);
    EXPECT_EQ(Run("CALL ins(2); CALL ins(1)"), 3u);
    EXPECT_EQ(Run("CALL handled()"), 2u);
    EXPECT_EQ(Run("CREATE PROCEDURE outer_ins() BEGIN CALL ins(2); CALL handled(); END; CALL outer_ins()"), 4u);
}

TEST_F(Procedures, StoredTextIsTheStatementsOwnAndCompilesAfterReopen) {
    Run("SET @r = 0; CREATE PROCEDURE first_p() BEGIN SET @r = 1; END; "
        "CREATE PROCEDURE two(IN d INT) BEGIN SET @r = 2 + d; END; SET @r = 5");
    const smart_ptr<I_StoredProcedure> two = db->get_StoredProcedure(String("two"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->get_ProcText(), String("CREATE PROCEDURE two(IN d INT) BEGIN SET @r = 2 + d; END"));
    Run("CREATE PROCEDURE alone() BEGIN END;  ");
    EXPECT_EQ(db->get_StoredProcedure(String("alone"))->get_ProcText(),
              String("CREATE PROCEDURE alone() BEGIN END;  "));
    Reopen();
    Run("CALL two(10)");
    EXPECT_EQ(Value("@r"), 12);
    Run("CALL first_p()");
    EXPECT_EQ(Value("@r"), 1);
    Run("DROP PROCEDURE first_p");
    EXPECT_EQ(FailureCode("CALL first_p()"), 0x92501u);
}

// A compiled body keeps the tables it writes; a body that no longer checks is never stored, so
// it fails at every call.
TEST_F(Procedures, BodyThatFailsItsCheckFailsEveryCall) {
    Run("CREATE TABLE gone (n LONG); CREATE PROCEDURE uses() BEGIN INSERT INTO gone VALUES (1); END");
    EXPECT_EQ(FailureCode("DROP TABLE gone"), 0x70508u);
    EXPECT_EQ(Run("CALL uses()"), 1u);
    Reopen();
    // A second column leaves the body's VALUES row one value short.
    Run("ALTER TABLE gone ADD m LONG");
    const u32 first = FailureCode("CALL uses()");
    EXPECT_NE(first, 0u);
    EXPECT_EQ(FailureCode("CALL uses()"), first);
    Run("ALTER TABLE gone DROP m");
    EXPECT_EQ(Run("CALL uses()"), 1u);
}

// A body compiles again after its tables change; one that no longer does is refused at CALL
// under the code of its failure, with the procedure and the name it lacks in the message. Such
// a change is refused, unless a statement of a running body makes it.
TEST_F(Procedures, ACallOfABodyThatNoLongerCompilesNamesTheProcedureAndWhatItLacks) {
    Run("CREATE TABLE stock (qty LONG, price LONG); INSERT INTO stock VALUES (1, 2); "
        "CREATE PROCEDURE total(OUT n LONG) BEGIN SELECT SUM(qty) INTO n FROM stock; END");
    EXPECT_EQ(FailureCode("ALTER TABLE stock CHANGE qty amount LONG"), 0x23506u);
    Run("CREATE PROCEDURE rename_qty() BEGIN ALTER TABLE stock CHANGE qty amount LONG; END; CALL rename_qty()");
    for (int call = 0; call < 2; ++call) {
        const auto [code, message] = test::FailureOf([&] { Run("CALL total(@r)"); });
        EXPECT_EQ(code, 0x51500u);
        EXPECT_NE(message.find("Procedure \"total\""), std::string::npos) << message;
        EXPECT_NE(message.find("\"qty\""), std::string::npos) << message;
        Reopen();
    }
}

}  // namespace
}  // namespace kor::ksql
