/*
 * Builds grouped results straight from row sets and expression trees, with no SQL text, and checks
 * the table that comes back. A test fills columns of the fixture's tables, names the records to
 * read in an AggregateRows, and passes both with the output columns and grouping items to Build;
 * Read or a reader like it then turns the result into plain values. The expected rows are written
 * out by hand, computed by a simple model, or taken from a second build over the same records
 * handed over in another form. The columns must be filled before the build, which reads them.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "expressions/functions/links/link_functions.h"
#include "sql/aggregates/aggregate_fixture.h"
#include "sql/query/grouping.h"
#include "support/code_of.h"

namespace kor::ksql::test {
namespace {

using Cell = std::optional<i64>;
using Table = std::vector<std::vector<Cell>>;

class Grouping : public AggregateTest {
protected:
    smart_ptr<I_TableEx> Build(const smart_ptr<AggregateRows>& rows, const std::vector<GroupedColumn>& columns,
                               const std::vector<smart_ptr<I_ENode>>& groupBy) {
        // Only the output columns are prepared here; the grouping items go to the builder as they
        // come. Preparing at each call lets a test build twice from the same columns.
        for (const GroupedColumn& column : columns) column.expression->Prepare(nullptr);
        GroupResult_Builder builder(query_interface<I_DatabaseEx>(db), rows, columns, groupBy);
        return builder.Build();
    }

    // The result's rows in record order, numbers and NULLs.
    static Table Read(const smart_ptr<I_TableEx>& result) {
        Table rows;
        // Records and fields count from 1, and put_RecID moves the table to the record the fields
        // then read. A result without records gives an empty Table.
        for (RecID rec = 1; rec <= result->get_RecordCount(); ++rec) {
            result->put_RecID(rec);
            std::vector<Cell> row;
            for (u16 c = 1; c <= result->get_FieldCount(); ++c) {
                const smart_ptr<I_Value> value = result->get_Field(c)->get_Value();
                // Cells are compared as signed 64-bit integers, so this reader suits keys, counts
                // and integer sums; tests that look at fractions read get_Double instead.
                row.push_back(value->get_IsNull() ? Cell() : Cell(value->get_LLong()));
            }
            rows.push_back(row);
        }
        return rows;
    }

    static std::vector<GroupedColumn> Columns(std::initializer_list<smart_ptr<I_ENode>> expressions) {
        std::vector<GroupedColumn> columns;
        // The name comes from the size before the push, so the expressions get c1, c2 and so on in
        // list order.
        for (const smart_ptr<I_ENode>& e : expressions)
            columns.push_back({String(("c" + std::to_string(columns.size() + 1)).c_str()), e});
        return columns;
    }

    // Names records 1 to count in order; a count of 0 gives a row set without rows.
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
    // A last argument of false makes the aggregate take each distinct value once; left out,
    // repeats count too.
    const auto columns =
        Columns({Col(i), Agg(kAggCount, Col(n), false), Agg(kAggCountStar, nullptr), Int(42), Agg(kAggSum, Col(n))});
    // The NULL key comes first, then the keys ascending. Key 2 holds records 1, 3 and 6 with n 7,
    // 8 and 7: two distinct values, three rows, sum 22. Key 1 holds 5 twice: one distinct value,
    // two rows, sum 10.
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
    // Two rows, 3 + 4 = 7, the greater value 4; the bare column shows 3, the value of the first
    // record.
    EXPECT_EQ(Read(Build(AllOf(2), columns, {})), (Table{{2, 7, 4, 3, 1}}));
    // No source row: the counts and sums are 0, MAX and a column NULL, a constant itself.
    EXPECT_EQ(Read(Build(Input({}), columns, {})), (Table{{0, 0, Cell(), Cell(), 1}}));
    // Grouped over no rows: the columns, and no row.
    const smart_ptr<I_TableEx> empty = Build(Input({}), columns, {Col(i)});
    EXPECT_EQ(empty->get_FieldCount(), 5);
    EXPECT_EQ(empty->get_RecordCount(), 0u);
    // No result is one of the database's tables.
    EXPECT_EQ(db->get_TableCount(), 2u);
}

TEST_F(Grouping, ResultColumnsTakeTheTypesTheirExpressionsReport) {
    // Only u is given values here, since the test looks at the types of the result's fields and
    // not at what they hold.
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
    // Each row holds one record number per table, two here, with 0 for no record. The second
    // argument of Col picks the table, 1 or 2.
    smart_ptr<AggregateRows> rows(new AggregateRows(2));
    // (t 1, w 1), (t 2, w 1), (t 3, none), (t 1, w 2)
    for (const Recs& row : {Recs{1, 1}, Recs{2, 1}, Recs{3, 0}, Recs{1, 2}}) rows->AppendRow(row);
    const auto columns = Columns({Col(k, 2), Agg(kAggSum, Col(i, 1)), Agg(kAggCount, Col(k, 2))});
    // Key 10 gathers the rows of t 1 and t 2: sum 1 + 2 = 3, two keys counted. Key 20 has t 1
    // alone. The row of t 3 has no w record, so its key is NULL: it still adds 3 to the sum, while
    // COUNT(k) stays 0.
    const Table expected = {{Cell(), 3, 0}, {10, 3, 2}, {20, 1, 1}};
    EXPECT_EQ(Read(Build(rows, columns, {Col(k, 2)})), expected);
}

TEST_F(Grouping, ASecondBuildOfTheSameTreeSeesTheNewData) {
    Fill<i64>(i, {1, 1, 2});
    // Both builds use these same nodes, so each aggregate has to start afresh. A count left from
    // the first run, where key 1 had two rows, would show 3 in the second instead of 1.
    const auto columns = Columns({Col(i), Agg(kAggCountStar, nullptr)});
    EXPECT_EQ(Read(Build(AllOf(3), columns, {Col(i)})), (Table{{1, 2}, {2, 1}}));
    Fill<i64>(i, {2, 1, 2, 3});
    EXPECT_EQ(Read(Build(AllOf(4), columns, {Col(i)})), (Table{{1, 1}, {2, 2}, {3, 1}}));
}

TEST_F(Grouping, ALinkCannotBoundAGroup) {
    const smart_ptr<I_ENode> link(new ENode_Link());
    EXPECT_EQ(kor::test::CodeOf([&] { CheckGroupingItem(link); }), 0x0A000u);
    EXPECT_EQ(kor::test::CodeOf([&] { CheckGroupingItem(Col(i)); }), 0u);
    // The row set is empty, so the refusal cannot depend on a row being read.
    EXPECT_EQ(kor::test::CodeOf([&] { Build(AllOf(0), Columns({Agg(kAggCountStar, nullptr)}), {link}); }), 0x0A000u);
}

// Many rows with NULLs in the key and the value, grouped over one table and over an outer
// join, against a model of each group kept in a map.
class ManyRows : public Grouping {
protected:
    static constexpr u32 kRows = 100000;
    // Fewer than the rows that refer to them: with about four in five of 100,000 rows joined, a
    // partner record is met about ten times.
    static constexpr u32 kPartners = 8000;

    // The aggregates of one group's values, as the model computes them.
    static std::vector<std::optional<double>> Expected(const std::optional<i64>& key, u32 rows,
                                                       const std::vector<i64>& values) {
        // The set drops repeats and keeps its values sorted, so its first and last elements serve
        // below as MIN and MAX.
        std::set<i64> distinct(values.begin(), values.end());
        i64 sum = 0;
        u64 bits = 0;
        double squares = 0;
        for (const i64 v : values) {
            sum += v;
            // A negative value enters as its 64-bit two's complement image: -1 alone sets all the
            // bits.
            bits |= static_cast<u64>(v);
            squares += double(v) * double(v);
        }
        i64 distinctSum = 0;
        for (const i64 v : distinct) distinctSum += v;
        const double n = double(values.size());
        // The cells stand in the order of the columns Check builds, and the two lists must change
        // together. These first six hold for an empty value list too, where the counts and sums
        // are 0.
        std::vector<std::optional<double>> row = {key ? std::optional<double>(double(*key)) : std::nullopt,
                                                  double(rows),
                                                  n,
                                                  double(distinct.size()),
                                                  double(sum),
                                                  double(distinctSum)};
        // A group can have rows but only NULL values. Then MIN, MAX, AVG and the deviation are
        // NULL, while BIT_OR is 0.
        if (values.empty()) {
            row.insert(row.end(), {std::nullopt, std::nullopt, std::nullopt, 0.0, std::nullopt});
        } else {
            // The deviation is the root of the mean square less the squared mean. For -1 and 3 the
            // mean is 1 and the mean square 5, which gives 2. Rounding can push that difference
            // just below zero, where the root would be NaN, so it is held at 0.
            const double mean = double(sum) / n;
            row.insert(row.end(), {double(*distinct.begin()), double(*distinct.rbegin()), mean, double(bits),
                                   std::sqrt(std::max(0.0, squares / n - mean * mean))});
        }
        return row;
    }

    // The same walk as Read, with the cells as doubles so that averages and deviations keep their
    // fractions.
    static std::vector<std::vector<std::optional<double>>> ReadDoubles(const smart_ptr<I_TableEx>& result) {
        std::vector<std::vector<std::optional<double>>> rows;
        for (RecID rec = 1; rec <= result->get_RecordCount(); ++rec) {
            result->put_RecID(rec);
            std::vector<std::optional<double>> row;
            for (u16 c = 1; c <= result->get_FieldCount(); ++c) {
                const smart_ptr<I_Value> value = result->get_Field(c)->get_Value();
                row.push_back(value->get_IsNull() ? std::nullopt : std::optional<double>(value->get_Double()));
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The model maps each key to its number of rows and its values other than NULL. The two are
    // kept apart because COUNT(*) counts rows whose value is NULL and the other aggregates skip
    // them.
    void Check(const smart_ptr<AggregateRows>& rows, const smart_ptr<I_ENode>& key, const smart_ptr<I_ENode>& value,
               const std::map<std::optional<i64>, std::pair<u32, std::vector<i64>>>& model) {
        const auto columns =
            Columns({key, Agg(kAggCountStar, nullptr), Agg(kAggCount, value), Agg(kAggCount, value, false),
                     Agg(kAggSum, value), Agg(kAggSum, value, false), Agg(kAggMin, value), Agg(kAggMax, value),
                     Agg(kAggAvg, value), Agg(kAggBitOr, value), CreateStdDevPopFunc(6, value, true)});
        const auto got = ReadDoubles(Build(rows, columns, {key}));
        // A fatal check, as the loop below indexes got by the model's groups.
        ASSERT_EQ(got.size(), model.size());
        size_t g = 0;
        // An empty optional sorts before every number, so the map yields the NULL group first and
        // then ascending keys, the order the result's records must have.
        for (const auto& [group, entry] : model) {
            const auto expected = Expected(group, entry.first, entry.second);
            ASSERT_EQ(got[g].size(), expected.size());
            for (size_t c = 0; c < expected.size(); ++c) {
                ASSERT_EQ(got[g][c].has_value(), expected[c].has_value()) << "group " << g << " column " << c;
                if (expected[c]) {
                    // The margin is about 1e-6 near zero and grows with the size of the value: an
                    // expected 1000 allows about 0.001.
                    EXPECT_NEAR(*got[g][c], *expected[c], 1e-6 * (1 + std::abs(*expected[c]))) << c;
                }
            }
            ++g;
        }
    }
};

TEST_F(ManyRows, MatchAHandComputation) {
    // Over the whole table, and over a selection of its records in order, which lets the
    // aggregates walk their column; the selection leaves out every fifth record.
    for (const bool everyRecord : {true, false}) {
        SCOPED_TRACE(everyRecord ? "whole table" : "selection");
        // Fixed seeds repeat the same data at each run, and the two passes get different data.
        std::mt19937 random(everyRecord ? 7 : 5);
        std::vector<std::optional<i64>> groups, values;
        for (u32 r = 0; r < kRows; ++r) {
            // About 20 rows fall to each of the 5000 keys, and about one row in 97 has a NULL key.
            groups.push_back(random() % 97 == 0 ? std::nullopt : std::optional<i64>(random() % 5000));
            // The cast comes before the subtraction: the generator's numbers are unsigned and
            // would wrap around instead of giving -100 to 99.
            values.push_back(random() % 7 == 0 ? std::nullopt : std::optional<i64>(i64(random() % 200) - 100));
        }
        Fill<i64>(i, groups);
        // Each pass adds a value column under a name of its own, since t keeps the column of the
        // pass before.
        const smart_ptr<I_FieldEx> v = Add(t, everyRecord ? "v" : "w", kTypeLong, kFieldNullable);
        Fill<i64>(v, values);
        ArraySet selection;
        std::map<std::optional<i64>, std::pair<u32, std::vector<i64>>> model;
        for (u32 r = 0; r < kRows; ++r) {
            // r counts from 0 and records from 1, so records 5, 10, 15 and so on stay out of both
            // the selection and the model, leaving 80,000 rows.
            if (!everyRecord && (r + 1) % 5 == 0) continue;
            selection.Append(r + 1);
            auto& entry = model[groups[r]];
            ++entry.first;
            if (values[r]) entry.second.push_back(*values[r]);
        }
        if (everyRecord)
            Check(AllOf(kRows), Col(i), Col(v), model);
        else
            Check(MakeRecordRows(query_interface<I_TableEx>(t), selection), Col(i), Col(v), model);
        // A fatal failure inside Check returns only from Check, so the loop has to be left here.
        if (HasFatalFailure()) return;
    }
}

TEST_F(Grouping, AWalkOverAColumnGivesTheResultsOfTheRowByRowRoad) {
    // Doubles added in another order would differ in their last bits: both roads add each
    // group's values in record order, and agree to the bit, NULLs and empty groups included.
    std::mt19937 random(3);
    std::vector<std::optional<i64>> groups;
    std::vector<std::optional<double>> reals;
    // Each value is below 2^56, so a 64-bit sum has room for 256 of them; 5000 rows over 40 keys
    // put about 120 in a group.
    std::vector<std::optional<u64>> unsigneds;
    for (u32 r = 0; r < 5000; ++r) {
        groups.push_back(random() % 31 == 0 ? std::nullopt : std::optional<i64>(random() % 40));
        reals.push_back(random() % 5 == 0 ? std::nullopt : std::optional<double>(double(random()) / 977.0 - 2e6));
        // Large, yet no group's sum leaves 64 bits.
        unsigneds.push_back(random() % 9 == 0 ? std::nullopt : std::optional<u64>((~u64(0) >> 8) - random() % 1000));
    }
    Fill<i64>(i, groups);
    Fill<double>(d, reals);
    Fill<u64>(u, unsigneds);
    ArraySet selection;
    for (RecID rec = 1; rec <= 5000; ++rec)
        if (rec % 3 != 0) selection.Append(rec);
    // A function and not a list, so that each build gets expression nodes of its own and shares no
    // state with the one it is compared to.
    const auto columns = [&] {
        return Columns({Col(i), Agg(kAggSum, Col(d)), Agg(kAggAvg, Col(d)), Agg(kAggMin, Col(d)), Agg(kAggMax, Col(d)),
                        Agg(kAggCount, Col(d)), Agg(kAggSum, Col(u)), Agg(kAggMin, Col(u)), Agg(kAggMax, Col(u)),
                        Agg(kAggAvg, Col(u))});
    };
    // Each result as its text, which shows every bit of a double.
    const auto texts = [](const smart_ptr<I_TableEx>& result) {
        std::vector<std::string> rows;
        for (RecID rec = 1; rec <= result->get_RecordCount(); ++rec) {
            result->put_RecID(rec);
            std::string row;
            for (u16 c = 1; c <= result->get_FieldCount(); ++c) {
                const smart_ptr<I_Value> value = result->get_Field(c)->get_Value();
                if (value->get_IsNull()) {
                    row += "NULL|";
                } else if (value->get_Category() == kCategoryReal) {
                    const double number = value->get_Double();
                    u64 bits;
                    std::memcpy(&bits, &number, sizeof bits);
                    row += std::to_string(bits) + "|";
                } else {
                    // Reading as unsigned loses nothing: the keys are 0 to 39, and the other
                    // integer results are counts, sums or extremes of values that are not
                    // negative.
                    row += std::to_string(value->get_ULLong()) + "|";
                }
            }
            rows.push_back(row);
        }
        return rows;
    };
    Recs plain(selection.begin(), selection.end());
    const smart_ptr<I_TableEx> table = query_interface<I_TableEx>(t);
    // The selection as a list of records, and as a set of bits that lists its rows only when
    // a row is read.
    const auto asBits = [&] { return MakeRecordRows(table, smart_ptr<BitSet>(new BitSet(5000, selection))); };
    // The plain list of record numbers is the reference the two other forms of the same selection
    // are held to.
    const auto byRows = texts(Build(Input(plain), columns(), {Col(i)}));
    // The keys 0 to 39 and the NULL group.
    EXPECT_EQ(byRows.size(), 41u);
    EXPECT_EQ(texts(Build(MakeRecordRows(table, selection), columns(), {Col(i)})), byRows);
    EXPECT_EQ(texts(Build(asBits(), columns(), {Col(i)})), byRows);
    // The same without GROUP BY: one group of all rows.
    const auto one = [&] {
        return Columns({Agg(kAggSum, Col(d)), Agg(kAggMin, Col(u)), Agg(kAggMax, Col(d)), Agg(kAggCount, Col(u)),
                        Agg(kAggCountStar, nullptr), Agg(kAggSum, Col(i)), Agg(kAggAvg, Col(d))});
    };
    const auto oneByRows = texts(Build(Input(plain), one(), {}));
    EXPECT_EQ(texts(Build(MakeRecordRows(table, selection), one(), {})), oneByRows);
    EXPECT_EQ(texts(Build(asBits(), one(), {})), oneByRows);
    // A sum that leaves 64 bits is refused by every road.
    for (auto& value : unsigneds)
        if (value) *value = ~u64(0) - *value % 1000;
    // The values now lie within 1000 of the 64-bit maximum, so two of them in one group are enough
    // to overflow its sum.
    Fill<u64>(u, unsigneds);
    const auto sum = [&] { return Columns({Col(i), Agg(kAggSum, Col(u))}); };
    EXPECT_THROW(Build(MakeRecordRows(table, selection), sum(), {Col(i)}), xValueError);
    EXPECT_THROW(Build(asBits(), sum(), {Col(i)}), xValueError);
    EXPECT_THROW(Build(Input(plain), sum(), {Col(i)}), xValueError);
}

TEST_F(Grouping, KeysOfAFewValuesGroupAsTheRankedRoadGroupsThem) {
    // Rows of the table's records group by a counting table when the keys span few values; rows
    // without their records beside them take the road that ranks the keys. Both give the same
    // groups in the same order (NULL first), whatever the key's sign or span.
    struct Case {
        const char* name;
        std::function<std::optional<i64>(std::mt19937&)> signedKey;  // key of i, or none: of u
        std::function<std::optional<u64>(std::mt19937&)> unsignedKey;
        // Also the seed of the case's generator.
        u32 rows;
    };
    // Takes i64 and u64 keys alike and turns about one in eleven into NULL.
    const auto maybeNull = [](std::mt19937& random, auto value) {
        return random() % 11 == 0 ? std::nullopt : std::optional(value);
    };
    const std::vector<Case> cases = {
        {"negative and positive", [&](std::mt19937& r) { return maybeNull(r, i64(r() % 9) - 4); }, nullptr, 3000},
        {"far from zero", [&](std::mt19937& r) { return maybeNull(r, i64(r() % 300) - 2000000000); }, nullptr, 3000},
        {"a span too wide for a table", [&](std::mt19937& r) { return maybeNull(r, i64(r() % 3) * 40000); }, nullptr,
         3000},
        {"only NULL", [](std::mt19937&) { return std::optional<i64>(); }, nullptr, 50},
        {"no rows", [](std::mt19937&) { return std::optional<i64>(1); }, nullptr, 0},
        {"unsigned near the top", nullptr, [&](std::mt19937& r) { return maybeNull(r, ~u64(0) - r() % 7); }, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(c.rows);
        std::vector<std::optional<i64>> keys, values;
        std::vector<std::optional<u64>> unsignedKeys;
        for (u32 r = 0; r < c.rows; ++r) {
            if (c.signedKey)
                keys.push_back(c.signedKey(random));
            else
                unsignedKeys.push_back(c.unsignedKey(random));
            values.push_back(maybeNull(random, i64(random() % 1000) - 500));
        }
        const smart_ptr<I_FieldEx> key = c.signedKey ? i : u;
        // Adds only the records t lacks. With 3000 there already, the case of 50 rows adds 50 - 50
        // = 0; taking the smaller number first keeps the unsigned subtraction from wrapping.
        // Records beyond the case's rows stay in t but are not selected.
        AddRecords(t, c.rows - std::min<u32>(c.rows, t->get_RecordCount()));
        if (c.signedKey)
            Fill<i64>(i, keys);
        else
            Fill<u64>(u, unsignedKeys);
        // The position of the case in the list makes the name, v0 to v5. That needs c to be a
        // reference into cases, not a copy.
        const smart_ptr<I_FieldEx> v =
            Add(t, (std::string("v") + std::to_string(&c - cases.data())).c_str(), kTypeLong, kFieldNullable);
        Fill<i64>(v, values);
        const auto columns = [&] {
            return Columns({Col(key), Agg(kAggCountStar, nullptr), Agg(kAggSum, Col(v)), Agg(kAggMin, Col(v)),
                            Agg(kAggCount, Col(v)), Agg(kAggMax, Col(key))});
        };
        // Leaves out every fourth record, so 3000 rows become 2250 and the selection has gaps.
        Recs plain;
        for (RecID rec = 1; rec <= c.rows; ++rec)
            if (rec % 4 != 0) plain.push_back(rec);
        ArraySet selection;
        for (const RecID rec : plain) selection.Append(rec);
        const Table ranked = Read(Build(Input(plain), columns(), {Col(key)}));
        const smart_ptr<BitSet> bits(new BitSet(c.rows, selection));
        EXPECT_EQ(Read(Build(MakeRecordRows(query_interface<I_TableEx>(t), bits), columns(), {Col(key)})), ranked);
        if (HasFatalFailure()) return;
    }
}

TEST_F(Grouping, AggregatesOverJoinedRowsAddEachSidesValuesInRowOrder) {
    // The rows name records of t (d, a double) and of w (k), 0 where an outer join found none.
    // Many rows read each column whole, a few rows only their records; either way the values
    // are added in the order of the rows, to the same bits as row after row.
    std::mt19937 random(17);
    std::vector<std::optional<double>> reals;
    std::vector<std::optional<i64>> keys;
    for (u32 r = 0; r < 1000; ++r) {
        reals.push_back(random() % 9 == 0 ? std::nullopt : std::optional<double>(double(random()) / 3.7 - 5e8));
        keys.push_back(random() % 7 == 0 ? std::nullopt : std::optional<i64>(i64(random() % 2000) - 1000));
    }
    Fill<double>(d, reals);
    Fill<i64>(k, keys);
    // Compares doubles by their stored bits, so even a difference in the last place shows.
    const auto bits = [](double number) {
        u64 image;
        std::memcpy(&image, &number, sizeof image);
        return image;
    };
    for (const u32 count : {3000u, 40u}) {
        SCOPED_TRACE(count);
        smart_ptr<AggregateRows> rows(new AggregateRows(2));
        // Added up in the loop that appends the rows, so the order of the additions, and with it
        // the rounding, is that of the rows.
        double sum = 0.0;
        i64 keySum = 0, realCount = 0, keyCount = 0;
        for (u32 r = 0; r < count; ++r) {
            const RecID left = random() % 10 == 0 ? 0 : RecID(1 + random() % 1000);
            const RecID right = random() % 10 == 0 ? 0 : RecID(1 + random() % 1000);
            rows->AppendRow(Recs{left, right});
            // The test for 0 must come first, as record numbers start at 1 and 0 - 1 is no index.
            if (left != 0 && reals[left - 1]) {
                sum += *reals[left - 1];
                ++realCount;
            }
            if (right != 0 && keys[right - 1]) {
                keySum += *keys[right - 1];
                ++keyCount;
            }
        }
        const auto columns = Columns({Agg(kAggSum, Col(d, 1)), Agg(kAggAvg, Col(d, 1)), Agg(kAggCount, Col(d, 1)),
                                      Agg(kAggSum, Col(k, 2)), Agg(kAggCount, Col(k, 2))});
        const smart_ptr<I_TableEx> result = Build(rows, columns, {});
        result->put_RecID(1);
        const auto value = [&](u16 c) { return result->get_Field(c)->get_Value(); };
        EXPECT_EQ(bits(value(1)->get_Double()), bits(sum));
        // The average has to be the whole sum divided once by the count; a running mean could
        // round differently.
        EXPECT_EQ(bits(value(2)->get_Double()), bits(sum / double(realCount)));
        EXPECT_EQ(value(3)->get_LLong(), realCount);
        EXPECT_EQ(value(4)->get_LLong(), keySum);
        EXPECT_EQ(value(5)->get_LLong(), keyCount);
    }
}

TEST_F(ManyRows, OverAnOuterJoinMatchAHandComputation) {
    // t LEFT JOIN w: each t record meets one w record, or none (a row with 0 for w). The
    // groups are w.k's values, the NULL group holding the rows without a partner.
    std::mt19937 random(11);
    std::vector<std::optional<i64>> keys, values;
    // 8000 records share at most 5000 keys, so a group can gather rows that come through several
    // records of w.
    for (u32 r = 0; r < kPartners; ++r)
        keys.push_back(random() % 13 == 0 ? std::nullopt : std::optional<i64>(random() % 5000));
    for (u32 r = 0; r < kRows; ++r)
        values.push_back(random() % 7 == 0 ? std::nullopt : std::optional<i64>(i64(random() % 200) - 100));
    Fill<i64>(k, keys);
    Fill<i64>(i, values);
    smart_ptr<AggregateRows> rows(new AggregateRows(2));
    std::map<std::optional<i64>, std::pair<u32, std::vector<i64>>> model;
    for (RecID r = 1; r <= kRows; ++r) {
        const RecID partner = random() % 5 == 0 ? 0 : RecID(1 + random() % kPartners);
        rows->AppendRow(Recs{r, partner});
        // A row reaches the NULL group in two ways: it has no partner, or its partner's key is
        // NULL. Checking for 0 first keeps the index in range.
        auto& entry = model[partner == 0 ? std::nullopt : keys[partner - 1]];
        ++entry.first;
        if (values[r - 1]) entry.second.push_back(*values[r - 1]);
    }
    Check(rows, Col(k, 2), Col(i, 1), model);
}

}  // namespace
}  // namespace kor::ksql::test
