#include "sql/query/set_operations.h"

#include "expressions/node_explain.h"
#include "kshared/io/stream.h"
#include "search/join/set_operations.h"
#include "sql/core/sql_errors.h"
#include "sql/query/select_statement.h"
#include "sql/query/table_expr.h"
#include "sql/query/table_ref.h"
#include "table/indirect/table_indirect.h"

namespace kor::ksql {

namespace {

constexpr u32 kRamRowLimit = 1000;

using SetRoutine = void (*)(smart_ptr<I_Table>, smart_ptr<I_Table>, smart_ptr<I_TableEx>);

SetRoutine RoutineOf(ESetOperator op, bool all) noexcept {
    switch (op) {
        case ESetOperator::kUnion:
            return all ? &SetUnionAll : &SetUnion;
        case ESetOperator::kExcept:
            return all ? &SetExceptAll : &SetExcept;
        case ESetOperator::kIntersect:
            break;
    }
    return all ? &SetIntersectAll : &SetIntersect;
}

}  // namespace

smart_ptr<I_TableEx> CombineQueryResults(I_DatabaseEx& database, ESetOperator op, bool all,
                                         const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right) {
    // The sum of the operands' rows, not the size of the answer, decides where it lives.
    const u64 rows = u64{left ? left->get_RecordCount() : 0} + (right ? right->get_RecordCount() : 0);
    smart_ptr<I_TableEx> result = database.CreateTableEx(
        String(), kTableDerived, rows > kRamRowLimit ? kStorageDefault : kStorageRAM, kTableStorageSeparate);
    RoutineOf(op, all)(left, right, result);
    return result;
}

namespace {

const char* LabelOf(ESetOperator op) noexcept {
    switch (op) {
        case ESetOperator::kUnion:
            return "QueryUnion";
        case ESetOperator::kExcept:
            return "QueryExcept";
        case ESetOperator::kIntersect:
            break;
    }
    return "QueryIntersect";
}

// A copy of the statement's environment for one operand: no ORDER BY or LIMIT of its own.
std::unique_ptr<SqlEnvironment> OperandEnvironment(const SqlEnvironment& env) {
    auto operand = std::make_unique<SqlEnvironment>(env);
    operand->setOperationOperand = true;
    return operand;
}

}  // namespace

Node_RelationalAlgebra::Node_RelationalAlgebra(ESetOperator op, smart_ptr<Node_QueryExpr> left,
                                               smart_ptr<Node_QueryExpr> right, bool all)
    : mOperator(op), mLeft(std::move(left)), mRight(std::move(right)), mAll(all ? 1 : 0) {}

Node_RelationalAlgebra::~Node_RelationalAlgebra() = default;

u32 Node_RelationalAlgebra::FindResultColumn(const std::string& qualifier, const std::string& name) {
    return mLeft ? mLeft->FindResultColumn(qualifier, name) : 0;
}

void Node_RelationalAlgebra::Dump(I_OStream& stream) {
    DumpLine(stream, LabelOf(mOperator));
    DumpIndentGuard indent(stream);
    DumpNameNumber(stream, mAll, String("mAll"));
    if (mLeft) mLeft->Dump(stream);
    if (mRight) mRight->Dump(stream);
}

void Node_RelationalAlgebra::Check(SqlEnvironment* env) {
    if (!mLeft || !mRight) throw xSyntaxOrAccessSQLError(0x42000);
    // The operands resolve their names in copies that the run does not keep.
    const std::unique_ptr<SqlEnvironment> left = OperandEnvironment(*env);
    mLeft->Check(left.get());
    const std::unique_ptr<SqlEnvironment> right = OperandEnvironment(*env);
    mRight->Check(right.get());
}

smart_ptr<I_TableEx> Node_RelationalAlgebra::ApplySetOperation(I_DatabaseEx& database, const smart_ptr<I_Cursor>& left,
                                                               const smart_ptr<I_Cursor>& right) {
    if (!left || !right) throw xSyntaxOrAccessSQLError(0x42000);
    return CombineQueryResults(database, mOperator, mAll != 0, smart_ptr<I_Table>(left->get_Table().get()),
                               smart_ptr<I_Table>(right->get_Table().get()));
}

void Node_RelationalAlgebra::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    mResultCursor = nullptr;
    const std::unique_ptr<SqlEnvironment> leftEnv = OperandEnvironment(*env);
    mLeft->Execute(leftEnv.get(), nullptr);
    const smart_ptr<I_Cursor> left = leftEnv->resultCursor;
    const std::unique_ptr<SqlEnvironment> rightEnv = OperandEnvironment(*env);
    mRight->Execute(rightEnv.get(), nullptr);
    const smart_ptr<I_Cursor> right = rightEnv->resultCursor;

    WorkTables work;
    const smart_ptr<I_TableEx> combined = ApplySetOperation(*env->database, left, right);
    work.Add(smart_ptr<I_Table>(combined.get()));
    // A derived table over the combined rows takes the statement's ordering and limit.
    const smart_ptr<Table_Indirect> result =
        Table_Indirect::Make(combined, String(), 0, kTableStorageArraySet, nullptr);
    result->BuildColumns();
    PutSelection(*result, combined->SelectAllRecords());
    ApplyOrderAndLimit(*env, *result);
    const smart_ptr<I_Cursor> cursor = MakeQueryCursor(*env, result);
    work.HandTo(*cursor);
    // The operands' rows live as long as the answer's.
    cursor->AddSubCursor(left);
    cursor->AddSubCursor(right);
    KeepResultCursor(*env);
}

smart_ptr<Node_QueryExpr> CreateQueryUnion(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryUnion(std::move(left), std::move(right), all));
}

smart_ptr<Node_QueryExpr> CreateQueryExcept(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryExcept(std::move(left), std::move(right), all));
}

smart_ptr<Node_QueryExpr> CreateQueryIntersect(smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right,
                                               bool all) {
    return smart_ptr<Node_QueryExpr>(new Node_QueryIntersect(std::move(left), std::move(right), all));
}

}  // namespace kor::ksql
