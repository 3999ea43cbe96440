#pragma once

#include "kor/table.h"
#include "kshared/base/smart_ptr.h"

namespace kor {

class Set;

// The owner that no cursor is: the owner of a statement's writes and of a host's own.
inline constexpr u16 kNoLockOwner = 0xFFFF;

// A statement owns no record lock, so every lock that a cursor holds on a record, shared or
// exclusive, stands in the way of the statement's write of it. Refuses (0x70505, the first such
// record and the table's name) a write of `selection`, or of every record when it is null, that
// meets one; a table without a lock file holds none. A write that a cursor makes through its
// rows goes for its `owner`, whose own exclusive locks are no hindrance.
void RefuseLockedRecords(I_Table& table, const smart_ptr<Set>& selection, u16 owner = kNoLockOwner);

}  // namespace kor
