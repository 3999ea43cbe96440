#pragma once

#include "kor/table.h"

namespace kor {

// Told by a table of each record that leaves it, so that a selection of its records lets the
// record go: a result that still listed it would show a row that is gone, or, once the slot is
// taken again, a record the result never held.
class RecordWatcher {
public:
    virtual void OnRecordDeleted(RecID rec) = 0;
    // Every record went at once.
    virtual void OnAllRecordsDeleted() = 0;
    // The table goes: it tells nothing more, and there is no table to leave.
    virtual void OnWatchedTableGone() = 0;

protected:
    ~RecordWatcher() = default;
};

}  // namespace kor
