#pragma once

#include <memory>
#include <vector>

#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/sets/bit_set.h"
#include "sql/core/sql_node.h"
#include "sql/query/kept_result.h"
#include "sql/query/outer_conditions.h"

namespace kor {
class ENode_Field_Desc;
class SortOrder;
class I_Table;
class I_TableEx;
class Table_Indirect;
class TableOrAlias;
}  // namespace kor

namespace kor::ksql {

class AggregateRows;

struct JoinPlan;
class Node_SelectList;
class Node_TableRef;
class Node_Table_NonJoin;

// What the selection of one table holds: the records a condition chose, or every record of
// the table, chosen by no condition.
enum class ESelected : u8 { kSome, kEveryRecord };

// FROM ... [WHERE ...] [GROUP BY ...] [HAVING ...] of a simple SELECT.
//
// `Check` resolves every name against the FROM tables and leaves the clauses bound to them;
// `Execute` never changes the node. Each run builds its own result tables (the selection, a
// grouped table) from the checked clauses, hands them to the new cursor, and drops them itself
// when it fails before that.
class Node_TableExpr final : public SqlNode {
public:
    using ExpressionList = ArrayOfSmartPtrs<I_ENode>;

    Node_TableExpr(const smart_ptr<ArrayOfSmartPtrs<Node_TableRef>>& from, smart_ptr<I_ENode> where,
                   smart_ptr<ExpressionList> groupBy, smart_ptr<I_ENode> having);

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    // Leaves a new cursor over the result as the environment's result cursor.
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

    void put_SelectList(smart_ptr<Node_SelectList> selectList);
    void put_Distinct(bool distinct) noexcept { mDistinct = distinct; }
    // PIVOT adds its grouping columns before the check.
    void AddGroupBy(smart_ptr<I_ENode> expression);
    // Each select-list element against GROUP BY; without GROUP BY, aggregates and plain
    // columns may not mix (0x42508).
    void CheckSelectAgainstGroupBy(SqlEnvironment* env);
    void CheckGroupBy(SqlEnvironment* env);

    const ArrayOfSmartPtrs<Node_TableRef>& get_From() const noexcept { return mFrom; }
    // Puts `item` at FROM-list position `position` (from 1); PIVOT puts its source there.
    void put_FromItem(u32 position, smart_ptr<Node_TableRef> item);
    const smart_ptr<I_ENode>& get_Where() const noexcept { return mWhere; }
    const smart_ptr<ExpressionList>& get_GroupBy() const noexcept { return mGroupBy; }
    const smart_ptr<I_ENode>& get_Having() const noexcept { return mHaving; }
    const smart_ptr<Node_SelectList>& get_SelectList() const noexcept { return mSelectList; }
    bool get_Distinct() const noexcept { return mDistinct; }
    bool get_ResolveLate() const noexcept { return mResolveLate; }
    // Over groups, or over the one row of a select list of aggregates, HAVING tests the rows of
    // the result by their columns; else it filters the rows WHERE left, as WHERE does.
    // Fixed by `Check`.
    bool get_HavingReadsResult() const noexcept { return mHavingReadsResult; }
    // The ORDER BY keys, by their place in the sort order, that name a column of a subquery or a
    // view outside the select list; null for the other keys.
    void put_LateSortKeys(std::vector<smart_ptr<I_ENode>> keys) { mLateSortKeys = std::move(keys); }
    // The column of the grouped result that carries the grouping item an ORDER BY key names
    // without the select list showing it, or 0 when the key names no grouping item. Such
    // columns follow the select list's, and the sort cuts them off again.
    u32 SortByGroupingItem(ENode_Field_Desc& key, SqlEnvironment& env);
    bool get_SingleJoin() const noexcept { return mSingleJoin; }
    // The tables, views and subqueries of the FROM clause, joins taken apart, in written order.
    std::vector<Node_Table_NonJoin*> JoinLeaves() const;

private:
    ~Node_TableExpr() override;

    // The records of the one FROM table that WHERE leaves, with the select list's columns: the
    // first result table of each run. The caller owns it.
    smart_ptr<Table_Indirect> SelectSingleTable(SqlEnvironment& env, const smart_ptr<Node_Explain>& explain);
    // A result table of the run over `table`, with the select list's columns, showing the
    // records that `where` and `having` (each null for none) select through the planner.
    smart_ptr<Table_Indirect> MakeDerivedTable(SqlEnvironment& env, const smart_ptr<I_TableEx>& table,
                                               const smart_ptr<I_ENode>& where, const smart_ptr<I_ENode>& having,
                                               const smart_ptr<Node_Explain>& explain);
    // A result table of the run over `table` with the select list's columns, still without rows.
    smart_ptr<Table_Indirect> NewDerivedTable(SqlEnvironment& env, const smart_ptr<I_TableEx>& table);
    // Whether this run's result table may be kept for the next run: a kept plan's look-up that
    // shows the rows of one table as they are stored, in the order the search finds them.
    bool KeepsResult(const SqlEnvironment& env) const;
    // The joined rows of one run of `plan`, under an explain line "Build JoinTable" with their
    // count.
    std::vector<RecID> BuildJoinTable(const JoinPlan& plan, const smart_ptr<Node_Explain>& explain) const;

    void ResolveFromItems(SqlEnvironment& env);
    void ExecuteOverDerived(SqlEnvironment& env, const smart_ptr<Node_Explain>& explain);
    void ExecuteJoin(SqlEnvironment& env, const smart_ptr<Node_Explain>& explain);
    void ExecuteDerivedJoin(SqlEnvironment& env, const smart_ptr<Node_Explain>& explain);
    // Runs the join and makes the cursor over its rows; `names` holds the FROM list the plan
    // and the select list were bound to.
    void FinishJoin(SqlEnvironment& env, SqlEnvironment& names, const JoinPlan& plan, const ExpressionList* groupBy,
                    const SortOrder* sortOrder, class WorkTables& work, const smart_ptr<Node_Explain>& explain);
    // The joined rows' select-list values copied into a table of the run, with ORDER BY,
    // DISTINCT, LIMIT and OFFSET applied to a result table over the copy; its records are
    // numbered as the rows.
    smart_ptr<Table_Indirect> OrderedCopy(SqlEnvironment& env, SqlEnvironment& names, const std::vector<RecID>& rows,
                                          u32 width, const SortOrder* sortOrder, class WorkTables& work);
    smart_ptr<SortOrder> BindLateSortOrder(const SqlEnvironment& env, SqlEnvironment& own) const;
    void PlanJoin(SqlEnvironment& env);
    smart_ptr<ExpressionList> BindGroupBy(SqlEnvironment& env);
    // The grouping level over a selection: the selection itself without grouping.
    smart_ptr<Table_Indirect> GroupAndFilter(SqlEnvironment& env, smart_ptr<Table_Indirect> selection,
                                             const ExpressionList* groupBy, class WorkTables& work,
                                             const smart_ptr<Node_Explain>& explain, ESelected selected);
    // The groups of GROUP BY, or without it the one row of the select list's aggregates. `from`
    // is the FROM list that names the rows' tables, when it is not the environment's.
    smart_ptr<Table_Indirect> GroupRows(SqlEnvironment& env, smart_ptr<AggregateRows> rows,
                                        const ExpressionList* groupBy, class WorkTables& work,
                                        const smart_ptr<Node_Explain>& explain,
                                        const ArrayOfSmartPtrs<TableOrAlias>* from = nullptr);
    smart_ptr<Table_Indirect> ExecuteGrouped(SqlEnvironment& env, smart_ptr<AggregateRows> rows,
                                             const ExpressionList& groupBy, class WorkTables& work,
                                             const smart_ptr<Node_Explain>& explain,
                                             const ArrayOfSmartPtrs<TableOrAlias>* from);
    smart_ptr<Table_Indirect> ExecuteAggregateOnly(SqlEnvironment& env, smart_ptr<AggregateRows> rows,
                                                   class WorkTables& work, const smart_ptr<Node_Explain>& explain,
                                                   const ArrayOfSmartPtrs<TableOrAlias>* from);
    // HAVING where it filters the rows of the FROM tables, else null.
    smart_ptr<I_ENode> RowHaving() const { return mHavingReadsResult ? nullptr : mHaving; }
    // The groups that HAVING keeps, read by their result columns; all without HAVING.
    smart_ptr<Table_Indirect> ApplyHaving(SqlEnvironment& env, const smart_ptr<I_TableEx>& grouped,
                                          const smart_ptr<Node_Explain>& explain);
    // ORDER BY, DISTINCT, LIMIT and OFFSET over a result of this run, the hidden columns of
    // grouping items cut off after the sort.
    void OrderResult(SqlEnvironment& env, Table_Indirect& result, const SortOrder* sortOrder) const;
    smart_ptr<Node_Explain> StartStep(const smart_ptr<Node_Explain>& explain) const;
    void EndStep(const smart_ptr<Node_Explain>& child, Table_Indirect& result) const;

    ArrayOfSmartPtrs<Node_TableRef> mFrom;
    smart_ptr<I_ENode> mWhere;
    smart_ptr<ExpressionList> mGroupBy;
    smart_ptr<I_ENode> mHaving;
    smart_ptr<Node_SelectList> mSelectList;
    bool mResolveLate = false;
    bool mSingleJoin = false;
    bool mDistinct = false;
    bool mHavingReadsResult = false;
    // WHERE over one table, split by `Check` into the conjuncts that read only the rows of the
    // statements around and the rest; and the condition that selects no record, searched with
    // when an outer conjunct fails.
    OuterConditions mSplitWhere;
    smart_ptr<I_ENode> mNoRecord;
    // How the FROM tables are joined, fixed by `Check`.
    std::shared_ptr<const JoinPlan> mJoinPlan;
    std::vector<smart_ptr<I_ENode>> mLateSortKeys;
    // The grouping items, by their place in GROUP BY from 0, that the grouped result carries
    // as hidden sort columns, in the order of those columns.
    std::vector<u32> mSortedGroupingItems;
    // The result table of a look-up of a kept plan, for its next run.
    KeptResult mKept;
    // The stamp of the table names of the database in which the FROM table's name last found
    // the table itself: while it stays, the name finds that table still.
    u64 mFromTableStamp = 0;
    // Whether the clauses over one table, as checked, hold no subquery, which a run would begin
    // and end: found by the first run after the check.
    bool mClausesWithoutSubqueries = false;
};

// Makes `records` (null for none) the rows of a result table, in RecID order: a BitSet, or an
// ArraySet that ascends.
void PutSelection(Table_Indirect& table, const smart_ptr<Set>& records);

// The tables one run of a query made, dropped from their database unless the run hands them
// to its cursor.
class WorkTables {
public:
    WorkTables() = default;
    WorkTables(const WorkTables&) = delete;
    WorkTables& operator=(const WorkTables&) = delete;
    ~WorkTables();

    void Add(smart_ptr<I_Table> table);
    // The cursor takes them over: it drops them when it closes.
    void HandTo(I_Cursor& cursor);

private:
    ArrayOfSmartPtrs<I_Table> mTables;
};

}  // namespace kor::ksql
