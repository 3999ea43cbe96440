// The statement examples of the dialect's reference parse as they stand.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sql/parser/parser_fixture.h"

namespace kor::ksql::test {
namespace {

TEST(DialectReference, ParsesEveryStatementExample) {
    std::ifstream file(KOR_DIALECT_REFERENCE);
    ASSERT_TRUE(file) << KOR_DIALECT_REFERENCE;
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string text = contents.str();
    // The examples of conditions are conditions, not statements: stop there.
    const std::string examples = text.substr(0, text.find("## Conditions"));
    const std::string open = "```sql\n";
    int blocks = 0;
    for (size_t at = examples.find(open); at != std::string::npos; at = examples.find(open, at)) {
        at += open.size();
        const size_t end = examples.find("```", at);
        ASSERT_NE(end, std::string::npos);
        const std::string block = examples.substr(at, end - at);
        EXPECT_EQ(Parse(block).rfind("error", 0), std::string::npos) << Parse(block) << "\n" << block;
        ++blocks;
        at = end + 3;
    }
    EXPECT_GT(blocks, 10);
}

}  // namespace
}  // namespace kor::ksql::test
