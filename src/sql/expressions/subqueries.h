#pragma once

#include <memory>
#include <vector>

#include "expressions/node_explain.h"
#include "search/predicates/enode_pred.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

class Node_QueryExpr;

// A subquery of an expression. It runs in an environment of its own, made from the
// statement's database when it is checked: it sees no outer column, variable or bound value.
// Checking runs nothing; every evaluation runs the query afresh and reads its rows, so a
// statement run again, from a cached plan, a loop or a procedure, reads the data as it is then.
class Subquery {
public:
    using Row = std::vector<smart_ptr<I_Value>>;

    explicit Subquery(smart_ptr<Node_QueryExpr> query);
    ~Subquery();

    void Check(SqlEnvironment* env);
    // The result's rows, each a copy of its column values; at most `limit` of them.
    std::vector<Row> Run(u32 limit = 0xFFFFFFFF);
    // The column count the query declares, 0 while it is not known.
    u16 get_ColumnCount();
    // The kind of the first column's expression, when the query is a SELECT.
    ENodeDataType get_FirstColumnKind();
    void Dump(I_OStream& stream);

private:
    smart_ptr<Node_QueryExpr> mQuery;
    std::unique_ptr<SqlEnvironment> mEnv;
};

// (SELECT x ...) as a value: exactly one row and one column, else xCardinalitySQLError 0x21000
// (no row, several rows) or 0x21503 (not one column).
class ENode_QExpr final : public ENode, public I_SqlNode {
public:
    explicit ENode_QExpr(smart_ptr<Node_QueryExpr> query);

    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<ENode_QExpr, I_ENode, I_Node, I_SqlNode>(this, iid);
    }

    ENodeDataType get_DataType() override;
    i32 get_Long(RecID) override;
    i64 get_LLong(RecID) override;
    double get_Double(RecID) override;
    std::optional<String> get_String(RecID, i32 limit) override;
    UChar* CopyString(RecID, UChar* buffer, u32 capacity) override;
    smart_ptr<I_Value> MakeValue() override { return Fetch(); }
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void Dump(I_OStream& stream) override;

    void Execute(SqlEnvironment*, smart_ptr<Node_Explain>) override {}
    void Check(SqlEnvironment* env) override { mSubquery.Check(env); }

private:
    ~ENode_QExpr() override = default;

    // The one value of a fresh run; the NULL flag follows it.
    smart_ptr<I_Value> Fetch();

    Subquery mSubquery;
};

// The subquery predicates. Each keeps its tested operands as arguments, so that preparing
// the predicate binds them, and its subquery beside them.
class ENode_Pred_Subquery : public ENode_Pred_Primary, public I_SqlNode {
public:
    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<ENode_Pred_Subquery, I_ENode, I_Node, I_SqlNode>(this, iid);
    }

    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void Dump(I_OStream& stream) override;
    void Execute(SqlEnvironment*, smart_ptr<Node_Explain>) override {}
    void Check(SqlEnvironment* env) override { mSubquery.Check(env); }

protected:
    ENode_Pred_Subquery(const char* name, smart_ptr<Node_QueryExpr> query);
    ~ENode_Pred_Subquery() override = default;

    Subquery mSubquery;
};

// EXISTS (subquery): TRUE when it gives a row; it stops at the first.
class ENode_Pred_Exists final : public ENode_Pred_Subquery {
public:
    explicit ENode_Pred_Exists(smart_ptr<Node_QueryExpr> query);
    i32 get_Long(RecID) override;
    EPredKind get_PredKind() override { return kPredExists; }
};

// UNIQUE (subquery): FALSE when two rows without NULL are equal in every column, else TRUE;
// never UNKNOWN.
class ENode_Pred_Unique final : public ENode_Pred_Subquery {
public:
    explicit ENode_Pred_Unique(smart_ptr<Node_QueryExpr> query);
    i32 get_Long(RecID) override;
};

// x [NOT] IN (subquery): x is compared with each row as "=" compares, without narrowing
// either side. Never UNKNOWN: a NULL x is FALSE both ways, and rows holding NULL are passed
// over, so 3 NOT IN (1, NULL) is TRUE. A result of other than one column is 0x21503.
class ENode_Pred_In_Subq final : public ENode_Pred_Subquery {
public:
    ENode_Pred_In_Subq(smart_ptr<I_ENode> operand, smart_ptr<Node_QueryExpr> query, bool isNot);
    i32 get_Long(RecID recID) override;

private:
    const bool mIsNot;
};

// x op ALL / SOME / ANY (subquery). SOME and ANY hold when a row satisfies the comparison,
// rows holding NULL passed over; ALL holds when every row does, also over no row, and fails
// at a NULL. A NULL x fails. Never UNKNOWN. A result of other than one column is 0x21503.
class ENode_Pred_QuantCmp final : public ENode_Pred_Subquery {
public:
    // `quantifier` 0 ALL, 1 SOME, 2 ANY; `opCode` 1 to 6.
    ENode_Pred_QuantCmp(smart_ptr<I_ENode> operand, smart_ptr<Node_QueryExpr> query, i32 opCode, i32 quantifier);
    i32 get_Long(RecID recID) override;

private:
    const i32 mOpCode;
    const bool mAll;
};

// The predicates over a subquery that the walker builds; a row of several elements is refused
// with xFeatureError 0x0A000 for IN and the quantified comparisons.
smart_ptr<I_ENode> CreateInSubqueryPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                             bool isNot);
smart_ptr<I_ENode> CreateRowQuantCmpPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                              i32 opCode, i32 quantifier);

}  // namespace kor::ksql
