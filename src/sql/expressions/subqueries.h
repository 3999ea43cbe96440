#pragma once

#include <memory>
#include <span>
#include <vector>

#include "expressions/node_explain.h"
#include "search/predicates/enode_pred.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

class Node_QueryExpr;

// A subquery of an expression. It runs in an environment of its own, made from the
// statement's database when it is checked: it sees no outer variable or bound value, and no
// outer column unless it is checked as correlated.
// Checking runs nothing; every evaluation runs the query afresh and reads its rows, so a
// statement run again, from a cached plan, a loop or a procedure, reads the data as it is then.
class Subquery {
public:
    using Row = std::vector<smart_ptr<I_Value>>;

    explicit Subquery(smart_ptr<Node_QueryExpr> query);
    ~Subquery();

    void Check(SqlEnvironment* env);
    // As `Check`, and a column name of the WHERE clause that the query's own FROM list does
    // not have is looked up in `env`'s FROM list: it then reads the outer table's value at
    // the row `put_OuterRow` gave last. The query's own names hide the outer ones.
    void CheckCorrelated(SqlEnvironment* env);
    // Where the outer columns read: the outer record, or over a join the outer row, one RecID
    // for each table of the outer FROM list (then the record is 0).
    struct OuterRow {
        RecID recID = 0;
        std::vector<RecID> row;
    };
    // The outer record the next run reads its outer columns at.
    void put_OuterRecord(RecID recID) noexcept { mOuterRow.recID = recID; }
    void put_OuterJoinRow(std::span<const RecID> row) { mOuterRow.row.assign(row.begin(), row.end()); }
    // Whether the last check found a column of the statement around the query.
    bool get_IsCorrelated() const noexcept { return mCorrelated; }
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
    OuterRow mOuterRow;
    bool mCorrelated = false;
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
class ENode_Pred_Primary_Sql : public ENode_Pred_Primary, public I_SqlNode {
public:
    void* QueryInterface(InterfaceID iid) noexcept override {
        return InterfaceTableQueryInterface<ENode_Pred_Primary_Sql, I_ENode, I_Node, I_SqlNode>(this, iid);
    }

    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void Dump(I_OStream& stream) override;
    void Execute(SqlEnvironment*, smart_ptr<Node_Explain>) override {}
    void Check(SqlEnvironment* env) override { mSubquery.Check(env); }

protected:
    ENode_Pred_Primary_Sql(const char* name, smart_ptr<Node_QueryExpr> query);
    ~ENode_Pred_Primary_Sql() override = default;

    Subquery mSubquery;
};

// EXISTS (subquery): TRUE when it gives a row; it stops at the first. The subquery may read
// columns of the statement around it: each evaluation runs it afresh for the tested row.
class ENode_Pred_Exists final : public ENode_Pred_Primary_Sql {
public:
    explicit ENode_Pred_Exists(smart_ptr<Node_QueryExpr> query);
    i32 get_Long(RecID recID) override;
    void PositionOnRow(std::span<const RecID> rows) override { mSubquery.put_OuterJoinRow(rows); }
    void Check(SqlEnvironment* env) override { mSubquery.CheckCorrelated(env); }
    // A correlated subquery gives an answer of its own for each tested row.
    bool IsConstant() override { return !mSubquery.get_IsCorrelated() && ENode_Pred_Primary_Sql::IsConstant(); }
    EPredKind get_PredKind() override { return kPredExists; }
};

// UNIQUE (subquery): FALSE when two rows without NULL are equal in every column, else TRUE;
// never UNKNOWN.
class ENode_Pred_Unique final : public ENode_Pred_Primary_Sql {
public:
    explicit ENode_Pred_Unique(smart_ptr<Node_QueryExpr> query);
    i32 get_Long(RecID) override;
};

// x [NOT] IN (subquery), x a value or a row: x is compared with each row as "=" compares,
// element by element, without narrowing either side. Never UNKNOWN: an x holding NULL is
// FALSE both ways, and rows holding NULL are passed over, so 3 NOT IN (1, NULL) is TRUE. A
// result whose width is not x's is 0x21503.
class ENode_Pred_In_Subq final : public ENode_Pred_Primary_Sql {
public:
    ENode_Pred_In_Subq(const ArrayOfSmartPtrs<I_ENode>& row, smart_ptr<Node_QueryExpr> query, bool isNot);
    i32 get_Long(RecID recID) override;

private:
    const bool mIsNot;
};

// x op ALL / SOME / ANY (subquery). SOME and ANY hold when a row satisfies the comparison,
// rows holding NULL passed over; ALL holds when every row does, also over no row, and fails
// at a NULL. A NULL x fails. Never UNKNOWN. A result of other than one column is 0x21503.
class ENode_Pred_QuantCmp final : public ENode_Pred_Primary_Sql {
public:
    // `quantifier` 0 ALL, 1 SOME, 2 ANY; `opCode` 1 to 6.
    ENode_Pred_QuantCmp(smart_ptr<I_ENode> operand, smart_ptr<Node_QueryExpr> query, i32 opCode, i32 quantifier);
    i32 get_Long(RecID recID) override;

private:
    const i32 mOpCode;
    const bool mAll;
};

// row MATCH [UNIQUE] [PARTIAL | FULL] (subquery), with `kind` 0 neither, 1 PARTIAL, 2 FULL.
// A row of only NULLs matches; with some NULLs the simple form matches, FULL does not, and
// PARTIAL compares the other elements. Otherwise the row matches when a subquery row equals it
// (in the compared elements), with UNIQUE exactly one. Never UNKNOWN. A result whose width is
// not the row's is 0x21503.
class ENode_Pred_Match final : public ENode_Pred_Primary_Sql {
public:
    ENode_Pred_Match(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query, bool unique, i32 kind);
    i32 get_Long(RecID recID) override;

private:
    const bool mUnique;
    const i32 mKind;
};

smart_ptr<I_ENode> CreateMatchPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                        bool unique, i32 kind);

// The predicates over a subquery that the walker builds; a row of several elements is refused
// with xFeatureError 0x0A000 for the quantified comparisons.
smart_ptr<I_ENode> CreateInSubqueryPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                             bool isNot);
smart_ptr<I_ENode> CreateRowQuantCmpPredicate(smart_ptr<ArrayOfSmartPtrs<I_ENode>> row, smart_ptr<Node_QueryExpr> query,
                                              i32 opCode, i32 quantifier);

}  // namespace kor::ksql
