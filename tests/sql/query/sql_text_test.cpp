#include <clocale>
#include <string>

#include "database/object/database_imp.h"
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
    // Counts are read whole, never wrapped to 32 bits, and stop at 2147483647.
    EXPECT_EQ(Select("SELECT id FROM people ORDER BY id LIMIT 4294967297").size(), 5u);
    EXPECT_EQ(Select("SELECT id FROM people ORDER BY id LIMIT 99999999999 OFFSET 4"), (Rows{"5"}));
    EXPECT_EQ(Select("SELECT id FROM people LIMIT 4294967296, 1"), (Rows{}));
}

// LIMIT and OFFSET cut the rows of VALUES and of a SELECT without FROM as they cut a table's;
// a cursor left without rows keeps its columns, typed after every row.
TEST_F(SqlTextTest, LimitCutsRowsOfValuesAndLeavesTheirColumns) {
    EXPECT_EQ(Select("SELECT 1, 'a' LIMIT 0"), (Rows{}));
    EXPECT_EQ(Select("SELECT COUNT(*) LIMIT 1 OFFSET 1"), (Rows{}));
    EXPECT_EQ(Select("SELECT 2 LIMIT 1"), (Rows{"2"}));
    EXPECT_EQ(Select("VALUES (1, 'x'), (2, 'y'), (3, 'z') LIMIT 1 OFFSET 1"), (Rows{"2|y"}));
    for (const char* text : {"VALUES (1, 'x'), (2.5, 'y') LIMIT 0", "VALUES (1, 'x'), (2.5, 'y') LIMIT 1 OFFSET 5",
                             "VALUES (1, 'x'), (2.5, 'y') LIMIT 1"}) {
        SCOPED_TRACE(text);
        const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String(text));
        ASSERT_EQ(cursor->get_FieldCount(), 2);
        EXPECT_EQ(cursor->get_Field(1)->get_Type(), kTypeDouble);
        EXPECT_EQ(cursor->get_Field(2)->get_Type(), kTypeString);
    }
}

TEST_F(SqlTextTest, NumbersInTextsReadAndWriteAPointWhateverTheLocale) {
    Add({{6, "2.5", 7}});
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // scripts/deps.sh makes this locale, whose decimal point is a comma.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    const Rows read = Select("SELECT name * 2, CAST(name AS DOUBLE), 0.25 + 1 FROM people WHERE id > 5 AND name > 2.2");
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(read, (Rows{"5|2.5|1.25"}));
}

TEST_F(SqlTextTest, FailuresCarryTheirCodes) {
    EXPECT_EQ(Code("SELECT id FROM nobody"), 0x70503u);
    EXPECT_EQ(Code("SELECT id FROM people ORDER BY 3"), 0x8050Bu);
    // A position is never taken modulo the width of a sort item.
    EXPECT_EQ(Code("SELECT id FROM people ORDER BY 65537"), 0x8050Bu);
    EXPECT_EQ(Code("SELECT id FROM people ORDER BY 32769"), 0x8050Bu);
    EXPECT_EQ(Code("SELECT id FROM people ORDER BY 99999999999"), 0x8050Bu);
    // The one row of a SELECT without FROM has its columns to sort by, and no others.
    EXPECT_EQ(Code("SELECT 1 ORDER BY 2"), 0x8050Bu);
    EXPECT_EQ(Code("SELECT 1 AS k ORDER BY nothing"), 0x8050Bu);
    EXPECT_EQ(Select("SELECT 1 AS k, 2 ORDER BY k, 2 DESC"), (Rows{"1|2"}));
    EXPECT_EQ(Code("TABLE nobody"), 0x70503u);
    // A sort takes at most 65535 keys, however often they repeat.
    std::string keys;
    for (int i = 0; i < 65534; ++i) keys += ", id";
    EXPECT_EQ(Select(("SELECT id FROM people WHERE id < 3 ORDER BY id DESC" + keys).c_str()), (Rows{"2", "1"}));
    EXPECT_EQ(Code(("SELECT id FROM people ORDER BY id, id" + keys).c_str()), 0x0A000u);
}

// A result is a table, so a query gives at most 65534 columns; a wider select list or VALUES
// row is refused as written, however its rows would be made.
TEST_F(SqlTextTest, AQueryGivesAtMost65534Columns) {
    const auto list = [](const char* item, u32 count) {
        std::string text;
        for (u32 i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + std::string(item);
        return text;
    };
    const Rows widest = Select(("SELECT " + list("id", 65534) + " FROM people WHERE id = 2").c_str());
    ASSERT_EQ(widest.size(), 1u);
    EXPECT_EQ(widest.front().size(), 65534u * 2 - 1);
    for (const std::string& text : {"SELECT " + list("1", 65536), "SELECT " + list("(SELECT 1)", 65536),
                                    "SELECT " + list("id", 65535) + " FROM people",
                                    "SELECT COUNT(*) FROM (SELECT " + list("id", 65535) + " FROM people) AS d",
                                    "VALUES (" + list("1", 65536) + ")"})
        EXPECT_EQ(Code(text.c_str()), 0x0A000u) << text.substr(0, 40);
}

// A run of one operator is one level, but each change of operator in a run is a level of the
// tree, which holds at most 3000: a longer alternation is refused saying so.
TEST_F(SqlTextTest, ARunOfAlternatingOperatorsIsRefusedBeyondTheDepthOfATree) {
    const auto run = [](int terms) {
        std::string text = "SELECT 1";
        for (int i = 1; i < terms; ++i) text += i % 2 == 1 ? " + 1" : " - 1";
        return text;
    };
    EXPECT_EQ(Select((run(2000) + " FROM people WHERE id = 1").c_str()), (Rows{"2"}));
    const auto [code, message] = kor::test::FailureOf([&] { sql->SqlSelect(String(run(10000).c_str())); });
    EXPECT_EQ(code, 0x71000u);
    EXPECT_NE(message.find("at most 3000 levels"), std::string::npos) << message;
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

TEST_F(SqlTextTest, SubqueriesAndWithQueriesInFromReadTheirRowsAtEachRun) {
    EXPECT_EQ(Select("SELECT s.n, s.c FROM (SELECT name AS n, COUNT(*) AS c FROM people GROUP BY name) AS s "
                     "WHERE c > 1 OR n = 'cy' ORDER BY n"),
              (Rows{"bob|2", "cy|1"}));
    EXPECT_EQ(Select("SELECT v.No_name1 AS k FROM (VALUES (1), (5)) v ORDER BY k DESC"), (Rows{"5", "1"}));
    // A key outside the select list names a column of the subquery.
    EXPECT_EQ(Select("SELECT n FROM (SELECT name AS n, score AS s FROM people) AS q WHERE s > 0 ORDER BY s DESC"),
              (Rows{"bob", "ann", "dee", "bob"}));
    EXPECT_EQ(Select("WITH w (who, points) AS (SELECT name, score FROM people WHERE score > 15) "
                     "SELECT who FROM w WHERE points < 35 ORDER BY who"),
              (Rows{"ann", "dee"}));
    EXPECT_EQ(Select("WITH w (a, b, c) AS (TABLE people) SELECT c FROM w WHERE a = 2"), (Rows{"10"}));
    EXPECT_EQ(Code("WITH w (a, b) AS (TABLE people) SELECT a FROM w"), 0x88505u);
    EXPECT_EQ(Code("WITH w (a, b) AS (SELECT id FROM people) SELECT a FROM w"), 0x88504u);
    EXPECT_EQ(Code("WITH w (a) AS (SELECT a FROM w) SELECT a FROM w"), 0x0A000u);

    smart_ptr<BoundValues> none(new BoundValues);
    const char* text = "SELECT y FROM (SELECT score * 2 AS y FROM people WHERE score IS NOT NULL) AS d WHERE y > 30";
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    Add({{6, "eve", 16}});
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(), 1u);
    EXPECT_EQ(Select(text), (Rows{"60", "40", "80", "32"}));
}

// The tables a query makes for its rows (copies of subqueries, grouped rows, joined rows) go
// with its cursor; stored tables stay.
TEST_F(SqlTextTest, NoTableOfAQueryOutlivesItsCursor) {
    const auto* kernel = dynamic_cast<const Database_imp*>(db.get());
    ASSERT_NE(kernel, nullptr);
    const u32 tables = db->get_TableCount();
    const u32 derived = kernel->get_DerivedTableCount();
    const char* texts[] = {
        "SELECT n FROM (SELECT name AS n FROM people) AS s ORDER BY n",
        "SELECT name, COUNT(*) FROM people GROUP BY name",
        "SELECT a.name FROM people a JOIN people b ON a.id = b.id",
        "SELECT a.name, s.n FROM people a JOIN (SELECT id AS i, name AS n FROM people) AS s ON a.id = s.i",
        "SELECT DISTINCT a.name FROM people a JOIN people b ON a.id = b.id ORDER BY 1 LIMIT 3",
        "SELECT a.name, a.id + b.id FROM people a JOIN people b ON a.id = b.id",
        "WITH w (k) AS (SELECT id FROM people) SELECT k FROM w",
        "TABLE people",
    };
    for (const char* text : texts) {
        smart_ptr<I_Cursor> cursor = sql->SqlSelect(String(text));
        ASSERT_NE(cursor, nullptr) << text;
        EXPECT_GT(cursor->get_RecordCount(), 0u) << text;
        cursor->Close();
        cursor = nullptr;
        EXPECT_EQ(db->get_TableCount(), tables) << text;
        EXPECT_EQ(kernel->get_DerivedTableCount(), derived) << text;
    }
    EXPECT_EQ(people->get_RecordCount(), 5u);
}

// A table of a database in memory has a negative id, so its OIDs are negative numbers: they
// read, compare, sort, cast and add up as the signed numbers they show.
TEST_F(SqlTextTest, OidsOfATableInMemoryAreNegativeNumbers) {
    const i64 id = people->get_ID();
    ASSERT_LT(id, 0);
    const auto oid = [&](u32 rec) { return std::to_string(id * 4294967296 + rec); };
    EXPECT_EQ(Select("SELECT OID, RecID FROM people WHERE id = 2"), (Rows{oid(2) + "|2"}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM people WHERE OID < 0"), (Rows{"5"}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM people WHERE OID > 0"), (Rows{"0"}));
    EXPECT_EQ(Select(("SELECT id FROM people WHERE OID = " + oid(3)).c_str()), (Rows{"3"}));
    EXPECT_EQ(Select(("SELECT id FROM people WHERE OID BETWEEN " + oid(2) + " AND " + oid(3)).c_str()),
              (Rows{"2", "3"}));
    EXPECT_EQ(Select("SELECT CAST(OID AS LLONG), OID + 1 FROM people WHERE id = 1"), (Rows{oid(1) + "|" + oid(2)}));
    EXPECT_EQ(Select("SELECT MIN(OID), MAX(OID) FROM people"), (Rows{oid(1) + "|" + oid(5)}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM people WHERE OID < CAST(0 AS ULLONG)"), (Rows{"5"}));
    EXPECT_EQ(Select("SELECT id FROM people WHERE OID IN (SELECT OID FROM people WHERE score > 25)"), (Rows{"1", "5"}));
}

}  // namespace
}  // namespace kor::ksql::test
