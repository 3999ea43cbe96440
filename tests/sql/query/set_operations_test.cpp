/*
 * Checks CombineQueryResults by running it on small one-column tables and comparing the rows it
 * gives with a model that only counts values. The fixture builds the operands, reads a result back
 * as a sorted list and works out the expected list from the same input, so both sides can be
 * compared directly. Separate tests cover what a sorted comparison cannot show: the row order of
 * UNION ALL and the refusal of mismatched columns. The last test needs no database and checks only
 * the dump of nested operation nodes.
 */
#include <algorithm>
#include <map>
#include <random>

#include "expressions/support/memory_stream.h"
#include "sql/aggregates/aggregate_fixture.h"
#include "sql/query/set_operations.h"
#include "support/code_of.h"

namespace kor::ksql::test {
namespace {

using Values = std::vector<std::optional<i64>>;

class SetOperators : public AggregateTest {
protected:
    smart_ptr<I_Table> Operand(const char* name, const Values& values) {
        const smart_ptr<I_Table> table =
            db->CreateTable(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        // Nullable, because operands hold std::nullopt entries as well as numbers.
        Fill<i64>(Add(table, "x", kTypeLong, kFieldNullable), values);
        return table;
    }

    // The result's rows as a sorted multiset.
    static Values Rows(const smart_ptr<I_TableEx>& result) {
        Values rows;
        for (RecID rec = 1; rec <= result->get_RecordCount(); ++rec) {
            result->put_RecID(rec);
            const smart_ptr<I_Value> value = result->get_Field(1)->get_Value();
            rows.push_back(value->get_IsNull() ? std::nullopt : std::optional<i64>(value->get_LLong()));
        }
        // std::nullopt sorts before every number, the same order in which the map in Model yields
        // its keys, so equal multisets compare equal as vectors.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Multiset arithmetic over the counts of each value.
    static Values Model(ESetOperator op, bool all, const Values& left, const Values& right) {
        std::map<std::optional<i64>, u32> l, r;
        for (const auto& v : left) ++l[v];
        for (const auto& v : right) ++r[v];
        std::map<std::optional<i64>, u32> out;
        for (const auto& [v, m] : l) {
            const u32 k = r.contains(v) ? r[v] : 0;
            if (op == ESetOperator::kUnion) out[v] = all ? m + k : 1;
            // A count of 0 adds no row. With 3 twice on the left and once on the right, EXCEPT ALL
            // leaves 2 - 1 = 1 row, while plain EXCEPT leaves none because k is not 0.
            if (op == ESetOperator::kExcept && m > k) out[v] = all ? m - k : (k == 0 ? 1 : 0);
            if (op == ESetOperator::kIntersect && k > 0) out[v] = all ? std::min(m, k) : 1;
        }
        // Values found on both sides were already counted above as m + k or 1, so only those
        // missing from the left are added here.
        if (op == ESetOperator::kUnion)
            for (const auto& [v, k] : r)
                if (!l.contains(v)) out[v] = all ? k : 1;
        Values rows;
        for (const auto& [v, count] : out) rows.insert(rows.end(), count, v);
        return rows;
    }

    void ExpectAllSix(const Values& left, const Values& right) {
        // The counter outlives each call, so a test that calls this several times on one database
        // gets new table names: l1 and r1, then l2 and r2.
        static int made = 0;
        const std::string l = "l" + std::to_string(++made), r = "r" + std::to_string(made);
        const smart_ptr<I_Table> a = Operand(l.c_str(), left), b = Operand(r.c_str(), right);
        // Counted once the operands exist. Each result is released at the end of its loop pass, so
        // the final count must match this one.
        const u32 tables = db->get_TableCount();
        for (const ESetOperator op : {ESetOperator::kUnion, ESetOperator::kExcept, ESetOperator::kIntersect})
            for (const bool all : {false, true}) {
                const smart_ptr<I_TableEx> result =
                    CombineQueryResults(*query_interface<I_DatabaseEx>(db), op, all, a, b);
                EXPECT_EQ(Rows(result), Model(op, all, left, right)) << int(op) << " all " << all;
            }
        EXPECT_EQ(db->get_TableCount(), tables);
    }
};

TEST_F(SetOperators, MatchMultisetArithmeticOverUnsortedOperands) {
    // NULLs pair up like equal values here: with two on the left and one on the right, EXCEPT ALL
    // keeps one NULL and INTERSECT ALL gives one.
    ExpectAllSix({3, 1, std::nullopt, 3, 2, 3, std::nullopt}, {3, std::nullopt, 4, 3, 1, 1});
    ExpectAllSix({}, {1, 1});
    ExpectAllSix({2, 2}, {});
}

TEST_F(SetOperators, MatchMultisetArithmeticAboveAThousandRows) {
    // The fixed seed yields the same operands on every run. Neither side reaches a thousand rows
    // alone, but UNION ALL gives 1600, and drawing from 300 numbers makes duplicates certain.
    std::mt19937 random(3);
    Values left, right;
    for (int r = 0; r < 900; ++r)
        left.push_back(random() % 11 == 0 ? std::nullopt : std::optional<i64>(random() % 300));
    for (int r = 0; r < 700; ++r)
        right.push_back(random() % 11 == 0 ? std::nullopt : std::optional<i64>(random() % 300));
    ExpectAllSix(left, right);
}

TEST_F(SetOperators, UnionAllKeepsEachOperandsOrder) {
    const smart_ptr<I_Table> a = Operand("a", {3, 1, 2}), b = Operand("b", {9, 7});
    const smart_ptr<I_TableEx> result =
        CombineQueryResults(*query_interface<I_DatabaseEx>(db), ESetOperator::kUnion, true, a, b);
    // Read in record order and left unsorted, since Rows would hide a change of order.
    Values rows;
    for (RecID rec = 1; rec <= result->get_RecordCount(); ++rec) {
        result->put_RecID(rec);
        rows.push_back(result->get_Field(1)->get_Value()->get_LLong());
    }
    EXPECT_EQ(rows, (Values{3, 1, 2, 9, 7}));
}

TEST_F(SetOperators, OperandsOfOtherKindsAreRefused) {
    const smart_ptr<I_Table> a = Operand("a", {1});
    const smart_ptr<I_Table> b = db->CreateTable(String("b"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // The table stays empty, so the refusal comes from the column types, long against date, and
    // not from any value.
    Add(b, "x", kTypeDate, kFieldNullable);
    EXPECT_EQ(kor::test::CodeOf(
                  [&] { CombineQueryResults(*query_interface<I_DatabaseEx>(db), ESetOperator::kUnion, false, a, b); }),
              0x80508u);
}

// A chain dumps as it nests: each operation holds the one before it a level deeper, then its
// right operand.
TEST(SetOperationNodes, AChainDumpsEachOperationOverTheOneBefore) {
    const auto table = [](const char* name) { return smart_ptr<Node_QueryExpr>(new Node_QueryTable(String(name))); };
    // Built from the inside out, so the last operator applied is the root and is dumped first. The
    // EXCEPT is made with false and its dump has no mAll line.
    const smart_ptr<Node_QueryExpr> chain = CreateQueryIntersect(
        CreateQueryExcept(CreateQueryUnion(table("a"), table("b"), true), table("c"), false), table("d"), true);
    smart_ptr<kor::test::MemoryStream> stream(new kor::test::MemoryStream);
    chain->Dump(*stream);
    EXPECT_EQ(stream->text,
              "QueryIntersect\n"
              "    mAll = 1\n"
              "    QueryExcept\n"
              "        QueryUnion\n"
              "            mAll = 1\n"
              "            QueryTable\n"
              "                a\n"
              "            QueryTable\n"
              "                b\n"
              "        QueryTable\n"
              "            c\n"
              "    QueryTable\n"
              "        d\n");
}

}  // namespace
}  // namespace kor::ksql::test
