#pragma once

#include "index/maps/map_set.h"
#include "kor/field.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

namespace kor {

// Where a sort puts the records whose key is NULL.
enum class ENullsPlace : u8 {
    kLowest,  // as a value below every other: first ascending, last descending
    kFirst,
    kLast,
};

// One key of a sort: a field, a direction and the place of its NULLs.
struct SortItem {
    // Null stands for the table's field at `fieldIndex`; the sorter fills it in.
    I_Field* field = nullptr;
    // The 1-based position of the field in the table, read only when `field` is null.
    i16 fieldIndex = 0;
    // kSortAscending (1) ascends; any other value descends.
    u32 direction = kSortAscending;
    ENullsPlace nulls = ENullsPlace::kLowest;

    // Whether the NULLs go where the highest value goes: after the values ascending, before
    // them descending.
    bool get_NullsHigh() const noexcept {
        const bool ascending = direction == kSortAscending;
        return nulls == (ascending ? ENullsPlace::kLast : ENullsPlace::kFirst);
    }
};

// The items of a sort, first key first, shared between the caller and its sorters.
class SortItemArray : public Unknown_Imp<I_Unknown>, public ArrayOfPtrs<SortItem> {
public:
    explicit SortItemArray(Ownership ownership = Ownership::kOwns) : ArrayOfPtrs<SortItem>(ownership) {}
};

// Orders a selection of records by a list of sort items and hands out the RecIDs in that
// order. Records equal in every item come out in ascending RecID order, in both directions.
class I_TableSorter : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 2052;

    virtual void Sort() = 0;
    // The 1-based positions in the result where the combination of sort values changes; null
    // before a sort has run.
    virtual smart_ptr<BitSet> get_GroupStarts() const = 0;
    // The RecIDs in sorted order; null before a sort has run.
    virtual smart_ptr<ArraySet> get_Result() = 0;
};

// Sorts a selection of one table. A sort reads, for each item, a per-record map of keys in
// the order of the item's field, so values are never compared here: it sorts by the first
// item's keys and refines each run of equal keys by the next item's.
class TableSorter : public Unknown_Imp<I_TableSorter> {
public:
    // Items whose field is null get the table's field at their index; throws when there is none.
    TableSorter(smart_ptr<I_Table> table, smart_ptr<Set> selection, smart_ptr<SortItemArray> items);

    void Sort() override;
    smart_ptr<BitSet> get_GroupStarts() const override;
    smart_ptr<ArraySet> get_Result() override;

    // While runs of equal keys remain, refines by items 2, 3, ... until an item gives no map.
    void RefineByRemainingItems();
    // False when the item's field gives no map of sort keys; the order stays as it was.
    virtual bool RefineByItem(const SortItem& item);

protected:
    ~TableSorter() override = default;

    const smart_ptr<I_Table>& get_Table() const noexcept { return mTable; }
    const smart_ptr<Set>& get_Selection() const noexcept { return mSelection; }
    const SortItem& get_Item(u16 number) const { return *mItems->get_Item(number); }
    u16 get_ItemCount() const noexcept { return mItemCount; }
    void put_MapSet(smart_ptr<MapSet> set) noexcept { mMapSet = std::move(set); }
    MapSet& get_MapSet() const noexcept { return *mMapSet; }

private:
    smart_ptr<I_Table> mTable;
    smart_ptr<Set> mSelection;
    smart_ptr<SortItemArray> mItems;
    u16 mItemCount = 0;
    smart_ptr<MapSet> mMapSet;
};

// Sorts the rows of a join result. Each item's field reads the records of one joined table,
// the one at its join column index, through the RecIDs each row holds.
class JoinSorter final : public TableSorter {
public:
    // Throws when the table's storage holds no join rows.
    JoinSorter(smart_ptr<I_Table> joinTable, smart_ptr<SortItemArray> items);

    void Sort() override;
    bool RefineByItem(const SortItem& item) override;

private:
    smart_ptr<I_TableStorage_Join> mRows;
};

// `selection` and `items` may be null: the sort then does nothing.
smart_ptr<I_TableSorter> CreateTableSorter(smart_ptr<I_Table> table, smart_ptr<Set> selection,
                                           smart_ptr<SortItemArray> items);
// Sorts all the rows of the join table.
smart_ptr<I_TableSorter> CreateJoinSorter(smart_ptr<I_Table> joinTable, smart_ptr<SortItemArray> items);

}  // namespace kor
