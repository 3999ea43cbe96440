#pragma once

#include <vector>

#include "index/sort/table_sorter.h"
#include "kor/enode.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "sql/core/sql_node.h"
#include "table/values/value_table.h"

namespace kor {
class SortOrder;
class Table_Indirect;
}  // namespace kor

namespace kor::ksql {

class Node_QueryExpr;

// One ORDER BY key: a column reference or a select-list position, with its direction and the
// place of its NULLs. Without NULLS FIRST or NULLS LAST a NULL sorts below every value.
class Node_Select_OrderBy_Elem final : public SqlNode {
public:
    // `ascending` is 1 for ASC or none, 0 for DESC.
    Node_Select_OrderBy_Elem(smart_ptr<I_ENode> key, u32 ascending, ENullsPlace nulls);

    void Dump(I_OStream& stream) override;
    // A key through a pointer or a link is refused (0x0A000).
    void Check(SqlEnvironment* env) override;

    const smart_ptr<I_ENode>& get_Key() const noexcept { return mKey; }
    bool get_Ascending() const noexcept { return mAscending != 0; }
    ENullsPlace get_Nulls() const noexcept { return mNulls; }

private:
    ~Node_Select_OrderBy_Elem() override = default;

    smart_ptr<I_ENode> mKey;
    u32 mAscending;
    ENullsPlace mNulls;
};

using OrderByList = ArrayOfSmartPtrs<Node_Select_OrderBy_Elem>;

// A query statement: a query expression with ORDER BY, LIMIT and OFFSET. `Check` leaves the
// sort order and the limits in the environment; the query applies them to its result table.
class Node_Select final : public SqlNode {
public:
    static constexpr u32 kNoLimit = 0xFFFFFFFF;

    Node_Select(smart_ptr<Node_QueryExpr> query, smart_ptr<OrderByList> orderBy, u32 limit, u32 offset);

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

    const smart_ptr<Node_QueryExpr>& get_Query() const noexcept { return mQuery; }

private:
    ~Node_Select() override;

    // Refuses (0x8050B) a key that names no column of the one row of a SELECT without FROM.
    void CheckKeyOfOneRow(Node_Select_OrderBy_Elem& element);

    smart_ptr<Node_QueryExpr> mQuery;
    smart_ptr<OrderByList> mOrderBy;
    u32 mLimit;
    u32 mOffset;
};

// Binds the statement's sort order to a result table for one run: positions become the
// table's columns, and each key outside the select list gets a hidden column at the end of the
// table. The checked order is left as it was. `hidden` counts the columns added.
smart_ptr<SortOrder> BindSortItems(Table_Indirect& table, const SortOrder& order, u32& hidden);

// The statement's ORDER BY, LIMIT and OFFSET on a result table, unless the caller (a set
// operation) orders and cuts its own result.
void ApplyOrderAndLimit(SqlEnvironment& env, Table_Indirect& table);
// DISTINCT, then ORDER BY, LIMIT and OFFSET. DISTINCT compares the select-list columns only:
// a hidden sort column never keeps two equal rows apart, and of equal rows the first in sort
// order stays.
void ApplyDistinctOrderAndLimit(SqlEnvironment& env, Table_Indirect& table, bool distinct);
// The same with a sort order of the run, over a table whose first `visible` columns are the
// result's: DISTINCT compares those only. The table comes standing on its first row, as
// `PutSelection` leaves it, and stands on its first row after.
void ApplyRunOrder(SqlEnvironment& env, Table_Indirect& table, bool distinct, const SortOrder* order, u16 visible);

// The rows of `count` that the statement's LIMIT and OFFSET leave; all of them for an operand
// of a set operation, which cuts its own result.
RowWindow LimitedRows(const SqlEnvironment& env, size_t count);
// The statement's ORDER BY on rows of values, which are sorted by the values of their columns,
// and the rows that LIMIT and OFFSET leave of them for a cursor to show.
RowWindow OrderAndLimitRows(SqlEnvironment& env, std::vector<std::vector<smart_ptr<I_ENode>>>& rows);

}  // namespace kor::ksql
