#include "sql/query/kept_result.h"

#include "kor/field.h"
#include "search/plan/query.h"
#include "table/indirect/table_indirect.h"

namespace kor::ksql {

namespace {

// How many references the object has now.
u32 HoldersOf(const I_Unknown& object) {
    object.AddRef();
    return object.Release();
}

// Gives `take(columnHolders, valueHolders)` the holders of each column and of its value; stops
// at the first call that answers false, and answers whether none did.
template <class Take>
bool ForEachColumnHolders(Table_Indirect& table, Take&& take) {
    for (u16 p = 1, count = table.get_FieldCount(); p <= count; ++p) {
        const smart_ptr<I_FieldEx> column = table.get_FieldEx(p);
        const smart_ptr<I_Value> value = column->get_Value();
        if (!take(HoldersOf(*column), value ? HoldersOf(*value) : 0)) return false;
    }
    return true;
}

// Whether the columns and their values have the holders they had when the table was kept.
bool HasHolders(Table_Indirect& table, const std::vector<u32>& holders) {
    if (holders.size() != size_t(table.get_FieldCount()) * 2) return false;
    size_t at = 0;
    return ForEachColumnHolders(table, [&](u32 column, u32 value) {
        at += 2;
        return holders[at - 2] == column && holders[at - 1] == value;
    });
}

}  // namespace

smart_ptr<Table_Indirect> KeptResult::Take(const I_TableEx& original) {
    if (!mTable) return nullptr;
    // The slot holds the table: any other holder is a host's.
    if (mTable->get_Original() != &original || HoldersOf(*mTable) != 1 || !HasHolders(*mTable, mHolders)) {
        Drop();
        return nullptr;
    }
    mTable->ForgetRows();
    return mTable;
}

void KeptResult::Keep(const smart_ptr<Table_Indirect>& table) {
    mTable = table;
    mHolders.clear();
    ForEachColumnHolders(*table, [&](u32 column, u32 value) {
        mHolders.push_back(column);
        mHolders.push_back(value);
        return true;
    });
}

void KeptResult::Drop() noexcept {
    mTable = nullptr;
    mHolders.clear();
}

smart_ptr<Query> KeptResult::QueryFor(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& condition) {
    if (!mQuery || mQueryTable != table.get() || mQuery->get_Expression() != condition) {
        mQuery = new Query(smart_ptr<I_Table>(table.get()), condition, true);
        mQueryTable = table.get();
    }
    return mQuery;
}

}  // namespace kor::ksql
