/*
 * Orders, deduplicates and cuts the rows of a result that is a selection over an original table.
 * An order that may name columns by number is first turned into one that names fields; the
 * original table or a table sorter then does the sorting, and the outcome goes into mSelection as
 * an ArraySet of record numbers. ApplyDistinct and ApplyLimit work on positions in that list, so
 * they depend on the order that stands when they are called.
 */
#include "frame/error_codes.h"
#include "frame/within_memory.h"
#include "index/maps/map_set.h"
#include "kor/link.h"
#include "kshared/base/exception.h"
#include "table/first_records.h"
#include "table/indirect/table_indirect.h"

namespace kor {

namespace {

u32 DirectionOf(const SortItem& item) { return item.direction != 0 ? kSortAscending : 0; }

}  // namespace

// An item without a field is looked up by its column number, which counts from 1; a number that
// leads to no column throws. With columns A and B, an item with no field, index 2 and direction 0
// becomes field B with direction 0, its null placement unchanged.
smart_ptr<SortOrder> Table_Indirect::OriginalSortOrder(const SortOrder& order) {
    // The original knows nothing of the result's column numbers: each item names its column.
    // Counted, so that the original may hold it while it sorts.
    const smart_ptr<SortOrder> effective(new SortOrder);
    for (const SortItem* item : order) {
        if (item == nullptr) continue;
        I_Field* field = item->field;
        if (field == nullptr) {
            field = item->fieldIndex > 0 ? get_FieldEx(u16(item->fieldIndex)).get() : nullptr;
            if (field == nullptr) {
                String number;
                number.addInt(item->fieldIndex);
                throw xFieldError(err::kFieldNotFound, number);
            }
        }
        effective->AddItem(field, 0, DirectionOf(*item), item->nulls);
    }
    // Also reached when the order held nothing but null items. With three columns the order
    // becomes columns 1, 2 and 3, each ascending.
    if (effective->get_Count() == 0)
        for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) effective->AddItem(get_FieldEx(p).get(), 0, kSortAscending);
    return effective;
}

smart_ptr<ArraySet> Table_Indirect::Sort(const smart_ptr<Set>& selection, const SortOrder& order) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<ArraySet> {
        smart_ptr<Set> records = selection;
        // An empty selection means the same as none here: the whole result is sorted.
        if (!records || records->get_IsEmpty()) records = SelectAllRecords();
        const smart_ptr<SortOrder> effective = OriginalSortOrder(order);
        smart_ptr<ArraySet> result = Original().Sort(records, *effective);
        // Without a result the selection keeps the rows and the order it had.
        if (result && mSelection) mSelection->put_ArraySet(result);
        return result;
    });
}

// Puts just the first `count` rows in order, when SortFirstRecords can do that. With no selection,
// no records or a null answer from it, the full sort runs instead; that one gets the order as it
// came, since Sort resolves it itself.
void Table_Indirect::SortFirst(const SortOrder& order, u32 count) {
    const smart_ptr<SortOrder> effective = OriginalSortOrder(order);
    // The records the full sort would order: the live ones of the result.
    smart_ptr<BitSet> records = mSelection ? Original().SelectAllRecords() : nullptr;
    const smart_ptr<BitSet> chosen = records ? SelectAllRecords() : nullptr;
    if (chosen) {
        records->Intersection(*chosen);
        if (smart_ptr<ArraySet> first = SortFirstRecords(Original(), records, *effective, count)) {
            mSelection->put_ArraySet(first);
            return;
        }
    }
    Sort(nullptr, order);
}

void Table_Indirect::put_Distinct(bool distinct) {
    mDistinct = distinct;
    ApplyDistinct();
}

void Table_Indirect::ApplyDistinct() {
    if (!mDistinct || !mSelection) return;
    smart_ptr<SortOrder> order = BuildDistinctSortOrder();
    smart_ptr<I_TableSorter> sorter = CreateTableSorter(smart_ptr<I_Table>(this), SelectAllRecords(), order);
    sorter->Sort();
    smart_ptr<ArraySet> sorted = sorter->get_Result();
    if (!sorted) return;
    // Both answers of the sorter are fetched before the selection is touched, so giving up here
    // leaves the rows as they were.
    smart_ptr<BitSet> runStarts = sorter->get_GroupStarts();
    if (!runStarts) return;
    mSortedByDistinct = true;
    mSelection->put_ArraySet(sorted);
    // The run starts are positions in the sorted list, so that list has to be in place first. If
    // it holds records 4, 9, 2 and 9 repeats the values of 4, the starts are 1 and 3, and records
    // 4 and 2 stay.
    mSelection->KeepPositions(runStarts);
}

// The wanted order comes first, so the sort that brings equal rows together also leaves the result
// in that order. The columns it does not name follow, indexed ones before the others, so that rows
// count as equal only when they agree in those as well.
smart_ptr<SortOrder> Table_Indirect::BuildDistinctSortOrder() {
    smart_ptr<SortOrder> order(new SortOrder);
    AddOrderItemsToSortOrder(*order);
    if (order->get_Count() < get_FieldCount()) AddColumnsToSortOrder(*order, true);
    if (order->get_Count() < get_FieldCount()) AddColumnsToSortOrder(*order, false);
    return order;
}

void Table_Indirect::AddOrderItemsToSortOrder(SortOrder& order) {
    if (!mSortOrder) return;
    for (const SortItem* item : *mSortOrder) {
        if (item == nullptr) continue;
        smart_ptr<I_FieldEx> column;
        if (item->field != nullptr) {
            column = query_interface<I_FieldEx>(item->field);
        } else {
            column = item->fieldIndex > 0 ? get_FieldEx(u16(item->fieldIndex)) : nullptr;
            if (!column) {
                String number;
                number.addInt(item->fieldIndex);
                throw xFieldError(err::kFieldNotFound, number);
            }
        }
        if (!IsOriginalField(column))
            throw xFeatureError(err::kFeatureNotSupported, String("Order by not original-table field"));
        order.AddItem(column.get(), 0, DirectionOf(*item), item->nulls);
    }
}

void Table_Indirect::AddColumnsToSortOrder(SortOrder& order, bool indexed) {
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) {
        const smart_ptr<I_FieldEx> column = get_FieldEx(p);
        if (column->get_Indexed() == indexed && !order.ContainsField(column.get()))
            order.AddItem(column.get(), 0, kSortAscending);
    }
}

// Keeps `count` rows after the first `offset`. Offset 10 and count 5 give positions 11 to 15; of
// 12 records, 11 and 12 remain, and of 8 records none. A count of 0 empties the result through the
// range 0 to 0.
void Table_Indirect::ApplyLimit(u32 count, u32 offset) {
    if (!mSelection) return;
    const u32 records = get_RecordCount();
    if (records == 0) return;
    // In 64 bits, so that no window wraps round to the start.
    const u64 from = count == 0 ? 0 : u64(offset) + 1;
    u64 to = count == 0 ? 0 : u64(offset) + count;
    if (from == 1 && records < to) return;  // the window holds the whole result
    if (from > records) {
        mSelection->KeepRange(0, 0);
    } else {
        to = std::min<u64>(to, records);
        mSelection->KeepRange(u32(from), u32(to));
    }
    // The rows kept are counted from 1 again, so the old position no longer fits.
    FirstRecord();
}

}  // namespace kor
