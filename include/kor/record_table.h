#pragma once

#include <optional>

#include "kshared/base/types.h"
#include "kshared/sets/set.h"

namespace kor {

class I_RecordTable;

// How a record is locked. A lock word never holds kExclusiveShared from these operations;
// it is honoured where it is met.
enum class LockMode : u8 {
    kFree = 0,
    kShared = 1,
    kExclusive = 2,
    kExclusiveShared = 3,
};

// The table and the record that stood in the way of a lock; RecID 0 when the set was empty.
struct LockConflict {
    I_RecordTable* table;
    RecID recID;
};
using LockResult = std::optional<LockConflict>;

// What the record files of the paged storage ask of the table whose records they keep: its
// number of record slots, whether a record exists, whether its storage may be written, and
// its lock operations over sets of records. The table object implements it; the files know
// it by a plain pointer and hold no reference.
class I_RecordTable {
public:
    // The highest RecID a record can have; the size of the table's record sets.
    virtual u32 get_PhysicalRecordCount() const = 0;
    virtual bool IsRecordAlive(RecID recID) const = 0;
    virtual bool get_IsStorageReadOnly() const = 0;

    // A null set stands for every record. With `check` a table-level check runs first and its
    // conflict, if any, is the answer. The lock file is made on the first lock operation.
    virtual LockResult LockRecords(const Set* records, LockMode mode, u16 owner, bool check) = 0;
    virtual bool UnlockRecords(const Set* records, u16 owner, bool check) = 0;

protected:
    ~I_RecordTable() = default;
};

}  // namespace kor
