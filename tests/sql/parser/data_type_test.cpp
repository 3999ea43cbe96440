// Data types as CAST reads them.
#include <gtest/gtest.h>

#include <string>

#include "sql/parser/parser_fixture.h"

namespace kor::ksql::test {
namespace {

// The DATA_TYPE tree of `type`.
std::string Type(const std::string& type) {
    // The text in front of the type is 16 characters long, so a type begins in column 17 of the
    // statement; the columns in the errors below count from there.
    std::string tree = Statement("PRINT CAST(1 AS " + type + ")");
    const std::string prefix = "PRINT(EXPR(CAST(EXPR(CONST_UINT:1) ";
    if (tree.rfind(prefix, 0) != 0) return tree;
    // The 3 stands for the parentheses that close CAST, EXPR and PRINT, which the prefix leaves
    // open.
    return tree.substr(prefix.size(), tree.size() - prefix.size() - 3);
}

TEST(DataType, GivesEachWrittenTypeItsCodeAndLength) {
    // A type written without a length may get a default one, such as 1 for CHAR and 1022 for
    // varchar. The number in `smallint(4)` or `bit(1)` is read but leaves no node, while
    // `float(7)` keeps its own as PRECISION.
    const Case cases[] = {
        {"CHAR", "DATA_TYPE(#19 MAX_LENGTH:1)"},
        {"character(5)", "DATA_TYPE(#19 MAX_LENGTH:5)"},
        {"char varying (7)", "DATA_TYPE(#20 MAX_LENGTH:7)"},
        {"varchar", "DATA_TYPE(#20 MAX_LENGTH:1022)"},
        {"string(9)", "DATA_TYPE(#19 MAX_LENGTH:9)"},
        {"date", "DATA_TYPE(#16)"},
        {"time(3) with time zone", "DATA_TYPE(#17 PRECISION:3 ZONE:1)"},
        {"timestamp", "DATA_TYPE(#18)"},
        {"fixedbinary(4)", "DATA_TYPE(#21 MAX_LENGTH:4)"},
        {"varbinary", "DATA_TYPE(#22 MAX_LENGTH:2044)"},
        {"blob", "DATA_TYPE(#23 MAX_LENGTH:512)"},
        {"mediumtext(64)", "DATA_TYPE(#24 MAX_LENGTH:64)"},
        {"picture", "DATA_TYPE(#25 MAX_LENGTH:512)"},
        {"objectptr", "DATA_TYPE(#30)"},
        {"bit(1)", "DATA_TYPE(#2)"},
        {"tinyint unsigned", "DATA_TYPE(#3)"},
        {"uchar", "DATA_TYPE(#3)"},
        {"smallint(4) unsigned zerofill", "DATA_TYPE(#5)"},
        {"mediumint", "DATA_TYPE(#6)"},
        {"int unsigned", "DATA_TYPE(#9)"},
        {"bigint", "DATA_TYPE(#10)"},
        {"ullong", "DATA_TYPE(#11)"},
        {"decimal(10, 2)", "DATA_TYPE(#15 PRECISION:10 SCALE:2)"},
        {"float(7)", "DATA_TYPE(#12 PRECISION:7)"},
        {"double precision", "DATA_TYPE(#13)"},
        {"real unsigned", "DATA_TYPE(#13)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Type(c.text), c.expected) << c.text;
}

TEST(DataType, RefusesUnknownWordsAndMissingLengths) {
    EXPECT_EQ(Type("numbr"), "error: line 1:17: unexpected token: numbr");
    // Unlike varbinary, this type has no default length. It fills columns 17 to 27, so the error
    // falls on the `)` of CAST in column 28.
    EXPECT_EQ(Type("fixedbinary"), "error: line 1:28: expecting '(', found ')'");
    EXPECT_EQ(Type("bool"), "error: line 1:17: unexpected token: bool");
    EXPECT_EQ(Type("date(3)"), "error: line 1:21: expecting ')', found '('");
}

}  // namespace
}  // namespace kor::ksql::test
