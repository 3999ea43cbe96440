#include "table/locked_records.h"

#include "frame/error_codes.h"
#include "kor/record_table.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "kshared/sets/set.h"
#include "table/table.h"

namespace kor {

void RefuseLockedRecords(I_Table& table, const smart_ptr<Set>& selection, u16 owner) {
    const smart_ptr<Set> locked = table.FindLockedRecords(selection, LockMode::kExclusive, owner);
    if (!locked || locked->get_IsEmpty()) return;
    // A selection in an order of its own lists them in that order.
    RecID first = 0;
    const smart_ptr<SetIterator> it = locked->get_Iterator();
    for (bool on = it->First(); on; on = it->Next())
        if (first == 0 || it->get_Item() < first) first = it->get_Item();
    throw xTableError(err::kRecordLocked, RecIDText(first), table.get_Name());
}

}  // namespace kor
