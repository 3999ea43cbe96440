#include "sql/query/table_expr.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "expressions/environment/table_or_alias.h"
#include "expressions/fields/field_desc.h"
#include "expressions/fields/field_node.h"
#include "expressions/node_explain.h"
#include "fields/blob/blob_reference.h"
#include "fields/checked_field_value.h"
#include "frame/hash_map.h"
#include "index/sort/sort_order.h"
#include "kor/blob.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/exact_cast.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/array_set.h"
#include "search/join/join_table.h"
#include "search/plan/query.h"
#include "search/predicates/enode_pred.h"
#include "sql/aggregates/aggregate_base.h"
#include "sql/aggregates/aggregate_places.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/expressions/collation_key.h"
#include "sql/expressions/subqueries.h"
#include "sql/query/grouping.h"
#include "sql/query/join_plan.h"
#include "sql/query/join_result.h"
#include "sql/query/query_expr.h"
#include "sql/query/run_binding.h"
#include "sql/query/select_list.h"
#include "sql/query/select_statement.h"
#include "sql/query/table_ref.h"
#include "table/indirect/table_indirect.h"
#include "table/selection_storage.h"

namespace kor::ksql {

namespace {

// Copies of up to this many rows live in RAM.
constexpr u32 kRamCopyRows = 1000;

constexpr const char* kAggregateInWhere =
    "WHERE tests each row before grouping; test an aggregate in HAVING, by the name the select list "
    "gives it (SELECT COUNT(*) AS n ... HAVING n > 2).";
constexpr const char* kAggregateInHaving =
    "HAVING names the columns of the result: give the aggregate a name in the select list and test "
    "the name (SELECT g, COUNT(*) AS n ... GROUP BY g HAVING n > 2).";

// Puts in place of each unqualified name in `node`'s operands that is an alias of the select
// list the expression the alias names, so that the condition reads the result column's value.
void ReadAliasesIn(const smart_ptr<I_ENode>& node, const Node_SelectList& list, u32 depth) {
    if (!node || depth > 10000) return;
    for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i) {
        const smart_ptr<I_ENode> child = node->get_Child(i);
        if (!child) continue;
        const smart_ptr<ENode_Field_Desc> name = ENode_Field_Desc::CastFrom(child);
        if (!name) {
            ReadAliasesIn(child, list, depth + 1);
            continue;
        }
        if (!name->get_QualifierText().empty() || name->get_FieldNameText().empty()) continue;
        for (const smart_ptr<SelectList_Elem>& element : list.get_Elements()) {
            const auto* item = dynamic_cast<const SelectList_Elem_Expr*>(element.get());
            if (item == nullptr || item->get_Alias() != name->get_FieldNameText() || !item->get_Expression()) continue;
            // An aggregate has no value for one row: the name stays unknown.
            if (ContainsAggregate(item->get_Expression())) break;
            // A column named after itself reads the column anyway.
            if (item->get_Expression() != child) node->put_Argument(i, item->get_Expression());
            break;
        }
    }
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

// The records of `table` that `where` (null: all) and `having` (null: no HAVING) select, for a
// selection of one table. Without HAVING the search may answer with an ArraySet, so that a
// look-up of one key makes no set of the table's size.
smart_ptr<Set> SelectWhereHaving(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where,
                                 const smart_ptr<I_ENode>& having, const smart_ptr<Node_Explain>& explain) {
    if (!having) {
        if (!where) return table->SelectAllRecords();
        smart_ptr<Query> query(new Query(smart_ptr<I_Table>(table.get()), where, true));
        return query->ExecuteAsSet(explain);
    }
    smart_ptr<BitSet> records = SelectRecords(table, where, explain);
    if (!records) return nullptr;
    const smart_ptr<BitSet> kept = SelectRecords(table, having, explain);
    if (!kept) return nullptr;
    records->Intersection(*kept);
    return records;
}

// The rows of a selection of one table, as the grouping reads them: its set as it stands, a
// set of bits without a list of RecIDs made of it. Every record of a table without a free slot
// is every slot, so that the table's count of them counts the rows.
smart_ptr<AggregateRows> RowsOf(Table_Indirect& selection, ESelected selected) {
    const smart_ptr<Set> records = selection.get_SelectionStorage().get_Set();
    const smart_ptr<I_TableEx> table(selection.get_Original());
    if (auto* bits = dynamic_cast<BitSet*>(records.get())) {
        std::optional<u32> count;
        if (selected == ESelected::kEveryRecord && table) {
            const u32 slots = table->get_PhysicalRecordCount();
            if (table->get_RecordCount() == slots && bits->get_MaxValue() == slots) count = slots;
        }
        return MakeRecordRows(table, smart_ptr<BitSet>(bits), count);
    }
    if (auto* list = dynamic_cast<ArraySet*>(records.get())) return MakeRecordRows(table, *list);
    return smart_ptr<AggregateRows>(new AggregateRows(1));
}

// The rows of a join for a select list of aggregates that all add up every row from the counts
// of the joined tables' records, counted without making the rows; null when an item needs the
// rows or the plan cannot be counted. The rows are still made if asked for.
smart_ptr<AggregateRows> CountedJoinRows(const JoinPlan& plan, Node_SelectList& selectList) {
    std::vector<bool> wanted(plan.width + 1, false);
    for (const smart_ptr<SelectList_Elem>& element : selectList.get_Elements()) {
        auto* item = dynamic_cast<SelectList_Elem_Expr*>(element.get());
        auto* aggregate = item != nullptr ? dynamic_cast<ENode_Func_Agr*>(item->get_Expression().get()) : nullptr;
        u32 place = 0;
        if (aggregate == nullptr || !aggregate->TakesRecordCounts(place) || place > plan.width) return nullptr;
        wanted[place] = true;
    }
    wanted[0] = false;
    std::optional<JoinCounts> counts = CountJoin(plan, wanted);
    if (!counts || counts->rows > 0xFFFFFFFFu) return nullptr;
    auto joined = std::make_shared<const JoinPlan>(plan);
    auto recordCounts = std::make_shared<const AggregateRows::RecordCounts>(std::move(counts->perRecord));
    return smart_ptr<AggregateRows>(new AggregateRows(
        plan.width, static_cast<u32>(counts->rows),
        [joined](std::vector<RecID>& rows) { rows = RunJoin(*joined, nullptr); }, std::move(recordCounts)));
}

smart_ptr<I_TableEx> BuildGroups(SqlEnvironment& env, smart_ptr<AggregateRows> source, Node_SelectList& selectList,
                                 const Node_TableExpr::ExpressionList* groupBy, const std::vector<u32>& sortedItems,
                                 const ArrayOfSmartPtrs<TableOrAlias>* from) {
    std::vector<GroupedColumn> columns;
    for (const smart_ptr<SelectList_Elem>& element : selectList.get_Elements()) {
        auto* item = dynamic_cast<SelectList_Elem_Expr*>(element.get());
        if (item == nullptr) throw xWordedError(0x42508, kGroupedStar);
        if (item->get_Alias().empty()) item->put_Alias("No_name" + std::to_string(columns.size() + 1));
        columns.push_back({StringFromUTF8(item->get_Alias()), item->get_Expression()});
    }
    // Over a join the groups' columns are named as the join's own rows name them: a later column
    // of a name already shown is named after its FROM entry, or by its place.
    if (!from) from = env.tables.get();
    if (source->get_Width() > 1) {
        const auto taken = [&](const String& name, size_t before) {
            return std::any_of(columns.begin(), columns.begin() + before,
                               [&](const GroupedColumn& column) { return column.name.caseCompare(name) == 0; });
        };
        for (size_t c = 1; c < columns.size(); ++c) {
            if (!taken(columns[c].name, c)) continue;
            const u32 joinIndex = columns[c].expression->get_JoinIndex();
            if (from && joinIndex >= 1 && joinIndex <= from->get_Count())
                columns[c].name = from->get_Item(joinIndex)->get_Name() + String(".") + columns[c].name;
            if (!taken(columns[c].name, c)) continue;
            columns[c].name = String("No_name");
            columns[c].name.addUInt(static_cast<u32>(c + 1));
        }
    }
    std::vector<smart_ptr<I_ENode>> keys;
    if (groupBy)
        for (const smart_ptr<I_ENode>& key : *groupBy) keys.push_back(key);
    // A grouping item holds one value in each group: the value at the group's first row.
    for (const u32 item : sortedItems)
        columns.push_back({StringFromUTF8("Sort_key" + std::to_string(item + 1)), keys.at(item)});
    GroupResult_Builder builder(smart_ptr<I_DatabaseEx>(env.database), source, columns, keys);
    return builder.Build();
}

// A table of the run holding the rows of `source` as values, in its order: the copy of a
// subquery's or a view's result, and the result of a query over one.
smart_ptr<I_TableEx> CopyRows(I_DatabaseEx& database, I_Table& source) {
    const u32 rows = source.get_RecordCount();
    const u16 columns = source.get_FieldCount();
    smart_ptr<I_TableEx> copy = database.CreateTableEx(
        String(), kTableDerived, rows > kRamCopyRows ? kStorageDefault : kStorageRAM, kTableStorageSeparate);
    for (u16 c = 1; c <= columns; ++c) {
        const smart_ptr<I_Field> field = source.get_Field(c);
        VALUE_TYPE type = field->get_Type();
        if (type == kTypeRecID || type == kTypeObjectPtr) type = kTypeULong;
        if (type == kTypeOID) type = kTypeLLong;
        smart_ptr<I_PropertyContainer> properties;
        if (type == kTypeString || type == kTypeVarChar || type == kTypeFixedBinary || type == kTypeVarBinary) {
            properties = new PropertyContainer;
            properties->Add(new Prop_MaxLen(std::max<u32>(field->get_MaxLength(), 1)));
        }
        const smart_ptr<I_Field> column = copy->AddField(field->get_Name(), type, kFieldNullable, properties);
        if (column) TakeCollation(*field, *column);
    }
    for (u32 p = 1; p <= rows; ++p) {
        source.put_RecID(p);
        copy->SetBlank(kKeepOldValue);
        for (u16 c = 1; c <= columns; ++c) {
            const smart_ptr<I_Value> value = source.get_Field(c)->get_Value();
            const smart_ptr<I_Field> target = copy->get_Field(c);
            if (value->get_IsNull())
                target->put_IsNull(true, kKeepOldValue);
            else
                ValueForCopy(*target, kKeepOldValue)->Assign(*value);
        }
        copy->AddRecord();
    }
    return copy;
}

// A result table of the run that shows every row of `table`.
smart_ptr<Table_Indirect> ShowAll(const smart_ptr<I_TableEx>& table) {
    smart_ptr<Table_Indirect> result = Table_Indirect::Make(table, String(), 0, kTableStorageArraySet, nullptr);
    result->BuildColumns();
    PutSelection(*result, table->SelectAllRecords());
    return result;
}

}  // namespace

void PutSelection(Table_Indirect& table, const smart_ptr<Set>& records) {
    TableStorage_Indirect& storage = table.get_SelectionStorage();
    // An ArraySet from a search ascends already; a BitSet is walked into one. A selection
    // without order takes the members of either.
    if (auto* found = ExactCast<ArraySet>(records.get()); found && table.get_SelectsByBits())
        storage.put_BitSet(smart_ptr<BitSet>(new BitSet(found->get_MaxValue(), *found)));
    else if (found)
        storage.put_ArraySet(smart_ptr<ArraySet>(found));
    else if (auto* bits = dynamic_cast<BitSet*>(records.get()))
        storage.put_BitSet(smart_ptr<BitSet>(bits));
    else
        storage.put_BitSet(smart_ptr<BitSet>(new BitSet(0)));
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

void Node_TableExpr::put_SelectList(smart_ptr<Node_SelectList> selectList) {
    mSelectList = std::move(selectList);
    mClausesWithoutSubqueries = false;
}

void Node_TableExpr::AddGroupBy(smart_ptr<I_ENode> expression) {
    if (!mGroupBy) mGroupBy = smart_ptr<ExpressionList>(new ExpressionList(10));
    mGroupBy->AddItem(std::move(expression));
}

// ---------------------------------------------------------------------------------------------
// Check

void Node_TableExpr::Check(SqlEnvironment* env) {
    mClausesWithoutSubqueries = false;
    mResolveLate = false;
    mSingleJoin = false;
    mHavingReadsResult = mHaving && (mGroupBy || (mSelectList && mSelectList->get_HasAggregate()));
    mSortedGroupingItems.clear();
    ResolveFromItems(*env);
    if (mWhere) {
        RefuseAggregate(mWhere, kAggregateInWhere);
        if (!mResolveLate) PrepareClause(mWhere, *env);
    }
    mSplitWhere = mResolveLate || mSingleJoin ? OuterConditions{{}, mWhere} : SplitOuterConditions(mWhere);
    if (!mSplitWhere.outer.empty() && !mNoRecord)
        mNoRecord = make_counted<ENode_Truth_Value>(ENode_Truth_Value::kFalse);
    if (mGroupBy && !mResolveLate) CheckGroupBy(env);
    if (mHaving) {
        RefuseAggregate(mHaving, kAggregateInHaving);
        // Filtering rows, HAVING reads the select list's aliases and the columns of the FROM
        // tables; over the result it reads the result's table, which each run makes anew.
        if (!get_HavingReadsResult()) {
            if (mSelectList) ReadAliasesIn(mHaving, *mSelectList, 0);
            if (!mResolveLate) PrepareClause(mHaving, *env);
        }
    }
    if (mSingleJoin && !mResolveLate) PlanJoin(*env);
}

std::vector<Node_Table_NonJoin*> Node_TableExpr::JoinLeaves() const {
    std::vector<Node_Table_NonJoin*> leaves;
    for (const smart_ptr<Node_TableRef>& item : mFrom) CollectJoinLeaves(*item, leaves);
    return leaves;
}

void Node_TableExpr::PlanJoin(SqlEnvironment& env) {
    auto plan = std::make_shared<JoinPlan>();
    std::vector<u32> positions;
    for (const Node_Table_NonJoin* leaf : JoinLeaves()) positions.push_back(leaf->get_Position());
    if (auto* join = dynamic_cast<Node_Table_Join*>(mFrom.get_Item(1).get()))
        *plan = PlanExplicitJoin(*join, positions, mWhere, env, nullptr);
    else
        *plan = PlanListJoin(positions, mWhere, *env.tables);
    if (smart_ptr<I_ENode> having = RowHaving()) plan->after.push_back(std::move(having));
    mJoinPlan = std::move(plan);
}

void Node_TableExpr::ResolveFromItems(SqlEnvironment& env) {
    const u32 count = mFrom.get_Count();
    if (count == 0) return;
    if (count > 1) {
        // A list of tables, views and subqueries, joined by the equalities of WHERE.
        for (const smart_ptr<Node_TableRef>& item : mFrom)
            if (dynamic_cast<Node_Table_NonJoin*>(item.get()) == nullptr || AsNestedJoin(item.get()) != nullptr)
                throw xFeatureError(0x0A000, String("Mixed join-condition"));
        for (const smart_ptr<Node_TableRef>& item : mFrom)
            if (CheckFromLeaves(*item, env)) mResolveLate = true;
        mSingleJoin = true;
        return;
    }
    // A parenthesised join stands for the join itself.
    if (Node_Table_Join* join = AsNestedJoin(mFrom.get_Item(1).get()))
        mFrom.put_Item(1, smart_ptr<Node_TableRef>(join));
    const smart_ptr<Node_TableRef>& item = mFrom.get_Item(1);
    if (auto* join = dynamic_cast<Node_Table_Join*>(item.get())) {
        // A join over a view or a subquery is bound at each run, to the rows that run made.
        mResolveLate = CheckFromLeaves(*join, env);
        mSingleJoin = true;
        return;
    }
    item->Check(&env);
    auto* nonJoin = dynamic_cast<Node_Table_NonJoin*>(item.get());
    if (nonJoin == nullptr) throw xFeatureError(0x0A000, String("Such a FROM item"));
    // The rows of a subquery, a view or the WITH query exist only once it runs: the names of
    // the clauses are resolved against them at each run.
    if (nonJoin->get_IsDerived()) mResolveLate = true;
}

void Node_TableExpr::CheckGroupBy(SqlEnvironment* env) {
    const u32 count = mGroupBy->get_Count();
    smart_ptr<ExpressionList> bound(new ExpressionList(std::max<u32>(count, 1)));
    // A key names a field of one FROM entry: the same field of two entries of one table (a
    // self-join) are two keys.
    std::vector<std::pair<smart_ptr<I_Field>, u32>> seen;
    seen.reserve(count);
    for (const smart_ptr<I_ENode>& written : *mGroupBy) {
        smart_ptr<I_ENode> item = written;
        PrepareClause(item, *env);
        const smart_ptr<I_Field> field =
            item->get_NodeKind() == kNodeField && item->get_SpecialTag() != kTagPointedField ? item->get_Field()
                                                                                             : nullptr;
        // A column of a statement around a subquery holds one value in a run: one group.
        if (!field && item->get_SpecialTag() == kTagOuterColumn) {
            bound->AddItem(item);
            continue;
        }
        if (!field) {
            // Grouping by the records of a link sorts nothing the groups could be read from.
            throw xFeatureError(0x0A000, String(count > 1 ? "Group by mixed with link" : "Group by link"));
        }
        const std::pair<smart_ptr<I_Field>, u32> key(field, item->get_JoinIndex());
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) throw xInterruptError(0x57502, field->get_Name());
        seen.push_back(key);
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
    if (mSelectList->get_HasAggregate() && mSelectList->get_HasPlain())
        throw xWordedError(0x42508,
                           u"Without GROUP BY a select list with an aggregate holds aggregates only, and no "
                           u"star: aggregate its columns and constants too (MAX(a), MAX(42)), or GROUP BY "
                           u"the columns.");
}

// ---------------------------------------------------------------------------------------------
// Execution

smart_ptr<Table_Indirect> Node_TableExpr::SelectSingleTable(SqlEnvironment& env,
                                                            const smart_ptr<Node_Explain>& explain) {
    const auto* item = ExactCast<const Node_Table_NonJoin>(mFrom.get_Item(1).get());
    // Found again by name: the table may have been dropped, or another made under its name,
    // since the check.
    const smart_ptr<I_Table>& checked = item->get_Table();
    const HashMap* names = env.database->get_TableNames();
    smart_ptr<I_TableEx> table;
    if (names != nullptr && mFromTableStamp == names->get_Stamp()) {
        table = query_interface<I_TableEx>(checked);
    } else {
        table = env.database->FindTable(checked->get_Name());
        mFromTableStamp =
            names != nullptr && table.get() == query_interface<I_TableEx>(checked).get() ? names->get_Stamp() : 0;
    }
    if (!table) throw xTableError(0x70503, StringFromUTF8(item->get_TableName()));
    const smart_ptr<I_ENode> having = RowHaving();
    if (mSplitWhere.outer.empty()) return MakeDerivedTable(env, table, mWhere, having, explain);
    bool hold = false;
    try {
        hold = AllOuterConditionsHold(mSplitWhere.outer);
    } catch (const xException&) {
        // Whether a row meets the error depends on the other conjuncts: the search reads them all.
        return MakeDerivedTable(env, table, mWhere, having, explain);
    }
    return MakeDerivedTable(env, table, hold ? mSplitWhere.rows : mNoRecord, having, explain);
}

bool Node_TableExpr::KeepsResult(const SqlEnvironment& env) const {
    return env.keepsResult && !mGroupBy && !mSelectList->get_HasAggregate() && !mDistinct &&
           (!env.sortOrder || env.sortOrder->get_IsEmpty()) && env.rowLimit < 0 && !env.setOperationOperand &&
           !env.viewColumnNames && !env.intoTargets;
}

namespace {

// Whether every column shows a stored field of the original, read afresh at each row.
bool ShowsStoredFieldsOnly(Table_Indirect& table) {
    for (u16 p = 1, n = table.get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> column = table.get_FieldEx(p);
        if (column->get_IsMethod() || !table.IsOriginalField(column)) return false;
    }
    return true;
}

}  // namespace

smart_ptr<Table_Indirect> Node_TableExpr::MakeDerivedTable(SqlEnvironment& env, const smart_ptr<I_TableEx>& table,
                                                           const smart_ptr<I_ENode>& where,
                                                           const smart_ptr<I_ENode>& having,
                                                           const smart_ptr<Node_Explain>& explain) {
    const bool keeps = KeepsResult(env);
    // A kept plan's search keeps its plan too.
    const auto select = [&]() -> smart_ptr<Set> {
        if (!keeps || having || !where) return SelectWhereHaving(table, where, having, explain);
        return mKept.QueryFor(table, where)->ExecuteAsSet(explain);
    };
    if (const smart_ptr<Table_Indirect> kept = keeps ? mKept.Take(*table) : nullptr) {
        const smart_ptr<Set> records = select();
        if (records && !records->get_IsEmpty()) {
            PutSelection(*kept, records);
            return kept;
        }
        // A result without rows is made anew: no column of it shows a value of the last run.
        mKept.Drop();
        const smart_ptr<Table_Indirect> derived = NewDerivedTable(env, table);
        PutSelection(*derived, records);
        return derived;
    }
    const smart_ptr<Table_Indirect> derived = NewDerivedTable(env, table);
    PutSelection(*derived, select());
    if (keeps && ShowsStoredFieldsOnly(*derived)) mKept.Keep(derived);
    return derived;
}

smart_ptr<Table_Indirect> Node_TableExpr::NewDerivedTable(SqlEnvironment& env, const smart_ptr<I_TableEx>& table) {
    // The rows of groups and aggregates are read in record order: their selection stays a set of
    // bits, as most searches answer it.
    const bool grouped = mGroupBy || mSelectList->get_HasAggregate();
    smart_ptr<Table_Indirect> derived =
        Table_Indirect::Make(table, String(), 0, grouped ? kTableStorageBitSet : kTableStorageArraySet, nullptr);
    mSelectList->AddColumnsTo(*derived, env);
    if (env.viewColumnNames && env.viewColumnNames->HasColumnNames()) env.viewColumnNames->CheckAllColumnNamesUsed();
    return derived;
}

void Node_TableExpr::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    // An uncorrelated subquery of the clauses runs once in this run, whatever rows ask it.
    SubqueryRun subqueries(RunData::kFixed);
    if (!mClausesWithoutSubqueries) {
        subqueries.Add(mWhere);
        subqueries.Add(mHaving);
        if (mSelectList)
            for (const smart_ptr<SelectList_Elem>& element : mSelectList->get_Elements())
                if (const auto* item = ExactCast<const SelectList_Elem_Expr>(element.get()))
                    subqueries.Add(item->get_Expression());
        // Over one table the checked clauses stay as they are from run to run; the clauses of a
        // join or over derived rows are bound anew in each.
        mClausesWithoutSubqueries = !mResolveLate && !mSingleJoin && subqueries.get_IsEmpty();
    }
    if (mResolveLate && mSingleJoin) {
        ExecuteDerivedJoin(*env, explain);
        return;
    }
    if (mResolveLate) {
        ExecuteOverDerived(*env, explain);
        return;
    }
    if (mSingleJoin) {
        ExecuteJoin(*env, explain);
        return;
    }
    WorkTables work;
    smart_ptr<Node_Explain> child = StartStep(explain);
    smart_ptr<Table_Indirect> result = SelectSingleTable(*env, child ? child : explain);
    // Without a condition the selection is every record of the table.
    const bool everyRecord = !mWhere && mSplitWhere.outer.empty() && (!mHaving || get_HavingReadsResult());
    result = GroupAndFilter(*env, result, mGroupBy.get(), work, child ? child : explain,
                            everyRecord ? ESelected::kEveryRecord : ESelected::kSome);
    EndStep(child, *result);
    OrderResult(*env, *result, env->sortOrder.get());
    const smart_ptr<I_Cursor> cursor = MakeQueryCursor(*env, result, Cursor::EResultStart::kStandsOnFirst);
    work.HandTo(*cursor);
}

void Node_TableExpr::OrderResult(SqlEnvironment& env, Table_Indirect& result, const SortOrder* sortOrder) const {
    const u32 hidden = mGroupBy ? static_cast<u32>(mSortedGroupingItems.size()) : 0;
    ApplyRunOrder(env, result, mDistinct, sortOrder, static_cast<u16>(result.get_FieldCount() - hidden));
    if (hidden != 0) result.RemoveLastColumns(hidden);
}

u32 Node_TableExpr::SortByGroupingItem(ENode_Field_Desc& key, SqlEnvironment& env) {
    if (!mGroupBy || !mSelectList) return 0;
    const auto sameText = [](const std::string& a, const std::string& b) {
        return StringFromUTF8(a).caseCompare(StringFromUTF8(b)) == 0;
    };
    // Over a subquery or a view the items are still the written names; else they are bound,
    // and the key names the same field of the same FROM entry.
    const smart_ptr<I_ENode> bound = mResolveLate ? nullptr : key.Prepare(&env);
    const smart_ptr<I_Field> field = bound && bound->get_NodeKind() == kNodeField ? bound->get_Field() : nullptr;
    if (!mResolveLate && !field) return 0;
    for (u32 i = 0; i < mGroupBy->get_Count(); ++i) {
        const smart_ptr<I_ENode>& item = mGroupBy->get_Item(i + 1);
        bool same = false;
        if (mResolveLate) {
            const smart_ptr<ENode_Field_Desc> written = ENode_Field_Desc::CastFrom(item);
            same = written && sameText(written->get_FieldNameText(), key.get_FieldNameText()) &&
                   (key.get_QualifierText().empty() || written->get_QualifierText().empty() ||
                    sameText(written->get_QualifierText(), key.get_QualifierText()));
        } else {
            same = item->get_NodeKind() == kNodeField && item->get_Field() == field &&
                   item->get_JoinIndex() == bound->get_JoinIndex();
        }
        if (!same) continue;
        const auto at = std::find(mSortedGroupingItems.begin(), mSortedGroupingItems.end(), i);
        const u32 hidden = static_cast<u32>(at - mSortedGroupingItems.begin());
        if (at == mSortedGroupingItems.end()) mSortedGroupingItems.push_back(i);
        return mSelectList->get_ColumnCount() + hidden + 1;
    }
    return 0;
}

smart_ptr<Node_Explain> Node_TableExpr::StartStep(const smart_ptr<Node_Explain>& explain) const {
    if (!explain || mGroupBy) return nullptr;
    smart_ptr<Node_Explain> child = explain->AddChild();
    child->startTicks = GetTickCount();
    return child;
}

void Node_TableExpr::EndStep(const smart_ptr<Node_Explain>& child, Table_Indirect& result) const {
    if (!child) return;
    child->action = String("Single Table Without GROUP BY");
    child->rows = result.get_RecordCount();
    child->rowsKnown = true;
    child->endTicks = GetTickCount();
}

smart_ptr<Table_Indirect> Node_TableExpr::GroupAndFilter(SqlEnvironment& env, smart_ptr<Table_Indirect> selection,
                                                         const ExpressionList* groupBy, WorkTables& work,
                                                         const smart_ptr<Node_Explain>& explain, ESelected selected) {
    if (!groupBy && !mSelectList->get_HasAggregate()) return selection;
    return GroupRows(env, RowsOf(*selection, selected), groupBy, work, explain);
}

smart_ptr<Table_Indirect> Node_TableExpr::GroupRows(SqlEnvironment& env, smart_ptr<AggregateRows> rows,
                                                    const ExpressionList* groupBy, WorkTables& work,
                                                    const smart_ptr<Node_Explain>& explain,
                                                    const ArrayOfSmartPtrs<TableOrAlias>* from) {
    if (groupBy) return ExecuteGrouped(env, std::move(rows), *groupBy, work, explain, from);
    return ExecuteAggregateOnly(env, std::move(rows), work, explain, from);
}

smart_ptr<Table_Indirect> Node_TableExpr::ExecuteGrouped(SqlEnvironment& env, smart_ptr<AggregateRows> rows,
                                                         const ExpressionList& groupBy, WorkTables& work,
                                                         const smart_ptr<Node_Explain>& explain,
                                                         const ArrayOfSmartPtrs<TableOrAlias>* from) {
    const smart_ptr<I_TableEx> grouped =
        BuildGroups(env, std::move(rows), *mSelectList, &groupBy, mSortedGroupingItems, from);
    work.Add(smart_ptr<I_Table>(grouped.get()));
    return ApplyHaving(env, grouped, explain);
}

smart_ptr<Table_Indirect> Node_TableExpr::ExecuteAggregateOnly(SqlEnvironment& env, smart_ptr<AggregateRows> rows,
                                                               WorkTables& work, const smart_ptr<Node_Explain>& explain,
                                                               const ArrayOfSmartPtrs<TableOrAlias>* from) {
    const smart_ptr<I_TableEx> grouped = BuildGroups(env, std::move(rows), *mSelectList, nullptr, {}, from);
    work.Add(smart_ptr<I_Table>(grouped.get()));
    return mHaving ? ApplyHaving(env, grouped, explain) : ShowAll(grouped);
}

smart_ptr<Table_Indirect> Node_TableExpr::ApplyHaving(SqlEnvironment& env, const smart_ptr<I_TableEx>& grouped,
                                                      const smart_ptr<Node_Explain>& explain) {
    if (!mHaving) return ShowAll(grouped);
    // HAVING reads the result columns of the groups, in an environment of its own.
    // Over one FROM table, the name of that table qualifies the result columns too: t.g, also
    // in a subquery of HAVING, is the group's g.
    SqlEnvironment own(env.get_SqlDatabase(), env.get_SharedSqlText(), nullptr);
    const String name = env.tables && env.tables->get_Count() == 1 ? env.tables->get_Item(1)->get_Name() : String();
    own.tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(grouped.get()), name)));
    const RunBinding having(mHaving, own);
    smart_ptr<Table_Indirect> result = Table_Indirect::Make(grouped, String(), 0, kTableStorageArraySet, nullptr);
    result->BuildColumns();
    PutSelection(*result, SelectRecords(grouped, having.get(), explain));
    return result;
}

namespace {

// Runs the query of a FROM item and copies its rows into a table of this run. The query runs
// in an environment of its own: the ORDER BY, LIMIT and view column names of this statement
// are not its own, while bound values and variables stay visible. `ownTables` gives it an
// empty FROM list too, for a subquery that was checked with one.
// Views over views nest their queries at run time however short each text is: the nesting is
// counted and refused past a depth that every build's stack holds.
constexpr u32 kDerivedDepthLimit = 250;
thread_local u32 gDerivedDepth = 0;

class DerivedDepth {
public:
    DerivedDepth() {
        if (gDerivedDepth >= kDerivedDepthLimit)
            throw xFeatureError(0x0A000, String("views and subqueries of FROM nested more than 250 deep"));
        ++gDerivedDepth;
    }
    ~DerivedDepth() { --gDerivedDepth; }
    DerivedDepth(const DerivedDepth&) = delete;
    DerivedDepth& operator=(const DerivedDepth&) = delete;
};

smart_ptr<I_TableEx> MaterializeDerivedTable(SqlEnvironment& env, Node_Table_NonJoin& item, bool ownTables) {
    const DerivedDepth depth;
    const smart_ptr<Node_QueryExpr> query = item.get_Query();
    SqlEnvironment inner(env);
    if (ownTables) inner.tables = smart_ptr<ArrayOfSmartPtrs<TableOrAlias>>(new ArrayOfSmartPtrs<TableOrAlias>(1));
    SqlEnvironment* runIn = query->get_OwnEnvironment() != nullptr ? query->get_OwnEnvironment() : &inner;
    query->Execute(runIn, nullptr);
    NameViewColumns(*runIn);
    const smart_ptr<I_Cursor> cursor = runIn->resultCursor;
    runIn->resultCursor = nullptr;
    if (!cursor) throw xFeatureError(0x0A000, String("Query without rows in FROM"));
    smart_ptr<I_TableEx> rows = CopyRows(*env.database, *cursor);
    cursor->Close();
    return rows;
}

}  // namespace

// The statement's sort order with the keys that name columns of this run's tables outside the
// select list bound to them.
smart_ptr<SortOrder> Node_TableExpr::BindLateSortOrder(const SqlEnvironment& env, SqlEnvironment& own) const {
    smart_ptr<SortOrder> order = env.sortOrder;
    if (!order || mLateSortKeys.empty()) return order;
    order = smart_ptr<SortOrder>(new SortOrder);
    for (u32 k = 1; k <= env.sortOrder->get_Count(); ++k) {
        const SortItem* item = env.sortOrder->get_Item(k);
        const smart_ptr<I_ENode>& key = k <= mLateSortKeys.size() ? mLateSortKeys[k - 1] : nullptr;
        if (!key) {
            order->AddItem(item->field, item->fieldIndex, item->direction, item->nulls);
            continue;
        }
        const smart_ptr<I_ENode> bound = key->Prepare(&own);
        const smart_ptr<I_Field> field =
            bound && bound->get_NodeKind() == kNodeField && bound->get_SpecialTag() != kTagPointedField
                ? bound->get_Field()
                : nullptr;
        if (!field) throw xFieldError(0x8050B, StringFromUTF8(ENode_Field_Desc::CastFrom(key)->get_FieldNameText()));
        order->AddItem(field.get(), static_cast<i16>(bound->get_JoinIndex()), item->direction, item->nulls);
    }
    return order;
}

// The FROM item is a query: it runs, its rows are copied into a table of this run, and the
// select list and the clauses are bound to that table for this run only. The result is copied
// once more, so that the cursor reads values that no longer depend on the bound clauses.
void Node_TableExpr::ExecuteOverDerived(SqlEnvironment& env, const smart_ptr<Node_Explain>& explain) {
    auto* item = dynamic_cast<Node_Table_NonJoin*>(mFrom.get_Item(1).get());
    WorkTables work;
    const smart_ptr<I_TableEx> rows = MaterializeDerivedTable(env, *item, false);
    work.Add(smart_ptr<I_Table>(rows.get()));

    SqlEnvironment own(env);
    own.tables = smart_ptr<ArrayOfSmartPtrs<TableOrAlias>>(new ArrayOfSmartPtrs<TableOrAlias>(1));
    const std::string& label = item->get_Alias().empty() ? item->get_TableName() : item->get_Alias();
    own.tables->AddItem(
        smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_Table>(rows.get()), StringFromUTF8(label))));
    own.viewColumnNames = env.viewColumnNames;

    smart_ptr<I_TableEx> copy;
    {
        const SelectListBinding list(*mSelectList, own);
        CheckSelectAgainstGroupBy(&own);
        const RunBinding where(mWhere, own);
        const RunBinding having(RowHaving(), own);
        smart_ptr<ExpressionList> groupBy = mGroupBy ? BindGroupBy(own) : nullptr;

        smart_ptr<Node_Explain> child = StartStep(explain);
        const smart_ptr<Table_Indirect> selection =
            MakeDerivedTable(own, rows, where.get(), having.get(), child ? child : explain);
        smart_ptr<Table_Indirect> result =
            GroupAndFilter(own, selection, groupBy.get(), work, child ? child : explain,
                           !where.get() && !having.get() ? ESelected::kEveryRecord : ESelected::kSome);
        EndStep(child, *result);
        const smart_ptr<SortOrder> order = BindLateSortOrder(env, own);
        OrderResult(env, *result, order.get());
        copy = CopyRows(*env.database, *result);
    }
    work.Add(smart_ptr<I_Table>(copy.get()));
    const smart_ptr<I_Cursor> cursor = MakeQueryCursor(env, ShowAll(copy));
    work.HandTo(*cursor);
}

namespace {

bool KeepsBlobData(VALUE_TYPE type) noexcept { return type == kTypeBLOB || type == kTypePicture; }

// The joined rows with the select list's values, and after them the values of the sort keys
// that the select list does not show.
smart_ptr<I_TableEx> MaterializeJoin(SqlEnvironment& env, const std::vector<RecID>& rows, u32 width,
                                     Node_SelectList& list, const std::vector<const SortItem*>& hiddenKeys) {
    I_DatabaseEx& database = *env.database;
    struct Column {
        std::unique_ptr<ArgumentReader> reader;  // an expression
        u32 joinIndex = 0;                       // or a field of a FROM table
        smart_ptr<I_FieldEx> field;
        smart_ptr<I_Value> value;
    };
    std::vector<Column> columns;
    const u32 count = static_cast<u32>(rows.size() / std::max<u32>(width, 1));
    smart_ptr<I_TableEx> copy = database.CreateTableEx(
        String(), kTableDerived, count > kRamCopyRows ? kStorageDefault : kStorageRAM, kTableStorageSeparate);
    // Two tables may show fields of one name: the later column is then named after its FROM
    // entry, or by its place when it has none.
    auto addColumn = [&](String written, VALUE_TYPE type, u32 length, u32 joinIndex) {
        const String name = JoinColumnName(*copy, *env.tables, joinIndex, std::move(written));
        smart_ptr<I_PropertyContainer> properties;
        if (type == kTypeString || type == kTypeVarChar) {
            properties = new PropertyContainer;
            properties->Add(new Prop_MaxLen(std::max<u32>(length, 1)));
        }
        if (type == kTypeRecID || type == kTypeObjectPtr) type = kTypeULong;
        if (type == kTypeOID) type = kTypeLLong;
        copy->AddField(name, type, kFieldNullable, properties);
    };
    auto addField = [&](u32 joinIndex, const smart_ptr<I_FieldEx>& field, const String& name) {
        addColumn(name, field->get_Type(), field->get_MaxLength(), joinIndex);
        columns.push_back({nullptr, joinIndex, field, field->get_Value()->Clone(false)});
    };
    for (const smart_ptr<SelectList_Elem>& element : list.get_Elements()) {
        if (auto* item = dynamic_cast<SelectList_Elem_Expr*>(element.get())) {
            if (item->get_Alias().empty()) item->put_Alias("No_name" + std::to_string(columns.size() + 1));
            u16 flags = 0;
            u32 length = 0;
            VALUE_TYPE type = item->get_Expression()->get_FieldType(flags, length);
            // A BLOB or Picture column keeps its kind, so that the copy holds its data.
            if (const smart_ptr<ENode_Field> leaf = ENode_Field::CastFrom(item->get_Expression());
                leaf && leaf->get_Field() && KeepsBlobData(leaf->get_Field()->get_Type()))
                type = leaf->get_Field()->get_Type();
            addColumn(StringFromUTF8(item->get_Alias()), type, length, item->get_Expression()->get_JoinIndex());
            columns.push_back({std::make_unique<ArgumentReader>(*item->get_Expression()), 0, nullptr, nullptr});
            continue;
        }
        std::vector<SelectList_Elem::ShownField> fields;
        element->ListFields(fields);
        for (const auto& [joinIndex, field] : fields) addField(joinIndex, field, field->get_Name());
    }
    for (const SortItem* key : hiddenKeys) {
        const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(key->field);
        addField(static_cast<u32>(key->fieldIndex), field, String("Sort_key") + field->get_Name());
    }
    for (u32 r = 1; r <= count; ++r) {
        const std::span<const RecID> row(rows.data() + static_cast<size_t>(r - 1) * width, width);
        copy->SetBlank(kKeepOldValue);
        for (u16 c = 1; c <= columns.size(); ++c) {
            Column& column = columns[c - 1];
            const smart_ptr<I_Field> target = copy->get_Field(c);
            const I_Value* value = nullptr;
            if (column.reader) {
                value = &column.reader->Read(row);
            } else {
                const RecID rec =
                    column.joinIndex >= 1 && column.joinIndex <= row.size() ? row[column.joinIndex - 1] : 0;
                if (rec != 0) {
                    column.field->ReadRecValue(rec, column.value);
                    value = column.value.get();
                }
            }
            const auto* reference = dynamic_cast<const Value_BlobRef*>(value);
            if (value == nullptr || value->get_IsNull()) {
                target->put_IsNull(true, kKeepOldValue);
            } else if (const smart_ptr<I_FldBlob> bytes = reference ? query_interface<I_FldBlob>(target) : nullptr) {
                // A chain names segments of its own field's file: the copy takes the data.
                const std::vector<u8> data = reference->ReadData();
                bytes->WriteData(data.data(), u32(data.size()));
            } else {
                ValueForCopy(*target, kKeepOldValue)->Assign(*value);
            }
        }
        copy->AddRecord();
    }
    return copy;
}

}  // namespace

// The joined rows are computed at each run: the join's own steps, then the select list's
// values copied with them, so that nothing of the result depends on the join's tables.
void Node_TableExpr::ExecuteJoin(SqlEnvironment& env, const smart_ptr<Node_Explain>& explain) {
    WorkTables work;
    FinishJoin(env, env, *mJoinPlan, mGroupBy.get(), env.sortOrder.get(), work, explain);
}

namespace {

// Enters a table of a join into the FROM list of the run: a stored table as it is, a view or a
// subquery by the copy of its rows that it makes now. Answers the entry's position.
u32 ExecuteAndRegister(SqlEnvironment& env, Node_Table_NonJoin& item, SqlEnvironment& run, WorkTables& work) {
    smart_ptr<I_Table> table = item.get_Table();
    const std::string* label = &item.get_Alias();
    if (item.get_IsDerived()) {
        const smart_ptr<I_TableEx> rows = MaterializeDerivedTable(env, item, item.get_TableName().empty());
        work.Add(smart_ptr<I_Table>(rows.get()));
        table = smart_ptr<I_Table>(rows.get());
        if (label->empty()) label = &item.get_TableName();
    }
    run.tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(table, StringFromUTF8(*label))));
    return run.tables->get_Count();
}

}  // namespace

// A join over views or subqueries: each runs, its rows are copied into a table of this run, and
// the join, the select list and the clauses are bound to this run's FROM list for this run only.
void Node_TableExpr::ExecuteDerivedJoin(SqlEnvironment& env, const smart_ptr<Node_Explain>& explain) {
    WorkTables work;
    SqlEnvironment own(env);
    own.tables = smart_ptr<ArrayOfSmartPtrs<TableOrAlias>>(new ArrayOfSmartPtrs<TableOrAlias>(10));
    std::vector<u32> positions;
    for (Node_Table_NonJoin* leaf : JoinLeaves()) positions.push_back(ExecuteAndRegister(env, *leaf, own, work));
    std::vector<std::unique_ptr<RunBinding>> conditions;
    const SelectListBinding list(*mSelectList, own);
    CheckSelectAgainstGroupBy(&own);
    const RunBinding where(mWhere, own);
    const RunBinding having(RowHaving(), own);
    const smart_ptr<ExpressionList> groupBy = mGroupBy ? BindGroupBy(own) : nullptr;
    auto* join = dynamic_cast<Node_Table_Join*>(mFrom.get_Item(1).get());
    JoinPlan plan = join != nullptr ? PlanExplicitJoin(*join, positions, where.get(), own, &conditions)
                                    : PlanListJoin(positions, where.get(), *own.tables);
    if (having.get()) plan.after.push_back(having.get());
    const smart_ptr<SortOrder> order = BindLateSortOrder(env, own);
    FinishJoin(env, own, plan, groupBy.get(), order.get(), work, explain);
}

void Node_TableExpr::FinishJoin(SqlEnvironment& env, SqlEnvironment& names, const JoinPlan& plan,
                                const ExpressionList* groupBy, const SortOrder* sortOrder, WorkTables& work,
                                const smart_ptr<Node_Explain>& explain) {
    if (!groupBy && !explain && mSelectList->get_HasAggregate()) {
        if (smart_ptr<AggregateRows> counted = CountedJoinRows(plan, *mSelectList)) {
            const smart_ptr<Table_Indirect> result =
                GroupRows(env, std::move(counted), nullptr, work, explain, names.tables.get());
            OrderResult(env, *result, sortOrder);
            const smart_ptr<I_Cursor> cursor = MakeQueryCursor(env, result);
            work.HandTo(*cursor);
            return;
        }
    }
    std::vector<RecID> rows = BuildJoinTable(plan, explain);
    smart_ptr<Table_Indirect> result;
    if (groupBy || mSelectList->get_HasAggregate()) {
        smart_ptr<AggregateRows> grouped(new AggregateRows(plan.width));
        rows.resize(rows.size() - rows.size() % grouped->get_Width());
        grouped->RecIDsForChange() = std::move(rows);
        result = GroupRows(env, grouped, groupBy, work, explain, names.tables.get());
        OrderResult(env, *result, sortOrder);
    } else {
        // The cursor reads and writes the joined tables' records through the rows. ORDER BY and
        // DISTINCT compare copies of the values, whose places give the rows' order; a computed
        // column reads its value from that copy, which then stays as long as the cursor.
        const bool computes = !ShowsStoredColumns(*mSelectList);
        // DISTINCT over shown columns alone needs one row of each set of equal ones, the first:
        // the rest need no copy. A sort key outside the select list would read the rows dropped.
        const bool hiddenKeys = sortOrder && std::any_of(sortOrder->begin(), sortOrder->end(),
                                                         [](const SortItem* item) { return item->field != nullptr; });
        if (mDistinct && !computes && !hiddenKeys) {
            const u32 startTicks = explain ? GetTickCount() : 0;
            if (KeepFirstOfEqualJoinRows(rows, plan.width, *mSelectList) && explain) {
                const smart_ptr<Node_Explain> child = explain->AddChild();
                child->startTicks = startTicks;
                child->action = String("Distinct Join Rows");
                child->rows = static_cast<u32>(rows.size() / std::max<u32>(plan.width, 1));
                child->rowsKnown = true;
                child->endTicks = GetTickCount();
            }
        }
        smart_ptr<ArraySet> order;
        smart_ptr<I_TableEx> values;
        WorkTables copies;
        if (computes || (sortOrder && !sortOrder->get_IsEmpty()) || mDistinct) {
            const smart_ptr<Table_Indirect> shown =
                OrderedCopy(env, names, rows, plan.width, sortOrder, computes ? work : copies);
            order = shown->get_Selection();
            if (!order) order = smart_ptr<ArraySet>(new ArraySet);
            if (computes) values = smart_ptr<I_TableEx>(shown->get_Original());
        }
        const smart_ptr<Table_Join> joined =
            MakeJoinResult(env, names, plan, std::move(rows), *mSelectList, order, values);
        smart_ptr<I_Cursor> cursor;
        try {
            cursor = MakeQueryCursor(env, smart_ptr<I_TableEx>(joined.get()));
        } catch (...) {
            env.database->DropTable(smart_ptr<I_Table>(joined.get()));
            throw;
        }
        work.HandTo(*cursor);
        return;
    }
    const smart_ptr<I_Cursor> cursor = MakeQueryCursor(env, result);
    work.HandTo(*cursor);
}

std::vector<RecID> Node_TableExpr::BuildJoinTable(const JoinPlan& plan, const smart_ptr<Node_Explain>& explain) const {
    smart_ptr<Node_Explain> child;
    if (explain) {
        child = explain->AddChild();
        child->startTicks = GetTickCount();
    }
    std::vector<RecID> rows = RunJoin(plan, child);
    if (child) {
        child->action = String("Build JoinTable");
        child->rows = static_cast<u32>(rows.size() / std::max<u32>(plan.width, 1));
        child->rowsKnown = true;
        child->endTicks = GetTickCount();
    }
    return rows;
}

smart_ptr<Table_Indirect> Node_TableExpr::OrderedCopy(SqlEnvironment& env, SqlEnvironment& names,
                                                      const std::vector<RecID>& rows, u32 width,
                                                      const SortOrder* sortOrder, WorkTables& work) {
    // A sort key outside the select list becomes a column of the copy, cut off again after the
    // sort.
    std::vector<const SortItem*> hiddenKeys;
    smart_ptr<SortOrder> order;
    const u16 visible = static_cast<u16>(mSelectList->get_ColumnCount());
    if (sortOrder) {
        order = smart_ptr<SortOrder>(new SortOrder);
        for (const SortItem* item : *sortOrder) {
            if (item->field != nullptr) {
                hiddenKeys.push_back(item);
                order->AddItem(nullptr, static_cast<i16>(visible + hiddenKeys.size()), item->direction, item->nulls);
            } else {
                order->AddItem(nullptr, item->fieldIndex, item->direction, item->nulls);
            }
        }
    }
    const smart_ptr<I_TableEx> copy = MaterializeJoin(names, rows, width, *mSelectList, hiddenKeys);
    work.Add(smart_ptr<I_Table>(copy.get()));
    smart_ptr<Table_Indirect> result = ShowAll(copy);
    ApplyRunOrder(env, *result, mDistinct, order.get(), visible);
    if (!hiddenKeys.empty()) result->RemoveLastColumns(static_cast<u32>(hiddenKeys.size()));
    return result;
}

smart_ptr<Node_TableExpr::ExpressionList> Node_TableExpr::BindGroupBy(SqlEnvironment& env) {
    // Column references are never changed by preparing: the bound nodes are this run's.
    const smart_ptr<ExpressionList> written = mGroupBy;
    smart_ptr<ExpressionList> bound(new ExpressionList(std::max<u32>(written->get_Count(), 1)));
    for (const smart_ptr<I_ENode>& item : *written) {
        smart_ptr<I_ENode> node = item->Prepare(&env);
        bound->AddItem(node ? node : item);
    }
    for (const smart_ptr<I_ENode>& item : *bound)
        if (item->get_NodeKind() != kNodeField && item->get_SpecialTag() != kTagOuterColumn)
            throw xFeatureError(0x0A000, String("Group by link"));
    return bound;
}

}  // namespace kor::ksql
