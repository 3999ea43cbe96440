#pragma once

#include <vector>

#include "kor/database.h"
#include "kor/table.h"
#include "sql/query/query_expr.h"

namespace kor::ksql {

// The set operators of query expressions.
enum class ESetOperator : u8 {
    kUnion,
    kExcept,
    kIntersect,
};

// The rows of two query results combined by a set operator, in a new result table: a derived
// table without a name, never one of the database's user tables, in RAM while the operands
// hold 1000 rows or fewer together and as the database's tables are above.
//
// The columns are the left operand's, each of the wider type of the pair; operands whose
// columns do not pair up fail with 0x80508 before any row is written. Rows compare as whole
// rows of values (NULL equals NULL): UNION ALL keeps every row of both operands, left first;
// the others take each operand's rows in any order and give
//   UNION          each row of either operand once
//   EXCEPT         each left row that the right operand lacks, once
//   EXCEPT ALL     a row m times on the left and k on the right, max(m - k, 0) times
//   INTERSECT      each row of both operands, once
//   INTERSECT ALL  a row m times on the left and k on the right, min(m, k) times
smart_ptr<I_TableEx> CombineQueryResults(I_DatabaseEx& database, ESetOperator op, bool all,
                                         const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right);

// UNION, EXCEPT and INTERSECT of two query expressions. A chain of them, as the parser makes it
// left-deep, is checked, run, dumped and released in loops, so its length takes no stack.
// Every run executes all operands afresh, each in an environment of its own copied from the
// statement's and marked as a set operand, so that the statement's ORDER BY, LIMIT and OFFSET
// apply once, to the combined rows, by the outermost operation. Nothing of a run stays in the node but the borrowed
// result cursor.
class Node_RelationalAlgebra : public Node_QueryExpr {
public:
    // The result's columns are the first operand's.
    u16 get_ColumnCount() override;
    smart_ptr<Node_SelectList> get_Select() override;
    u32 FindResultColumn(const std::string& qualifier, const std::string& name) override;
    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

    ESetOperator get_Operator() const noexcept { return mOperator; }
    bool get_All() const noexcept { return mAll != 0; }
    const smart_ptr<Node_QueryExpr>& get_Left() const noexcept { return mLeft; }
    const smart_ptr<Node_QueryExpr>& get_Right() const noexcept { return mRight; }

    // The combined rows of the two operands' cursors, in a new result table.
    smart_ptr<I_TableEx> ApplySetOperation(I_DatabaseEx& database, const smart_ptr<I_Cursor>& left,
                                           const smart_ptr<I_Cursor>& right);

protected:
    Node_RelationalAlgebra(ESetOperator op, smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all);
    ~Node_RelationalAlgebra() override;

private:
    // The operations of the left-deep chain that ends here, the innermost first: the left
    // operand of each is the one before it, and the first one's is no set operation.
    std::vector<Node_RelationalAlgebra*> Chain();
    // The left operand of the chain's innermost operation.
    Node_QueryExpr* FirstOperand() const noexcept;

    const ESetOperator mOperator;
    smart_ptr<Node_QueryExpr> mLeft;
    smart_ptr<Node_QueryExpr> mRight;
    u8 mAll;
    // The FROM list each operand of the chain was checked with, in the order written: a join's
    // plan names its tables by their places there, and each run gives them back.
    std::vector<smart_ptr<ArrayOfSmartPtrs<TableOrAlias>>> mOperandTables;
};

template <ESetOperator kOperator>
class Node_QuerySetOperation final : public Node_RelationalAlgebra {
public:
    Node_QuerySetOperation(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all)
        : Node_RelationalAlgebra(kOperator, std::move(left), std::move(right), all) {}

private:
    ~Node_QuerySetOperation() override = default;
};

using Node_QueryUnion = Node_QuerySetOperation<ESetOperator::kUnion>;
using Node_QueryExcept = Node_QuerySetOperation<ESetOperator::kExcept>;
using Node_QueryIntersect = Node_QuerySetOperation<ESetOperator::kIntersect>;

// The tree walker's makers of the three operations, over two operands and the ALL flag.
smart_ptr<Node_QueryExpr> CreateQueryUnion(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all);
smart_ptr<Node_QueryExpr> CreateQueryExcept(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all);
smart_ptr<Node_QueryExpr> CreateQueryIntersect(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right,
                                               bool all);
smart_ptr<Node_QueryExpr> CreateQuerySetOperation(ESetOperator op, smart_ptr<Node_QueryExpr> left,
                                                  smart_ptr<Node_QueryExpr> right, bool all);

}  // namespace kor::ksql
