/*
 * Carries ORDER BY, LIMIT and OFFSET from the parsed statement to the rows of a result.
 * `Node_Select::Check` must come first: it turns the keys into sort items and leaves them, with
 * the limits, in the `SqlEnvironment`. A run reads them there, through `ApplyRunOrder` for a
 * `Table_Indirect` and through `OrderAndLimitRows` for rows of values. In a sort item without a
 * field, `fieldIndex` is a result position counted from 1; beside a field it is that field's join
 * index. An environment marked `setOperationOperand` is neither ordered nor cut, since the set
 * operation does both on the combined rows.
 */
#include "sql/query/select_statement.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "expressions/fields/field_desc.h"
#include "expressions/node_explain.h"
#include "index/sort/sort_order.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/sets/array_set.h"
#include "kshared/values/value.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/query/query_expr.h"
#include "sql/query/select_list.h"
#include "sql/query/set_operations.h"
#include "sql/query/table_expr.h"
#include "sql/query/table_ref.h"
#include "table/indirect/table_indirect.h"
#include "table/selection_storage.h"

namespace kor::ksql {

namespace {

constexpr u32 kSortDescending = 0;

String PositionText(u32 position) {
    String text;
    text.addUInt(position);
    return text;
}

constexpr const char16_t* kUngroupedSortKey =
    u"A grouped query sorts by the columns of its result and by its grouping keys: sort by a column "
    u"that the select list shows or that GROUP BY names.";

// A sort key's name as written, with its qualifier.
String KeyText(const ENode_Field_Desc& key) {
    String text = StringFromUTF8(key.get_QualifierText());
    // With a qualifier the text reads like "t.price", without one just "price".
    if (!text.isEmpty()) text += String(".");
    text += StringFromUTF8(key.get_FieldNameText());
    return text;
}

// Keeps the first row of each group of rows equal in their first `columns` columns, in the
// table's present order. Values compare as the grouping keys do: numbers by value (so 0 and -0
// are one), texts by their collation, NULL equal to NULL.
void KeepFirstOfEqualRows(Table_Indirect& table, u16 columns) {
    smart_ptr<ArraySet> current = table.get_Selection();
    if (!current) return;
    const u32 rows = table.get_RecordCount();
    // All values are copied out first, row after row, because the table shows one row at a time
    // while the sort compares any two. The cell of row a, column c (both from 0) is at a * columns
    // + c.
    std::vector<smart_ptr<I_Value>> cells;
    cells.reserve(size_t(rows) * columns);
    for (u32 p = 1; p <= rows; ++p) {
        table.GoToPosition(p);
        for (u16 c = 1; c <= columns; ++c) {
            const smart_ptr<I_Value> value = table.get_Field(c)->get_Value();
            cells.push_back(value->get_IsNull() ? nullptr : value->Clone(true));
        }
    }
    const auto compare = [&](u32 a, u32 b) {
        for (u16 c = 0; c < columns; ++c) {
            const I_Value* x = cells[size_t(a) * columns + c].get();
            const I_Value* y = cells[size_t(b) * columns + c].get();
            if (x == nullptr || y == nullptr) {
                // Two NULLs are both null pointers, so they fall through as equal; a single NULL
                // ranks below any value. This order only brings equal rows together and never
                // shows in the result.
                if (x != y) return x == nullptr ? -1 : 1;
                continue;
            }
            if (const int order = x->Compare(*y)) return order;
        }
        return 0;
    };
    // Equal rows fall together, each run in table order; the first of a run stays.
    std::vector<u32> order(rows);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) { return compare(a, b) < 0; });
    std::vector<u32> first;
    // Rows B, A, B, A sort to the indexes 1, 3, 0, 2. The runs start at 1 and 0, so those two rows
    // stay.
    for (u32 i = 0; i < rows; ++i)
        if (i == 0 || compare(order[i - 1], order[i]) != 0) first.push_back(order[i]);
    // Back from value order to table order; without this an ORDER BY applied earlier would be
    // lost.
    std::sort(first.begin(), first.end());
    smart_ptr<ArraySet> kept(new ArraySet(static_cast<u32>(first.size())));
    // The indexes count from 0, the items of the selection from 1.
    for (u32 p : first) kept->Append(current->get_Item(p + 1));
    auto* storage = dynamic_cast<TableStorage_Indirect*>(table.get_Storage().get());
    storage->put_ArraySet(kept);
    table.FirstRecord();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ORDER BY keys

Node_Select_OrderBy_Elem::Node_Select_OrderBy_Elem(smart_ptr<I_ENode> key, u32 ascending, ENullsPlace nulls)
    : mKey(std::move(key)), mAscending(ascending), mNulls(nulls) {}

void Node_Select_OrderBy_Elem::Dump(I_OStream& stream) {
    DumpLine(stream, "OrderBy_Elem");
    DumpIndentGuard indent(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mKey.get()));
    DumpNameValueLine(stream, static_cast<i32>(mAscending), String("Asc or Desc"));
    // 0 for NULLS FIRST, 1 for NULLS LAST or none.
    DumpNameValueLine(stream, mNulls == ENullsPlace::kFirst ? 0 : 1, String("Nulls First or Last"));
}

void Node_Select_OrderBy_Elem::Check(SqlEnvironment*) {
    // A key that is no field description passes here; `Node_Select::Check` refuses it right after
    // with an error of its own.
    const smart_ptr<ENode_Field_Desc> key = ENode_Field_Desc::CastFrom(mKey);
    if (key && !key->get_PointedNameText().empty()) throw xFeatureError(0x0A000, String("Order by pointed field"));
}

// ---------------------------------------------------------------------------------------------
// The statement

Node_Select::Node_Select(smart_ptr<Node_QueryExpr> query, smart_ptr<OrderByList> orderBy, u32 limit, u32 offset)
    : mQuery(std::move(query)), mOrderBy(std::move(orderBy)), mLimit(limit), mOffset(offset) {}

// Defined here, where query_expr.h is included, because the header merely forward-declares the
// type `mQuery` points to.
Node_Select::~Node_Select() = default;

void Node_Select::Dump(I_OStream& stream) {
    DumpLine(stream, "Select");
    DumpIndentGuard indent(stream);
    if (mQuery) mQuery->Dump(stream);
    if (mOrderBy)
        for (const smart_ptr<Node_Select_OrderBy_Elem>& element : *mOrderBy) element->Dump(stream);
    // The cast makes `kNoLimit` appear as -1.
    DumpNameValueLine(stream, static_cast<i32>(mLimit), String("LimitRows"));
    DumpNameValueLine(stream, static_cast<i32>(mOffset), String("LimitOffset"));
}

void Node_Select::Check(SqlEnvironment* env) {
    if (mQuery) mQuery->Check(env);
    auto* select = dynamic_cast<Node_QuerySelect*>(mQuery.get());
    // `kNoLimit` becomes -1 here, and the functions that cut the rows take a negative `rowLimit`
    // as no limit, while 0 keeps no row. Both values are set before the early returns below, so
    // they also hold for a statement without FROM or without ORDER BY.
    env->rowLimit = static_cast<i32>(mLimit);
    env->rowOffset = mOffset;
    // A SELECT without FROM has one row, which any ORDER BY leaves as it is; its keys still
    // name columns of that row.
    if (select != nullptr && !select->get_TableExpr()) {
        if (mOrderBy)
            for (const smart_ptr<Node_Select_OrderBy_Elem>& element : *mOrderBy) CheckKeyOfOneRow(*element);
        return;
    }
    if (!mOrderBy) return;
    Node_TableExpr* tableExpr = select != nullptr ? select->get_TableExpr().get() : nullptr;
    // An aggregate in the select list groups the rows even without GROUP BY, so its sort keys fall
    // under the same restriction.
    const bool grouped =
        tableExpr != nullptr && (tableExpr->get_GroupBy() || tableExpr->get_SelectList()->get_HasAggregate());
    smart_ptr<SortOrder> order(new SortOrder);
    std::vector<smart_ptr<I_ENode>> lateKeys;
    for (const smart_ptr<Node_Select_OrderBy_Elem>& element : *mOrderBy) {
        element->Check(env);
        const u32 direction = element->get_Ascending() ? kSortAscending : kSortDescending;
        const ENullsPlace nulls = element->get_Nulls();
        const smart_ptr<ENode_Field_Desc> key = ENode_Field_Desc::CastFrom(element->get_Key());
        if (!key) throw xFeatureError(0x0A000, String("Order by expression"));
        if (key->get_FieldNameText().empty()) {
            // A sort item holds a position of 16 bits; no select list is that wide.
            const u32 position = key->get_ColumnPosition();
            // The check keeps the cast to `i16` below from wrapping: 32767 passes, 32768 is
            // refused. Position 0 and positions beyond the result's width get through and are
            // refused when the order is applied to the rows.
            if (position > static_cast<u32>(std::numeric_limits<i16>::max()))
                throw xFieldError(0x8050B, PositionText(position));
            order->AddItem(nullptr, static_cast<i16>(position), direction, nulls);
            continue;
        }
        // Result columns are tried before the fields of the FROM tables, so an alias in the select
        // list wins over a table field of the same name.
        if (const u32 position = mQuery->FindResultColumn(key->get_QualifierText(), key->get_FieldNameText())) {
            key->put_ColumnPosition(position);
            order->AddItem(nullptr, static_cast<i16>(position), direction, nulls);
            continue;
        }
        // The rows of a set operation or of VALUES come from no FROM table of this query:
        // their keys name result columns only.
        if (dynamic_cast<Node_RelationalAlgebra*>(mQuery.get()) != nullptr ||
            dynamic_cast<Node_QueryValues*>(mQuery.get()) != nullptr)
            throw xFieldError(0x8050B, KeyText(*key));
        // A key outside the select list sorts by a field of a FROM table; a group has such a
        // value only when it is grouped by it.
        if (grouped) {
            const u32 position = tableExpr->SortByGroupingItem(*key, *env);
            if (position == 0) throw xWordedError(0x42508, kUngroupedSortKey);
            order->AddItem(nullptr, static_cast<i16>(position), direction, nulls);
            continue;
        }
        // Over a subquery or a view the field exists only once the query ran: the table
        // expression binds the key at each run.
        if (tableExpr != nullptr && tableExpr->get_ResolveLate()) {
            // Keeps `lateKeys` parallel to the sort items: the slot of this key is the index its
            // item is about to get, and keys already bound leave null slots. For keys a, b, c with
            // only b late, the list is null, b here and null, b, null after the final resize.
            lateKeys.resize(order->get_Count() + 1);
            lateKeys.back() = element->get_Key();
            // An item with neither field nor position is a placeholder; left unbound, it would be
            // refused as position 0 by `BindSortItems`.
            order->AddItem(nullptr, 0, direction, nulls);
            continue;
        }
        const smart_ptr<I_ENode> bound = key->Prepare(env);
        const smart_ptr<I_Field> field = bound && bound->get_NodeKind() == kNodeField ? bound->get_Field() : nullptr;
        if (!field) throw xFieldError(0x8050B, KeyText(*key));
        // Here the index is the join index of the field's table, which `BindSortItems` hands to
        // `AddColumns`.
        order->AddItem(field.get(), static_cast<i16>(bound->get_JoinIndex()), direction, nulls);
    }
    if (!lateKeys.empty()) {
        lateKeys.resize(order->get_Count());
        tableExpr->put_LateSortKeys(std::move(lateKeys));
    }
    // Stored only once every key has passed, so a refused key leaves no half-built order in the
    // environment.
    env->sortOrder = order;
}

void Node_Select::CheckKeyOfOneRow(Node_Select_OrderBy_Elem& element) {
    const smart_ptr<ENode_Field_Desc> key = ENode_Field_Desc::CastFrom(element.get_Key());
    if (!key) throw xFeatureError(0x0A000, String("Order by expression"));
    if (key->get_FieldNameText().empty()) {
        const u32 position = key->get_ColumnPosition();
        // The upper bound is tested here because no sort order is made for the single row, so no
        // later step would look at the position.
        if (position < 1 || position > mQuery->get_ColumnCount()) throw xFieldError(0x8050B, PositionText(position));
    } else if (mQuery->FindResultColumn(key->get_QualifierText(), key->get_FieldNameText()) == 0) {
        throw xFieldError(0x8050B, KeyText(*key));
    }
}

void Node_Select::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    smart_ptr<Node_Explain> child;
    if (explain) {
        child = explain->AddChild();
        child->startTicks = GetTickCount();
    }
    // The query gets `child`, not `explain`, so what it records falls below the SELECT entry, and
    // the ticks of that entry include the whole run of the query.
    if (mQuery) mQuery->Execute(env, child);
    if (child) {
        child->action = String("SELECT");
        child->rows = env->resultCursor ? env->resultCursor->get_RecordCount() : 0;
        child->rowsKnown = true;
        child->endTicks = GetTickCount();
    }
}

// ---------------------------------------------------------------------------------------------
// Ordering and limits of one run

smart_ptr<SortOrder> BindSortItems(Table_Indirect& table, const SortOrder& order, u32& hidden) {
    smart_ptr<SortOrder> bound(new SortOrder);
    for (const SortItem* item : order) {
        if (item->field != nullptr) {
            const smart_ptr<I_FieldEx> source = query_interface<I_FieldEx>(item->field);
            // The new column goes to the end of the table, which is why the last field is the one
            // to sort by. The caller must start `hidden` at 0 and remove that many columns after
            // sorting.
            table.AddColumns(source, source->get_Name(), static_cast<u16>(item->fieldIndex));
            ++hidden;
            bound->AddItem(table.get_Field(table.get_FieldCount()).get(), 0, item->direction, item->nulls);
            continue;
        }
        // A negative index would become a huge number in this cast and fail the range test with
        // the rest.
        const u32 position = static_cast<u32>(item->fieldIndex);
        const smart_ptr<I_Field> column =
            position >= 1 && position <= table.get_FieldCount() ? table.get_Field(static_cast<u16>(position)) : nullptr;
        if (!column) throw xFieldError(0x8050B, PositionText(position));
        if (!table.IsOriginalField(query_interface<I_FieldEx>(column)))
            throw xFeatureError(0x0A000, String("Order by not original-table field"));
        bound->AddItem(column.get(), 0, item->direction, item->nulls);
    }
    return bound;
}

void ApplyOrderAndLimit(SqlEnvironment& env, Table_Indirect& table) { ApplyDistinctOrderAndLimit(env, table, false); }

void ApplyDistinctOrderAndLimit(SqlEnvironment& env, Table_Indirect& table, bool distinct) {
    // The field count is taken before any hidden sort column is added, so it covers just the
    // columns of the result.
    ApplyRunOrder(env, table, distinct, env.sortOrder.get(), table.get_FieldCount());
}

void ApplyRunOrder(SqlEnvironment& env, Table_Indirect& table, bool distinct, const SortOrder* sortOrder, u16 visible) {
    // For an operand of a set operation the sort order is ignored, yet DISTINCT below still
    // applies.
    const bool ordered = sortOrder != nullptr && !sortOrder->get_IsEmpty() && !env.setOperationOperand;
    u32 hidden = 0;
    smart_ptr<SortOrder> order = ordered ? BindSortItems(table, *sortOrder, hidden) : nullptr;
    // The sorter ranks the values of stored fields; a computed column has none to rank, so
    // DISTINCT over one compares the rows' values instead.
    bool byColumns = distinct && hidden == 0 && visible == table.get_FieldCount();
    // A hidden column also rules this way out: rows A, 1 and A, 2, where the number is the hidden
    // key, would count as different although the result shows A twice.
    for (u16 p = 1; byColumns && p <= visible; ++p) byColumns = table.IsOriginalField(table.get_FieldEx(p));
    if (distinct && byColumns) {
        // The sort order is set before DISTINCT is switched on; if the table then reports itself
        // sorted by that step, the separate sort below is skipped.
        if (order) table.put_SortOrder(order);
        table.put_Distinct(true);
    }
    // Under a LIMIT without DISTINCT only the rows up to the window's end need an order.
    const bool limited = !env.setOperationOperand && env.rowLimit > 0 && !distinct;
    // The sum is made in 64 bits and capped at the largest `u32`, so a huge offset cannot wrap to
    // a small count. LIMIT 10 OFFSET 20 needs the first 30 rows in order. DISTINCT rules this out,
    // because dropped duplicates would let rows from beyond the window move into it.
    if (order && limited)
        table.SortFirst(*order, static_cast<u32>(std::min<u64>(u64(env.rowOffset) + u64(env.rowLimit), ~u32(0))));
    else if (order && !(distinct && byColumns && table.get_IsSortedByDistinct()))
        table.Sort(nullptr, *order);
    // Must follow the sort, since it keeps the first of equal rows in the present order, and
    // precede the limit, which counts distinct rows.
    if (distinct && !byColumns) KeepFirstOfEqualRows(table, visible);
    // The hidden columns have to last until the sort is done, and must not reach the result.
    if (hidden != 0) table.RemoveLastColumns(hidden);
    const bool cut = !env.setOperationOperand && env.rowLimit >= 0;
    if (cut) table.ApplyLimit(static_cast<u32>(env.rowLimit), env.rowOffset);
    // Rows left as they came stand where their selection put the table, on the first one.
    if (order || distinct || cut) table.FirstRecord();
}

RowWindow LimitedRows(const SqlEnvironment& env, size_t count) {
    if (env.setOperationOperand || env.rowLimit < 0) return {};
    // Capping the offset at `count` keeps the subtraction below from going under zero. Of 5 rows,
    // OFFSET 3 LIMIT 10 gives the window 3, 2, and OFFSET 8 gives 5, 0.
    const size_t first = std::min<size_t>(env.rowOffset, count);
    return {first, std::min<size_t>(static_cast<u32>(env.rowLimit), count - first)};
}

RowWindow OrderAndLimitRows(SqlEnvironment& env, std::vector<std::vector<smart_ptr<I_ENode>>>& rows) {
    if (env.setOperationOperand) return {};
    if (env.sortOrder && !env.sortOrder->get_IsEmpty() && !rows.empty()) {
        // The first row's width stands for all, so the rows must be equally wide.
        const size_t width = rows.front().size();
        // Each key's values once per row, so that the sort compares values, not expressions.
        struct Keyed {
            std::vector<smart_ptr<I_Value>> keys;
            std::vector<smart_ptr<I_ENode>> row;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(rows.size());
        for (std::vector<smart_ptr<I_ENode>>& row : rows) {
            // The row is moved, not copied, so its keys are read from `entry.row`; the loop after
            // the sort moves the rows back in their new order.
            Keyed entry{{}, std::move(row)};
            for (const SortItem* item : *env.sortOrder) {
                const u32 position = static_cast<u32>(item->fieldIndex);
                // Rows of values have no table behind them, so a key bound to a table field cannot
                // be ranked and is reported as position 0.
                if (item->field != nullptr || position < 1 || position > width)
                    throw xFieldError(0x8050B, PositionText(item->field != nullptr ? 0 : position));
                entry.keys.push_back(entry.row[position - 1]->MakeValue());
            }
            keyed.push_back(std::move(entry));
        }
        // Stable, so rows with equal keys stay in the order they were written.
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            for (u32 k = 0; k < a.keys.size(); ++k) {
                // A NULL constant makes no value at all.
                const I_Value* x = a.keys[k].get();
                const I_Value* y = b.keys[k].get();
                const bool xNull = x == nullptr || x->get_IsNull();
                const bool yNull = y == nullptr || y->get_IsNull();
                const SortItem& item = *env.sortOrder->get_Item(k + 1);
                int c = 0;
                if (xNull || yNull) {
                    // Gives -1 when only x is NULL, 1 when only y is, and 0 for two NULLs, which
                    // leaves the decision to the next key. `get_NullsHigh` turns this round before
                    // the direction applies, so a high NULL comes last in ascending order and
                    // first in descending order.
                    c = int(!xNull) - int(!yNull);
                    if (item.get_NullsHigh()) c = -c;
                } else {
                    c = x->Compare(*y);
                }
                if (c != 0) return item.direction == kSortAscending ? c < 0 : c > 0;
            }
            return false;
        });
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].row);
    }
    // No row is removed from `rows`; the window tells the caller which of them to show.
    return LimitedRows(env, rows.size());
}

}  // namespace kor::ksql
