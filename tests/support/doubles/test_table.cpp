#include "support/doubles/test_table.h"
#include "storage/volume/volume.h"

#include <algorithm>

#include "constraints/constraint_names.h"
#include "fields/fld_storage.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/sets/set.h"

namespace kor::test {

// The record buffer.

smart_ptr<I_FieldEx> TestRecord::get_Field(const String& name) const {
    return static_cast<I_FieldEx*>(mNames.Find(name));
}

smart_ptr<I_FieldEx> TestRecord::get_Field(u16 position) const {
    if (position == 0 || position > mFields.size()) return nullptr;
    return mFields[position - 1];
}

void TestRecord::AddField(const smart_ptr<I_FieldEx>& field) {
    mFields.push_back(field);
    mNames.Add(field->get_Name(), field.get());
}

void TestRecord::put_Field(const smart_ptr<I_FieldEx>& field, u16 position) {
    if (position == 0 || position > mFields.size()) throw NotInDouble();
    mFields[position - 1] = field;
}

u16 TestRecord::RemoveFieldAt(u16 position) {
    if (position == 0 || position > mFields.size()) return 0;
    smart_ptr<I_FieldEx> field = mFields[position - 1];
    mNames.Remove(field->get_Name(), field.get());
    mFields.erase(mFields.begin() + (position - 1));
    return position;
}

u16 TestRecord::IndexOf(const smart_ptr<I_FieldEx>& field) const {
    for (size_t i = 0; i < mFields.size(); ++i)
        if (mFields[i].get() == field.get()) return u16(i + 1);
    return 0;
}

void TestRecord::SetBlank(EChangeKind kind) {
    for (auto& field : mFields) field->ResetValue(kind);
}

void TestRecord::ReadRecord(const smart_ptr<FieldExList>& fields) {
    if (fields) throw NotInDouble();
    for (auto& field : mFields) field->ReadRecord(mRecID);
}

void TestRecord::StoreRecord() {
    for (auto& field : mFields) {
        field->WriteRecord(mRecID);
        field->put_IsChanged(false);
    }
}

// The record storage.

smart_ptr<I_File> TestTableStorage::MakeFile(EFileKind kind, u16 index, EStorageType, bool forIndexes,
                                             bool onExtraVolume) {
    mMade.push_back({kind, index, forIndexes, onExtraVolume});
    return MakeTestVolumeFile(mVolume.get(), EmbeddedFileKey(mTable->get_ID(), kind, index));
}

// The constraint list.

smart_ptr<I_Constraint> TestConstraints::get_Constraint(const String& name) const {
    for (const smart_ptr<I_Constraint>& c : mConstraints)
        if (c->get_Name() == name) return c;
    return nullptr;
}

smart_ptr<I_Constraint> TestConstraints::get_Constraint(u16 position) const {
    return position >= 1 && position <= mConstraints.size() ? mConstraints[position - 1] : nullptr;
}

void TestConstraints::AddConstraint(const smart_ptr<I_Constraint>& constraint) {
    if (constraint->get_Name().isEmpty())
        constraint->put_Name(MakeUniqueConstraintName(static_cast<I_TableEx*>(this), constraint.get()));
    if (get_Constraint(constraint->get_Name()))
        throw xConstraintError(err::kConstraintNameNotUnique, constraint->get_Name());
    if (mIgnoring) return;
    auto at = std::find_if(mConstraints.begin(), mConstraints.end(),
                           [&](const smart_ptr<I_Constraint>& c) { return c->get_Kind() > constraint->get_Kind(); });
    mConstraints.insert(at, constraint);
    constraint->OnAdd();
}

void TestConstraints::ActivateConstraint(const smart_ptr<I_Constraint>& constraint) {
    try {
        constraint->Enforce();
    } catch (...) {
        std::erase(mConstraints, constraint);
        throw;
    }
}

void TestConstraints::DropConstraint(const smart_ptr<I_Constraint>& constraint) {
    if (std::find(mConstraints.begin(), mConstraints.end(), constraint) == mConstraints.end()) return;
    constraint->OnRemove();
    std::erase(mConstraints, constraint);
}

void TestConstraints::DropConstraint(const String& name) {
    if (smart_ptr<I_Constraint> c = get_Constraint(name)) DropConstraint(c);
}

// The table.

smart_ptr<TestTable> TestTable::Make(i32 id, bool bigEndian) { return new TestTable(id, MakeTestRamVolume(bigEndian)); }

smart_ptr<TestTable> TestTable::Reopened(const TestTable& table) {
    smart_ptr<TestTable> again = new TestTable(table.mID, table.mStorage->get_Volume());
    again->mName = table.mName;
    again->mStorage->get_Alive() = table.mStorage->get_Alive();
    again->mDatabase = table.mDatabase;
    return again;
}

TestTable::TestTable(i32 id, smart_ptr<I_Unknown> volume)
    : mID(id), mName("T"), mRecord(new TestRecord(this)), mStorage(new TestTableStorage(this, std::move(volume))) {}

TestTable::~TestTable() {
    mLinks.clear();
    ClearConstraints();
    // The fields borrow the record buffer; they go with it.
    while (mRecord->get_FieldCount() > 0) mRecord->RemoveFieldAt(mRecord->get_FieldCount());
}

void TestTable::AddSlots(u32 count, bool alive) {
    BitSet& records = mStorage->get_Alive();
    const u32 first = records.get_MaxValue() + 1;
    records.put_MaxValue(records.get_MaxValue() + count);
    if (alive && count > 0) records.SetBits(first, first + count - 1);
}

void TestTable::CloseFields() {
    for (u16 i = 1; i <= mRecord->get_FieldCount(); ++i) mRecord->get_Field(i)->get_Storage()->Close();
}

void TestTable::OpenFields() {
    for (u16 i = 1; i <= mRecord->get_FieldCount(); ++i) mRecord->get_Field(i)->get_Storage()->Open();
}

void TestTable::DeleteRecord(RecID rec) {
    if (!IsRecordExists(rec)) throw xTableError(err::kRecordNotFound);
    const smart_ptr<I_Table> self(static_cast<I_Table*>(this));
    // A rule may change the list while it runs.
    const std::vector<smart_ptr<I_Link>> links = mLinks;
    for (const auto& link : links)
        if (!link->IsDeletionAllowedFor(self, rec, false)) throw xLinkError(err::kDeletionRestricted, link->get_Name());
    for (u16 i = 1; i <= mRecord->get_FieldCount(); ++i) {
        smart_ptr<I_FieldEx> field = mRecord->get_Field(i);
        field->ReadRecord(rec);
        field->RemoveFromIndex(rec, false);
        field->DeleteRecordValue(rec);
    }
    KillRecord(rec);
    for (const auto& link : links) link->DeleteLinkedRecords(rec, self, true);
}

void TestTable::DeleteRecords(const smart_ptr<Set>& records) {
    if (!records) return;
    const smart_ptr<SetIterator> it = records->get_Iterator();
    for (RecID rec = it->FirstItem(); rec != 0; rec = it->NextItem())
        if (IsRecordExists(rec)) DeleteRecord(rec);
}

void TestTable::DeleteAllRecords() {
    const smart_ptr<BitSet> all = SelectAllRecords();
    const u32 last = all->get_MaxValue();
    for (RecID rec = last != 0 ? all->FindNext_1_Bit(1) : 0; rec != 0;
         rec = rec < last ? all->FindNext_1_Bit(rec + 1) : 0) {
        for (u16 i = 1; i <= mRecord->get_FieldCount(); ++i) {
            smart_ptr<I_FieldEx> field = mRecord->get_Field(i);
            field->ReadRecord(rec);
            field->RemoveFromIndex(rec, false);
            field->DeleteRecordValue(rec);
        }
        KillRecord(rec);
    }
    const smart_ptr<I_Table> self(static_cast<I_Table*>(this));
    const std::vector<smart_ptr<I_Link>> links = mLinks;
    for (const auto& link : links) link->DeleteAllLinkedRecords(self, false);
}

smart_ptr<I_Link> TestTable::get_Link(u16 position) const {
    return position >= 1 && position <= mLinks.size() ? mLinks[position - 1] : nullptr;
}

void TestTable::AddLink(const smart_ptr<I_Link>& link) {
    if (!link) return;
    for (const auto& held : mLinks)
        if (held.get() == link.get()) return;
    mLinks.push_back(link);
}

void TestTable::RemoveLink(const smart_ptr<I_Link>& link) {
    for (auto it = mLinks.begin(); it != mLinks.end(); ++it)
        if (it->get() == link.get()) {
            mLinks.erase(it);
            return;
        }
}

smart_ptr<BitSet> TestTable::SelectAllRecordsExcept(const smart_ptr<BitSet>& records) {
    smart_ptr<BitSet> all = SelectAllRecords();
    if (records) all->Difference(*records);
    return all;
}

}  // namespace kor::test
