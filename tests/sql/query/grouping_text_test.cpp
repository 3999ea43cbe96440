/*
 * Runs grouped and aggregated SELECT statements from their SQL text over one small table and
 * compares the rows as text, the cells divided by a bar. Select returns the rows a statement gives
 * and Code the error it ends with, both through the same SqlSelect call. The tests cover keys,
 * empty input, nested aggregates and data that changes between runs.
 */
#include "sql/query/query_fixture.h"

namespace kor::ksql::test {
namespace {

class GroupingText : public QueryTest {
protected:
    GroupingText() {
        Add({{1, "ann", 30}, {2, "bob", 10}, {3, "cy", std::nullopt}, {4, "bob", 10}, {5, "bob", 40}, {6, "ann", 30}});
    }

    Rows Select(const char* text) { return ReadRows(sql->SqlSelect(String(text))); }
    u32 Code(const char* text) {
        return kor::test::CodeOf([&] { sql->SqlSelect(String(text)); });
    }
};

TEST_F(GroupingText, GroupsComeOncePerKeyInKeyOrder) {
    // bob has the scores 10, 10 and 40: two distinct, three rows, sum 60. The only score of cy is
    // NULL, so COUNT(DISTINCT score) and SUM give 0.
    EXPECT_EQ(Select("SELECT name, COUNT(DISTINCT score), COUNT(*), SUM(score) FROM people GROUP BY name"),
              (Rows{"ann|1|2|60", "bob|2|3|60", "cy|0|1|0"}));
    EXPECT_EQ(Select("SELECT score, COUNT(*) FROM people GROUP BY score"), (Rows{"NULL|1", "10|2", "30|2", "40|1"}));
    // A constant of a grouped select list shows in every row.
    EXPECT_EQ(Select("SELECT name, 7, 'x' FROM people GROUP BY name"), (Rows{"ann|7|x", "bob|7|x", "cy|7|x"}));
}

TEST_F(GroupingText, AggregatesWithoutGroupByGiveOneRow) {
    // AVG divides by the scores present, 40 / 2 = 20, not by the three rows.
    EXPECT_EQ(Select("SELECT COUNT(*), COUNT(score), SUM(score), MAX(name), AVG(score) FROM people WHERE id < 4"),
              (Rows{"3|2|40|cy|20"}));
    // BIT_AND over no rows is the value with all 64 bits set.
    EXPECT_EQ(Select("SELECT COUNT(*), SUM(score), MAX(score), BIT_AND(score) FROM people WHERE id > 99"),
              (Rows{"0|0|NULL|18446744073709551615"}));
    EXPECT_EQ(Select("SELECT UPPER(MAX(name)), MIN(score) * 2 FROM people"), (Rows{"CY|20"}));
}

TEST_F(GroupingText, NestedAggregatesAreRefused) {
    EXPECT_EQ(Code("SELECT COUNT(MAX(score)) FROM people"), 0x42509u);
    EXPECT_EQ(Code("SELECT SUM(score + COUNT(*)) FROM people"), 0x42509u);
}

TEST_F(GroupingText, ARunAfterTheDataChangedGroupsTheNewRows) {
    smart_ptr<BoundValues> none(new BoundValues);
    const char* text = "SELECT name, COUNT(*) FROM people GROUP BY name";
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    Add({{7, "cy", 5}, {8, "eve", 1}});
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    EXPECT_EQ(Select(text), (Rows{"ann|2", "bob|3", "cy|2", "eve|1"}));
}

}  // namespace
}  // namespace kor::ksql::test
