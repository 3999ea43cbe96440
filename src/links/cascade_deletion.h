#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

namespace kor {

class I_Table;
class Set;

// The records whose deletion is under way on this thread, as a cascade of link rules sees
// them. A cascade that comes round to such a record again, through a cycle of links or a
// record linked to itself, must leave it alone: its deletion is already running further up.
//
// A table, or a link's deletion rule, marks the record it is deleting for the length of a
// scope:
//
//   RecordDeletionScope deleting(*table, rec);
//   ... apply the rules of the links to rec's partners ...
class RecordDeletionScope {
public:
    RecordDeletionScope(const I_Table& table, RecID rec);
    ~RecordDeletionScope();
    RecordDeletionScope(const RecordDeletionScope&) = delete;
    RecordDeletionScope& operator=(const RecordDeletionScope&) = delete;

    // The record is marked by a scope that is still open. Marks nest: a record marked twice
    // stays marked until both scopes end.
    static bool IsBeingDeleted(const I_Table& table, RecID rec);

private:
    const I_Table& mTable;
    RecID mRec;
};

// Deletes every record of `records` from `table` through the table, so that each deletion
// runs the table's own checks and link rules in turn and cascades nest. The set is walked in
// its order. A record that no longer exists, or whose deletion is under way, is skipped, so
// each record goes exactly once however the links loop. A null set deletes nothing; a set that
// holds a record a cursor has locked deletes nothing either and is refused (0x70505).
void DeleteRecordsOfSet(const smart_ptr<Set>& records, I_Table* table);

}  // namespace kor
