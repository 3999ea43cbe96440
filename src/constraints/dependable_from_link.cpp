/*
 * Keeps the links that depend on a key and walks them in order for each check or change of a key
 * record. A check ends at the first refusal by throwing, while the Forward methods hand the work
 * to one link after another. With no dependents these methods return at once. The list holds plain
 * pointers and keeps no link alive, so a link must be removed before it is destroyed.
 */
#include "constraints/dependable_from_link.h"

#include <algorithm>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

constexpr size_t kFirstRoom = 10;

}  // namespace

// The walks below go by position: a link they call may change the list.

void DependableFromLink::AddLink(const smart_ptr<I_Link>& link) {
    // A null link is ignored, but a duplicate is not: a link added twice is visited twice and
    // needs two removals.
    if (!link) return;
    if (mDependents.empty()) mDependents.reserve(kFirstRoom);
    mDependents.push_back(link.get());
}

void DependableFromLink::RemoveLink(const smart_ptr<I_Link>& link) {
    const auto it = std::find(mDependents.begin(), mDependents.end(), link.get());
    if (it == mDependents.end()) return;
    mDependents.erase(it);
    // Erasing keeps the vector's capacity; swapping with an empty vector gives the memory back.
    if (mDependents.empty()) std::vector<I_Link*>().swap(mDependents);
}

void DependableFromLink::CheckUpdateAllowed(RecID rec) {
    if (mDependents.empty()) return;
    const smart_ptr<I_Table> table(mKeyTable);
    for (size_t i = 0; i < mDependents.size(); ++i)
        if (I_Link* link = mDependents[i]; !link->IsUpdateAllowedFor(table, rec, false))
            throw xConstraintError(err::kForeignKeyViolated, table->get_Name(), link->get_Name());
}

void DependableFromLink::CheckDeletionAllowed(RecID rec) {
    if (mDependents.empty()) return;
    const smart_ptr<I_Table> table(mKeyTable);
    // Record 0 is resolved once before the walk, so every link is asked about the same record even
    // if the table's current record moves meanwhile.
    rec = RecordOrCurrent(rec);
    for (size_t i = 0; i < mDependents.size(); ++i)
        if (I_Link* link = mDependents[i]; !link->IsDeletionAllowedFor(table, rec, false))
            throw xConstraintError(err::kForeignKeyViolated, table->get_Name(), link->get_Name());
}

void DependableFromLink::ForwardUpdate(RecID rec) {
    if (mDependents.empty()) return;
    const smart_ptr<I_Table> table(mKeyTable);
    // The size is read again on each round, so the index stays within a list that a link has
    // changed.
    for (size_t i = 0; i < mDependents.size(); ++i) mDependents[i]->UpdateLinkedRecords(rec, table, true);
}

void DependableFromLink::ForwardDeletion(RecID rec) {
    if (mDependents.empty()) return;
    const smart_ptr<I_Table> table(mKeyTable);
    rec = RecordOrCurrent(rec);
    for (size_t i = 0; i < mDependents.size(); ++i) mDependents[i]->DeleteLinkedRecords(rec, table, true);
}

void DependableFromLink::CheckNoDependents(const String& constraintName) const {
    if (mDependents.empty()) return;
    String names;
    for (const I_Link* link : mDependents) {
        if (!names.isEmpty()) names += ", ";
        names += link->get_Name();
    }
    throw xConstraintError(err::kConstraintHasDependents, constraintName, mKeyTable->get_Name(), names);
}

}  // namespace kor
