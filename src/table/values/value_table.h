#pragma once

#include <cstdint>
#include <vector>

#include "kor/constraint.h"
#include "kor/enode.h"
#include "kor/link.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kor/trigger.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/record_locker.h"

namespace kor {

// A row of a value table: one expression node for each column.
using ValueRow = std::vector<smart_ptr<I_ENode>>;

// The rows a value table shows: `count` of them from `first` (from 0), fewer where they end.
struct RowWindow {
    size_t first = 0;
    size_t count = SIZE_MAX;
};

// Rows of expression values held in memory, seen as a read-only table: what the SQL layer
// hands out for a statement whose result is a list of computed rows. It reads, moves between
// its rows, finds its columns, locks rows, and answers every change with nothing.
//
// The columns are ordinary fields without files, typed after the items of the first row and
// filled from the current row at each move. A window shows some of the rows; the columns are
// typed after them all, so that a table that shows none has its columns too. The rows belong to the creator, which
// keeps them alive as long as the table; rows added later are not seen. The database is borrowed.
class TableOnValues final : public Unknown_Imp<I_TableEx>, private I_RecordTable {
public:
    // Names beyond `columnNames` are "No_name" and the column's place, from 1.
    static smart_ptr<TableOnValues> Make(I_Database* database, const std::vector<ValueRow>* rows, const String& name,
                                         std::vector<String> columnNames, RowWindow window = {});

    void* QueryInterface(InterfaceID iid) noexcept override;

    // I_Table
    i32 get_ID() const override { return 0; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override { mName = name; }
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const override { return true; }
    u64 get_Size() const override { return 0; }
    u16 get_FieldCount() const override;
    smart_ptr<I_Field> get_Field(const String& name) const override;
    smart_ptr<I_Field> get_Field(u16 position) const override;
    smart_ptr<I_Field> AddField(const String&, VALUE_TYPE, u16, const smart_ptr<I_PropertyContainer>&) override {
        return nullptr;
    }
    void DropField(const smart_ptr<I_Field>&) override {}
    // The field it was given, unchanged.
    smart_ptr<I_Field> ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE, u16,
                                       const smart_ptr<I_PropertyContainer>&) override {
        return field;
    }
    u32 get_RecordCount() const override { return mRowCount; }
    u32 get_PhysicalRecordCount() const override { return mRowCount; }
    bool IsRecordExists(RecID rec) const override { return rec <= mRowCount; }
    // As a stored table answers: true without rows, else whether the current row is the first
    // (the last) one, so that a walk that asks them ends.
    bool IsFirstRecord() const override { return mRowCount == 0 || mCurrent == 1; }
    bool IsLastRecord() const override { return mRowCount == 0 || mCurrent == mRowCount; }
    RecID get_RecID() const override { return mCurrent; }
    // A RecID beyond the rows changes nothing.
    void put_RecID(RecID rec) override;
    u64 get_OID() const override { return 0; }
    void put_OID(u64) override {}
    // With rows: the first (last) becomes current; without: none is, and the answer is false.
    bool FirstRecord() override;
    bool LastRecord() override;
    // False at the end, staying on the row.
    bool NextRecord() override;
    bool PrevRecord() override;
    void SetBlank(EChangeKind) override {}
    RecID AddRecord() override { return 0; }
    void UpdateRecord(RecID) override {}
    void DeleteRecord(RecID) override {}
    void UpdateRecords(const smart_ptr<Set>&) override {}
    void DeleteRecords(const smart_ptr<Set>&) override {}
    void Flush() override {}
    bool get_IndexMaintenance() const override { return true; }
    void put_IndexMaintenance(bool) override {}
    smart_ptr<BitSet> SelectAllRecords() override { return nullptr; }
    smart_ptr<BitSet> MakeEmptySelection() override { return nullptr; }
    smart_ptr<BitSet> SelectAllRecordsExcept(const smart_ptr<BitSet>&) override { return nullptr; }
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>&, const SortOrder&) override { return nullptr; }
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>&, const smart_ptr<I_Field>&, bool) override { return nullptr; }
    u16 get_LinkCount() const override { return 0; }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    smart_ptr<I_Link> get_Link(u16) const override { return nullptr; }
    // The lock file is made in memory by the first lock operation: one free word per row.
    LockResult LockRecord(RecID rec, LockMode mode, u16 owner) override;
    bool UnlockRecord(RecID rec, u16 owner) override;
    LockMode get_LockMode(RecID rec) override;
    bool IsRecordWritable(RecID rec) override;
    // Null while no lock was ever taken.
    smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) override;
    LockResult LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) override;
    bool UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) override;
    void Compact() override {}
    void Defragment() override {}
    void Reindex() override {}
    bool Diagnose(I_OStream*, u32) override { return true; }
    void Dump(const smart_ptr<I_Location>&, EDumpKind, EDumpData, bool, ELineEnd, const char*) override {}
    void LoadDump(const smart_ptr<I_Location>&, EDumpKind, const char*) override {}
    // The rows are exported as a stored table's records are; an import is refused (0x0A000),
    // since the rows never change.
    void Export(u32 kind, const smart_ptr<I_Location>& location,
                const smart_ptr<const I_PropertyContainer>& options) override;
    u32 Import(u32 kind, const smart_ptr<I_Location>& location, const smart_ptr<const I_PropertyContainer>& options,
               u32 maxRecords) override;

    // I_TableEx
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override;
    void DetachFromDatabase() override { mDatabase = nullptr; }
    u16 get_PseudoFieldCount() const override { return 0; }
    smart_ptr<I_TableStorage> get_Storage() const override { return nullptr; }
    void put_Storage(const smart_ptr<I_TableStorage>&) override {}
    smart_ptr<I_Record> get_Record() const override { return mRecord; }
    bool get_IsStatic() const override { return false; }
    bool get_IsBusy() const override { return false; }
    void put_IsBusy(bool) override {}
    bool get_Mark() const override { return false; }
    void put_Mark(bool) override {}
    void TouchStorage() override {}
    smart_ptr<I_FieldEx> get_FieldEx(const String& name) const override;
    smart_ptr<I_FieldEx> get_FieldEx(u16 position) const override;
    smart_ptr<I_Field> get_FieldByID(u16) const override { return nullptr; }
    u16 get_NextFieldID() override { return 0; }
    smart_ptr<I_FieldEx> AddFieldEx(const String&, VALUE_TYPE, u16, const smart_ptr<I_PropertyContainer>&) override {
        return nullptr;
    }
    void AttachField(const smart_ptr<I_Field>&) override {}
    void AddLink(const smart_ptr<I_Link>&) override {}
    void RemoveLink(const smart_ptr<I_Link>&) override {}
    void RemoveAllLinks() override {}
    smart_ptr<I_Constraint> get_PrimaryKey() const override { return nullptr; }
    smart_ptr<I_Constraint> CreateConstraint(const String&, EConstraintKind, bool,
                                             const smart_ptr<I_PropertyContainer>&) override {
        return nullptr;
    }
    bool IsConstraintNameFree(const String&) const override { return true; }
    // The field list is not used: every column takes the row.
    bool FirstRecord(const smart_ptr<BitSet>&) override { return FirstRecord(); }
    bool LastRecord(const smart_ptr<BitSet>&) override { return LastRecord(); }
    bool NextRecord(const smart_ptr<BitSet>&) override { return NextRecord(); }
    bool PrevRecord(const smart_ptr<BitSet>&) override { return PrevRecord(); }
    void put_RecID(RecID rec, const smart_ptr<BitSet>&) override { put_RecID(rec); }
    RecID AddRecordCore() override { return 0; }
    RecID AddRecordRow() override { return 0; }
    void UpdateRecordRow(RecID) override {}
    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent, ETriggerTime, bool) const override { return nullptr; }
    void CheckTriggerSlot(const smart_ptr<I_Trigger>&) override {}
    void AddTrigger(const smart_ptr<I_Trigger>&) override {}
    void RemoveTrigger(const smart_ptr<I_Trigger>&) override {}

private:
    TableOnValues(I_Database* database, const std::vector<ValueRow>* rows, const String& name,
                  std::vector<String> columnNames, RowWindow window);
    ~TableOnValues() override;

    // I_RecordTable, for the record locker.
    bool IsRecordAlive(RecID rec) const override { return rec != 0 && rec <= mRowCount; }
    bool get_IsStorageReadOnly() const override { return false; }
    LockResult LockRecords(const Set* records, LockMode mode, u16 owner, bool check) override;
    bool UnlockRecords(const Set* records, u16 owner, bool check) override;

    // A column for each item of the first row whose kind has a field type.
    void MakeColumns();
    // The current row's items into the columns' current values, once for each visit of the
    // row however often it is positioned on: each item runs once.
    void LoadRow();
    RecordLocker& Locker();

    I_Database* mDatabase;  // borrowed; null once detached
    String mName;
    std::vector<String> mColumnNames;
    const std::vector<ValueRow>* mRows;  // the creator's
    smart_ptr<I_Record> mRecord;
    size_t mFirst;  // the row that the table shows as its first
    u32 mRowCount;
    RecID mCurrent = 0;
    RecID mLoaded = 0;  // the row whose values the record holds
    RecordLocker mLocker;
};

}  // namespace kor
