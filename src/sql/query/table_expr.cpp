#include "sql/query/table_expr.h"

#include <string>
#include <vector>

#include "expressions/environment/table_or_alias.h"
#include "expressions/fields/field_desc.h"
#include "expressions/node_explain.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/sets/array_set.h"
#include "search/plan/query.h"
#include "sql/aggregates/aggregate_base.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/query/grouping.h"
#include "sql/query/query_expr.h"
#include "sql/query/select_list.h"
#include "sql/query/select_statement.h"
#include "sql/query/table_ref.h"
#include "table/indirect/table_indirect.h"
#include "table/selection_storage.h"

namespace kor::ksql {

namespace {

// Whether the tree reads an aggregate anywhere.
bool ContainsAggregate(const smart_ptr<I_ENode>& node, u32 depth = 0) {
    if (!node) return false;
    if (node->IsAggregate()) return true;
    if (depth > 10000) return false;
    for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i)
        if (ContainsAggregate(node->get_Child(i), depth + 1)) return true;
    return false;
}

// Prepares a clause against the environment; the prepared form replaces it.
void PrepareClause(smart_ptr<I_ENode>& clause, SqlEnvironment& env) {
    if (!clause) return;
    if (smart_ptr<I_ENode> replacement = clause->Prepare(&env)) clause = std::move(replacement);
}

// The records of `table` for which `condition` holds, through the planner; all records
// without a condition.
smart_ptr<BitSet> SelectRecords(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& condition,
                                const smart_ptr<Node_Explain>& explain) {
    if (!condition) return table->SelectAllRecords();
    smart_ptr<Query> query(new Query(smart_ptr<I_Table>(table.get()), condition, true));
    return query->Execute(explain);
}

// Binds a checked clause to the tables of one run, and puts every column reference back as it
// was written when the run ends: the next run binds the same clause to tables of its own.
class RunBinding {
public:
    RunBinding(smart_ptr<I_ENode>& clause, SqlEnvironment& env) : mRoot(clause) {
        Collect(clause, 0);
        mBound = clause->Prepare(&env);
    }
    RunBinding(const RunBinding&) = delete;
    RunBinding& operator=(const RunBinding&) = delete;
    ~RunBinding() {
        for (const Slot& slot : mSlots) slot.parent->put_Argument(slot.position, slot.written);
    }
    // The clause as this run reads it.
    const smart_ptr<I_ENode>& get() const noexcept { return mBound ? mBound : mRoot; }

private:
    struct Slot {
        smart_ptr<I_ENode> parent;
        u32 position;
        smart_ptr<I_ENode> written;
    };
    void Collect(const smart_ptr<I_ENode>& node, u32 depth) {
        if (depth > 10000) return;
        for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i) {
            const smart_ptr<I_ENode> child = node->get_Child(i);
            if (!child) continue;
            if (ENode_Field_Desc::CastFrom(child))
                mSlots.push_back({node, i, child});
            else
                Collect(child, depth + 1);
        }
    }

    const smart_ptr<I_ENode>& mRoot;
    smart_ptr<I_ENode> mBound;
    std::vector<Slot> mSlots;
};

// The grouped table of one run: the selection's records in groups of equal GROUP BY values,
// or all of them as one group, with the select list's columns.
smart_ptr<I_TableEx> BuildGroups(SqlEnvironment& env, Table_Indirect& selection, Node_SelectList& selectList,
                                 const Node_TableExpr::ExpressionList* groupBy) {
    smart_ptr<AggregateRows> source(new AggregateRows(1));
    source->Reserve(selection.get_RecordCount());
    if (const smart_ptr<ArraySet> records = selection.get_Selection())
        for (u32 p = 1, n = records->get_Count(); p <= n; ++p) {
            const RecID rec = records->get_Item(p);
            source->AppendRow({&rec, 1});
        }
    std::vector<GroupedColumn> columns;
    for (const smart_ptr<SelectList_Elem>& element : selectList.get_Elements()) {
        auto* item = dynamic_cast<SelectList_Elem_Expr*>(element.get());
        if (item == nullptr) throw xSyntaxOrAccessSQLError(0x42508);
        if (item->get_Alias().empty()) item->put_Alias("No_name" + std::to_string(columns.size() + 1));
        columns.push_back({StringFromUTF8(item->get_Alias()), item->get_Expression()});
    }
    std::vector<smart_ptr<I_ENode>> keys;
    if (groupBy)
        for (const smart_ptr<I_ENode>& key : *groupBy) keys.push_back(key);
    GroupResult_Builder builder(smart_ptr<I_DatabaseEx>(env.database), source, columns, keys);
    return builder.Build();
}

}  // namespace

void PutSelection(Table_Indirect& table, smart_ptr<BitSet> records) {
    if (!records) records = smart_ptr<BitSet>(new BitSet(0));
    auto* storage = dynamic_cast<TableStorage_Indirect*>(table.get_Storage().get());
    if (storage == nullptr) throw xInternalError(0x99513, "A result table without a selection storage");
    storage->put_BitSet(records);
    table.FirstRecord();
}

// ---------------------------------------------------------------------------------------------
// The tables of one run

WorkTables::~WorkTables() {
    for (const smart_ptr<I_Table>& table : mTables) {
        try {
            if (auto* indirect = dynamic_cast<Table_Indirect*>(table.get())) {
                indirect->DropTemporaryOriginal();
                continue;
            }
            if (const smart_ptr<I_Database> database = table->get_Database()) database->DropTable(table);
        } catch (...) {
            // The run failed already; its failure is the one to report.
        }
    }
}

void WorkTables::Add(smart_ptr<I_Table> table) { mTables.AddItem(std::move(table)); }

void WorkTables::HandTo(I_Cursor& cursor) {
    for (const smart_ptr<I_Table>& table : mTables) cursor.AddSourceTable(table);
    mTables.MakeEmpty();
}

// ---------------------------------------------------------------------------------------------
// Structure

Node_TableExpr::Node_TableExpr(const smart_ptr<ArrayOfSmartPtrs<Node_TableRef>>& from, smart_ptr<I_ENode> where,
                               smart_ptr<ExpressionList> groupBy, smart_ptr<I_ENode> having)
    : mFrom(from ? std::max<u32>(from->get_Count(), 1) : 1),
      mWhere(std::move(where)),
      mGroupBy(std::move(groupBy)),
      mHaving(std::move(having)) {
    if (from)
        for (const smart_ptr<Node_TableRef>& item : *from) mFrom.AddItem(item);
}

Node_TableExpr::~Node_TableExpr() = default;

void Node_TableExpr::Dump(I_OStream& stream) {
    DumpLine(stream, "TableExpr");
    DumpIndentGuard indent(stream);
    for (const smart_ptr<Node_TableRef>& item : mFrom) item->Dump(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mWhere.get()));
    if (mGroupBy)
        for (const smart_ptr<I_ENode>& item : *mGroupBy)
            DumpNodeAndRelease(stream, query_interface<I_Node>(item.get()));
    DumpNodeAndRelease(stream, query_interface<I_Node>(mHaving.get()));
}

void Node_TableExpr::put_SelectList(smart_ptr<Node_SelectList> selectList) { mSelectList = std::move(selectList); }

void Node_TableExpr::AddGroupBy(smart_ptr<I_ENode> expression) {
    if (!mGroupBy) mGroupBy = smart_ptr<ExpressionList>(new ExpressionList(10));
    mGroupBy->AddItem(std::move(expression));
}

// ---------------------------------------------------------------------------------------------
// Check

void Node_TableExpr::Check(SqlEnvironment* env) {
    mResolveLate = false;
    mSingleJoin = false;
    ResolveFromItems(*env);
    if (mWhere) {
        if (ContainsAggregate(mWhere)) throw xSyntaxOrAccessSQLError(0x42510);
        PrepareClause(mWhere, *env);
    }
    if (mGroupBy) CheckGroupBy(env);
    if (mHaving) {
        if (ContainsAggregate(mHaving)) throw xSyntaxOrAccessSQLError(0x42510);
        // Without grouping, HAVING filters the rows WHERE left, by the columns of the FROM
        // table; over groups it reads the grouped table, which each run makes anew.
        if (!mGroupBy) PrepareClause(mHaving, *env);
    }
}

void Node_TableExpr::ResolveFromItems(SqlEnvironment& env) {
    const u32 count = mFrom.get_Count();
    if (count == 0) return;
    if (count > 1) throw xFeatureError(0x0A000, String("Join of several FROM items"));
    const smart_ptr<Node_TableRef>& item = mFrom.get_Item(1);
    item->Check(&env);
    auto* nonJoin = dynamic_cast<Node_Table_NonJoin*>(item.get());
    if (nonJoin == nullptr) throw xFeatureError(0x0A000, String("Joined table"));
    if (nonJoin->get_IsDerived()) throw xFeatureError(0x0A000, String("Derived table in FROM"));
}

void Node_TableExpr::CheckGroupBy(SqlEnvironment* env) {
    const u32 count = mGroupBy->get_Count();
    smart_ptr<ExpressionList> bound(new ExpressionList(std::max<u32>(count, 1)));
    ArrayOfSmartPtrs<I_Field> seen(std::max<u32>(count, 1));
    for (const smart_ptr<I_ENode>& written : *mGroupBy) {
        smart_ptr<I_ENode> item = written;
        PrepareClause(item, *env);
        const smart_ptr<I_Field> field = item->get_NodeKind() == kNodeField ? item->get_Field() : nullptr;
        if (!field) {
            // Grouping by the records of a link sorts nothing the groups could be read from.
            throw xFeatureError(0x0A000, String(count > 1 ? "Group by mixed with link" : "Group by link"));
        }
        for (const smart_ptr<I_Field>& other : seen)
            if (other == field) throw xInterruptError(0x57502, field->get_Name());
        seen.AddItem(field);
        bound->AddItem(item);
    }
    mGroupBy = bound;
}

void Node_TableExpr::CheckSelectAgainstGroupBy(SqlEnvironment*) {
    if (!mSelectList) return;
    if (mGroupBy) {
        for (const smart_ptr<SelectList_Elem>& element : mSelectList->get_Elements())
            element->CheckAgainstGroupBy(*mGroupBy);
        return;
    }
    if (mSelectList->get_HasAggregate() && mSelectList->get_HasPlain()) throw xSyntaxOrAccessSQLError(0x42508);
}

// ---------------------------------------------------------------------------------------------
// Execution

smart_ptr<Table_Indirect> Node_TableExpr::BuildSelection(SqlEnvironment& env, smart_ptr<Node_Explain> explain) {
    const auto* item = dynamic_cast<const Node_Table_NonJoin*>(mFrom.get_Item(1).get());
    // Found again by name: the table may have been dropped since the check.
    const String name = StringFromUTF8(item->get_TableName());
    const smart_ptr<I_TableEx> table = env.database->FindTable(item->get_Table()->get_Name());
    if (!table) throw xTableError(0x70503, name);
    smart_ptr<Table_Indirect> derived = Table_Indirect::Make(table, String(), 0, kTableStorageArraySet, nullptr);
    mSelectList->AddColumnsTo(*derived, env);
    if (env.viewColumnNames && env.viewColumnNames->HasColumnNames()) env.viewColumnNames->CheckAllColumnNamesUsed();
    smart_ptr<BitSet> records = SelectRecords(table, mWhere, explain);
    if (mHaving && !mGroupBy && records) records->Intersection(*SelectRecords(table, mHaving, explain));
    PutSelection(*derived, std::move(records));
    return derived;
}

void Node_TableExpr::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    WorkTables work;
    smart_ptr<Node_Explain> child;
    if (explain && !mGroupBy) {
        child = explain->AddChild();
        child->startTicks = GetTickCount();
    }
    smart_ptr<Table_Indirect> result = BuildSelection(*env, child ? child : explain);
    if (mGroupBy || mSelectList->get_HasAggregate()) {
        // The grouped table replaces the selection, and its own result table shows its rows.
        const smart_ptr<I_TableEx> grouped = BuildGroups(*env, *result, *mSelectList, mGroupBy.get());
        work.Add(smart_ptr<I_Table>(grouped.get()));
        result = Table_Indirect::Make(grouped, String(), 0, kTableStorageArraySet, nullptr);
        result->BuildColumns();
        smart_ptr<BitSet> groups = grouped->SelectAllRecords();
        if (mHaving && mGroupBy) {
            // HAVING reads the result columns of the groups.
            SqlEnvironment own(env->get_SqlDatabase(), env->get_SharedSqlText(), nullptr);
            own.tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(grouped.get()), String())));
            const RunBinding having(mHaving, own);
            groups = SelectRecords(grouped, having.get(), child ? child : explain);
        }
        PutSelection(*result, std::move(groups));
    }
    if (child) {
        child->action = String("Single Table Without GROUP BY");
        child->rows = result->get_RecordCount();
        child->rowsKnown = true;
        child->endTicks = GetTickCount();
    }
    ApplyDistinctOrderAndLimit(*env, *result, mDistinct);
    const smart_ptr<I_Cursor> cursor = MakeQueryCursor(*env, result);
    work.HandTo(*cursor);
}

}  // namespace kor::ksql
