#include "sql/query/query_fixture.h"

namespace kor::ksql::test {
namespace {

class SqlTextTest : public QueryTest {
protected:
    SqlTextTest() { Add({{1, "ann", 30}, {2, "bob", 10}, {3, "cy", std::nullopt}, {4, "dee", 20}, {5, "bob", 40}}); }

    Rows Select(const char* text, smart_ptr<BoundValues> values = {}) {
        return ReadRows(sql->SqlSelect(String(text), kDefaultFirstCursorOption, kDefaultCursorLockOption,
                                       kDefaultThirdCursorOption, std::move(values)));
    }
    u32 Code(const char* text) {
        return kor::test::CodeOf([&] { sql->SqlSelect(String(text)); });
    }
};

TEST_F(SqlTextTest, QueriesRunFromText) {
    EXPECT_EQ(Select("SELECT id, name FROM people WHERE score >= 20 ORDER BY name DESC"),
              (Rows{"4|dee", "5|bob", "1|ann"}));
    EXPECT_EQ(Select("select DISTINCT name from people order by 1 limit 2 offset 1"), (Rows{"bob", "cy"}));
    EXPECT_EQ(Select("SELECT name AS n, score + 1 FROM people p WHERE p.id = 4"), (Rows{"dee|21"}));
    EXPECT_EQ(Select("SELECT name, COUNT(*) AS c FROM people GROUP BY name HAVING c > 1"), (Rows{"bob|2"}));
    EXPECT_EQ(Select("TABLE people ORDER BY id DESC LIMIT 1"), (Rows{"5|bob|40"}));
    EXPECT_EQ(Select("VALUES (1, 'x'), (2, 'y') ORDER BY 1 DESC"), (Rows{"2|y", "1|x"}));
    EXPECT_EQ(Select("SELECT 1 + 2, 'a'"), (Rows{"3|a"}));
    EXPECT_EQ(Select("SELECT * FROM people LIMIT 10, 1"), (Rows{}));
}

TEST_F(SqlTextTest, FailuresCarryTheirCodes) {
    EXPECT_EQ(Code("SELECT id FROM nobody"), 0x70503u);
    EXPECT_EQ(Code("SELECT id FROM people ORDER BY 3"), 0x8050Bu);
    EXPECT_EQ(Code("SELECT id FROM people LIMIT 99999999999"), 0x22023u);
    EXPECT_EQ(Code("TABLE nobody"), 0x70503u);
}

TEST_F(SqlTextTest, ACachedPlanGivesWhatAFreshParseGives) {
    smart_ptr<BoundValues> none(new BoundValues);
    const auto ex = query_interface<I_SqlDatabaseEx>(sql.get());
    const char* text = "SELECT name FROM people WHERE score > 15 ORDER BY name";
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    Add({{6, "eve", 99}});
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    EXPECT_EQ(ex->get_PlanReuseCount(), 1u);
    EXPECT_EQ(Select(text), (Rows{"ann", "bob", "dee", "eve"}));
}

}  // namespace
}  // namespace kor::ksql::test
