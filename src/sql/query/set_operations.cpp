#include "sql/query/set_operations.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "expressions/node_explain.h"
#include "frame/error_codes.h"
#include "kshared/io/stream.h"
#include "search/join/set_operations.h"
#include "sql/core/sql_errors.h"
#include "sql/expressions/collation_key.h"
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
    // A column of the right operand without a partner on the left would be dropped unseen.
    if (left && right && right->get_FieldCount() > left->get_FieldCount())
        ThrowColumnCountsDiffer(left->get_FieldCount(), right->get_FieldCount());
    // The sum of the operands' rows, not the size of the answer, decides where it lives.
    const u64 rows = u64{left ? left->get_RecordCount() : 0} + (right ? right->get_RecordCount() : 0);
    smart_ptr<I_TableEx> result = database.CreateTableEx(
        String(), kTableDerived, rows > kRamRowLimit ? kStorageDefault : kStorageRAM, kTableStorageSeparate);
    try {
        RoutineOf(op, all)(left, right, result);
    } catch (...) {
        // Operands the routine refuses leave no table of the run behind.
        try {
            database.DropTable(smart_ptr<I_Table>(result.get()));
        } catch (...) {
            // The refusal is the failure to report.
        }
        throw;
    }
    // The rows were compared by the left column's collation, or the right one's where the left
    // has none; the combined column keeps it, for the next step of a chain and for the
    // statement's conditions and sorting.
    for (u16 c = 1, n = result->get_FieldCount(); c <= n && left && right; ++c) {
        const smart_ptr<I_Field> column = result->get_Field(c);
        const smart_ptr<I_Field> l = left->get_Field(c);
        const smart_ptr<I_Field> r = right->get_Field(c);
        if (column && l && !TakeCollation(*l, *column) && r) TakeCollation(*r, *column);
    }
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

// The rows of an operand or of a combination of operands; a combination's table is the run's
// own and goes with `owner`.
struct OperandRows {
    smart_ptr<I_Table> table;
    std::unique_ptr<WorkTables> owner;
};

// Whether the operands' texts compare alike: column by column, each by a collator of the same
// settings.
bool CompareAlike(const std::vector<OperandRows>& operands) {
    std::string first;
    for (size_t k = 0; k < operands.size(); ++k) {
        std::string settings;
        I_Table& table = *operands[k].table;
        for (u16 c = 1, n = table.get_FieldCount(); c <= n; ++c) {
            const smart_ptr<I_Field> field = table.get_Field(c);
            const std::optional<std::string> collation = field ? CollationOf(*field) : std::nullopt;
            if (!collation) return false;
            settings += *collation;
            settings += '\n';
        }
        if (k == 0)
            first = std::move(settings);
        else if (settings != first)
            return false;
    }
    return true;
}

// `left` combined with `right`; their own tables go as soon as the combination is made.
OperandRows Combine(I_DatabaseEx& database, ESetOperator op, bool all, OperandRows& left, OperandRows& right) {
    const smart_ptr<I_TableEx> combined = CombineQueryResults(database, op, all, left.table, right.table);
    OperandRows rows{smart_ptr<I_Table>(combined.get()), std::make_unique<WorkTables>()};
    rows.owner->Add(rows.table);
    left = {};
    right = {};
    return rows;
}

}  // namespace

Node_RelationalAlgebra::Node_RelationalAlgebra(ESetOperator op, smart_ptr<Node_QueryExpr> left,
                                               smart_ptr<Node_QueryExpr> right, bool all)
    : mOperator(op), mLeft(std::move(left)), mRight(std::move(right)), mAll(all ? 1 : 0) {}

Node_RelationalAlgebra::~Node_RelationalAlgebra() {
    // Released one inside the other, a long chain would take stack for its length: the
    // operations that only this chain holds are taken off it and released here, one by one.
    smart_ptr<Node_QueryExpr> left = std::move(mLeft);
    while (auto* step = dynamic_cast<Node_RelationalAlgebra*>(left.get())) {
        if (step->get_RefCount() != 1) break;
        smart_ptr<Node_QueryExpr> next = std::move(step->mLeft);
        left = std::move(next);
    }
}

std::vector<Node_RelationalAlgebra*> Node_RelationalAlgebra::Chain() {
    std::vector<Node_RelationalAlgebra*> chain{this};
    while (auto* inner = dynamic_cast<Node_RelationalAlgebra*>(chain.back()->mLeft.get())) chain.push_back(inner);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

Node_QueryExpr* Node_RelationalAlgebra::FirstOperand() const noexcept {
    Node_QueryExpr* operand = mLeft.get();
    while (auto* inner = dynamic_cast<Node_RelationalAlgebra*>(operand)) operand = inner->mLeft.get();
    return operand;
}

u16 Node_RelationalAlgebra::get_ColumnCount() {
    Node_QueryExpr* first = FirstOperand();
    return first != nullptr ? first->get_ColumnCount() : 0;
}

smart_ptr<Node_SelectList> Node_RelationalAlgebra::get_Select() {
    Node_QueryExpr* first = FirstOperand();
    return first != nullptr ? first->get_Select() : nullptr;
}

u32 Node_RelationalAlgebra::FindResultColumn(const std::string& qualifier, const std::string& name) {
    Node_QueryExpr* first = FirstOperand();
    return first != nullptr ? first->FindResultColumn(qualifier, name) : 0;
}

void Node_RelationalAlgebra::Dump(I_OStream& stream) {
    // Each operation of the chain holds the one before it, a level deeper, then its right
    // operand.
    const std::vector<Node_RelationalAlgebra*> chain = Chain();
    std::vector<std::unique_ptr<DumpIndentGuard>> levels;
    levels.reserve(chain.size());
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        DumpLine(stream, LabelOf((*step)->mOperator));
        levels.push_back(std::make_unique<DumpIndentGuard>(stream));
        DumpNameNumber(stream, (*step)->mAll, String("mAll"));
    }
    if (chain.front()->mLeft) chain.front()->mLeft->Dump(stream);
    for (Node_RelationalAlgebra* step : chain) {
        if (step->mRight) step->mRight->Dump(stream);
        levels.pop_back();
    }
}

void Node_RelationalAlgebra::Check(SqlEnvironment* env) {
    const std::vector<Node_RelationalAlgebra*> chain = Chain();
    for (const Node_RelationalAlgebra* step : chain)
        if (!step->mLeft || !step->mRight) throw xSyntaxOrAccessSQLError(0x42000);
    // The operands resolve their names in copies of their own.
    mOperandTables.clear();
    const auto check = [&](Node_QueryExpr& operand) {
        const std::unique_ptr<SqlEnvironment> own = OperandEnvironment(*env);
        operand.Check(own.get());
        mOperandTables.push_back(own->tables);
    };
    check(*chain.front()->mLeft);
    for (Node_RelationalAlgebra* step : chain) check(*step->mRight);
}

smart_ptr<I_TableEx> Node_RelationalAlgebra::ApplySetOperation(I_DatabaseEx& database, const smart_ptr<I_Cursor>& left,
                                                               const smart_ptr<I_Cursor>& right) {
    if (!left || !right) throw xSyntaxOrAccessSQLError(0x42000);
    return CombineQueryResults(database, mOperator, mAll != 0, smart_ptr<I_Table>(left->get_Table().get()),
                               smart_ptr<I_Table>(right->get_Table().get()));
}

void Node_RelationalAlgebra::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    mResultCursor = nullptr;
    // The operands run in the order written; their rows live as long as the answer's.
    std::vector<smart_ptr<I_Cursor>> operands;
    const auto run = [&](Node_QueryExpr& operand) {
        const std::unique_ptr<SqlEnvironment> own = OperandEnvironment(*env);
        if (operands.size() < mOperandTables.size()) own->tables = mOperandTables[operands.size()];
        operand.Execute(own.get(), nullptr);
        if (!own->resultCursor) throw xSyntaxOrAccessSQLError(0x42000);
        operands.push_back(own->resultCursor);
        return smart_ptr<I_Table>(own->resultCursor->get_Table().get());
    };
    const std::vector<Node_RelationalAlgebra*> chain = Chain();
    OperandRows rows{run(*chain.front()->mLeft), nullptr};
    for (size_t i = 0; i < chain.size();) {
        const Node_RelationalAlgebra& step = *chain[i];
        // Steps of one operator that groups either way (all but EXCEPT) combine their operands
        // pairwise, so that a long run copies each row a logarithmic number of times. Where the
        // operator compares rows, that gives the same rows only when every operand compares
        // its texts alike; otherwise the run goes left to right.
        std::vector<OperandRows> level;
        level.push_back(std::move(rows));
        do {
            level.push_back({run(*chain[i]->mRight), nullptr});
            ++i;
        } while (step.mOperator != ESetOperator::kExcept && i < chain.size() && chain[i]->mOperator == step.mOperator &&
                 chain[i]->mAll == step.mAll);
        const bool pairwise = (step.mOperator == ESetOperator::kUnion && step.mAll != 0) || CompareAlike(level);
        while (level.size() > 1) {
            std::vector<OperandRows> next;
            if (pairwise) {
                for (size_t k = 0; k + 1 < level.size(); k += 2)
                    next.push_back(Combine(*env->database, step.mOperator, step.mAll != 0, level[k], level[k + 1]));
                if (level.size() % 2 != 0) next.push_back(std::move(level.back()));
            } else {
                next.push_back(Combine(*env->database, step.mOperator, step.mAll != 0, level[0], level[1]));
                for (size_t k = 2; k < level.size(); ++k) next.push_back(std::move(level[k]));
            }
            level = std::move(next);
        }
        rows = std::move(level.front());
    }
    const smart_ptr<I_TableEx> combined(dynamic_cast<I_TableEx*>(rows.table.get()));
    // A derived table over the combined rows takes the statement's ordering and limit.
    const smart_ptr<Table_Indirect> result =
        Table_Indirect::Make(combined, String(), 0, kTableStorageArraySet, nullptr);
    result->BuildColumns();
    PutSelection(*result, combined->SelectAllRecords());
    ApplyOrderAndLimit(*env, *result);
    const smart_ptr<I_Cursor> cursor = MakeQueryCursor(*env, result);
    rows.owner->HandTo(*cursor);
    for (const smart_ptr<I_Cursor>& operand : operands) cursor->AddSubCursor(operand);
    KeepResultCursor(*env);
}

smart_ptr<Node_QueryExpr> CreateQuerySetOperation(ESetOperator op, smart_ptr<Node_QueryExpr> left,
                                                  smart_ptr<Node_QueryExpr> right, bool all) {
    switch (op) {
        case ESetOperator::kUnion:
            return CreateQueryUnion(std::move(left), std::move(right), all);
        case ESetOperator::kExcept:
            return CreateQueryExcept(std::move(left), std::move(right), all);
        case ESetOperator::kIntersect:
            break;
    }
    return CreateQueryIntersect(std::move(left), std::move(right), all);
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
