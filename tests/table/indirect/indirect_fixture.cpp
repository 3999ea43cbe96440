/*
 * Turns the set-wide calls that reach the original table into lines of text in `calls`, which
 * tests compare word for word. Deletes and sorts also do their work, while updates and locks are
 * only noted and answered. SetText gives the record lists in those lines their form.
 */
#include "table/indirect/indirect_fixture.h"

#include "index/sort/table_sorter.h"

namespace kor::test {

// Lists RecIDs in iterator order, as in {3,4}, and gives {} for an empty set. RecID 0 ends the
// walk.
std::string SetText(const Set& set) {
    std::string text = "{";
    smart_ptr<SetIterator> it = set.get_Iterator();
    for (RecID r = it->FirstItem(); r != 0; r = it->NextItem())
        text += (text.size() > 1 ? "," : "") + std::to_string(r);
    return text + "}";
}

void RecordingTable::UpdateRecords(const smart_ptr<Set>& records) {
    // Thrown before anything is noted, so a refused update leaves no line in `calls`.
    if (refuseUpdates) throw xConstraintError(0x23503, String("refused"));
    std::string call = "update " + SetText(*records);
    for (u16 p = 1, n = get_FieldCount(); p <= n; ++p) {
        smart_ptr<I_FieldEx> field = get_FieldEx(p);
        // Only changed fields are listed: record 2 with b set to 7 gives "update {2} b=7".
        if (field->get_IsChanged())
            call += " " + field->get_Name().toUTF8() + "=" + std::to_string(field->get_Value()->get_Long());
    }
    calls.push_back(call);
}

void RecordingTable::DeleteRecords(const smart_ptr<Set>& records) {
    calls.push_back("delete " + SetText(*records));
    smart_ptr<SetIterator> it = records->get_Iterator();
    for (RecID r = it->LastItem(); r != 0; r = it->PrevItem()) DeleteRecord(r);
}

smart_ptr<ArraySet> RecordingTable::Sort(const smart_ptr<Set>& selection, const SortOrder& order) {
    calls.push_back("sort " + SetText(*selection));
    smart_ptr<SortOrder> copy(new SortOrder);
    // The sorter takes a counted order, but the caller's is a const reference, so its items are
    // copied.
    for (const SortItem* item : order) copy->AddItem(item->field, item->fieldIndex, item->direction);
    smart_ptr<I_TableSorter> sorter = CreateTableSorter(smart_ptr<I_Table>(this), selection, copy);
    sorter->Sort();
    return sorter->get_Result();
}

bool RecordingTable::UnlockRecord(RecID rec, u16 owner) {
    calls.push_back("unlock " + std::to_string(rec) + " owner " + std::to_string(owner));
    return true;
}

smart_ptr<Set> RecordingTable::FindLockedRecords(const smart_ptr<Set>& selection, LockMode, u16 owner) {
    calls.push_back("find " + SetText(*selection) + " owner " + std::to_string(owner));
    return nullptr;
}

LockResult RecordingTable::LockRecords(const smart_ptr<Set>& selection, LockMode, u16 owner, bool withSources) {
    calls.push_back("lock " + SetText(*selection) + " owner " + std::to_string(owner) +
                    (withSources ? " with sources" : ""));
    // Comes after the call is noted, so a refused lock, unlike a refused update, still shows in
    // `calls`.
    if (refuseLockAt != 0) return LockConflict{this, refuseLockAt};
    return std::nullopt;
}

bool RecordingTable::UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) {
    calls.push_back("unlock " + SetText(*selection) + " owner " + std::to_string(owner) +
                    (withSources ? " with sources" : ""));
    return true;
}

}  // namespace kor::test
