#include <gtest/gtest.h>

#include <string>

#include "sql/parser/sql_parser.h"
#include "support/cost_check.h"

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

// The parse of a nest costs in proportion to its length: a nest eight times as deep costs about
// eight times as much, not sixty-four times.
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
        const std::string deep = Nested(form, 80);
        EXPECT_TRUE(kor::test::CostsInProportion(
            Nested(form, 10), deep, [&](const std::string& text) { parser.ParseStatements(text); }, 9))
            << deep;
    }
}

}  // namespace
}  // namespace kor::ksql::test
