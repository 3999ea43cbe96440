#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "database/storage/storage_place.h"
#include "expressions/variables/user_variables.h"
#include "frame/error_codes.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "support/cost_check.h"

namespace kor::ksql {
namespace {

// A table of three rows, and the time that statements of a given form take.
class StatementCost : public testing::Test {
protected:
    StatementCost() : sql(CreateSqlDatabase(kStorageRAM)), db(query_interface<I_Database>(sql.get())) {
        db->put_Location(place.Location("cost"));
        db->Create();
        sql->SqlExecute(
            String("CREATE TABLE t (a LONG); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); "
                   "INSERT INTO t VALUES (3)"));
    }
    ~StatementCost() override {
        SetUserVariables(nullptr);
        db->Close();
    }

    // The first column of the first row of `text`'s last statement, as text.
    std::string Answer(const std::string& text) {
        const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String(text.c_str()));
        if (!cursor || !cursor->FirstRecord()) return "no row";
        return cursor->get_Field(1)->get_Value()->get_String().toUTF8();
    }

    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
};

// One form of statement that grows with `n`, and its answer at the larger size.
struct GrowingForm {
    const char* name;
    std::function<std::string(int n)> text;
    std::string answer;
};

std::string Chain(const char* before, const char* term, const char* op, int n, const char* after) {
    std::string text = before;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += op;
        text += term;
    }
    return text + after;
}

// A CASE of `n` clauses; `when` writes the WHEN part of clause i, whose result is 10 * i.
std::string Cases(const char* head, int n, const std::function<std::string(int)>& when, const char* tail) {
    std::string text = head;
    for (int i = 1; i <= n; ++i) text += " WHEN " + when(i) + " THEN " + std::to_string(10 * i);
    return text + tail;
}

// Every form costs in proportion to its size; the answers come from arithmetic.
TEST_F(StatementCost, GrowsWithTheSizeOfTheStatement) {
    constexpr int kSmall = 250;
    constexpr int kLarge = 8 * kSmall;
    const GrowingForm forms[] = {
        {"plus", [](int n) { return Chain("SELECT ", "1", " + ", n, " FROM t"); }, std::to_string(kLarge)},
        {"minus", [](int n) { return Chain("SELECT ", "1", " - ", n, " FROM t"); }, std::to_string(2 - kLarge)},
        {"times", [](int n) { return Chain("SELECT ", "1", " * ", n, " FROM t"); }, "1"},
        {"shift", [](int n) { return Chain("SELECT ", "1", " << ", n, " FROM t"); }, "0"},
        {"field plus", [](int n) { return Chain("SELECT ", "a", " + ", n, " FROM t WHERE a = 1"); },
         std::to_string(kLarge)},
        {"searched case",
         [](int n) {
             return Cases(
                 "SELECT CASE", n, [](int i) { return "a = " + std::to_string(i); }, " END FROM t WHERE a = 3");
         },
         "30"},
        {"simple case",
         [](int n) {
             return Cases(
                 "SELECT CASE a", n, [](int i) { return std::to_string(i); }, " ELSE 0 END FROM t WHERE a = 2");
         },
         "20"},
    };
    for (const GrowingForm& form : forms) {
        EXPECT_EQ(Answer(form.text(kLarge)), form.answer) << form.name;
        const auto run = [this](const std::string& text) { Answer(text); };
        EXPECT_TRUE(kor::test::CostsInProportion(form.text(kSmall), form.text(kLarge), run)) << form.name;
    }
    // Evaluating a run of || copies the growing text at each step, so only its answer is checked.
    EXPECT_EQ(Answer(Chain("SELECT CHAR_LENGTH(", "'x'", " || ", kLarge, ") FROM t")), std::to_string(kLarge));
}

// A run of one operator that takes any number of operands is one node, however long; a run of
// shifts, or of + and - by turns, is a level of the tree for each operator, and is refused past
// the depth limit with a syntax error, in every build alike.
TEST_F(StatementCost, RefusesOnlyRunsThatNestTheTreeTooDeeply) {
    const auto code = [this](const std::string& text) -> u32 {
        try {
            Answer(text);
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(Answer(Chain("SELECT ", "1", " + ", 30000, " FROM t")), "30000");
    EXPECT_EQ(Answer(Chain("SELECT ", "1", " << ", 2500, " FROM t")), "0");
    EXPECT_EQ(Answer(Chain("SELECT ", "2", " + 1 - ", 1200, " FROM t")), std::to_string(2 - 1199));
    EXPECT_EQ(code(Chain("SELECT ", "1", " << ", 3500, " FROM t")), err::kSyntaxError);
    EXPECT_EQ(code(Chain("SELECT ", "2", " + 1 - ", 1800, " FROM t")), err::kSyntaxError);
}

// A user variable or a block's local is found, and a new name checked, without a walk of the
// names before it. The sum reads every variable of its size once, and each procedure declares
// all its locals in one statement, so that the look-ups and checks and not the statements make
// the cost.
TEST_F(StatementCost, GrowsWithTheNumberOfVariables) {
    constexpr int kSmall = 500;
    constexpr int kLarge = 8 * kSmall;
    const auto assign = [this](const std::string& prefix, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "SET @" + prefix + std::to_string(i) + " = " + std::to_string(i) + "; ";
        sql->SqlExecute(String(text.c_str()));
    };
    const auto sum = [](const std::string& prefix, int n) {
        std::string text = "SELECT 0";
        for (int i = 0; i < n; ++i) text += " + @" + prefix + std::to_string(i);
        return text + " FROM t";
    };
    const auto declarations = [](const std::string& procedure, int n) {
        std::string text = "CREATE OR REPLACE PROCEDURE " + procedure + "(OUT r LONG) BEGIN DECLARE v0";
        for (int i = 1; i < n; ++i) text += ", v" + std::to_string(i);
        return text + " LONG DEFAULT 7; SET r = v" + std::to_string(n - 1) + "; END; CALL " + procedure + "(@r)";
    };
    const auto run = [this](const std::string& text) { sql->SqlExecute(String(text.c_str())); };

    assign("s", kSmall);
    assign("l", kLarge);
    EXPECT_EQ(Answer(sum("l", kLarge)), std::to_string(kLarge * (kLarge - 1) / 2));
    const auto read = [this](const std::string& text) { Answer(text); };
    EXPECT_TRUE(kor::test::CostsInProportion(sum("s", kSmall), sum("l", kLarge), read));

    // A declaration costs less than an assignment, so its sizes are larger.
    EXPECT_TRUE(kor::test::CostsInProportion(declarations("s", 2 * kSmall), declarations("l", 2 * kLarge), run));
    EXPECT_EQ(Answer("SELECT @r FROM t"), "7");
}

}  // namespace
}  // namespace kor::ksql
