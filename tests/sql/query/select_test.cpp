/*
 * Tests SELECT statements built as nodes: filters, column names, ordering, limits, DISTINCT,
 * VALUES, grouping and INTO. Most tests build a statement with the fixture's builders, run it and
 * compare text rows, or compare the error code when it has to fail. Those about repeated runs call
 * `Check` once and `Execute` several times, changing the table in between. The expected rows all
 * rest on the five people the fixture adds, so a change to that data touches nearly every test.
 */
#include "sql/query/query_fixture.h"

#include "expressions/variables/parameter_def.h"
#include "kor/field.h"
#include "sql/aggregates/aggregate_factories.h"
#include "sql/expressions/sql_names.h"

namespace kor::ksql::test {
namespace {

using kor::test::CodeOf;

// The data is chosen for its edge cases: two people named bob give ties, duplicates and a group of
// two, and cy has a NULL score.
class SelectTest : public QueryTest {
protected:
    SelectTest() { Add({{1, "ann", 30}, {2, "bob", 10}, {3, "cy", std::nullopt}, {4, "dee", 20}, {5, "bob", 40}}); }
};

TEST_F(SelectTest, WhereSelectsTheMatchingRecordsWithTheListedColumns) {
    EXPECT_EQ(Run(Statement(Select(List({Elem(Col("id")), Elem(Col("name"))}),
                                   From("people", Cmp(Col("score"), kCompareGreaterOrEqual, Int(20)))))),
              (Rows{"1|ann", "4|dee", "5|bob"}));
    EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"id", "name"}));
    // NULL satisfies no comparison; with no WHERE every record is read.
    EXPECT_EQ(Run(Statement(Select(List({Elem(Col("id"))}), From("people")))), (Rows{"1", "2", "3", "4", "5"}));
}

TEST_F(SelectTest, ColumnsAreNamedByAliasByColumnOrByPosition) {
    // The sum has neither an alias nor a column name, so it is named by its position, 2, giving
    // "No_name2". Its value for ann is 30 + 1 = 31.
    Run(Statement(Select(List({Elem(Col("p", "id")), Elem(MakeBinaryFunc(kOperatorPlus, Col("score"), Int(1))),
                               Elem(Col("name"), "who")}),
                         From("people", Cmp(Col("id"), kCompareEqual, Int(1)), "p"))));
    EXPECT_EQ(ReadRows(env->resultCursor), (Rows{"1|31|ann"}));
    EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"id", "No_name2", "who"}));
}

TEST_F(SelectTest, StarFormsShowUserFieldsOrTheWholeRecord) {
    Run(Statement(Select(List({CreateSelectListElemStar()}), From("people", Cmp(Col("id"), kCompareEqual, Int(2))))));
    EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"id", "name", "score"}));
    // The double star adds two columns to the three user fields. The table is written in capitals
    // here, so the match with "people" ignores case.
    Run(Statement(Select(List({CreateSelectListElemTableDoubleStar("PEOPLE")}), From("people"))));
    EXPECT_EQ(ColumnNames().size(), 2u + 3u);
    EXPECT_EQ(RunCode(Statement(Select(List({CreateSelectListElemTableStar("other")}), From("people")))), 0x70503u);
}

TEST_F(SelectTest, UnknownNamesFailInCheck) {
    EXPECT_EQ(RunCode(Statement(Select(List({Elem(Col("id"))}), From("nobody")))), 0x70503u);
    // Only some failure is required for an unknown column, while an unknown table must give one
    // exact code.
    EXPECT_NE(RunCode(Statement(Select(List({Elem(Col("nothing"))}), From("people")))), 0u);
    // A table alias does not force a qualifier: plain "id" still resolves.
    EXPECT_EQ(RunCode(Statement(Select(List({Elem(Col("id"))}), From("people", nullptr, "p")))), 0u);
}

// A checked statement is run again by cached plans, views and procedures: every run reads the
// data of its moment, and an earlier run's cursor keeps its own rows.
TEST_F(SelectTest, ASecondRunReadsCurrentData) {
    Check(Statement(Select(List({Elem(Col("name"))}), From("people", Cmp(Col("score"), kCompareGreater, Int(15)))),
                    {{Col("name")}}));
    EXPECT_EQ(Execute(), (Rows{"ann", "bob", "dee"}));
    // This second pointer keeps the cursor alive when `Execute` clears the one in the environment.
    const smart_ptr<I_Cursor> first = env->resultCursor;
    // With the filter score > 15, eve at 50 joins the result and al at 1 stays out, so the filter
    // itself is seen to run again.
    Add({{6, "eve", 50}, {7, "al", 1}});
    EXPECT_EQ(Execute(), (Rows{"ann", "bob", "dee", "eve"}));
    EXPECT_EQ(Execute(), (Rows{"ann", "bob", "dee", "eve"}));
    EXPECT_EQ(ReadRows(first), (Rows{"ann", "bob", "dee"}));
}

struct LimitCase {
    u32 limit;
    u32 offset;
    Rows rows;
};

TEST_F(SelectTest, LimitAndOffsetCutTheOrderedRows) {
    // The offset is applied before the limit: limit 2 with offset 3 skips ids 1 to 3 and gives 4
    // and 5. An offset equal to the row count gives no rows, and limit 0 also gives none, unlike
    // `kNoLimit`.
    const LimitCase cases[] = {
        {2, 0, {"1", "2"}}, {2, 3, {"4", "5"}}, {10, 4, {"5"}},
        {3, 5, {}},         {0, 0, {}},         {Node_Select::kNoLimit, 0, {"1", "2", "3", "4", "5"}},
    };
    for (const LimitCase& c : cases)
        EXPECT_EQ(Run(Statement(Select(List({Elem(Col("id"))}), From("people")), {{Col("id")}}, c.limit, c.offset)),
                  c.rows)
            << c.limit << " " << c.offset;
}

TEST_F(SelectTest, OrderByPositionAliasOrAFieldOutsideTheList) {
    // Each call builds new nodes, so the statements below share none with each other.
    const auto list = [] { return List({Elem(Col("name"), "n"), Elem(Col("id"))}); };
    EXPECT_EQ(Run(Statement(Select(list(), From("people")), {{MakeFieldRefAlt(2), false}})),
              (Rows{"bob|5", "dee|4", "cy|3", "bob|2", "ann|1"}));
    // The second key decides between equal names: id descending puts bob 5 before bob 2.
    EXPECT_EQ(Run(Statement(Select(list(), From("people")), {{Col("n")}, {Col("id"), false}})),
              (Rows{"ann|1", "bob|5", "bob|2", "cy|3", "dee|4"}));
    // The score column sorts and is gone from the result again; the NULL sorts first.
    EXPECT_EQ(Run(Statement(Select(list(), From("people")), {{Col("score")}})),
              (Rows{"cy|3", "bob|2", "dee|4", "ann|1", "bob|5"}));
    EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"n", "id"}));
}

TEST_F(SelectTest, OrderByRefusesBadKeys) {
    const auto query = [] {
        return Select(List({Elem(Col("id")), Elem(MakeBinaryFunc(kOperatorPlus, Col("id"), Int(1)))}), From("people"));
    };
    u32 code = 0;
    // Caught by hand rather than with `RunCode`, because the message argument, the bad position 3
    // in a list of two, is compared as well. If nothing is thrown, `code` stays 0 and the
    // comparison after the block fails.
    try {
        Run(Statement(query(), {{MakeFieldRefAlt(3)}}));
    } catch (const xException& failure) {
        code = failure.get_ErrorCode();
        EXPECT_EQ(String(failure.get_Text(1)).toUTF8(), "3");
    }
    EXPECT_EQ(code, 0x8050Bu);
    // Position 2 exists but holds the computed id + 1, which is refused as a sort key with a
    // different code from a position out of range.
    EXPECT_EQ(RunCode(Statement(query(), {{MakeFieldRefAlt(2)}})), 0x0A000u);
    EXPECT_EQ(RunCode(Statement(query(), {{MakeQualifiedFieldRef2("id", "x")}})), 0x0A000u);
}

TEST_F(SelectTest, DistinctComparesTheSelectedColumnsOnly) {
    EXPECT_EQ(Run(Statement(Select(List({Elem(Col("name"))}), From("people"), true), {{Col("name")}})),
              (Rows{"ann", "bob", "cy", "dee"}));
    // Sorted by a column it does not show, each name stays once, where it first comes.
    EXPECT_EQ(Run(Statement(Select(List({Elem(Col("name"))}), From("people"), true), {{Col("score"), false}})),
              (Rows{"bob", "ann", "dee", "cy"}));
}

TEST_F(SelectTest, SelectWithoutFromYieldsOneRowThatOrderLeavesAndLimitCuts) {
    const auto query = [] {
        return CreateQuerySelect(List({Elem(Int(1)), Elem(Str("a"), "x")}), nullptr, true, nullptr);
    };
    EXPECT_EQ(Run(Statement(query(), {{MakeFieldRefAlt(2)}}, 1)), (Rows{"1|a"}));
    EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"No_name1", "x"}));
    // Even the single row without a FROM obeys the limit, and the empty result still has its
    // column names.
    EXPECT_EQ(Run(Statement(query(), {}, 0, 3)), (Rows{}));
    EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"No_name1", "x"}));
}

TEST_F(SelectTest, TableQueryShowsEveryRecordAndLeavesTheTableIntact) {
    // Names descend and equal names go by ascending id, giving dee, cy, bob 2, bob 5, ann. The
    // limit of 3 cuts between the two bobs, so a wrong second key would show.
    EXPECT_EQ(Run(Statement(CreateQueryTable("people"), {{Col("name"), false}, {Col("id")}}, 3)),
              (Rows{"4|dee|20", "3|cy|NULL", "2|bob|10"}));
    // Closing the result must not affect the table it was read from, so the record count is taken
    // after it.
    env->resultCursor->Close();
    env->resultCursor = nullptr;
    EXPECT_EQ(people->get_RecordCount(), 5u);
    EXPECT_EQ(RunCode(Statement(CreateQueryTable("nobody"))), 0x70503u);
}

// Rows may differ in width here; nothing is checked while the list is built, which lets the test
// below make uneven rows.
smart_ptr<Node_QueryValues::Rows> ValueRows(std::initializer_list<std::initializer_list<smart_ptr<I_ENode>>> rows) {
    smart_ptr<Node_QueryValues::Rows> list(new Node_QueryValues::Rows);
    for (const auto& row : rows) {
        smart_ptr<Node_QueryValues::Row> values(new Node_QueryValues::Row);
        for (const auto& value : row) values->AddItem(value);
        list->AddItem(values);
    }
    return list;
}

TEST_F(SelectTest, ValuesRowsAreOrderedCutAndOfOneWidth) {
    const auto values = [&] { return ValueRows({{Int(1), Str("b")}, {Int(3), Str("a")}, {Int(2), Str("c")}}); };
    EXPECT_EQ(Run(Statement(CreateQueryValues(values()))), (Rows{"1|b", "3|a", "2|c"}));
    EXPECT_EQ(Run(Statement(CreateQueryValues(values()), {{MakeFieldRefAlt(2), false}}, 2)), (Rows{"2|c", "1|b"}));
    // The first row sets the width. A later row that is shorter gives one code and a longer one
    // gives another.
    EXPECT_EQ(RunCode(Statement(CreateQueryValues(ValueRows({{Int(1), Int(2)}, {Int(3)}})))), 0x21501u);
    EXPECT_EQ(RunCode(Statement(CreateQueryValues(ValueRows({{Int(1)}, {Int(3), Int(4)}})))), 0x21502u);
}

// Like `From`, but always over people and with grouping. With no keys the group list is null
// rather than empty, which leaves the whole input as one group when the select list holds an
// aggregate.
smart_ptr<Node_TableExpr> Grouped(smart_ptr<I_ENode> where, std::initializer_list<const char*> keys,
                                  smart_ptr<I_ENode> having) {
    smart_ptr<TableRefList> from(new TableRefList);
    from->AddItem(CreateTableNonJoinByName("people", ""));
    smart_ptr<Node_TableExpr::ExpressionList> groupBy;
    if (keys.size() != 0) {
        groupBy = smart_ptr<Node_TableExpr::ExpressionList>(new Node_TableExpr::ExpressionList);
        for (const char* key : keys) groupBy->AddItem(MakeFieldRef(key));
    }
    return CreateTableExpr(from, std::move(where), groupBy, std::move(having));
}

smart_ptr<I_ENode> CountStar() { return CreateAggregateFunc(0, nullptr, true); }

TEST_F(SelectTest, GroupsAreFilteredByHavingAndOrderedByTheirColumns) {
    const auto query = [](smart_ptr<I_ENode> having) {
        return Select(QueryTest::List({QueryTest::Elem(MakeFieldRef("name")), QueryTest::Elem(CountStar(), "c")}),
                      Grouped(nullptr, {"name"}, std::move(having)));
    };
    EXPECT_EQ(Run(Statement(query(nullptr), {{Col("c"), false}, {Col("name")}})),
              (Rows{"bob|2", "ann|1", "cy|1", "dee|1"}));
    // HAVING refers to the count by its alias c. The statement is checked once and run twice: a
    // second cy raises that group from 1 to 2, so it passes the filter only in the second run.
    Check(Statement(query(Cmp(Col("c"), kCompareGreater, Int(1)))));
    EXPECT_EQ(Execute(), (Rows{"bob|2"}));
    Add({{6, "cy", 1}});
    EXPECT_EQ(Execute(), (Rows{"bob|2", "cy|2"}));
}

TEST_F(SelectTest, AggregatesWithoutGroupByGiveOneRow) {
    // The filter leaves ids 2 to 5, so the count is 4, with cy included. The other aggregate skips
    // cy's NULL: 10 + 20 + 40 = 70.
    EXPECT_EQ(Run(Statement(Select(List({Elem(CountStar()), Elem(CreateAggregateFunc(5, Col("score"), true))}),
                                   Grouped(Cmp(Col("id"), kCompareGreater, Int(1)), {}, nullptr)))),
              (Rows{"4|70"}));
    // A plain column beside an aggregate must be one of the group keys. It is refused both with no
    // keys at all and when the key is another column.
    EXPECT_EQ(RunCode(Statement(Select(List({Elem(Col("name")), Elem(CountStar())}), Grouped(nullptr, {}, nullptr)))),
              0x42508u);
    EXPECT_EQ(
        RunCode(Statement(Select(List({Elem(Col("id")), Elem(CountStar())}), Grouped(nullptr, {"name"}, nullptr)))),
        0x42508u);
    // Naming the same group key twice is an error, not a harmless repeat.
    EXPECT_EQ(RunCode(Statement(Select(List({Elem(Col("name"))}), Grouped(nullptr, {"name", "name"}, nullptr)))),
              0x57502u);
    // An aggregate written directly in HAVING is refused with the same code as one in WHERE; the
    // test above reaches the count through its alias instead.
    EXPECT_EQ(RunCode(Statement(Select(List({Elem(Col("name"))}),
                                       Grouped(nullptr, {"name"}, Cmp(CountStar(), kCompareGreater, Int(1)))))),
              0x42510u);
    EXPECT_EQ(RunCode(Statement(
                  Select(List({Elem(Col("name"))}), Grouped(Cmp(CountStar(), kCompareGreater, Int(1)), {}, nullptr)))),
              0x42510u);
}

smart_ptr<Name_List> Names(std::initializer_list<const char*> names) {
    smart_ptr<Name_List> list(new VariableName_List);
    for (const char* name : names) list->AddName(String(name));
    return list;
}

TEST_F(SelectTest, IntoTakesExactlyOneRowOfAsManyColumns) {
    const auto into = [](smart_ptr<I_ENode> where, std::initializer_list<smart_ptr<SelectList_Elem>> list) {
        return Statement(CreateQuerySelect(QueryTest::List(list), From("people", std::move(where)), true,
                                           Names({"@who", "@points"})));
    };
    // `Check` and `Execute` are called separately but share one environment, and the variables are
    // looked up there afterwards. Nothing declares the @ names beforehand.
    Check(into(Cmp(Col("id"), kCompareEqual, Int(4)), {Elem(Col("name")), Elem(Col("score"))}));
    Execute();
    EXPECT_EQ(FindVariable(env.get(), String("@who"))->MakeValue()->get_String().toUTF8(), "dee");
    EXPECT_EQ(FindVariable(env.get(), String("@points"))->get_Long(0), 20);
    EXPECT_EQ(env->resultCursor->get_RecordCount(), 1u);
    // No matching row and more than one, as with the two bobs, are told apart by their codes.
    EXPECT_EQ(RunCode(into(Cmp(Col("id"), kCompareEqual, Int(9)), {Elem(Col("name")), Elem(Col("score"))})), 0x21501u);
    EXPECT_EQ(RunCode(into(Cmp(Col("name"), kCompareEqual, Str("bob")), {Elem(Col("name")), Elem(Col("score"))})),
              0x21502u);
    // Three columns meet two variables. All five rows match too, yet the code is not the one for
    // too many rows, so the width mismatch takes precedence.
    EXPECT_EQ(RunCode(into(nullptr, {Elem(Col("id")), Elem(Col("name")), Elem(Col("score"))})), 0x21501u);
    // A target without the @ that names no known variable is refused, while the @ names above
    // needed no declaration.
    EXPECT_EQ(RunCode(Statement(CreateQuerySelect(List({Elem(Col("id"))}), From("people"), true, Names({"nobody"})))),
              0x51500u);
}

}  // namespace
}  // namespace kor::ksql::test
