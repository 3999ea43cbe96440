#include "sql/statements/data/delete_nodes.h"

#include "expressions/environment/table_or_alias.h"
#include "expressions/node_explain.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/sets/bit_set.h"
#include "search/plan/query.h"
#include "sql/aggregates/aggregate_places.h"
#include "sql/core/sql_environment.h"
#include "sql/expressions/subqueries.h"
#include "sql/statements/data/data_targets.h"
#include "table/table.h"
#include "table/write_undo.h"

namespace kor::ksql {

namespace {

// Without triggers or links every record is checked before the first goes. With them, a
// refusal at a later record, or by a trigger (also one of a table that a link's action writes),
// brings back the records deleted before it and takes back what the triggers and the actions
// wrote.
//
// Answers the number of records the statement deleted itself: a chosen record that a trigger or
// a link's cascade took first is not counted. A table of another kind deletes all it is given.
u32 DeleteAllOrNothing(I_Table& table, const smart_ptr<Set>& selection, u32 chosen) {
    Table* own = UndoableTable(table);
    if (own == nullptr) {
        table.DeleteRecords(selection);
        return chosen;
    }
    if (!StatementUndo::SetsOffTriggers(*own, kTriggerOnDelete) && table.get_LinkCount() == 0)
        return own->DeleteChosenRecords(selection);
    return WriteAllOrNothing(
        table, kTriggerOnDelete, [&] { return own->DeleteChosenRecords(selection); }, TrialRun::kNever);
}

}  // namespace

Node_Delete::Node_Delete(const String& tableName) : mTableName(tableName) {}

void Node_Delete::Check(SqlEnvironment* env) {
    const DataTarget target = ResolveDataTarget(*env, mTableName);
    mTable = target.table;
    mView = target.view;
}

void Node_Delete::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    if (mView) {
        FireInsteadOf(*mView, kTriggerOnDelete, mTableName);
        return;
    }
    const u32 chosen = mTable->get_RecordCount();
    env->affectedCount = 0;
    // A statement that reaches no record writes none, and so sets off no statement trigger.
    if (chosen == 0) return;
    const RecordBufferGuard buffer(*env, mTable);
    env->affectedCount = DeleteAllOrNothing(*mTable, nullptr, chosen);
}

void Node_Delete::Dump(I_OStream& stream) {
    DumpLine(stream, "Delete");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mTableName);
}

Node_DeleteSearched::Node_DeleteSearched(const String& tableName, smart_ptr<I_ENode> where)
    : mTableName(tableName), mWhere(std::move(where)) {}

void Node_DeleteSearched::Check(SqlEnvironment* env) {
    RefuseAggregate(mWhere,
                    "DELETE tests each record on its own, with no group of rows: compare with the aggregate of a "
                    "subquery (WHERE a > (SELECT AVG(a) FROM t)).");
    const DataTarget target = ResolveDataTarget(*env, mTableName);
    mTable = target.table;
    mView = target.view;
    if (mView) return;
    env->tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable, static_cast<const UChar*>(nullptr))));
    if (mWhere)
        if (smart_ptr<I_ENode> replacement = mWhere->Prepare(env)) mWhere = std::move(replacement);
}

void Node_DeleteSearched::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    if (mView) {
        FireInsteadOf(*mView, kTriggerOnDelete, mTableName);
        return;
    }
    const RecordBufferGuard buffer(*env, mTable);
    // An uncorrelated subquery of the condition runs once in this run, however many records
    // ask it.
    SubqueryRun subqueries;
    subqueries.Add(mWhere);
    const smart_ptr<Query> query(new Query(mTable, mWhere, false));
    const smart_ptr<BitSet> selection = query->Execute(nullptr);
    if (!selection || selection->get_IsEmpty()) {
        env->affectedCount = 0;
        return;
    }
    env->affectedCount = DeleteAllOrNothing(*mTable, selection, selection->get_Count());
}

void Node_DeleteSearched::Dump(I_OStream& stream) {
    DumpLine(stream, "DeleteSearched");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mTableName);
    if (const smart_ptr<I_Node> where = query_interface<I_Node>(mWhere.get()))
        where->Dump(stream);
    else
        DumpLine(stream, "NUL");
}

}  // namespace kor::ksql
