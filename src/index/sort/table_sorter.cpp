#include "index/sort/table_sorter.h"

#include <algorithm>
#include <string>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/maps/field_file_value_map.h"
#include "index/maps/map_set_on_join.h"
#include "index/sort/sort_value_map.h"
#include "kor/engine.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

// Tries the first key's map up to three times; after each failure the field's index is built
// again, which most often mends a map that cannot be read. The third failure passes on.
smart_ptr<I_SM> ReadFirstMap(I_FieldEx* field) {
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            return GetSortValueMap(field, true);
        } catch (const xException&) {
            if (attempt == kAttempts) throw;
        }
        LogWarning("Reindex of", field->get_Name().c_str(), true);
        field->Reindex();
    }
}

// The table's position of the records that an item's field reads in a join row.
u32 JoinColumnOf(const SortItem& item, const I_FieldEx& sortField) {
    auto* fieldEx = static_cast<I_FieldEx*>(item.field->QueryInterface(I_FieldEx::kIID));
    const u32 column = fieldEx != nullptr ? fieldEx->get_JoinColumnIndex() : 0;
    return column != 0 ? column : sortField.get_JoinColumnIndex();
}

// Whether the item's NULLs are to rank above the values of its map. A map that reads the values
// of a field without NULLs in place may give 0 to a value; it has no NULL to move.
bool RaisesNulls(const SortItem& item, I_SM* map) {
    if (!item.get_NullsHigh()) return false;
    const auto* inPlace = dynamic_cast<const SM_OnFieldFile*>(map);
    return inPlace == nullptr || inPlace->get_NullKeys() != NullKeys::kExact;
}

smart_ptr<I_TableStorage_Join> JoinRowsOf(I_Table& table) {
    auto* tableEx = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kIID));
    smart_ptr<I_TableStorage> storage = tableEx != nullptr ? tableEx->get_Storage() : nullptr;
    auto* rows = dynamic_cast<I_TableStorage_Join*>(storage.get());
    if (rows == nullptr)
        throw xInternalError(err::kInvalidParameter, String("Join sort over a table without join rows"));
    return rows;
}

}  // namespace

TableSorter::TableSorter(smart_ptr<I_Table> table, smart_ptr<Set> selection, smart_ptr<SortItemArray> items)
    : mTable(std::move(table)), mSelection(std::move(selection)), mItems(std::move(items)) {
    if (!mTable) throw xInternalError(err::kInvalidParameter, "Sorter without a table");
    if (!mItems) return;
    if (mItems->get_Count() > 0xFFFF)
        throw xFeatureError(
            err::kFeatureNotSupported,
            ("a sort by " + std::to_string(mItems->get_Count()) + " keys; a sort takes at most 65535").c_str());
    mItemCount = static_cast<u16>(mItems->get_Count());
    for (SortItem* item : *mItems) {
        if (item == nullptr) throw xInternalError(err::kInvalidParameter, "Sort item missing");
        if (item->field != nullptr) continue;
        smart_ptr<I_Field> field =
            item->fieldIndex > 0 ? mTable->get_Field(static_cast<u16>(item->fieldIndex)) : nullptr;
        if (!field)
            throw xFieldError(err::kFieldNotFound, String(("position " + std::to_string(item->fieldIndex)).c_str()));
        // The table keeps the field alive.
        item->field = field.get();
    }
}

void TableSorter::Sort() {
    mMapSet = nullptr;
    if (mItemCount == 0 || !mSelection || mSelection->get_Count() == 0) return;
    // The map first: making it may fill the field's index, which should not find the pairs
    // already taking their share of memory.
    const SortItem& first = get_Item(1);
    smart_ptr<I_SM> map = ReadFirstMap(SortFieldOf(first.field).get());
    smart_ptr<MapSet> set = new MapSet(mSelection->get_Count());
    set->FillRecIDs(*mSelection);
    mMapSet = set;
    if (!map) {
        // Without keys the records stay in RecID order, the order of a RecID or an OID, and the
        // descending one is the reverse. Each record is a key of its own, as each RecID is a
        // value of its own: nothing puts ties back in RecID order, and no two records make one
        // group.
        MapSet::Pair* pairs = set->get_Pairs();
        const u32 count = set->get_Count();
        if (first.direction != kSortAscending) std::reverse(pairs, pairs + count);
        for (u32 i = 0; i < count; ++i) pairs[i].key = i;
        return;
    }
    set->FillKeys(map.get(), 0);
    if (RaisesNulls(first, map.get())) set->RaiseNullKeys(0, set->get_Count());
    set->SortByKey(first.direction);
    if (mItemCount > 1) {
        set->MarkEqualKeys();
        RefineByRemainingItems();
    }
}

smart_ptr<BitSet> TableSorter::get_GroupStarts() const { return mMapSet ? mMapSet->get_GroupStarts() : nullptr; }

smart_ptr<ArraySet> TableSorter::get_Result() { return mMapSet ? mMapSet->ToArraySet() : nullptr; }

void TableSorter::RefineByRemainingItems() {
    if (!mMapSet || mItemCount < 2) return;
    for (u16 i = 2; mMapSet->get_HasEqualKeys(); ++i) {
        if (!RefineByItem(get_Item(i)) || i == mItemCount) return;
    }
}

bool TableSorter::RefineByItem(const SortItem& item) {
    smart_ptr<I_SM> map = GetSortValueMap(SortFieldOf(item.field).get(), true);
    if (!map) return false;
    mMapSet->Refine(map.get(), item.direction, 0, RaisesNulls(item, map.get()));
    return true;
}

JoinSorter::JoinSorter(smart_ptr<I_Table> joinTable, smart_ptr<SortItemArray> items)
    : TableSorter(joinTable, joinTable ? smart_ptr<Set>(joinTable->SelectAllRecords()) : nullptr, std::move(items)),
      mRows(JoinRowsOf(*get_Table())) {}

void JoinSorter::Sort() {
    put_MapSet(nullptr);
    const smart_ptr<Set>& rows = get_Selection();
    if (get_ItemCount() == 0 || !rows || rows->get_Count() == 0) return;
    const SortItem& first = get_Item(1);
    smart_ptr<I_FieldEx> field = SortFieldOf(first.field);
    const u32 column = JoinColumnOf(first, *field);
    smart_ptr<I_SM> map = GetSortValueMap(field.get(), true);
    if (!map) return;
    smart_ptr<MapSetOnJoin> set = new MapSetOnJoin(rows->get_Count(), mRows);
    set->FillRecIDs(*rows);
    set->FillKeys(map.get(), column);
    if (RaisesNulls(first, map.get())) set->RaiseNullKeys(0, set->get_Count());
    set->SortByKey(first.direction);
    put_MapSet(set);
    if (get_ItemCount() > 1) {
        set->MarkEqualKeys();
        RefineByRemainingItems();
    }
}

bool JoinSorter::RefineByItem(const SortItem& item) {
    smart_ptr<I_FieldEx> field = SortFieldOf(item.field);
    smart_ptr<I_SM> map = GetSortValueMap(field.get(), true);
    if (!map) return false;
    get_MapSet().Refine(map.get(), item.direction, JoinColumnOf(item, *field), RaisesNulls(item, map.get()));
    return true;
}

smart_ptr<I_TableSorter> CreateTableSorter(smart_ptr<I_Table> table, smart_ptr<Set> selection,
                                           smart_ptr<SortItemArray> items) {
    return new TableSorter(std::move(table), std::move(selection), std::move(items));
}

smart_ptr<I_TableSorter> CreateJoinSorter(smart_ptr<I_Table> joinTable, smart_ptr<SortItemArray> items) {
    return new JoinSorter(std::move(joinTable), std::move(items));
}

}  // namespace kor
