#pragma once

#include <functional>

#include "kor/constraint.h"
#include "kor/dump.h"
#include "kor/field.h"
#include "kor/record_table.h"
#include "kor/trigger.h"
#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

class ArraySet;
class BitSet;
class HashMap;
class I_Database;
class I_DatabaseEx;
class I_Link;
class I_Location;
class I_OStream;
class I_PropertyContainer;
class I_Record;
class I_TableStorage;
class Set;
class SortOrder;

// The kinds of tables. Persistent and system tables are kept in the schema.
enum ETableKind : u32 {
    kTablePersistent = 0,
    kTableTemporary = 1,
    kTableSystem = 2,
    kTableDerived = 3,  // a selection of another table's records, or a join result
};

// How a table keeps its records.
enum ETableStorageKind : u32 {
    kTableStorageSeparate = 1,  // every persistent table: each field in its own files
    kTableStorageSolid = 2,
    kTableStorageBitSet = 3,    // a selection, in RecID order
    kTableStorageArraySet = 4,  // a selection, in a given order
    kTableStorageJoin = 5,      // rows of a join result
    kTableStorageJoinBare = 6,  // a join result without a record buffer; the joins use kind 5
};

// A table as a host sees it: its fields, its records and the current record, selections and
// sorts of its records, its links and its upkeep. Field positions are 1-based and leave out
// the "RecID" and "OID" pseudo-fields, which are found by name only.
class I_Table : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 2001;

    // Negative for a temporary table.
    virtual i32 get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& name) = 0;
    // Null once the table has left its database.
    virtual smart_ptr<I_Database> get_Database() const = 0;
    virtual bool get_IsSystem() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual u64 get_Size() const = 0;

    virtual u16 get_FieldCount() const = 0;
    // By name in any letter case, pseudo-fields included; null when absent.
    virtual smart_ptr<I_Field> get_Field(const String& name) const = 0;
    // Null outside 1 to the count.
    virtual smart_ptr<I_Field> get_Field(u16 position) const = 0;
    // `attributes` are EFieldFlags bits.
    virtual smart_ptr<I_Field> AddField(const String& name, VALUE_TYPE type, u16 attributes,
                                        const smart_ptr<I_PropertyContainer>& properties) = 0;
    // Both refuse a field that is not one of this table's with 0x8050B; a drop of no field is
    // refused with 0x99513, a change of type of none answers null.
    virtual void DropField(const smart_ptr<I_Field>& field) = 0;
    // A new field of another type in the old one's place, name and ID; a refused change
    // leaves the old field as it was.
    virtual smart_ptr<I_Field> ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE type, u16 attributes,
                                               const smart_ptr<I_PropertyContainer>& properties) = 0;

    // Live records, and the highest record slot: selections are sized by the latter.
    virtual u32 get_RecordCount() const = 0;
    virtual u32 get_PhysicalRecordCount() const = 0;
    virtual bool IsRecordExists(RecID rec) const = 0;
    virtual bool IsFirstRecord() const = 0;
    virtual bool IsLastRecord() const = 0;
    // The current record, 0 for none; making a record current reads its values into the
    // fields.
    virtual RecID get_RecID() const = 0;
    virtual void put_RecID(RecID rec) = 0;
    // The table's ID in the high 32 bits, the RecID in the low ones.
    virtual u64 get_OID() const = 0;
    virtual void put_OID(u64 oid) = 0;
    virtual bool FirstRecord() = 0;
    virtual bool LastRecord() = 0;
    virtual bool NextRecord() = 0;
    virtual bool PrevRecord() = 0;

    // Every user field's current value becomes its default, or NULL; a NOT NULL field without a
    // default becomes zero or empty.
    virtual void SetBlank(EChangeKind kind) = 0;
    // The record writes take the fields' current values. RecID 0 stands for the current
    // record; the selections of the set writes may be null for every record, and RecIDs in
    // them that hold no record are passed over.
    virtual RecID AddRecord() = 0;
    virtual void UpdateRecord(RecID rec) = 0;
    virtual void DeleteRecord(RecID rec) = 0;
    virtual void UpdateRecords(const smart_ptr<Set>& selection) = 0;
    virtual void DeleteRecords(const smart_ptr<Set>& selection) = 0;
    virtual void Flush() = 0;
    // While false, the indexes that allow duplicates are not kept in step.
    virtual bool get_IndexMaintenance() const = 0;
    virtual void put_IndexMaintenance(bool maintain) = 0;

    // Sets of RecIDs, sized by the record slots.
    virtual smart_ptr<BitSet> SelectAllRecords() = 0;
    virtual smart_ptr<BitSet> MakeEmptySelection() = 0;
    virtual smart_ptr<BitSet> SelectAllRecordsExcept(const smart_ptr<BitSet>& records) = 0;
    // The records of the selection (null: all) in sorted order.
    virtual smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const SortOrder& order) = 0;
    virtual smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const smart_ptr<I_Field>& field,
                                     bool ascending) = 0;

    virtual u16 get_LinkCount() const = 0;
    // By name in any letter case; null when absent.
    virtual smart_ptr<I_Link> get_Link(const String& name) const = 0;
    virtual smart_ptr<I_Link> get_Link(u16 position) const = 0;

    // Locks are advisory: no record write tests them. An owner is a number the caller chooses,
    // 0 for none. A refused lock answers the record that stood in the way and holds nothing it
    // took.
    virtual LockResult LockRecord(RecID rec, LockMode mode, u16 owner) = 0;
    virtual bool UnlockRecord(RecID rec, u16 owner) = 0;
    // kFree without a lock file.
    virtual LockMode get_LockMode(RecID rec) = 0;
    virtual bool IsRecordWritable(RecID rec) = 0;
    // The records of the selection that a lock of `mode` would meet locked, or null.
    virtual smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) = 0;
    // `withSources` also locks the records of other tables that calculated fields read.
    virtual LockResult LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) = 0;
    virtual bool UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) = 0;

    virtual void Compact() = 0;
    virtual void Defragment() = 0;
    virtual void Reindex() = 0;
    // Checks the fields, their indexes against the records and the registered links, and
    // writes what it finds to `stream` as one section of a report; true when all is right.
    virtual bool Diagnose(I_OStream* stream, u32 verbosity) = 0;
    virtual void Dump(const smart_ptr<I_Location>& location, EDumpKind kind, EDumpData data, bool formatted,
                      ELineEnd lineEnd, const char* encoding) = 0;
    virtual void LoadDump(const smart_ptr<I_Location>& location, EDumpKind kind, const char* encoding) = 0;
    // Delimited text; the options name delimiters, encoding and header line.
    virtual void Export(u32 kind, const smart_ptr<I_Location>& location,
                        const smart_ptr<const I_PropertyContainer>& options) = 0;
    virtual u32 Import(u32 kind, const smart_ptr<I_Location>& location,
                       const smart_ptr<const I_PropertyContainer>& options, u32 maxRecords) = 0;
};

// The engine's side of a table: its database, storage and record buffer, the inner layers
// of the record writes, and the registration of fields, links, constraints and triggers.
class I_TableEx : public I_Table {
public:
    static constexpr InterfaceID kIID = 2051;

    virtual smart_ptr<I_DatabaseEx> get_DatabaseEx() const = 0;
    // Leaves the database: the table no longer reaches it.
    virtual void DetachFromDatabase() = 0;
    virtual u16 get_PseudoFieldCount() const = 0;
    virtual smart_ptr<I_TableStorage> get_Storage() const = 0;
    virtual void put_Storage(const smart_ptr<I_TableStorage>& storage) = 0;
    virtual smart_ptr<I_Record> get_Record() const = 0;
    // The table was defined in code before its database was opened.
    virtual bool get_IsStatic() const = 0;
    virtual bool get_IsBusy() const = 0;
    virtual void put_IsBusy(bool busy) = 0;
    virtual bool get_Mark() const = 0;
    virtual void put_Mark(bool mark) = 0;
    virtual void TouchStorage() = 0;

    virtual smart_ptr<I_FieldEx> get_FieldEx(const String& name) const = 0;
    virtual smart_ptr<I_FieldEx> get_FieldEx(u16 position) const = 0;
    // Among the user fields; null when none has that ID.
    virtual smart_ptr<I_Field> get_FieldByID(u16 id) const = 0;
    // Answers the next field ID and counts it.
    virtual u16 get_NextFieldID() = 0;
    virtual smart_ptr<I_FieldEx> AddFieldEx(const String& name, VALUE_TYPE type, u16 attributes,
                                            const smart_ptr<I_PropertyContainer>& properties) = 0;
    // Hands the table's ciphers to a field made elsewhere, before it is set up.
    virtual void AttachField(const smart_ptr<I_Field>& field) = 0;
    // The last steps of a change of type, its default, NOT NULL and new keys, run on the field
    // that the change answers.
    using FieldFinish = std::function<void(const smart_ptr<I_Field>& field)>;
    // `ChangeFieldType` followed by `finish`. A table that makes a new field runs `finish` once
    // the new field holds the old one's place and before the change is stored, so that a finish
    // that throws, or a store that fails after it, leaves the old field as it was.
    virtual smart_ptr<I_Field> ChangeFieldTypeThen(const smart_ptr<I_Field>& field, VALUE_TYPE type, u16 attributes,
                                                   const smart_ptr<I_PropertyContainer>& properties,
                                                   const FieldFinish& finish) {
        smart_ptr<I_Field> changed = ChangeFieldType(field, type, attributes, properties);
        if (finish) finish(changed ? changed : field);
        return changed;
    }

    virtual void AddLink(const smart_ptr<I_Link>& link) = 0;
    virtual void RemoveLink(const smart_ptr<I_Link>& link) = 0;
    // Undoes every link of the table, before the table is dropped.
    virtual void RemoveAllLinks() = 0;

    // The first constraint when it is a primary key, else null.
    virtual smart_ptr<I_Constraint> get_PrimaryKey() const = 0;
    // Makes a constraint of the table and adds it; it is in force after activation.
    virtual smart_ptr<I_Constraint> CreateConstraint(const String& name, EConstraintKind kind, bool temporary,
                                                     const smart_ptr<I_PropertyContainer>& properties) = 0;
    virtual bool IsConstraintNameFree(const String& name) const = 0;

    // The moves and `put_RecID`, reading only the fields at the positions of `fields` (null:
    // all of them).
    virtual bool FirstRecord(const smart_ptr<BitSet>& fields) = 0;
    virtual bool LastRecord(const smart_ptr<BitSet>& fields) = 0;
    virtual bool NextRecord(const smart_ptr<BitSet>& fields) = 0;
    virtual bool PrevRecord(const smart_ptr<BitSet>& fields) = 0;
    virtual void put_RecID(RecID rec, const smart_ptr<BitSet>& fields) = 0;
    using I_Table::FirstRecord;
    using I_Table::LastRecord;
    using I_Table::NextRecord;
    using I_Table::PrevRecord;
    using I_Table::put_RecID;

    // The inner layers of the writes: a row step fires the row triggers, the core none.
    virtual RecID AddRecordCore() = 0;
    virtual RecID AddRecordRow() = 0;
    virtual void UpdateRecordRow(RecID rec) = 0;

    // The trigger in one slot, or null; a table has one slot for each event, time and
    // granularity.
    virtual smart_ptr<I_Trigger> get_Trigger(ETriggerEvent event, ETriggerTime time, bool forEachRow) const = 0;
    // Throws when the trigger cannot attach to this table.
    virtual void CheckTriggerSlot(const smart_ptr<I_Trigger>& trigger) = 0;
    virtual void AddTrigger(const smart_ptr<I_Trigger>& trigger) = 0;
    virtual void RemoveTrigger(const smart_ptr<I_Trigger>& trigger) = 0;
};

using FieldExList = ArrayOfSmartPtrs<I_FieldEx>;

// The record buffer of a table: its fields, pseudo-fields first, and the record whose values
// they hold. A field is found by name through the buffer's name map.
class I_Record : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1851;

    virtual smart_ptr<I_Table> get_Table() const = 0;
    // Pseudo-fields included.
    virtual u16 get_FieldCount() const = 0;
    virtual RecID get_RecID() const = 0;
    virtual void put_RecID(RecID rec) = 0;
    // Null when absent.
    virtual smart_ptr<I_FieldEx> get_Field(const String& name) const = 0;
    virtual smart_ptr<I_FieldEx> get_Field(u16 position) const = 0;
    virtual void AddField(const smart_ptr<I_FieldEx>& field) = 0;
    // Puts `field` at `position` in place of the one there; the name map is the caller's.
    virtual void put_Field(const smart_ptr<I_FieldEx>& field, u16 position) = 0;
    // Both answer the position the field had, 0 when it was not there.
    virtual u16 RemoveFieldAt(u16 position) = 0;
    virtual u16 RemoveField(const smart_ptr<I_FieldEx>& field) = 0;
    virtual u16 IndexOf(const smart_ptr<I_FieldEx>& field) const = 0;
    // Puts every field at the position it reports.
    virtual void SortFields() = 0;
    virtual HashMap& get_NameMap() = 0;

    // Every user field's current value becomes its default, or NULL (zero or empty for a NOT
    // NULL field without a default); pseudo-fields keep theirs.
    virtual void SetBlank(EChangeKind kind) = 0;
    // The fields (null: all of the buffer's) read their values of the current record. While
    // the table's mark is set, a field whose read fails is blanked and the others still read.
    virtual void ReadRecord(const smart_ptr<FieldExList>& fields) = 0;
    // The fields that carry no change mark remember the stored values of the current record
    // as their old values; a marked field keeps the old value it has.
    virtual void ReadOldValues(const smart_ptr<FieldExList>& fields) = 0;
    // Every user field writes its value into the current record. A failure stops the walk:
    // the fields before it are stored and unmarked, the rest keep their marks.
    virtual void StoreRecord() = 0;
    // Undoes a `StoreRecord` that threw while a record was added: the fields already stored
    // give back the slot they grew by and are marked changed again, so that the add can be
    // tried again with the same values.
    virtual void UndoStore() = 0;
};

}  // namespace kor
