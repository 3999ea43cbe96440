#include <string>
#include <vector>

#include "sql/database/sql_database.h"
#include "sql/expressions/subqueries.h"
#include "sql/query/query_expr.h"
#include "sql/query/query_fixture.h"
#include "sql/query/select_statement.h"
#include "sql/query/table_expr.h"

namespace kor::ksql {
namespace {

// How often the subqueries of a statement read their rows: an uncorrelated one once for each
// run of the statement, a correlated one once for each row it is asked for, however deep it
// nests.
class SubqueryRuns : public test::QueryTest {
protected:
    SubqueryRuns() { Add({{1, "ada", 10}, {2, "bob", 20}, {3, "cy", 30}}); }

    // The subqueries of the checked statement, outer ones before those nested in them.
    std::vector<Subquery*> Subqueries() {
        std::vector<Subquery*> found;
        const auto* select = dynamic_cast<Node_Select*>(env->statement.get());
        if (select != nullptr && select->get_Query()) InQuery(*select->get_Query(), found);
        return found;
    }

    // The rows each subquery read in one run of the checked statement, and the answer.
    std::vector<u64> ReadsOfOneRun(std::vector<std::string>* rows = nullptr) {
        const std::vector<Subquery*> subqueries = Subqueries();
        std::vector<u64> before;
        for (Subquery* subquery : subqueries) before.push_back(subquery->get_RunCount());
        const std::vector<std::string> answer = Execute();
        if (rows != nullptr) *rows = answer;
        std::vector<u64> reads;
        for (size_t i = 0; i < subqueries.size(); ++i) reads.push_back(subqueries[i]->get_RunCount() - before[i]);
        return reads;
    }

private:
    static void InQuery(Node_QueryExpr& query, std::vector<Subquery*>& found) {
        auto* select = dynamic_cast<Node_QuerySelect*>(&query);
        if (select == nullptr) return;
        if (const smart_ptr<Node_SelectList> list = select->get_Select())
            for (const smart_ptr<SelectList_Elem>& element : list->get_Elements())
                if (const auto* item = dynamic_cast<const SelectList_Elem_Expr*>(element.get()))
                    InTree(item->get_Expression(), found);
        if (select->get_TableExpr()) InTree(select->get_TableExpr()->get_Where(), found);
    }
    static void InTree(const smart_ptr<I_ENode>& node, std::vector<Subquery*>& found) {
        if (!node) return;
        Subquery* subquery = nullptr;
        if (auto* scalar = dynamic_cast<ENode_QExpr*>(node.get())) subquery = &scalar->get_Subquery();
        if (auto* predicate = dynamic_cast<ENode_Pred_Primary_Sql*>(node.get())) subquery = &predicate->get_Subquery();
        if (subquery != nullptr) {
            found.push_back(subquery);
            InQuery(*subquery->get_Query(), found);
        }
        for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i) InTree(node->get_Child(i), found);
    }
};

std::string Nested(u32 depth, const std::string& innermost) {
    std::string text = innermost;
    for (u32 i = 0; i < depth; ++i) text = "(SELECT " + text + ")";
    return "SELECT " + text;
}

TEST_F(SubqueryRuns, EachLevelOfNestedScalarSubqueriesRunsOnceARun) {
    for (const char* innermost : {"7", "'seven'"}) {
        Check(ParseFirstStatement(String(Nested(100, innermost).c_str())));
        ASSERT_EQ(Subqueries().size(), 100u);
        std::vector<std::string> rows;
        EXPECT_EQ(ReadsOfOneRun(&rows), std::vector<u64>(100, 1)) << innermost;
        const std::string shown = innermost[0] == '\'' ? "seven" : innermost;
        EXPECT_EQ(rows, std::vector<std::string>{shown});
        // The next run reads afresh, once again.
        EXPECT_EQ(ReadsOfOneRun(), std::vector<u64>(100, 1)) << innermost;
    }
}

TEST_F(SubqueryRuns, AnUncorrelatedSubqueryRunsOnceAndACorrelatedOneForEachRow) {
    struct Case {
        const char* text;
        std::vector<u64> reads;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"SELECT name, (SELECT MAX(score) FROM people) FROM people", {1}, {"ada|30", "bob|30", "cy|30"}},
        {"SELECT name FROM people WHERE score < (SELECT MAX(p.score) FROM people p)", {1}, {"ada", "bob"}},
        {"SELECT name FROM people WHERE EXISTS (SELECT * FROM people p WHERE p.score > 25)", {1}, {"ada", "bob", "cy"}},
        {"SELECT name FROM people WHERE EXISTS (SELECT * FROM people p WHERE p.score > people.score)",
         {3},
         {"ada", "bob"}},
        // The inner one reads the outer statement's row through the middle one: both run for
        // each of its rows.
        {"SELECT name FROM people WHERE (SELECT (SELECT people.id + 1)) > 2", {3, 3}, {"bob", "cy"}},
        // Uncorrelated inside a correlated one: it runs once for each run of the one around it.
        {"SELECT name FROM people WHERE EXISTS (SELECT * FROM people p WHERE p.id = (SELECT 2) AND p.score > "
         "people.score)",
         {3, 3},
         {"ada"}},
        // The innermost reads only the middle one's row: it runs once for each of those rows
        // in the statement's run, not again for each outer row.
        {"SELECT name FROM people WHERE (SELECT COUNT(*) FROM people s WHERE s.id <> people.id AND EXISTS (SELECT * "
         "FROM people r WHERE r.score = s.score + 10)) > 0",
         {3, 3},
         {"ada", "bob", "cy"}},
    };
    for (const Case& c : cases) {
        Check(ParseFirstStatement(String(c.text)));
        std::vector<std::string> rows;
        EXPECT_EQ(ReadsOfOneRun(&rows), c.reads) << c.text;
        EXPECT_EQ(rows, c.rows) << c.text;
    }
}

// A value of the select list is computed as the result is read, after the run: the innermost
// subquery still reads its rows once for each row of the middle one, not again for each row
// of the result.
TEST_F(SubqueryRuns, ASelectListValueRunsTheInnermostOnceForEachRowOfTheMiddleOne) {
    const char* const texts[] = {
        "SELECT name, (SELECT COUNT(*) FROM people s WHERE s.id <> people.id AND EXISTS (SELECT * FROM people r "
        "WHERE r.score = s.score + 10)) FROM people",
        "SELECT name, (SELECT COUNT(*) FROM people s WHERE s.id <> people.id AND s.score IN (SELECT r.score - 10 "
        "FROM people r WHERE r.id > s.id)) FROM people",
    };
    for (const char* text : texts) {
        Check(ParseFirstStatement(String(text)));
        std::vector<std::string> rows;
        const std::vector<u64> reads = ReadsOfOneRun(&rows);
        ASSERT_EQ(reads.size(), 2u) << text;
        EXPECT_EQ(reads[1], 3u) << text;
        EXPECT_EQ(rows, (std::vector<std::string>{"ada|1", "bob|1", "cy|2"})) << text;
    }
}

// What a subquery kept for the rows of the one around it goes with the statement's run: the
// next run reads the data as it is then.
TEST_F(SubqueryRuns, TheNextRunReadsAfresh) {
    Check(ParseFirstStatement(
        String("SELECT name FROM people WHERE (SELECT COUNT(*) FROM people s WHERE s.id <> people.id AND EXISTS "
               "(SELECT * FROM people r WHERE r.score = s.score + 5)) > 0")));
    EXPECT_EQ(Execute(), std::vector<std::string>{});
    Add({{4, "dee", 15}});
    EXPECT_EQ(Execute(), (std::vector<std::string>{"ada", "bob", "cy", "dee"}));
}

}  // namespace
}  // namespace kor::ksql
