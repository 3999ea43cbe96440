#pragma once

#include <vector>

#include "kor/link.h"
#include "kor/table.h"

namespace kor {

// The part of a key constraint (primary key or unique) that the foreign keys referring to the
// key lean on: the links of those foreign keys, which are asked before a key record changes or
// goes and are told when it does. The links and the key table are borrowed; the list exists
// only while some link depends on the key, and links are visited in the order they came.
class DependableFromLink {
public:
    explicit DependableFromLink(I_Table* keyTable) : mKeyTable(keyTable) {}
    DependableFromLink(const DependableFromLink&) = delete;
    DependableFromLink& operator=(const DependableFromLink&) = delete;

    void AddLink(const smart_ptr<I_Link>& link);
    // Removes the first entry of the link, if any.
    void RemoveLink(const smart_ptr<I_Link>& link);
    u32 get_DependentCount() const { return static_cast<u32>(mDependents.size()); }

    // The first link that refuses throws `xConstraintError` 0x23502 with the key table's and
    // the link's names. RecID 0 is the key table's current record.
    void CheckUpdateAllowed(RecID rec);
    void CheckDeletionAllowed(RecID rec);
    // Hand the change or deletion of key record `rec` on to every link; a link's failure stops
    // the walk.
    void ForwardUpdate(RecID rec);
    void ForwardDeletion(RecID rec);
    // Throws `xConstraintError` 0x2350F (the constraint's name, the key table's name and the
    // links' names joined by ", ") while any link depends on the key.
    void CheckNoDependents(const String& constraintName) const;

protected:
    ~DependableFromLink() = default;

    I_Table& keyTable() const { return *mKeyTable; }

private:
    RecID RecordOrCurrent(RecID rec) const { return rec != 0 ? rec : mKeyTable->get_RecID(); }

    I_Table* mKeyTable;
    std::vector<I_Link*> mDependents;
};

}  // namespace kor
