#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "sql/parser/sql_parser.h"

namespace kor::ksql::test {
namespace {

// One way of nesting a value or a condition in itself, in a statement.
struct NestingForm {
    const char* before;  // the statement up to the nest
    const char* open;    // one level, before the core
    const char* core;
    const char* close;  // one level, behind the core
    const char* after;  // the rest of the statement
};

std::string Nested(const NestingForm& form, int depth) {
    std::string text = form.before;
    for (int i = 0; i < depth; ++i) text += form.open;
    text += form.core;
    for (int i = 0; i < depth; ++i) text += form.close;
    return text + form.after;
}

// The least time of some parses of `text`, in seconds for each byte.
double SecondsPerByte(SqlParser& parser, const std::string& text) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        parser.ParseStatements(text);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count());
    }
    return best / static_cast<double>(text.size());
}

// The parse of a nest costs in proportion to its length: a nest eight times as deep costs about
// eight times as much, not sixty-four times. The margin of four leaves room for a noisy machine
// and still fails a cost that grows with the square of the depth.
TEST(ParseCost, GrowsWithTheLengthOfEveryNestingForm) {
    const NestingForm forms[] = {
        {"SELECT a FROM t WHERE ", "(", "a = 1", ")", ""},
        {"SELECT ", "(", "a", ")", " FROM t"},
        {"SELECT a FROM t WHERE ", "(", "a", ")", " LIKE 'x%'"},
        {"SELECT a FROM t WHERE ", "(", "a", ")", " BETWEEN 1 AND 2"},
        {"SELECT a FROM t WHERE a IN (", "(", "a", ")", ")"},
        {"SELECT a FROM t WHERE EXISTS (SELECT a FROM t WHERE ", "(", "a = 1", ")", ")"},
        {"SELECT CASE WHEN ", "(", "a = 1", ")", " THEN 1 END FROM t"},
        {"UPDATE t SET a = 2 WHERE ", "(", "a = 1", ")", ""},
        {"CREATE VIEW v AS SELECT a FROM t WHERE ", "(", "a = 1", ")", ""},
        {"CREATE PROCEDURE p() BEGIN IF ", "(", "1 = 1", ")", " THEN PRINT 1; END IF END"},
        {"CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW WHEN ", "(", "new.a = 1", ")",
         " BEGIN INSERT INTO t VALUES (1); END"},
        {"SELECT ", "(SELECT ", "1", ")", " FROM t"},
        {"SELECT ", "abs(", "a", ")", " FROM t"},
        {"SELECT ", "(a + ", "1", ")", " FROM t"},
        {"SELECT a FROM t WHERE ", "(a = 1 OR ", "a = 2", ")", ""},
        {"SELECT a FROM t WHERE a IN ", "(SELECT a FROM t WHERE a IN ", "(1)", ")", ""},
        {"SELECT a FROM ", "(SELECT a FROM ", "t", ") AS d", ""},
        {"", "(", "SELECT a FROM t", ")", ""},
    };
    SqlParser parser;
    for (const NestingForm& form : forms) {
        const std::string shallow = Nested(form, 10);
        const std::string deep = Nested(form, 80);
        const double shallowCost = SecondsPerByte(parser, shallow);
        const double deepCost = SecondsPerByte(parser, deep);
        EXPECT_LT(deepCost, 4 * shallowCost) << deep;
    }
}

}  // namespace
}  // namespace kor::ksql::test
