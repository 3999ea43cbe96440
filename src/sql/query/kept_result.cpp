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

// The holders of each column and of its value, two numbers a column.
std::vector<u32> ColumnHolders(Table_Indirect& table) {
    std::vector<u32> holders;
    const u16 count = table.get_FieldCount();
    holders.reserve(size_t(count) * 2);
    for (u16 p = 1; p <= count; ++p) {
        const smart_ptr<I_FieldEx> column = table.get_FieldEx(p);
        const smart_ptr<I_Value> value = column->get_Value();
        holders.push_back(HoldersOf(*column));
        holders.push_back(value ? HoldersOf(*value) : 0);
    }
    return holders;
}

}  // namespace

smart_ptr<Table_Indirect> KeptResult::Take(const I_TableEx& original) {
    if (!mTable) return nullptr;
    // The slot holds the table: any other holder is a host's.
    if (mTable->get_Original() != &original || HoldersOf(*mTable) != 1 || ColumnHolders(*mTable) != mHolders) {
        Drop();
        return nullptr;
    }
    mTable->ForgetRows();
    return mTable;
}

void KeptResult::Keep(const smart_ptr<Table_Indirect>& table) {
    mTable = table;
    mHolders = ColumnHolders(*table);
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
