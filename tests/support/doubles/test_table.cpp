/*
 * Implements the record buffer, the field file factory and the table that joins them. Fields live
 * in a vector that owns them and in a name map of raw pointers, so adding and removing go through
 * both. Field positions count from 1, and 0 means no field. A table can be rebuilt over the same
 * volume, which lets a test close the fields and read their files back through new ones.
 */
#include "support/doubles/test_table.h"
#include "storage/volume/volume.h"

#include "fields/fld_storage.h"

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

// Returns 0 for a position out of range, which makes `RemoveField` do nothing for a field
// `IndexOf` cannot find. The local pointer keeps the field alive until both the map and the vector
// have let it go.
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
    // Just the whole record can be read: a null list means every field, and a given list is
    // refused.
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
    // Noted before the file is made, so `get_Made` shows each request in call order.
    mMade.push_back({kind, index, forIndexes, onExtraVolume});
    return MakeTestVolumeFile(mVolume.get(), EmbeddedFileKey(mTable->get_ID(), kind, index));
}

// The table.

smart_ptr<TestTable> TestTable::Make(i32 id, bool bigEndian) { return new TestTable(id, MakeTestRamVolume(bigEndian)); }

smart_ptr<TestTable> TestTable::Reopened(const TestTable& table) {
    smart_ptr<TestTable> again = new TestTable(table.mID, table.mStorage->get_Volume());
    again->mName = table.mName;
    // The live set is copied, so later changes to one table's records do not show in the other,
    // whereas the volume is shared.
    again->mStorage->get_Alive() = table.mStorage->get_Alive();
    again->mDatabase = table.mDatabase;
    return again;
}

TestTable::TestTable(i32 id, smart_ptr<I_Unknown> volume)
    : mID(id), mName("T"), mRecord(new TestRecord(this)), mStorage(new TestTableStorage(this, std::move(volume))) {}

TestTable::~TestTable() {
    // The fields borrow the record buffer; they go with it.
    while (mRecord->get_FieldCount() > 0) mRecord->RemoveFieldAt(mRecord->get_FieldCount());
}

void TestTable::AddSlots(u32 count, bool alive) {
    BitSet& records = mStorage->get_Alive();
    const u32 first = records.get_MaxValue() + 1;
    records.put_MaxValue(records.get_MaxValue() + count);
    // With 3 slots and a `count` of 2, `first` is 4 and bits 4 to 5 are set. A `count` of 0 would
    // give a range that ends before it starts, hence the check.
    if (alive && count > 0) records.SetBits(first, first + count - 1);
}

void TestTable::CloseFields() {
    for (u16 i = 1; i <= mRecord->get_FieldCount(); ++i) mRecord->get_Field(i)->get_Storage()->Close();
}

void TestTable::OpenFields() {
    for (u16 i = 1; i <= mRecord->get_FieldCount(); ++i) mRecord->get_Field(i)->get_Storage()->Open();
}

smart_ptr<BitSet> TestTable::SelectAllRecordsExcept(const smart_ptr<BitSet>& records) {
    smart_ptr<BitSet> all = SelectAllRecords();
    // `SelectAllRecords` returns a clone, so the subtraction leaves the table's live records
    // alone. A null set excludes nothing.
    if (records) all->Difference(*records);
    return all;
}

}  // namespace kor::test
