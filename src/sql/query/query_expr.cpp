/*
 * Checks and runs the query expressions a statement is built from, one node class for each form:
 * TABLE, a table reference, SELECT, VALUES and WITH. Check resolves names and prepares what the
 * runs will need; Execute builds the rows, has a cursor over them put in env->resultCursor, and
 * then keeps a borrowed pointer to it for get_Cursor. The environment therefore carries data
 * between the nodes: an outer query reads from resultCursor what the inner one left there. Check
 * has to come before Execute, which relies on the nodes and table lists that Check stores in the
 * members.
 */
#include "sql/query/query_expr.h"

#include <string>

#include "expressions/environment/table_or_alias.h"
#include "expressions/name_lists.h"
#include "expressions/node_explain.h"
#include "expressions/variables/parameter_def.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/io/stream.h"
#include "sql/aggregates/aggregate_base.h"
#include "sql/aggregates/aggregate_places.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/cursor/cursor.h"
#include "sql/expressions/subqueries.h"
#include "sql/query/join_plan.h"
#include "sql/query/select_list.h"
#include "sql/query/select_statement.h"
#include "sql/query/table_expr.h"
#include "sql/query/table_ref.h"
#include "sql/query/values_cursor.h"
#include "table/indirect/table_indirect.h"

namespace kor::ksql {

// ---------------------------------------------------------------------------------------------
// Node_QueryExpr

Node_QueryExpr::~Node_QueryExpr() = default;

smart_ptr<I_Cursor> Node_QueryExpr::get_Cursor() { return smart_ptr<I_Cursor>(mResultCursor); }

smart_ptr<Node_Table_Join> Node_QueryExpr::get_JoinTableRef() { return nullptr; }

u32 Node_QueryExpr::FindResultColumn(const std::string& qualifier, const std::string& name) {
    const smart_ptr<Node_SelectList> list = get_Select();
    // A query without a select list answers 0, the same as for a name that is not found.
    return list ? list->FindColumn(qualifier, name) : 0;
}

void Node_QueryExpr::put_OwnEnvironment(std::unique_ptr<SqlEnvironment> environment) {
    mOwnEnvironment = std::move(environment);
}

// A kind that overrides neither this nor Check, such as Node_QueryLink, runs as a no-op:
// env->resultCursor keeps whatever it held before.
void Node_QueryExpr::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {}

void Node_QueryExpr::Check(SqlEnvironment*) {}

// Reads the environment's cursor, so it must be called after that cursor has been put there. A
// later query that replaces env.resultCursor can leave this pointer dangling.
void Node_QueryExpr::KeepResultCursor(const SqlEnvironment& env) { mResultCursor = env.resultCursor.get(); }

smart_ptr<I_Cursor> MakeQueryCursor(SqlEnvironment& env, const smart_ptr<I_TableEx>& table,
                                    Cursor::EResultStart start) {
    smart_ptr<I_Cursor> cursor(new Cursor(env.get_SqlDatabase(), table, env.firstCursorOption, env.cursorLockOption,
                                          env.thirdCursorOption, start));
    // The reference stored here is what keeps the cursor alive for the plain pointers that
    // KeepResultCursor takes; the returned one may be dropped at once.
    env.resultCursor = cursor;
    return cursor;
}

// ---------------------------------------------------------------------------------------------
// TABLE name

void Node_QueryTable::Dump(I_OStream& stream) {
    DumpLine(stream, "QueryTable");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mTableName);
}

// Answers 0 until Check or Execute has found the table.
u16 Node_QueryTable::get_ColumnCount() { return mTable != nullptr ? mTable->get_FieldCount() : 0; }

u32 Node_QueryTable::FindResultColumn(const std::string& qualifier, const std::string& name) {
    if (mTable == nullptr) return 0;
    // An empty qualifier accepts the table; any other has to match the table name as written in
    // the query, or the column counts as not found.
    if (!qualifier.empty() && StringFromUTF8(qualifier).caseCompare(mTableName) != 0) return 0;
    const smart_ptr<I_Field> field = mTable->get_Field(StringFromUTF8(name));
    if (!field) return 0;
    // The lookup by name yields a field object, not its place, so the place is found by comparing
    // objects. Positions run from 1, which leaves 0 free for "none": the second field of the table
    // answers 2.
    for (u16 p = 1, n = mTable->get_FieldCount(); p <= n; ++p)
        if (mTable->get_Field(p) == field) return p;
    return 0;
}

void Node_QueryTable::Check(SqlEnvironment* env) {
    const smart_ptr<I_TableEx> table = env->database->FindTable(mTableName);
    if (!table) throw xTableError(0x70503, mTableName);
    mTable = table.get();
    env->AddTouched(query_interface<I_Goods>(table.get()).get());
}

void Node_QueryTable::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    // Cleared first, so that a run that throws below does not leave get_Cursor with the cursor of
    // an earlier run, which the environment may have released since.
    mResultCursor = nullptr;
    // Looked up again: the table may have been dropped and made anew since the check.
    const smart_ptr<I_TableEx> table = env->database->FindTable(mTableName);
    if (!table) throw xTableError(0x70503, mTableName);
    mTable = table.get();
    smart_ptr<Table_Indirect> result = Table_Indirect::Make(table, String(), 0, kTableStorageArraySet, nullptr);
    result->BuildColumns();
    // Columns, records, then order and limit: the last step works on the selection put here, and
    // the cursor comes after all of them because by default it starts on the first row.
    PutSelection(*result, table->SelectAllRecords());
    ApplyOrderAndLimit(*env, *result);
    MakeQueryCursor(*env, result);
    KeepResultCursor(*env);
}

// ---------------------------------------------------------------------------------------------
// A table reference as a query

Node_QueryTRef::Node_QueryTRef(smart_ptr<Node_TableRef> tableRef) : mTableRef(std::move(tableRef)) {}

Node_QueryTRef::~Node_QueryTRef() = default;

void Node_QueryTRef::Dump(I_OStream& stream) {
    DumpLine(stream, "QueryTableRef");
    DumpIndentGuard indent(stream);
    if (mTableRef) mTableRef->Dump(stream);
}

// Goes down through nested parentheses by recursion: for ((a JOIN b)) the item holds a query that
// is again a Node_QueryTRef, which answers with its join. A parenthesised SELECT ends in the base
// class's null and so is not taken apart.
smart_ptr<Node_Table_Join> Node_QueryTRef::get_JoinTableRef() {
    if (auto* join = dynamic_cast<Node_Table_Join*>(mTableRef.get())) return smart_ptr<Node_Table_Join>(join);
    if (auto* item = dynamic_cast<Node_Table_NonJoin*>(mTableRef.get()))
        if (const smart_ptr<Node_QueryExpr>& query = item->get_Query()) return query->get_JoinTableRef();
    return nullptr;
}

// Stays 0 before the first check, and for a table reference that is not a join.
u16 Node_QueryTRef::get_ColumnCount() { return mSelectAll ? mSelectAll->get_ColumnCount() : 0; }

smart_ptr<Node_SelectList> Node_QueryTRef::get_Select() { return mSelectAll ? mSelectAll->get_Select() : nullptr; }

u32 Node_QueryTRef::FindResultColumn(const std::string& qualifier, const std::string& name) {
    return mSelectAll ? mSelectAll->FindResultColumn(qualifier, name) : 0;
}

void Node_QueryTRef::Check(SqlEnvironment* env) {
    // Built once and reused by later checks. A PIVOT is no join, so it goes to its own Check
    // below, which refuses it.
    if (!mSelectAll && dynamic_cast<Node_Table_Join*>(mTableRef.get()) != nullptr) {
        smart_ptr<ArrayOfSmartPtrs<SelectList_Elem>> star(new ArrayOfSmartPtrs<SelectList_Elem>(1));
        star->AddItem(smart_ptr<SelectList_Elem>(new SelectList_Elem_Star()));
        smart_ptr<ArrayOfSmartPtrs<Node_TableRef>> from(new ArrayOfSmartPtrs<Node_TableRef>(1));
        from->AddItem(mTableRef);
        // The 1 stands for ALL, so duplicate rows of the join are kept; the nulls mean no further
        // clauses and no INTO.
        mSelectAll = smart_ptr<Node_QueryExpr>(new Node_QuerySelect(
            1, smart_ptr<Node_SelectList>(new Node_SelectList(star)),
            smart_ptr<Node_TableExpr>(new Node_TableExpr(from, nullptr, nullptr, nullptr)), nullptr));
    }
    if (mSelectAll)
        mSelectAll->Check(env);
    else if (mTableRef)
        mTableRef->Check(env);
}

// The explain node is passed on only to the SELECT made for a join; any other reference runs
// without one.
void Node_QueryTRef::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    mResultCursor = nullptr;
    if (mSelectAll)
        mSelectAll->Execute(env, std::move(explain));
    else if (mTableRef)
        mTableRef->Execute(env, nullptr);
    KeepResultCursor(*env);
}

// ---------------------------------------------------------------------------------------------
// SELECT

Node_QuerySelect::Node_QuerySelect(u8 all, smart_ptr<Node_SelectList> selectList, smart_ptr<Node_TableExpr> tableExpr,
                                   smart_ptr<Name_List> intoNames)
    : mAll(all),
      mSelectList(std::move(selectList)),
      mTableExpr(std::move(tableExpr)),
      mIntoNames(std::move(intoNames)) {}

Node_QuerySelect::~Node_QuerySelect() = default;

void Node_QuerySelect::Dump(I_OStream& stream) {
    DumpLine(stream, "QuerySelect");
    DumpIndentGuard indent(stream);
    DumpNameNumberLine(stream, mAll, "mAll");
    if (mSelectList) mSelectList->Dump(stream);
    if (mTableExpr) mTableExpr->Dump(stream);
    if (mIntoNames) mIntoNames->Dump(stream);
}

u16 Node_QuerySelect::get_ColumnCount() {
    return mSelectList ? static_cast<u16>(mSelectList->get_Elements().get_Count()) : 0;
}

void Node_QuerySelect::Check(SqlEnvironment* env) {
    // Comes before every other step, because it rewrites the select list and the grouping that
    // those steps check.
    if (mPivot) ExpandPivots(*env);
    // HAVING may name the select list's aliases.
    if (mTableExpr && mSelectList) mTableExpr->put_SelectList(mSelectList);
    // The FROM list is checked before the select list, whose column names refer to its tables.
    if (mTableExpr) mTableExpr->Check(env);
    if (mSelectList) {
        // When the table expression asks for late resolving, neither the select list nor its fit
        // with GROUP BY is checked here; the select list and the DISTINCT flag are still handed
        // over.
        const bool late = mTableExpr && mTableExpr->get_ResolveLate();
        if (!late) mSelectList->Check(env);
        if (mTableExpr) {
            mTableExpr->put_SelectList(mSelectList);
            // mAll is 0 for DISTINCT. Without a table expression there is nothing to tell: a
            // single row has no duplicates.
            mTableExpr->put_Distinct(mAll == 0);
            if (!late) mTableExpr->CheckSelectAgainstGroupBy(env);
        }
    }
    // The same target nodes are held twice: mIntoTargets for Execute to fill, and a list in the
    // environment.
    if (mIntoNames) {
        mIntoTargets = MakeFieldNodes(env, mIntoNames);
        smart_ptr<IntoTargets> targets(new IntoTargets);
        for (const smart_ptr<I_ENode>& target : *mIntoTargets) targets->items.AddItem(target);
        env->intoTargets = targets;
    }
}

void Node_QuerySelect::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    smart_ptr<Node_Explain> child;
    if (explain) {
        // The table expression gets the child, so whatever it reports lands below this SELECT's
        // entry.
        child = explain->AddChild();
        child->startTicks = GetTickCount();
    }
    if (mTableExpr)
        mTableExpr->Execute(env, child);
    else
        ExecuteWithoutFrom(*env);
    if (mIntoTargets) {
        // The row count is checked before any target is written. The cursor is then set to its
        // first row, as CursorRowToValues copies the row it stands on.
        CheckRowCardinality(env->resultCursor, *mIntoTargets, true);
        env->resultCursor->First();
        CursorRowToValues(env->resultCursor, *mIntoTargets);
    } else {
        KeepResultCursor(*env);
    }
    if (child) {
        child->action = String("SIMPLE SELECT");
        // A run that left no cursor is reported as 0 rows.
        child->rows = env->resultCursor ? env->resultCursor->get_RecordCount() : 0;
        child->rowsKnown = true;
        child->endTicks = GetTickCount();
    }
}

void Node_QuerySelect::ExecuteWithoutFrom(SqlEnvironment& env) {
    // The row is computed as the cursor is made; an uncorrelated subquery of it runs once in
    // that, however often the row asks it.
    SubqueryRun subqueries(RunData::kFixed);
    std::vector<ValueRow> rows(1);
    std::vector<String> names;
    // The query of no tables has one row, with no record of any table; an aggregate takes
    // that row as its one group, so COUNT(*) is 1 and SUM(5) is 5.
    smart_ptr<AggregateRows> oneRow;
    const ArrayOfSmartPtrs<SelectList_Elem>& elements = mSelectList->get_Elements();
    for (const smart_ptr<SelectList_Elem>& element : elements) {
        const auto* expression = dynamic_cast<const SelectList_Elem_Expr*>(element.get());
        // Only expressions make columns. Value and name are pushed together below, so rows.front()
        // and names keep the same indexes.
        if (expression == nullptr) continue;
        const smart_ptr<I_ENode>& value = expression->get_Expression();
        if (value->IsAggregate()) {
            // Made on the first aggregate and shared by the others: SELECT COUNT(*), SUM(5) binds
            // both to one AggregateRows.
            if (!oneRow) {
                oneRow = smart_ptr<AggregateRows>(new AggregateRows(1));
                const RecID none = 0;
                oneRow->AppendRow(std::span<const RecID>(&none, 1));
            }
            value->put_AggregateInput(oneRow);
            value->BindAggregate(1, 1);
        }
        subqueries.Add(value);
        // The row holds the expression node, not a result; the value is computed when the cursor
        // is made.
        rows.front().push_back(value);
        names.push_back(StringFromUTF8(expression->get_Alias()));
    }
    // A column without an alias takes the default name; the table refuses a name that another
    // column has, the default names among them, as it makes the columns.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].isEmpty()) {
            // The number is the column's position, not a count of the unnamed ones: in SELECT 1 AS
            // a, 2 the second column becomes No_name2.
            names[i] = String("No_name");
            names[i].addUInt(u32(i + 1));
        }
    // One row sorts as it stands.
    const RowWindow window = LimitedRows(env, rows.size());
    MakeValuesCursor(env, std::move(rows), std::move(names), window);
}

// ---------------------------------------------------------------------------------------------
// VALUES

Node_QueryValues::Node_QueryValues(const smart_ptr<Rows>& rows)
    : mRows(new Rows(rows ? std::max<u32>(rows->get_Count(), 1) : 1)) {
    // A null list leaves mRows empty but never null, so the other methods use it without a test.
    // Only the outer list is copied: the Row objects are shared with the caller, and replacements
    // made by Check show there too.
    if (rows)
        for (const smart_ptr<Row>& row : *rows) mRows->AddItem(row);
}

Node_QueryValues::~Node_QueryValues() = default;

void Node_QueryValues::Dump(I_OStream& stream) {
    DumpLine(stream, "QueryValues");
    DumpIndentGuard indent(stream);
    // Values of all rows are listed one after another, with no mark where a row ends.
    for (const smart_ptr<Row>& row : *mRows)
        for (const smart_ptr<I_ENode>& value : *row) DumpNodeAndRelease(stream, query_interface<I_Node>(value.get()));
}

u16 Node_QueryValues::get_ColumnCount() {
    // The first row speaks for all; Check refuses rows of another width.
    return mRows->get_IsEmpty() ? 0 : static_cast<u16>(mRows->get_Item(1)->get_Count());
}

// Every value is prepared, so that variables, markers and subqueries anywhere in a row are
// bound; every row must be as wide as the first.
void Node_QueryValues::Check(SqlEnvironment* env) {
    const u32 width = mRows->get_IsEmpty() ? 0 : mRows->get_Item(1)->get_Count();
    // Testing row 1 is enough, as the loop below holds each other row to the same width.
    if (width > kMaxQueryColumns) ThrowTooManyColumns("a VALUES row", width);
    u32 number = 0;
    for (const smart_ptr<Row>& row : *mRows) {
        ++number;
        if (row->get_Count() != width) {
            const std::string text = " Row " + std::to_string(number) + " of VALUES has " +
                                     std::to_string(row->get_Count()) + (row->get_Count() == 1 ? " value" : " values") +
                                     ", where row 1 has " + std::to_string(width) + ".";
            // A short row and a long row have different codes. With 2 values in row 1 and 1 in row
            // 2, this throws 0x21501 with "Row 2 of VALUES has 1 value, where row 1 has 2."
            throw xCardinalitySQLError(row->get_Count() < width ? 0x21501 : 0x21502, text.c_str());
        }
        for (u32 i = 1; i <= row->get_Count(); ++i) {
            const smart_ptr<I_ENode>& value = row->get_Item(i);
            RefuseAggregate(value,
                            "A VALUES row holds one value for each column, and no rows to aggregate: aggregate "
                            "in a SELECT (INSERT INTO t SELECT COUNT(*) FROM u) or in a subquery.");
            // Only a value that is also an SQL node has a Check of its own; it runs before
            // Prepare, which is called for every value.
            if (auto* node = static_cast<I_SqlNode*>(value->QueryInterface(I_SqlNode::kIID))) node->Check(env);
            // Prepare may answer with another node to use instead. It has to be stored in the row,
            // since Execute takes its values from there.
            if (smart_ptr<I_ENode> replacement = value->Prepare(env)) row->put_Item(i, replacement);
        }
    }
}

void Node_QueryValues::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    mResultCursor = nullptr;
    std::vector<ValueRow> rows;
    rows.reserve(mRows->get_Count());
    // Each run works on fresh lists of the value nodes, so ordering them leaves mRows as written
    // for the next run.
    for (const smart_ptr<Row>& row : *mRows) rows.emplace_back(row->begin(), row->end());
    const RowWindow window = OrderAndLimitRows(*env, rows);
    MakeValuesCursor(*env, std::move(rows), {}, window);
    KeepResultCursor(*env);
}

// ---------------------------------------------------------------------------------------------
// WITH

Node_WithQuery::Node_WithQuery(smart_ptr<Name_List> columnNames, std::string name, smart_ptr<Node_QueryExpr> definition)
    : mColumnNames(std::move(columnNames)), mDefinition(std::move(definition)), mName(std::move(name)) {}

Node_WithQuery::~Node_WithQuery() = default;

void Node_WithQuery::Dump(I_OStream& stream) {
    if (mDefinition) mDefinition->Dump(stream);
}

void Node_WithQuery::Check(SqlEnvironment* env) {
    if (!mDefinition) return;
    // The definition is a query of its own: its tables stay out of the body's FROM list.
    SqlEnvironment own(*env);
    // Kept in a member because Execute has to run the definition with the same table list it was
    // checked with.
    mDefinitionTables = smart_ptr<ArrayOfSmartPtrs<TableOrAlias>>(new ArrayOfSmartPtrs<TableOrAlias>(1));
    own.tables = mDefinitionTables;
    // Cleared on both ways out: left set after a failed check, it would make later references to
    // the name look as if they came from inside the definition.
    mChecking = true;
    try {
        mDefinition->Check(&own);
    } catch (...) {
        mChecking = false;
        throw;
    }
    mChecking = false;
    // The definition noted its objects in the copied environment, so they are handed on to the
    // statement's own list.
    for (I_Goods* object : own.get_Touched()) env->AddTouched(object);
}

// Each reference runs the definition again, so every run of the statement reads current rows.
// The declared names rename the definition's result columns, whatever kind of query it is.
void Node_WithQuery::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    mResultCursor = nullptr;
    if (!mDefinition) return;
    // The definition leaves its cursor in this copy, so env->resultCursor is untouched until the
    // names have been checked and applied.
    SqlEnvironment own(*env);
    if (mDefinitionTables) own.tables = mDefinitionTables;
    mDefinition->Execute(&own, nullptr);
    const smart_ptr<I_Cursor> cursor = own.resultCursor;
    if (cursor && mColumnNames) {
        const Array<String>& names = mColumnNames->get_Names();
        const String name = StringFromUTF8(mName);
        // Too few names and too many have separate codes: WITH w (a, b) over a query of three
        // columns throws 0x88505, over a query of one column 0x88504. Past both tests the counts
        // are equal, so the index below fits both lists.
        if (names.get_Count() < cursor->get_FieldCount()) throw xViewError(0x88505, name);
        if (names.get_Count() > cursor->get_FieldCount()) throw xViewError(0x88504, name);
        for (u16 i = 1; i <= names.get_Count(); ++i) cursor->get_Field(i)->put_Name(names.get_Item(i));
    }
    // The cursor has to be in env before the next call, which takes it from there.
    env->resultCursor = cursor;
    KeepResultCursor(*env);
}

Node_QueryWith::Node_QueryWith(smart_ptr<Name_List> columnNames, std::string name, smart_ptr<Node_QueryExpr> definition,
                               smart_ptr<I_SqlNode> body)
    : mQuery(new Node_WithQuery(std::move(columnNames), std::move(name), std::move(definition))),
      mBody(std::move(body)) {}

Node_QueryWith::~Node_QueryWith() = default;

void Node_QueryWith::Dump(I_OStream& stream) {
    DumpLine(stream, "With");
    DumpIndentGuard indent(stream);
    mQuery->Dump(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mBody.get()));
}

void Node_QueryWith::Check(SqlEnvironment* env) {
    // Set before the definition is checked: the environment copied for that check then carries it
    // too, and a reference to the name from inside finds a query that is still being defined and
    // is refused.
    env->withClause = this;
    mQuery->Check(env);
    if (mBody) mBody->Check(env);
}

void Node_QueryWith::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    mResultCursor = nullptr;
    if (!mBody) return;
    // Only the body is run here. The named query runs when a reference in the body asks for it, so
    // two references run it twice and none leaves it unrun.
    mBody->Execute(env, std::move(explain));
    mResultCursor = env->resultCursor.get();
}

}  // namespace kor::ksql
