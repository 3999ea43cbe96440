#include <map>
#include <random>
#include <set>

#include "sql/aggregates/aggregate_fixture.h"
#include "sql/query/grouping.h"

namespace kor::ksql::test {
namespace {

using Cell = std::optional<i64>;
using Table = std::vector<std::vector<Cell>>;

class Grouping : public AggregateTest {
protected:
    smart_ptr<I_TableEx> Build(const smart_ptr<AggregateRows>& rows, const std::vector<GroupedColumn>& columns,
                               const std::vector<smart_ptr<I_ENode>>& groupBy) {
        for (const GroupedColumn& column : columns) column.expression->Prepare(nullptr);
        GroupResult_Builder builder(query_interface<I_DatabaseEx>(db), rows, columns, groupBy);
        return builder.Build();
    }

    // The result's rows in record order, numbers and NULLs.
    static Table Read(const smart_ptr<I_TableEx>& result) {
        Table rows;
        for (RecID rec = 1; rec <= result->get_RecordCount(); ++rec) {
            result->put_RecID(rec);
            std::vector<Cell> row;
            for (u16 c = 1; c <= result->get_FieldCount(); ++c) {
                const smart_ptr<I_Value> value = result->get_Field(c)->get_Value();
                row.push_back(value->get_IsNull() ? Cell() : Cell(value->get_LLong()));
            }
            rows.push_back(row);
        }
        return rows;
    }

    static std::vector<GroupedColumn> Columns(std::initializer_list<smart_ptr<I_ENode>> expressions) {
        std::vector<GroupedColumn> columns;
        for (const smart_ptr<I_ENode>& e : expressions)
            columns.push_back({String(("c" + std::to_string(columns.size() + 1)).c_str()), e});
        return columns;
    }

    static smart_ptr<AggregateRows> AllOf(u32 count) {
        Recs recs;
        for (RecID r = 1; r <= count; ++r) recs.push_back(r);
        return Input(recs);
    }
};

TEST_F(Grouping, OnlyTheGroupingItemsBoundAGroup) {
    // i is the group, n the value; COUNT(DISTINCT n) must not split a group.
    Fill<i64>(i, {2, 1, 2, std::nullopt, 1, 2});
    Fill<i64>(n, {7, 5, 8, 4, 5, 7});
    const auto columns =
        Columns({Col(i), Agg(kAggCount, Col(n), false), Agg(kAggCountStar, nullptr), Int(42), Agg(kAggSum, Col(n))});
    const Table expected = {
        {Cell(), 1, 1, 42, 4},
        {1, 1, 2, 42, 10},
        {2, 2, 3, 42, 22},
    };
    EXPECT_EQ(Read(Build(AllOf(6), columns, {Col(i)})), expected);
}

TEST_F(Grouping, WithoutGroupByThereIsExactlyOneRow) {
    Fill<i64>(i, {3, 4});
    const auto columns =
        Columns({Agg(kAggCountStar, nullptr), Agg(kAggSum, Col(i)), Agg(kAggMax, Col(i)), Col(i), Int(1)});
    EXPECT_EQ(Read(Build(AllOf(2), columns, {})), (Table{{2, 7, 4, 3, 1}}));
    // No source row: the counts and sums are 0, MAX and a column NULL, a constant itself.
    EXPECT_EQ(Read(Build(Input({}), columns, {})), (Table{{0, 0, Cell(), Cell(), 1}}));
    // Grouped over no rows: the columns, and no row.
    const smart_ptr<I_TableEx> empty = Build(Input({}), columns, {Col(i)});
    EXPECT_EQ(empty->get_FieldCount(), 5);
    EXPECT_EQ(empty->get_RecordCount(), 0u);
}

TEST_F(Grouping, ResultColumnsTakeTheTypesTheirExpressionsReport) {
    Fill<u64>(u, {1, 2});
    const auto columns =
        Columns({Agg(kAggBitOr, Col(i)), Agg(kAggSum, Col(u)), Agg(kAggAvg, Col(i)), Agg(kAggMax, Col(s))});
    const smart_ptr<I_TableEx> result = Build(AllOf(2), columns, {});
    EXPECT_EQ(result->get_Field(1)->get_Type(), kTypeULLong);
    EXPECT_EQ(result->get_Field(2)->get_Type(), kTypeULLong);
    EXPECT_EQ(result->get_Field(3)->get_Type(), kTypeDouble);
    EXPECT_EQ(result->get_Field(4)->get_Type(), kTypeString);
}

TEST_F(Grouping, JoinedRowsGroupByAColumnOfEitherTable) {
    Fill<i64>(i, {1, 2, 3});
    Fill<i64>(k, {10, 20});
    smart_ptr<AggregateRows> rows(new AggregateRows(2));
    // (t 1, w 1), (t 2, w 1), (t 3, none), (t 1, w 2)
    for (const Recs& row : {Recs{1, 1}, Recs{2, 1}, Recs{3, 0}, Recs{1, 2}}) rows->AppendRow(row);
    const auto columns = Columns({Col(k, 2), Agg(kAggSum, Col(i, 1)), Agg(kAggCount, Col(k, 2))});
    const Table expected = {{Cell(), 3, 0}, {10, 3, 2}, {20, 1, 1}};
    EXPECT_EQ(Read(Build(rows, columns, {Col(k, 2)})), expected);
}

TEST_F(Grouping, ASecondBuildOfTheSameTreeSeesTheNewData) {
    Fill<i64>(i, {1, 1, 2});
    const auto columns = Columns({Col(i), Agg(kAggCountStar, nullptr)});
    EXPECT_EQ(Read(Build(AllOf(3), columns, {Col(i)})), (Table{{1, 2}, {2, 1}}));
    Fill<i64>(i, {2, 1, 2, 3});
    EXPECT_EQ(Read(Build(AllOf(4), columns, {Col(i)})), (Table{{1, 1}, {2, 2}, {3, 1}}));
}

TEST_F(Grouping, ManyRowsMatchAHandComputation) {
    // 3000 rows in 60 groups with NULLs in both columns, against a model kept in maps.
    std::mt19937 random(7);
    std::vector<std::optional<i64>> groups, values;
    for (u32 r = 0; r < 3000; ++r) {
        groups.push_back(random() % 61 == 0 ? std::nullopt : std::optional<i64>(random() % 60));
        values.push_back(random() % 7 == 0 ? std::nullopt : std::optional<i64>(i64(random() % 200) - 100));
    }
    Fill<i64>(i, groups);
    const smart_ptr<I_FieldEx> v = Add(t, "v", kTypeLong, kFieldNullable);
    Fill<i64>(v, values);
    struct Model {
        u32 rows = 0, count = 0;
        i64 sum = 0;
        std::optional<i64> max;
        std::set<i64> distinct;
    };
    std::map<std::optional<i64>, Model> model;
    for (u32 r = 0; r < 3000; ++r) {
        Model& m = model[groups[r]];
        ++m.rows;
        if (!values[r]) continue;
        ++m.count;
        m.sum += *values[r];
        m.max = std::max(m.max.value_or(*values[r]), *values[r]);
        m.distinct.insert(*values[r]);
    }
    Table expected;
    for (const auto& [group, m] : model)
        expected.push_back({group, m.rows, m.count, m.sum, m.max, i64(m.distinct.size())});
    const auto columns = Columns({Col(i), Agg(kAggCountStar, nullptr), Agg(kAggCount, Col(v)), Agg(kAggSum, Col(v)),
                                  Agg(kAggMax, Col(v)), Agg(kAggCount, Col(v), false)});
    EXPECT_EQ(Read(Build(AllOf(3000), columns, {Col(i)})), expected);
}

}  // namespace
}  // namespace kor::ksql::test
