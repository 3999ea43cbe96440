#pragma once

#include <vector>

#include "kor/record_table.h"
#include "kshared/base/unknown.h"
#include "kshared/sets/set.h"

namespace kor {

// One part of a lock request: a set of records of one table, in one mode.
struct LockingItem {
    I_RecordTable* table;
    smart_ptr<Set> records;  // null stands for every record of the table
    LockMode mode;
};

// The records of several tables that one owner locks at once, built by the SQL layer and
// carried out as a whole by the database's lock manager.
class Locking_Command final : public Unknown_Imp<I_Unknown> {
public:
    explicit Locking_Command(u16 owner) : mOwner(owner) { mItems.reserve(2); }

    void AddItem(LockMode mode, I_RecordTable* table, Set* records) { mItems.push_back({table, records, mode}); }
    u32 get_ItemCount() const { return u32(mItems.size()); }
    // 1-based; null outside 1 .. count.
    const LockingItem* get_Item(u32 i) const { return i >= 1 && i <= mItems.size() ? &mItems[i - 1] : nullptr; }
    u16 get_Owner() const { return mOwner; }

private:
    u16 mOwner;
    std::vector<LockingItem> mItems;
};

}  // namespace kor
