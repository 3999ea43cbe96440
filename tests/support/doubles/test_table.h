#pragma once

// A table for tests of fields and what sits on them: a table with an ID and a name, its record
// buffer, a record storage whose slots and live records the test sets, and the field files of
// a RAM volume that outlives the table. Fields are added the way the engine adds them
// (`CreateTableField`, or a field's `InitNew`); every operation a test double does not answer
// throws `NotInDouble`. It keeps a constraint list (`I_Constrainable`), as a table does.
//
//   auto table = TestTable::Make(7);
//   table->AddSlots(3);                       // records 1 to 3, all live
//   smart_ptr<I_FieldEx> f = CreateTableField(table, "n", kTypeLong, kFieldNullable, nullptr);
//   f->get_Storage()->Create();
//   ...
//   table->CloseFields();
//   auto again = TestTable::Reopened(*table);  // same ID, volume, slots and live records
//
// The record buffer's name map holds each field as an `I_FieldEx*`.

#include <vector>

#include "frame/hash_map.h"
#include "kor/constraint.h"
#include "kor/database.h"
#include "kor/link.h"
#include "kshared/sets/bit_set.h"
#include "support/doubles/interface_stubs.h"

namespace kor::test {

class TestTable;

// A created RAM volume, kept as its `I_Unknown` face (the volume's header cannot share a unit
// with the table headers), and an embedded file of it by key, neither created nor opened.
smart_ptr<I_Unknown> MakeTestRamVolume(bool bigEndian);
smart_ptr<I_File> MakeTestVolumeFile(I_Unknown* volume, u64 key);

class TestRecord final : public Unknown_Imp<I_Record> {
public:
    // Borrows the table, which owns the record.
    explicit TestRecord(I_Table* table) : mTable(table) {}

    smart_ptr<I_Table> get_Table() const override { return mTable; }
    u16 get_FieldCount() const override { return u16(mFields.size()); }
    RecID get_RecID() const override { return mRecID; }
    void put_RecID(RecID rec) override { mRecID = rec; }
    smart_ptr<I_FieldEx> get_Field(const String& name) const override;
    smart_ptr<I_FieldEx> get_Field(u16 position) const override;
    void AddField(const smart_ptr<I_FieldEx>& field) override;
    void put_Field(const smart_ptr<I_FieldEx>& field, u16 position) override;
    u16 RemoveFieldAt(u16 position) override;
    u16 RemoveField(const smart_ptr<I_FieldEx>& field) override { return RemoveFieldAt(IndexOf(field)); }
    u16 IndexOf(const smart_ptr<I_FieldEx>& field) const override;
    void SortFields() override { throw NotInDouble(); }
    HashMap& get_NameMap() override { return mNames; }
    void SetBlank(EChangeKind kind) override;
    void ReadRecord(const smart_ptr<FieldExList>& fields) override;
    void ReadOldValues(const smart_ptr<FieldExList>&) override { throw NotInDouble(); }
    // Every field writes its current value into the current record.
    void StoreRecord() override;
    void UndoStore() override { throw NotInDouble(); }

private:
    I_Table* mTable;
    std::vector<smart_ptr<I_FieldEx>> mFields;
    HashMap mNames;
    RecID mRecID = 0;
};

// The record slots of the table and the files of its fields, in a RAM volume.
class TestTableStorage final : public Unknown_Over<Stub_TableStorage, I_TableStorage, I_Storage> {
public:
    struct MadeFile {
        EFileKind kind;
        u16 index;
        bool forIndexes, onExtraVolume;
    };

    TestTableStorage(I_Table* table, smart_ptr<I_Unknown> volume) : mTable(table), mVolume(std::move(volume)) {}

    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    u32 get_RecordCount() const override { return mAlive.get_Count(); }
    u32 get_PhysicalRecordCount() const override { return mAlive.get_MaxValue(); }
    EStorageType get_StorageType() const override { return kStorageRAM; }
    // A stored table, whose fields' names are unique.
    u32 get_TableKind() const override { return kTablePersistent; }
    smart_ptr<I_Table> get_Table() const override { return mTable; }
    // The embedded file of the volume under the field file key of the table's ID.
    smart_ptr<I_File> MakeFile(EFileKind kind, u16 index, EStorageType storageType, bool forIndexes,
                               bool onExtraVolume) override;
    bool IsRecordExists(RecID rec) const override { return mAlive.Include(rec); }
    smart_ptr<BitSet> SelectAllRecords() override { return mAlive.Clone(true); }

    BitSet& get_Alive() { return mAlive; }
    const smart_ptr<I_Unknown>& get_Volume() const { return mVolume; }
    const std::vector<MadeFile>& get_Made() const { return mMade; }

private:
    I_Table* mTable;
    smart_ptr<I_Unknown> mVolume;
    BitSet mAlive;
    std::vector<MadeFile> mMade;
};

// The constraint list a table keeps, in kind order: adding names and enters a constraint,
// putting it in force enforces it and takes it out again when it is refused, dropping it
// takes it out.
class TestConstraints : public Stub_TableEx, public I_Constrainable {
public:
    u16 get_ConstraintCount() const override { return u16(mConstraints.size()); }
    smart_ptr<I_Constraint> get_Constraint(const String& name) const override;
    smart_ptr<I_Constraint> get_Constraint(u16 position) const override;
    void put_IgnoreConstraints(bool ignore) override { mIgnoring = ignore; }
    void ActivateConstraint(const smart_ptr<I_Constraint>& constraint) override;
    void AddConstraint(const smart_ptr<I_Constraint>& constraint) override;
    void DropConstraint(const smart_ptr<I_Constraint>& constraint) override;
    void DropConstraint(const String& name) override;
    void RebuildConstraintSets() override {}

protected:
    // The constraints borrow the fields: they go first.
    void ClearConstraints() { mConstraints.clear(); }

private:
    std::vector<smart_ptr<I_Constraint>> mConstraints;
    bool mIgnoring = false;
};

class TestTable final : public Unknown_Over<TestConstraints, I_Table, I_TableEx, I_Constrainable> {
public:
    // A table with its own new RAM volume; `bigEndian` makes the volume's numbers big-endian.
    static smart_ptr<TestTable> Make(i32 id, bool bigEndian = false);
    // A table over `table`'s volume with the same ID, name, slots and live records and no
    // fields yet: fields added in the same order get the same IDs and find their files again.
    static smart_ptr<TestTable> Reopened(const TestTable& table);

    TestTable(i32 id, smart_ptr<I_Unknown> volume);
    ~TestTable() override;

    // Grows the record slots by `count`; the new records are live unless told otherwise.
    void AddSlots(u32 count, bool alive = true);
    // The record slot stays; only the record is gone.
    void KillRecord(RecID rec) { mStorage->get_Alive().Remove(rec); }
    // Closes the storage of every field, as the table does when its database closes.
    void CloseFields();
    void OpenFields();

    i32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    smart_ptr<I_Database> get_Database() const override { return mDatabase; }
    // The database the table belongs to: none unless a test gives one; a reopened table
    // keeps it.
    void put_Database(smart_ptr<I_Database> database) { mDatabase = std::move(database); }
    bool get_IsTemporary() const override { return mID < 0; }
    u16 get_FieldCount() const override { return mRecord->get_FieldCount(); }
    smart_ptr<I_Field> get_Field(const String& name) const override { return mRecord->get_Field(name); }
    smart_ptr<I_Field> get_Field(u16 position) const override { return mRecord->get_Field(position); }
    u32 get_RecordCount() const override { return mStorage->get_RecordCount(); }
    u32 get_PhysicalRecordCount() const override { return mStorage->get_PhysicalRecordCount(); }
    bool IsRecordExists(RecID rec) const override { return mStorage->IsRecordExists(rec); }
    RecID get_RecID() const override { return mRecord->get_RecID(); }
    smart_ptr<BitSet> SelectAllRecords() override { return mStorage->SelectAllRecords(); }
    smart_ptr<BitSet> MakeEmptySelection() override { return new BitSet(get_PhysicalRecordCount()); }
    smart_ptr<BitSet> SelectAllRecordsExcept(const smart_ptr<BitSet>& records) override;
    // No cursor locks a record of the double.
    smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>&, LockMode, u16) override { return nullptr; }
    bool get_IndexMaintenance() const override { return mIndexing; }
    void put_IndexMaintenance(bool maintain) override { mIndexing = maintain; }
    void Flush() override {}

    // Deleting a record asks each link of the table whether the record may go, frees the
    // record's value in every field and takes it out of the field's index, and then lets each
    // link apply its rule to the record's partners. A refusal throws `xLinkError` 0x81521
    // with the link's name.
    void DeleteRecord(RecID rec) override;
    // Each record of the set that still exists, in the set's order.
    void DeleteRecords(const smart_ptr<Set>& records) override;
    // Every record goes, then each link hears that the table was emptied.
    void DeleteAllRecords();
    u16 get_LinkCount() const override { return u16(mLinks.size()); }
    smart_ptr<I_Link> get_Link(u16 position) const override;
    smart_ptr<I_Link> get_Link(const String&) const override { throw NotInDouble(); }
    // A link already in the list is not added again.
    void AddLink(const smart_ptr<I_Link>& link) override;
    void RemoveLink(const smart_ptr<I_Link>& link) override;
    // The links hold the fields of other tables; a test drops them before those tables go.
    void RemoveAllLinks() override { mLinks.clear(); }

    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override { return nullptr; }
    u16 get_PseudoFieldCount() const override { return 0; }
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }
    smart_ptr<I_Record> get_Record() const override { return mRecord; }
    bool get_IsStatic() const override { return false; }
    smart_ptr<I_FieldEx> get_FieldEx(const String& name) const override { return mRecord->get_Field(name); }
    smart_ptr<I_FieldEx> get_FieldEx(u16 position) const override { return mRecord->get_Field(position); }
    u16 get_NextFieldID() override { return mNextFieldID++; }
    // Counts the fields handed over; a table without ciphers has nothing to give them.
    void AttachField(const smart_ptr<I_Field>&) override { ++mAttached; }

    const smart_ptr<TestTableStorage>& get_TestStorage() const { return mStorage; }
    const smart_ptr<TestRecord>& get_TestRecord() const { return mRecord; }
    u32 get_AttachedCount() const { return mAttached; }

private:
    i32 mID;
    String mName;
    smart_ptr<TestRecord> mRecord;
    smart_ptr<TestTableStorage> mStorage;
    smart_ptr<I_Database> mDatabase;
    u16 mNextFieldID = 1;
    bool mIndexing = true;
    u32 mAttached = 0;
    std::vector<smart_ptr<I_Link>> mLinks;
};

}  // namespace kor::test
