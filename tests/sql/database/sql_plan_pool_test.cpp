#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/values/value_factory.h"
#include "sql/database/sql_pools.h"
#include "support/code_of.h"
#include "support/sql_database_test.h"

namespace kor::ksql {
namespace {

// A bound value of one kind: a number, a text, or NULL of an integer or a text type.
struct Bound {
    enum class Kind { kLong, kDouble, kText, kNullLong, kNullText } kind;
    double number = 0;
    const char* text = "";
};

Bound Long(i64 n) { return {Bound::Kind::kLong, double(n)}; }
Bound Double(double x) { return {Bound::Kind::kDouble, x}; }
Bound Text(const char* s) { return {Bound::Kind::kText, 0, s}; }
Bound NullLong() { return {Bound::Kind::kNullLong}; }
Bound NullText() { return {Bound::Kind::kNullText}; }

smart_ptr<BoundValues> MakeValues(const std::vector<Bound>& bound) {
    smart_ptr<BoundValues> values(new BoundValues);
    for (const Bound& b : bound) {
        smart_ptr<I_Value> value;
        switch (b.kind) {
            case Bound::Kind::kLong:
                value = internal::CreateValue(kTypeLLong, kValueNullable);
                value->put_LLong(i64(b.number));
                break;
            case Bound::Kind::kDouble:
                value = internal::CreateValue(kTypeDouble, kValueNullable);
                value->put_Double(b.number);
                break;
            case Bound::Kind::kText:
                value = internal::CreateValue(kTypeString, kValueNullable, 20);
                value->put_String(String(b.text));
                break;
            case Bound::Kind::kNullLong:
            case Bound::Kind::kNullText:
                value = internal::CreateValue(b.kind == Bound::Kind::kNullText ? kTypeString : kTypeLLong,
                                              kValueNullable, 20);
                value->put_IsNull(true);
                break;
        }
        values->AddItem(value);
    }
    return values;
}

// The rows of a cursor, "a|b" each, one a line.
std::string RowsOf(I_Cursor& cursor) {
    std::string rows;
    for (bool on = cursor.First(); on; on = cursor.Next()) {
        for (u16 c = 1; c <= cursor.get_FieldCount(); ++c) {
            const smart_ptr<I_Value> value = cursor.get_Field(c)->get_Value();
            if (c > 1) rows += "|";
            rows += value->get_IsNull() ? std::string("NULL") : value->get_String().toUTF8();
        }
        rows += "\n";
    }
    return rows;
}

// Runs query texts with bound values through the plan pool, and again after the pool is
// emptied, so that every answer of a kept plan can be held against that of a new parse.
class PlanPool : public test::SqlDatabaseTest {
protected:
    PlanPool() {
        Run("CREATE TABLE t (id LONG, a LONG, s VARCHAR(10), g LONG)");
        Run("CREATE TABLE u (id LONG, w LONG)");
        for (int i = 1; i <= 6; ++i)
            Run("INSERT INTO t VALUES (" + std::to_string(i) + ", " + std::to_string(i * 10 % 7) + ", 's" +
                std::to_string(i % 3) + "', " + std::to_string(i % 2) + ")");
        Run("INSERT INTO u VALUES (2, 20); INSERT INTO u VALUES (4, 40); INSERT INTO u VALUES (6, 60)");
        Run("CREATE VIEW v AS SELECT id, a FROM t WHERE a > 2");
    }

    I_SqlDatabaseEx& Ex() const { return *query_interface<I_SqlDatabaseEx>(sql.get()); }

    // The rows the query answers, or its failure code.
    std::string Answer(const std::string& text, const std::vector<Bound>& bound) {
        std::string rows;
        const u32 code = test::CodeOf([&] {
            const smart_ptr<I_Cursor> cursor =
                sql->SqlSelect(String(text.c_str()), kDefaultFirstCursorOption, kDefaultCursorLockOption,
                               kDefaultThirdCursorOption, MakeValues(bound));
            rows = cursor ? RowsOf(*cursor) : "no cursor";
        });
        return code != 0 ? "failure " + std::to_string(code) : rows;
    }

    // The answer of a new parse: the pool is emptied first. The plan it leaves serves the next
    // run of the text.
    std::string FreshAnswer(const std::string& text, const std::vector<Bound>& bound) {
        Ex().get_SqlPlanPool()->Clear();
        return Answer(text, bound);
    }
    SqlPlanPool& Pool() const { return *Ex().get_SqlPlanPool(); }

    // The columns (name, type, length) and rows of the text's answer, or its failure's code
    // and words.
    std::string Seen(const std::string& text) {
        try {
            const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String(text.c_str()));
            if (!cursor) return "no cursor";
            std::string seen;
            for (u16 c = 1; c <= cursor->get_FieldCount(); ++c) {
                const smart_ptr<I_Field> field = cursor->get_Field(c);
                seen += field->get_Name().toUTF8() + " " + std::to_string(field->get_Type()) + " " +
                        std::to_string(field->get_MaxLength()) + "; ";
            }
            return seen + "\n" + RowsOf(*cursor);
        } catch (const xException& failure) {
            return "failure " + std::to_string(failure.get_ErrorCode()) + " " + failure.what();
        }
    }

    std::string SeenOnItsOwnParse(const std::string& text) {
        Pool().put_TakesShapes(false);
        const std::string seen = Seen(text);
        Pool().put_TakesShapes(true);
        return seen;
    }
};

struct BoundQuery {
    const char* text;
    std::vector<Bound> values;
};

// The query's text with its values written in for its markers.
std::string WrittenOut(const BoundQuery& query) {
    std::string text;
    size_t next = 0;
    for (const char* c = query.text; *c != 0; ++c) {
        if (*c != '?') {
            text += *c;
            continue;
        }
        const Bound& value = query.values[next++];
        text +=
            value.kind == Bound::Kind::kText ? "'" + std::string(value.text) + "'" : std::to_string(i64(value.number));
    }
    return text;
}

// Queries over one table, a view, a join, a group, subqueries, an order and a limit.
const BoundQuery kQueries[] = {
    {"SELECT a, s FROM t WHERE id = ?", {Long(3)}},
    {"SELECT id, a FROM v WHERE id < ? ORDER BY id", {Long(6)}},
    {"SELECT t.id, u.w FROM t JOIN u ON t.id = u.id WHERE t.a >= ? ORDER BY 1", {Long(0)}},
    {"SELECT COUNT(*), SUM(a), MAX(s) FROM t WHERE a >= ?", {Long(2)}},
    {"SELECT g, COUNT(*), SUM(a) FROM t WHERE id > ? GROUP BY g ORDER BY g", {Long(1)}},
    {"SELECT id FROM t WHERE a = (SELECT MAX(a) FROM t) AND id > ?", {Long(0)}},
    {"SELECT id FROM t WHERE id IN (SELECT id FROM u) AND a < ? ORDER BY id", {Long(9)}},
    {"SELECT DISTINCT s FROM t WHERE id >= ? ORDER BY s LIMIT 2", {Long(2)}},
    {"SELECT id, a * ? FROM t WHERE s = ? ORDER BY id", {Long(3), Text("s1")}},
    {"SELECT id FROM t WHERE id < ? UNION SELECT id FROM u ORDER BY 1", {Long(3)}},
};

class KeptPlan : public PlanPool, public testing::WithParamInterface<BoundQuery> {};

// Each change of what a query's text means, or of the rows it reads, is followed by a run of
// the query from its kept plan, held against a new parse of it; and so is the query with its
// values written in, from the plan of its shape.
TEST_P(KeptPlan, AnswersAsANewParseAfterEveryChange) {
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"nothing", [] {}},
        {"rows added", [&] { Run("INSERT INTO t VALUES (7, 5, 's1', 1); INSERT INTO u VALUES (7, 70)"); }},
        {"rows changed", [&] { Run("UPDATE t SET a = a + 1 WHERE id > 2; UPDATE u SET w = 0 WHERE id = 4"); }},
        {"rows removed", [&] { Run("DELETE FROM t WHERE id = 3; DELETE FROM u WHERE id = 2"); }},
        {"index added", [&] { Run("CREATE INDEX t_id ON t (id); CREATE INDEX t_s ON t (s)"); }},
        {"index dropped", [&] { Run("DROP INDEX t_id ON t"); }},
        {"column added", [&] { Run("ALTER TABLE t ADD z LONG"); }},
        {"column retyped", [&] { Run("ALTER TABLE t MODIFY a DOUBLE"); }},
        {"view replaced", [&] { Run("DROP VIEW v; CREATE VIEW v AS SELECT id, a + 100 AS a FROM t"); }},
        {"table replaced",
         [&] {
             Run("DROP TABLE u; CREATE TABLE u (id LONG, w LONG)");
             Run("INSERT INTO u VALUES (1, 11); INSERT INTO u VALUES (5, 55)");
         }},
        {"table renamed", [&] { Run("ALTER TABLE u RENAME AS u2; CREATE TABLE u (id LONG, w LONG)"); }},
        {"database closed and opened",
         [&] {
             db->Close();
             db->Open();
         }},
        {"view dropped", [&] { Run("DROP VIEW v"); }},
        {"column dropped", [&] { Run("ALTER TABLE t DROP s"); }},
    };
    const BoundQuery& query = GetParam();
    FreshAnswer(query.text, query.values);
    // The same query with its values written in, whose shape has a plan after two runs.
    const std::string written = WrittenOut(query);
    Seen(written);
    Seen(written);
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        EXPECT_EQ(Seen(written), SeenOnItsOwnParse(written));
        const u32 reusedBefore = Ex().get_PlanReuseCount();
        const std::string kept = Answer(query.text, query.values);
        // Rows are no part of a plan: a change of them leaves it serving.
        if (std::string(name) == "nothing" || std::string(name).starts_with("rows")) {
            EXPECT_EQ(Ex().get_PlanReuseCount(), reusedBefore + 1);
        }
        EXPECT_EQ(kept, FreshAnswer(query.text, query.values));
    }
}

INSTANTIATE_TEST_SUITE_P(Queries, KeptPlan, testing::ValuesIn(kQueries));

// A plan made with a value of one kind serves values of other kinds and NULL as a new parse
// with them would, failures included.
TEST_F(PlanPool, AKeptPlanTakesValuesOfAnyKindAsANewParseDoes) {
    const char* texts[] = {
        "SELECT id FROM t WHERE id = ? ORDER BY id",
        "SELECT id FROM t WHERE a < ? ORDER BY id",
        "SELECT id FROM t WHERE s = ? ORDER BY id",
        "SELECT id FROM t WHERE s LIKE ? ORDER BY id",
        "SELECT id FROM t WHERE id IN (?, 5) ORDER BY id",
        "SELECT id FROM t WHERE a BETWEEN ? AND 5 ORDER BY id",
        "SELECT id FROM t WHERE ? IS NULL ORDER BY id",
        "SELECT id, a + ? FROM t WHERE id < 4 ORDER BY id",
        "SELECT id, COALESCE(?, s) FROM t WHERE id < 3 ORDER BY id",
        "SELECT COUNT(*) FROM t WHERE id <> ?",
    };
    const Bound kinds[] = {
        Long(3),    Double(2.5), Double(3), Text("3"), Text("s2"), Text("s%"), Text("a text of 19 units"),
        NullLong(), NullText()};
    for (const char* text : texts) {
        for (const Bound& first : kinds) {
            FreshAnswer(text, {first});
            for (const Bound& next : kinds) {
                SCOPED_TRACE(std::string(text) + ", value " + std::to_string(&first - kinds) + " then " +
                             std::to_string(&next - kinds));
                const std::string kept = Answer(text, {next});
                EXPECT_EQ(kept, FreshAnswer(text, {next}));
                // The new parse took the pool's place: the first value's plan comes back.
                FreshAnswer(text, {first});
            }
        }
    }
}

// A text takes one bound value for each marker, "?" or ":n", however it is run: a value too
// many or too few is refused with both counts before anything runs, also where a plan of the
// text with the right count is kept.
TEST_F(PlanPool, RefusesMoreOrFewerValuesThanTheTextHasMarkers) {
    Run("CREATE PROCEDURE setA(IN v LONG, IN k LONG) BEGIN UPDATE t SET a = v WHERE id = k; END");
    using Road = std::function<void(const String&, const smart_ptr<BoundValues>&)>;
    const std::pair<const char*, Road> roads[] = {
        {"SqlExecute",
         [&](const String& text, const smart_ptr<BoundValues>& values) { sql->SqlExecute(text, values); }},
        {"SqlSelect",
         [&](const String& text, const smart_ptr<BoundValues>& values) { sql->SqlSelect(text, 2, 1, 1, values); }},
        {"SqlQuery",
         [&](const String& text, const smart_ptr<BoundValues>& values) { sql->SqlQuery(text, 2, 1, 1, values); }},
    };
    // Each text with the number of values it takes.
    const std::pair<const char*, u32> cases[] = {
        {"UPDATE t SET a = ? WHERE id = ?", 2},
        {"UPDATE t SET a = :2 WHERE id = :1", 2},
        {"UPDATE t SET a = ? WHERE id = :3", 3},
        {"UPDATE t SET a = 0 WHERE id = ?; UPDATE t SET a = 0 WHERE id = ?", 1},
        {"CALL setA(?, ?)", 2},
        {"UPDATE t SET a = 0 WHERE id = 1", 0},
    };
    const std::string before = Answer("SELECT id, a FROM t ORDER BY id", {});
    for (const auto& [roadName, road] : roads) {
        for (const auto& [text, markers] : cases) {
            // The right count runs and leaves its plan; the rows are put back as they were.
            std::vector<Bound> right(markers, Long(99));
            road(String(text), MakeValues(right));
            Run("DELETE FROM t");
            for (int i = 1; i <= 6; ++i)
                Run("INSERT INTO t VALUES (" + std::to_string(i) + ", " + std::to_string(i * 10 % 7) + ", 's" +
                    std::to_string(i % 3) + "', " + std::to_string(i % 2) + ")");
            for (const u32 given : {markers + 1, markers == 0 ? 2u : markers - 1}) {
                SCOPED_TRACE(std::string(roadName) + ": " + text + ", " + std::to_string(given) + " values");
                std::string words;
                const u32 code = test::CodeOf([&] {
                    try {
                        road(String(text), MakeValues(std::vector<Bound>(given, Long(1))));
                    } catch (const xException& failure) {
                        words = failure.what();
                        throw;
                    }
                });
                EXPECT_EQ(code, 0x07001u);
                const auto count = [](u32 n, const char* what) {
                    return (n == 0 ? std::string("no") : std::to_string(n)) + " " + what;
                };
                EXPECT_NE(words.find(count(markers, "parameter marker")), std::string::npos) << words;
                EXPECT_NE(words.find(count(given, "value")), std::string::npos) << words;
                EXPECT_EQ(Answer("SELECT id, a FROM t ORDER BY id", {}), before);
            }
        }
    }
}

// A number bound against a date is refused as a number written there is, whether the plan is
// new or was made with a text for the date; and a text bound there still finds the dates.
TEST_F(PlanPool, RefusesANumberBoundAgainstADateInAKeptPlanToo) {
    Run("CREATE TABLE days (id LONG, d DATE)");
    Run("INSERT INTO days VALUES (1, '1999-12-31'); INSERT INTO days VALUES (2, '2020-02-28')");
    const std::string refused = "failure " + std::to_string(0x0A000);
    for (const char* text :
         {"SELECT id FROM days WHERE d > ? ORDER BY id", "SELECT id FROM days WHERE d IN (?, '2001-01-01')"}) {
        SCOPED_TRACE(text);
        FreshAnswer(text, {Text("2000-01-01")});
        EXPECT_EQ(Answer(text, {Long(20000101)}), refused);
        EXPECT_EQ(FreshAnswer(text, {Double(20000101)}), refused);
    }
    EXPECT_EQ(Answer("SELECT id FROM days WHERE d > ? ORDER BY id", {Text("2000-01-01")}), "2\n");
    EXPECT_EQ(FreshAnswer("SELECT id, d + ? FROM days", {Long(1)}), refused);
}

// The rows a cursor shows are those of its own run: a later run of the same text with other
// values neither changes them nor shares them.
TEST_F(PlanPool, ACursorKeepsTheRowsOfItsRunWhileTheTextRunsAgain) {
    const String text("SELECT id, a * ? FROM t WHERE id <= ? ORDER BY id");
    const auto select = [&](std::vector<Bound> bound) {
        return sql->SqlSelect(text, kDefaultFirstCursorOption, kDefaultCursorLockOption, kDefaultThirdCursorOption,
                              MakeValues(bound));
    };
    const smart_ptr<I_Cursor> first = select({Long(2), Long(2)});
    const smart_ptr<I_Cursor> second = select({Long(100), Long(3)});
    // a is i * 10 % 7: 3, 6, 2.
    EXPECT_EQ(RowsOf(*second), "1|300\n2|600\n3|200\n");
    EXPECT_EQ(RowsOf(*first), "1|6\n2|12\n");
    first->Close();
    const u32 reusedBefore = Ex().get_PlanReuseCount();
    const smart_ptr<I_Cursor> third = select({Long(1), Long(1)});
    EXPECT_EQ(RowsOf(*third), "1|3\n");
    EXPECT_EQ(RowsOf(*second), "1|300\n2|600\n3|200\n");
    EXPECT_EQ(Ex().get_PlanReuseCount(), reusedBefore + 1);
}

// SqlQuery and SqlSelect share SqlExecute's plans: a text parsed by one is served to the others
// that call it with the same cursor options, each with the answer of its own call. Other options
// are another plan, since the subqueries of a plan keep those of the call that checked it.
TEST_F(PlanPool, EveryCallSharesThePlansOfItsCursorOptions) {
    const String update("UPDATE t SET g = g WHERE id > ?");
    const smart_ptr<QueryResult> counted = sql->SqlQuery(update, 2, 1, 1, MakeValues({Long(4)}));
    ASSERT_EQ(counted->get_Kind(), QueryResult::Kind::kULong);
    EXPECT_EQ(counted->get_ULong(), 2u);
    EXPECT_EQ(sql->SqlExecute(update, MakeValues({Long(1)})), 5u);
    EXPECT_EQ(Ex().get_PlanReuseCount(), 1u);

    const String text("SELECT id FROM t WHERE id > ? ORDER BY id");
    const smart_ptr<I_Cursor> readOnly = sql->SqlSelect(text, 2, 2, 1, MakeValues({Long(4)}));
    EXPECT_TRUE(readOnly->get_IsReadOnly());
    EXPECT_EQ(RowsOf(*readOnly), "5\n6\n");
    readOnly->Close();
    const smart_ptr<QueryResult> writable = sql->SqlQuery(text, 2, 1, 1, MakeValues({Long(5)}));
    ASSERT_EQ(writable->get_Kind(), QueryResult::Kind::kCursor);
    EXPECT_FALSE(writable->get_Cursor()->get_IsReadOnly());
    EXPECT_EQ(RowsOf(*writable->get_Cursor()), "6\n");
    EXPECT_EQ(Ex().get_PlanReuseCount(), 1u);
    writable->get_Cursor()->Close();
    const smart_ptr<QueryResult> again = sql->SqlQuery(text, 2, 2, 1, MakeValues({Long(3)}));
    ASSERT_EQ(again->get_Kind(), QueryResult::Kind::kCursor);
    EXPECT_TRUE(again->get_Cursor()->get_IsReadOnly());
    EXPECT_EQ(RowsOf(*again->get_Cursor()), "4\n5\n6\n");
    EXPECT_EQ(Ex().get_PlanReuseCount(), 2u);
}

// A host that refills the same value objects between runs gets the answer of a new parse for
// each: a longer text than the plan was checked with, NULL, and an array of other kinds in
// between.
TEST_F(PlanPool, AHostThatRefillsItsValueObjectsGetsTheAnswersOfNewParses) {
    const char* const text = "SELECT id, COALESCE(?, s) || 'x' FROM t WHERE id < ? ORDER BY id";
    const smart_ptr<BoundValues> kept = MakeValues({Text("a"), Long(2)});
    const auto run = [&](const smart_ptr<BoundValues>& values) {
        const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String(text), kDefaultFirstCursorOption,
                                                          kDefaultCursorLockOption, kDefaultThirdCursorOption, values);
        return RowsOf(*cursor);
    };
    const std::vector<std::pair<Bound, i64>> refills = {
        {Text("a"), 2}, {Text("a text of 19 units"), 3}, {Text(""), 2}, {NullText(), 4}, {Text("bc"), 3}};
    for (const auto& [first, second] : refills) {
        SCOPED_TRACE(std::string(first.text) + " " + std::to_string(second));
        if (first.kind == Bound::Kind::kNullText)
            kept->get_Item(1)->put_IsNull(true);
        else
            kept->get_Item(1)->put_String(String(first.text));
        kept->get_Item(2)->put_LLong(second);
        const std::string answer = run(kept);
        EXPECT_EQ(answer, FreshAnswer(text, {first, Long(second)}));
        // The plan of the fresh parse has other objects; the host's come back to it.
        EXPECT_EQ(run(kept), answer);
        EXPECT_EQ(run(MakeValues({Text("another"), Double(4.5)})), FreshAnswer(text, {Text("another"), Double(4.5)}));
        EXPECT_EQ(run(kept), answer);
    }
}

// A bound INSERT ... SELECT made with an integer keeps the fraction of a later decimal value.
TEST_F(PlanPool, ABoundInsertTakesAValueOfAnotherKindWhole) {
    Run("CREATE TABLE r (n DOUBLE)");
    const String text("INSERT INTO r SELECT a + ? FROM t WHERE id = 1");
    sql->SqlExecute(text, MakeValues({Long(3)}));
    sql->SqlExecute(text, MakeValues({Double(0.5)}));
    sql->SqlExecute(text, MakeValues({Long(1)}));
    // a is 3 in record 1.
    EXPECT_EQ(Answer("SELECT n FROM r ORDER BY n", {}), "3.5\n4\n6\n");
}

// Two databases keep plans apart: the same text answers from each one's own rows.
TEST_F(PlanPool, EachDatabaseAnswersFromItsOwnRows) {
    test::StoragePlace otherPlace;
    const smart_ptr<I_SqlDatabase> other = CreateSqlDatabase(kStorageDisk);
    const smart_ptr<I_Database> otherDb = query_interface<I_Database>(other.get());
    otherDb->put_Location(otherPlace.Location("other"));
    otherDb->Create();
    other->SqlExecute(String("CREATE TABLE t (id LONG, a LONG); INSERT INTO t VALUES (3, 33)"));
    const String text("SELECT a FROM t WHERE id = ?");
    for (int round = 0; round < 2; ++round) {
        const smart_ptr<I_Cursor> here = sql->SqlSelect(text, 2, 1, 1, MakeValues({Long(3)}));
        EXPECT_EQ(RowsOf(*here), "2\n");
        const smart_ptr<I_Cursor> there = other->SqlSelect(text, 2, 1, 1, MakeValues({Long(3)}));
        EXPECT_EQ(RowsOf(*there), "33\n");
    }
    otherDb->Close();
}

// A look-up run over and over from its plan answers each run as the same text with its value
// written in, parsed anew, does: after rows change, after schema changes and a reopen, for keys
// that find no row, and for each of several cursor options.
TEST_F(PlanPool, ALookUpRunOverAndOverAnswersEachRunAfresh) {
    const char* const text = "SELECT a, s FROM t WHERE id = ?";
    // The columns as the cursor shows them before its first move, then its rows.
    const auto shown = [](I_Cursor& cursor) {
        std::string columns;
        for (u16 c = 1; c <= cursor.get_FieldCount(); ++c) {
            const smart_ptr<I_Value> value = cursor.get_Field(c)->get_Value();
            columns += (value->get_IsNull() ? std::string("NULL") : value->get_String().toUTF8()) + " ";
        }
        return columns + "/ " + RowsOf(cursor);
    };
    const auto written = [&](i64 id) { return shown(*Select("SELECT a, s FROM t WHERE id = " + std::to_string(id))); };
    const auto runs = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const i64 id : {3, 4, 3, 9, 3, 1, 1}) {
            const std::string expected = written(id);
            const smart_ptr<I_Cursor> cursor =
                sql->SqlSelect(String(text), kDefaultFirstCursorOption, kDefaultCursorLockOption,
                               kDefaultThirdCursorOption, MakeValues({Long(id)}));
            EXPECT_EQ(shown(*cursor), expected) << id;
        }
        // NULL is a value of the same kind, which no key equals; the next key is found again.
        EXPECT_EQ(RowsOf(*sql->SqlSelect(String(text), kDefaultFirstCursorOption, kDefaultCursorLockOption,
                                         kDefaultThirdCursorOption, MakeValues({NullLong()}))),
                  "");
        const std::string three = written(3);
        EXPECT_EQ(shown(*sql->SqlSelect(String(text), kDefaultFirstCursorOption, kDefaultCursorLockOption,
                                        kDefaultThirdCursorOption, MakeValues({Long(3)}))),
                  three);
    };
    runs("first");
    const u32 reusedBefore = Ex().get_PlanReuseCount();
    runs("again");
    EXPECT_EQ(Ex().get_PlanReuseCount(), reusedBefore + 9);
    Run("UPDATE t SET a = 100, s = 'x' WHERE id = 3");
    runs("row changed");
    Run("DELETE FROM t WHERE id = 4; INSERT INTO t VALUES (9, 90, 's9', 0)");
    runs("rows removed and added");
    Run("CREATE INDEX t_id ON t (id)");
    runs("index added");
    Run("ALTER TABLE t ADD z LONG");
    runs("column added");
    db->Close();
    db->Open();
    runs("reopened");
    for (const u32 lock : {1u, 2u, 3u}) {
        for (const i64 id : {1, 3, 9, 3}) {
            const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String(text), 2, lock, 1, MakeValues({Long(id)}));
            EXPECT_EQ(shown(*cursor), written(id)) << lock << " " << id;
        }
    }
}

// What a host keeps of a look-up's cursor (its table, a column, a column's value) shows that
// run's row after the text ran again; and the table the look-up read may be dropped between
// runs.
TEST_F(PlanPool, WhatAHostKeepsOfALookUpStaysAsItsRunLeftIt) {
    const String text("SELECT a, s FROM t WHERE id = ?");
    const auto select = [&](i64 id) {
        return sql->SqlSelect(text, kDefaultFirstCursorOption, kDefaultCursorLockOption, kDefaultThirdCursorOption,
                              MakeValues({Long(id)}));
    };
    // a is id * 10 % 7.
    for (const i64 id : {1, 2, 3}) select(id);
    smart_ptr<I_Table> table;
    smart_ptr<I_Field> column;
    smart_ptr<I_Value> value;
    {
        const smart_ptr<I_Cursor> cursor = select(4);
        ASSERT_TRUE(cursor->Next());
        table = cursor->get_Table();
        column = cursor->get_Field(u16(1));
        value = cursor->get_Field(u16(2))->get_Value();
    }
    const auto heldRows = [&] {
        return std::to_string(table->get_Field(u16(1))->get_Value()->get_Long()) + " " +
               std::to_string(column->get_Value()->get_Long()) + " " + value->get_String().toUTF8();
    };
    EXPECT_EQ(heldRows(), "5 5 s1");
    for (const i64 id : {5, 6, 5}) {
        const smart_ptr<I_Cursor> cursor = select(id);
        EXPECT_EQ(RowsOf(*cursor), std::to_string(id * 10 % 7) + "|s" + std::to_string(id % 3) + "\n");
        EXPECT_EQ(heldRows(), "5 5 s1");
    }
    table = nullptr;
    column = nullptr;
    value = nullptr;
    for (const i64 id : {6, 1}) select(id);
    Run("DROP VIEW v");
    EXPECT_EQ(FailureCode("DROP TABLE t"), 0u);
    EXPECT_TRUE(Answer("SELECT a, s FROM t WHERE id = ?", {Long(1)}).starts_with("failure "));
}

// A host drops or changes a table that a kept plan has read, through the database's own calls
// rather than SQL.
TEST_F(PlanPool, AHostDropsATableThatAKeptPlanRead) {
    for (const i64 id : {2, 3}) EXPECT_EQ(Answer("SELECT a, s FROM t WHERE id = ?", {Long(id)}).empty(), false);
    EXPECT_EQ(Answer("SELECT w FROM u WHERE id = ?", {Long(4)}), "40\n");
    Run("DROP VIEW v");
    EXPECT_EQ(test::CodeOf([&] { db->DropTable(db->get_Table(String("t"))); }), 0u);
    EXPECT_EQ(test::CodeOf([&] { db->DropTable(db->get_Table(String("u"))); }), 0u);
    EXPECT_TRUE(Answer("SELECT a, s FROM t WHERE id = ?", {Long(1)}).starts_with("failure "));
    // A table of the same name made again answers from its own rows.
    Run("CREATE TABLE u (w LONG, id LONG)");
    Run("INSERT INTO u VALUES (7, 4)");
    EXPECT_EQ(Answer("SELECT w FROM u WHERE id = ?", {Long(4)}), "7\n");
    const smart_ptr<I_Table> u = db->get_Table(String("u"));
    u->DropField(u->get_Field(String("w")));
    EXPECT_TRUE(Answer("SELECT w FROM u WHERE id = ?", {Long(4)}).starts_with("failure "));
}

// A look-up reads the table that bears its name at the run, renamed by SQL or by the host, and
// the rows of the same table while no name changes.
TEST_F(PlanPool, ALookUpReadsTheTableThatBearsItsNameAtTheRun) {
    const std::string text = "SELECT w FROM u WHERE id = ?";
    for (int run = 0; run < 3; ++run) EXPECT_EQ(Answer(text, {Long(4)}), "40\n");
    Run("ALTER TABLE u RENAME AS u_old");
    EXPECT_TRUE(Answer(text, {Long(4)}).starts_with("failure "));
    Run("CREATE TABLE u (w LONG, id LONG); INSERT INTO u VALUES (7, 4)");
    for (int run = 0; run < 2; ++run) EXPECT_EQ(Answer(text, {Long(4)}), "7\n");
    EXPECT_EQ(Answer("SELECT w FROM u_old WHERE id = ?", {Long(4)}), "40\n");
    db->get_Table(String("u"))->put_Name(String("u_new"));
    db->get_Table(String("u_old"))->put_Name(String("u"));
    for (int run = 0; run < 2; ++run) EXPECT_EQ(Answer(text, {Long(4)}), "40\n");
    EXPECT_EQ(Answer("SELECT w FROM u_new WHERE id = ?", {Long(4)}), "7\n");
}

// Rows a host writes through the table's own calls show in the next run of a kept look-up.
TEST_F(PlanPool, AKeptLookUpSeesTheRowsAHostWrites) {
    const std::string text = "SELECT a, s FROM t WHERE id = ?";
    EXPECT_EQ(Answer(text, {Long(9)}), "");
    const smart_ptr<I_Table> t = db->get_Table(String("t"));
    t->get_Field(String("id"))->get_ValueForChange(kChangeWithoutOldValue)->put_Long(9);
    t->get_Field(String("a"))->get_ValueForChange(kChangeWithoutOldValue)->put_Long(90);
    t->get_Field(String("s"))->get_ValueForChange(kChangeWithoutOldValue)->put_String(String("h"));
    t->AddRecord();
    EXPECT_EQ(Answer(text, {Long(9)}), "90|h\n");
    t->put_RecID(2);
    t->get_Field(String("id"))->get_ValueForChange(kKeepOldValue)->put_Long(9);
    t->UpdateRecord(2);
    EXPECT_EQ(Answer(text, {Long(9)}), "6|s2\n90|h\n");
    EXPECT_EQ(Answer(text, {Long(2)}), "");
    t->DeleteRecord(2);
    EXPECT_EQ(Answer(text, {Long(9)}), "90|h\n");
}

// The first order by a column makes the engine its own index and ranks of the column's values,
// which change no text's meaning: the kept plans serve on, those that order or search that column
// included.
TEST_F(PlanPool, KeepsItsPlansWhenAColumnIsFirstOrdered) {
    const BoundQuery queries[] = {{"SELECT a, s FROM t WHERE id = ?", {Long(3)}},
                                  {"SELECT id, a FROM t WHERE id > ? ORDER BY g DESC, a", {Long(1)}}};
    for (const BoundQuery& query : queries) Answer(query.text, query.values);
    EXPECT_EQ(Seen("SELECT id FROM t ORDER BY s, id DESC"), "id 8 4; \n6\n3\n4\n1\n5\n2\n");
    std::vector<std::string> kept;
    const u32 reusedBefore = Ex().get_PlanReuseCount();
    for (const BoundQuery& query : queries) kept.push_back(Answer(query.text, query.values));
    EXPECT_EQ(Ex().get_PlanReuseCount(), reusedBefore + 2);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], FreshAnswer(queries[i].text, queries[i].values));
}

// ---- texts without bound values that differ in the values they compare only

// Texts without bound values over a table of numbers, texts, doubles and dates.
class ShapePlans : public PlanPool {
protected:
    ShapePlans() {
        Run("CREATE TABLE k (id LLONG, n LONG, s VARCHAR(10), r DOUBLE, day DATE)");
        Run("INSERT INTO k VALUES (1, 10, '12', 1.5, '2020-01-01'); INSERT INTO k VALUES (2, 20, 'ab', 2.5, NULL)");
        Run("INSERT INTO k VALUES (3, 30, '7', -0.5, '2021-06-30'); INSERT INTO k VALUES (4, NULL, 'it''s', NULL, "
            "NULL)");
        Run("INSERT INTO k VALUES (2147483648, 40, 'big', 1e10, NULL)");
    }

    // Runs the texts in turn through the shapes' plans; each shows what its own parse shows.
    // Answers how many of them a kept plan served.
    u32 RunAgainstOwnParses(const std::vector<std::string>& texts) {
        const u32 before = Pool().get_ShapeReuseCount();
        for (const std::string& text : texts) EXPECT_EQ(Seen(text), SeenOnItsOwnParse(text)) << text;
        return Pool().get_ShapeReuseCount() - before;
    }
};

struct ShapedTexts {
    const char* what;
    std::vector<std::string> texts;
    u32 served;  // by a kept plan
};

void PrintTo(const ShapedTexts& texts, std::ostream* out) { *out << texts.what; }

// A shape earns a plan at its second text, which the third and later ones take; texts that
// differ in a literal that shapes the plan or the result, or in the kind of a compared value,
// are other shapes and take a plan of their own.
const ShapedTexts kShapedTexts[] = {
    {"a key",
     {"SELECT n, s FROM k WHERE id = 1", "SELECT n, s FROM k WHERE id = 2", "SELECT n, s FROM k WHERE id = 3",
      "SELECT n, s FROM k WHERE id = 9", "SELECT n, s FROM k WHERE id = 4"},
     3},
    {"a literal of the select list",
     {"SELECT 5, n FROM k WHERE id = 1", "SELECT 6, n FROM k WHERE id = 1", "SELECT 7, n FROM k WHERE id = 2",
      "SELECT 7, n FROM k WHERE id = 3", "SELECT 77, n FROM k WHERE id = 3", "SELECT 'x', n FROM k WHERE id = 3"},
     1},
    {"LIMIT, OFFSET and ORDER BY positions",
     {"SELECT id, n FROM k WHERE id > 2 ORDER BY 2 DESC LIMIT 3", "SELECT id, n FROM k WHERE id > 1 ORDER BY 1 LIMIT 2",
      "SELECT id, n FROM k WHERE id > 0 ORDER BY 1 LIMIT 3",
      "SELECT id, n FROM k WHERE id > 0 ORDER BY 1 LIMIT 3 OFFSET 1",
      "SELECT id, n FROM k WHERE id > 0 ORDER BY 1 LIMIT 1 OFFSET 2",
      "SELECT id, n FROM k WHERE id > 1 ORDER BY 1 LIMIT 3"},
     1},
    {"CAST targets and lengths, function arguments",
     {"SELECT CAST(n AS VARCHAR(3)) FROM k WHERE id = 1", "SELECT CAST(n AS VARCHAR(1)) FROM k WHERE id = 2",
      "SELECT CAST(n AS DOUBLE) FROM k WHERE id = 3", "SELECT SUBSTRING(s, 1, 2) FROM k WHERE id = 4",
      "SELECT SUBSTRING(s, 2, 1) FROM k WHERE id = 4", "SELECT SUBSTRING(s, 2, 5) FROM k WHERE id = 4"},
     0},
    {"literals of expressions and constant conditions",
     {"SELECT id FROM k WHERE n + 1 = 21", "SELECT id FROM k WHERE n + 1 = 31", "SELECT id FROM k WHERE n = 10 + 10",
      "SELECT id FROM k WHERE n = 20 + 10", "SELECT id FROM k WHERE 1 = 1 AND id = 2",
      "SELECT id FROM k WHERE 1 = 2 AND id = 2", "SELECT id FROM k WHERE NULL = 5", "SELECT id FROM k WHERE NULL = 6",
      "SELECT id FROM k WHERE n = -10", "SELECT id FROM k WHERE n = -20", "SELECT id FROM k WHERE n = -30"},
     0},
    {"a compared literal outside WHERE",
     {"SELECT (n = 10) FROM k WHERE id < 3", "SELECT (n = 20) FROM k WHERE id < 3",
      "SELECT (n = 30) FROM k WHERE id < 3", "SELECT id FROM k WHERE id IN (SELECT id FROM k WHERE n = 10)",
      "SELECT id FROM k WHERE id IN (SELECT id FROM k WHERE n = 20)",
      "SELECT id FROM k WHERE id IN (SELECT id FROM k WHERE n = 30)",
      "SELECT s, COUNT(*) FROM k GROUP BY s HAVING s = 'ab'", "SELECT s, COUNT(*) FROM k GROUP BY s HAVING s = '12'",
      "SELECT s, COUNT(*) FROM k GROUP BY s HAVING s = 'xy'"},
     0},
    {"integers of 32 and 64 bits",
     {"SELECT n FROM k WHERE id = 2147483647", "SELECT n FROM k WHERE id = 2147483648",
      "SELECT n FROM k WHERE id = 2147483646", "SELECT n FROM k WHERE id = 9223372036854775807",
      "SELECT n FROM k WHERE id = 9223372036854775808", "SELECT n FROM k WHERE id = 18446744073709551615",
      "SELECT n FROM k WHERE id = 99999999999999999999", "SELECT n FROM k WHERE id = 3",
      "SELECT n FROM k WHERE id = 2147483649", "SELECT n FROM k WHERE id = 00000000000000000000002"},
     3},
    {"numbers of other kinds and texts against a number column",
     {"SELECT id FROM k WHERE id = 2", "SELECT id FROM k WHERE id = 2.0", "SELECT id FROM k WHERE id = 2.5",
      "SELECT id FROM k WHERE id = 1e0", "SELECT id FROM k WHERE id = .3e1", "SELECT id FROM k WHERE id = 3.",
      "SELECT id FROM k WHERE id = 2e", "SELECT id FROM k WHERE id = 1e400", "SELECT id FROM k WHERE id = '2'",
      "SELECT id FROM k WHERE id = '3'", "SELECT id FROM k WHERE id = 'x'", "SELECT id FROM k WHERE id = 1"},
     3},
    {"texts of other lengths and numbers against a text column",
     {"SELECT id FROM k WHERE s = '12'", "SELECT id FROM k WHERE s = 'ab'", "SELECT id FROM k WHERE s = '7'",
      "SELECT id FROM k WHERE s = ''", "SELECT id FROM k WHERE s = 'a text longer than the column'",
      "SELECT id FROM k WHERE s = 'xy'", "SELECT id FROM k WHERE s = 'it''s'", "SELECT id FROM k WHERE s = 'it\\'s'",
      "SELECT id FROM k WHERE s = 12", "SELECT id FROM k WHERE s = 7", "SELECT id FROM k WHERE s = 8",
      "SELECT id FROM k WHERE s = 12.0", "SELECT id FROM k WHERE s = 'A'"},
     1},
    {"texts against a date column, numbers against a double one",
     {"SELECT id FROM k WHERE day = '2020-01-01'", "SELECT id FROM k WHERE day = '2021-06-30'",
      "SELECT id FROM k WHERE day = '2021-13-30'", "SELECT id FROM k WHERE r > 1", "SELECT id FROM k WHERE r > 2",
      "SELECT id FROM k WHERE r > 1.5", "SELECT id FROM k WHERE r > -1.5", "SELECT id FROM k WHERE r < 2.25",
      "SELECT id FROM k WHERE r > 3"},
     1},
    {"IN lists and BETWEEN",
     {"SELECT id FROM k WHERE id IN (1, 3) ORDER BY id", "SELECT id FROM k WHERE id IN (2, 4) ORDER BY id",
      "SELECT id FROM k WHERE id IN (2, 2) ORDER BY id", "SELECT id FROM k WHERE id NOT IN (1, 2) ORDER BY id",
      "SELECT id FROM k WHERE id NOT IN (3, 3) ORDER BY id", "SELECT id FROM k WHERE id BETWEEN 2 AND 3",
      "SELECT id FROM k WHERE id BETWEEN 3 AND 3", "SELECT id FROM k WHERE id BETWEEN 3 AND 2",
      "SELECT id FROM k WHERE id NOT BETWEEN 1 AND 2", "SELECT id FROM k WHERE id NOT BETWEEN 4 AND 1",
      "SELECT id FROM k WHERE id IN (1, 2, 3)", "SELECT id FROM k WHERE id IN (1, 2, 3.5)",
      "SELECT id FROM k WHERE id IN (3, 2, 1)", "SELECT id FROM k WHERE id IN (4, 4, 4)"},
     3},
    {"comments, quoted names and clauses after the value",
     {"SELECT n /* id = 5 */ FROM k WHERE id = 2 -- or 3", "SELECT n /* id = 5 */ FROM k WHERE id = 3 -- or 3",
      "SELECT n /* id = 5 */ FROM k WHERE id = 1 -- or 3", "SELECT \"n\" FROM k WHERE [id] = 1 OR `id` = 2",
      "SELECT \"n\" FROM k WHERE [id] = 2 OR `id` = 3", "SELECT \"n\" FROM k WHERE [id] = 3 OR `id` = 4",
      "SELECT n FROM k WHERE (id = 1 OR n >= 30) AND s <> 'x' ORDER BY n DESC",
      "SELECT n FROM k WHERE (id = 2 OR n >= 40) AND s <> 'y' ORDER BY n DESC",
      "SELECT n FROM k WHERE (id = 3 OR n >= 10) AND s <> '7' ORDER BY n DESC", "SELECT n FROM k WHERE id=1;",
      "SELECT n FROM k WHERE id=2;", "SELECT n FROM k WHERE id=3;"},
     4},
    {"failures of a run with the new values",
     {"SELECT CAST(s AS LONG) FROM k WHERE id = 1", "SELECT CAST(s AS LONG) FROM k WHERE id = 3",
      "SELECT CAST(s AS LONG) FROM k WHERE id = 2", "SELECT CAST(s AS LONG) FROM k WHERE id = 1",
      "SELECT CAST(s AS LONG) FROM k WHERE id = 3", "SELECT CAST(s AS LONG) FROM k WHERE id = 9"},
     1},
    {"joins and views",
     {"SELECT t.id, u.w FROM t JOIN u ON t.id = u.id WHERE u.w > 20 ORDER BY 1",
      "SELECT t.id, u.w FROM t JOIN u ON t.id = u.id WHERE u.w > 40 ORDER BY 1",
      "SELECT t.id, u.w FROM t JOIN u ON t.id = u.id WHERE u.w > 0 ORDER BY 1",
      "SELECT t.id, u.w FROM t, u WHERE t.id = u.id AND t.a = 6 ORDER BY 1",
      "SELECT t.id, u.w FROM t, u WHERE t.id = u.id AND t.a = 5 ORDER BY 1",
      "SELECT t.id, u.w FROM t, u WHERE t.id = u.id AND t.a = 4 ORDER BY 1", "SELECT id, a FROM v WHERE id = 2",
      "SELECT id, a FROM v WHERE id = 4", "SELECT id, a FROM v WHERE id = 5"},
     2},
};

class ShapedText : public ShapePlans, public testing::WithParamInterface<ShapedTexts> {};

TEST_P(ShapedText, ShowsWhatItsOwnParseShows) {
    const ShapedTexts& texts = GetParam();
    EXPECT_EQ(RunAgainstOwnParses(texts.texts), texts.served);
    // An index is a schema change: the shapes start over, and the search takes the index.
    Run("CREATE INDEX k_id ON k (id); CREATE INDEX k_s ON k (s); CREATE INDEX t_id ON t (id)");
    EXPECT_EQ(RunAgainstOwnParses(texts.texts), texts.served);
    // The plans made stay for a second round.
    RunAgainstOwnParses(texts.texts);
}

// A cursor of a shape's plan keeps its rows while texts of the shape run: the next one takes
// its own parse, and the plan serves again once the cursor is closed.
TEST_F(ShapePlans, ACursorKeepsTheRowsOfItsRunWhileItsShapeRunsAgain) {
    const auto select = [&](int id) { return Select("SELECT id, n FROM k WHERE id <= " + std::to_string(id)); };
    const smart_ptr<I_Cursor> first = select(1);
    const smart_ptr<I_Cursor> second = select(2);
    const u32 servedBefore = Pool().get_ShapeReuseCount();
    const smart_ptr<I_Cursor> third = select(3);
    EXPECT_EQ(Pool().get_ShapeReuseCount(), servedBefore);
    EXPECT_EQ(RowsOf(*first), "1|10\n");
    EXPECT_EQ(RowsOf(*second), "1|10\n2|20\n");
    EXPECT_EQ(RowsOf(*third), "1|10\n2|20\n3|30\n");
    second->Close();
    const smart_ptr<I_Cursor> fourth = select(0);
    EXPECT_EQ(Pool().get_ShapeReuseCount(), servedBefore + 1);
    EXPECT_EQ(RowsOf(*fourth), "");
    EXPECT_EQ(RowsOf(*third), "1|10\n2|20\n3|30\n");
    EXPECT_EQ(RowsOf(*first), "1|10\n");
}

INSTANTIATE_TEST_SUITE_P(Texts, ShapedText, testing::ValuesIn(kShapedTexts),
                         [](const testing::TestParamInfo<ShapedTexts>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace kor::ksql
