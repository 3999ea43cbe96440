#pragma once

#include <utility>
#include <vector>

#include "database/schema/schema_storable.h"
#include "frame/notification/consumer_imp.h"
#include "frame/notification/goods_imp.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/unknown.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/record_locker.h"
#include "table/locked_records.h"
#include "table/record_watcher.h"
#include "table/write_undo.h"
#include "text/crypto/encryptable_imp.h"
#include "text/locale/localizable_imp.h"

namespace kor {

// A RecID as the messages of record failures show it.
inline String RecIDText(RecID rec) {
    String text;
    text.addUInt(rec);
    return text;
}

class DiagnoseReporter;
class TableStorage_Separate;
class Record_Imp;

// The rows of the schema's item-kind table where a table keeps its properties. "LastAutoID"
// carries the table kind, and "TableStructure" the storage kind that a load gives the table.
namespace table_property {
inline constexpr SchemaKind kName = 49;
inline constexpr SchemaKind kTableID = 50;
inline constexpr SchemaKind kTableStructure = 51;
inline constexpr SchemaKind kIsEncrypted = schema_kind::kTableIsEncrypted;
inline constexpr SchemaKind kEncryptedExample = schema_kind::kTableEncryptedExample;
inline constexpr SchemaKind kLastAutoID = 54;
}  // namespace table_property

// The engine's base table: named fields over a record storage, a record buffer that holds the
// current record, the registered links and the trigger slots.
//
// Ownership: the table owns its storage and its record buffer, which borrow it back; it
// borrows its database. Trigger slots borrow their triggers, which the database keeps.
//
// The record buffer holds the pseudo-fields "RecID" and "OID" first (except for derived
// tables); every position that the table's operations take is a user position behind them.
//
// The record writes come in three layers so that derived tables can replace one: the public
// write fires the statement triggers, the row step the row triggers, the core none.
//
// Derived tables build on it and replace single operations.
//
// Change notification: views, stored procedures and triggers that read the table consume it;
// the table consumes the triggers attached to it, so that it hears when one goes.
//
// Its locale settings are parented by the database's and parent those of its string fields;
// its ciphers come from the database and go on to every field. Its schema row lies under
// the database's; the fields' and constraints' rows lie under it.
class TableParts : public I_TableEx,
                   public Goods_Imp,
                   public Consumer_Imp,
                   public I_Constrainable,
                   public Localizable_Imp,
                   public Encryptable_Imp,
                   public I_SchemaStorable_Impl {
public:
    // A table whose settings come from its database makes no locale of its own first.
    TableParts(I_SchemaStorable* owner, bool inheritsSettings)
        : Localizable_Imp(inheritsSettings ? DefaultLocale::kNone : DefaultLocale::kOwn),
          I_SchemaStorable_Impl(owner, schema_kind::kTable) {}
};

class Table : public Unknown_Over<TableParts, I_Table, I_TableEx, I_Goods, I_Consumer, I_Localizable, I_SchemaStorable,
                                  I_Constrainable, I_Encryptable, I_EncryptableEx>,
              public I_RecordTable {
public:
    // A table with its storage, record buffer and pseudo-fields. `storageType` kDefault takes
    // the database's type. Without a database the table lives on its own in RAM volumes that
    // its storage cannot reach: tests hand it a storage of their own through `put_Storage`.
    static smart_ptr<Table> Make(I_DatabaseEx* database, const String& name, i32 id, ETableKind kind,
                                 EStorageType storageType, ETableStorageKind storageKind);
    // A table without name, storage or fields, for the schema loader: loading its properties
    // sets it up.
    static smart_ptr<Table> MakeBlank(I_DatabaseEx* database);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // I_Table
    i32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    // A change of letter case alone changes nothing; a name in use in the database is refused.
    void put_Name(const String& name) override;
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsSystem() const override;
    bool get_IsTemporary() const override { return mID < 0; }
    u64 get_Size() const override;

    u16 get_FieldCount() const override;
    smart_ptr<I_Field> get_Field(const String& name) const override;
    smart_ptr<I_Field> get_Field(u16 position) const override;
    smart_ptr<I_Field> AddField(const String& name, VALUE_TYPE type, u16 attributes,
                                const smart_ptr<I_PropertyContainer>& properties) override;
    void DropField(const smart_ptr<I_Field>& field) override;
    smart_ptr<I_Field> ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE type, u16 attributes,
                                       const smart_ptr<I_PropertyContainer>& properties) override;

    u32 get_RecordCount() const override;
    // A selection of this table's records hears of each record that leaves it, until it leaves.
    void AddRecordWatcher(RecordWatcher* watcher) { mRecordWatchers.push_back(watcher); }
    void RemoveRecordWatcher(RecordWatcher* watcher);
    u32 get_PhysicalRecordCount() const override;
    bool IsRecordExists(RecID rec) const override;
    bool IsFirstRecord() const override;
    bool IsLastRecord() const override;
    RecID get_RecID() const override;
    void put_RecID(RecID rec) override { put_RecID(rec, nullptr); }
    u64 get_OID() const override;
    // A base table does not move to an OID: the current record is cleared.
    void put_OID(u64 oid) override;
    bool FirstRecord() override { return FirstRecord(nullptr); }
    bool LastRecord() override { return LastRecord(nullptr); }
    bool NextRecord() override { return NextRecord(nullptr); }
    bool PrevRecord() override { return PrevRecord(nullptr); }

    void SetBlank(EChangeKind kind) override;
    RecID AddRecord() override;
    // The writes of records refuse (0x70505) a record that a cursor holds a lock on, as a
    // statement's writes do, unless they go for that cursor (`ExchangeWriteOwner`).
    void UpdateRecord(RecID rec) override;
    void DeleteRecord(RecID rec) override;
    void UpdateRecords(const smart_ptr<Set>& selection) override;
    void DeleteRecords(const smart_ptr<Set>& selection) override;
    // `DeleteRecords`, answering how many records it deleted itself: a chosen record that a
    // trigger or a cascade took before the walk came to it is not counted.
    u32 DeleteChosenRecords(const smart_ptr<Set>& selection);
    void Flush() override;
    bool get_IndexMaintenance() const override { return mIndexMaintenance; }
    // Off throws away the indexes of the indexed fields that allow duplicates; on builds them
    // again from the stored values. Unique indexes are kept in both states.
    void put_IndexMaintenance(bool maintain) override;

    smart_ptr<BitSet> SelectAllRecords() override;
    smart_ptr<BitSet> MakeEmptySelection() override;
    smart_ptr<BitSet> SelectAllRecordsExcept(const smart_ptr<BitSet>& records) override;
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const SortOrder& order) override;
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const smart_ptr<I_Field>& field, bool ascending) override;

    u16 get_LinkCount() const override { return u16(mLinks.get_Count()); }
    smart_ptr<I_Link> get_Link(const String& name) const override;
    smart_ptr<I_Link> get_Link(u16 position) const override;

    LockResult LockRecord(RecID rec, LockMode mode, u16 owner) override;
    bool UnlockRecord(RecID rec, u16 owner) override;
    LockMode get_LockMode(RecID rec) override;
    bool IsRecordWritable(RecID rec) override;
    smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) override;
    LockResult LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) override;
    bool UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) override;

    void Compact() override;
    void Defragment() override;
    void Reindex() override;
    bool Diagnose(I_OStream* stream, u32 verbosity) override;
    void Dump(const smart_ptr<I_Location>& location, EDumpKind kind, EDumpData data, bool formatted, ELineEnd lineEnd,
              const char* encoding) override;
    void LoadDump(const smart_ptr<I_Location>& location, EDumpKind kind, const char* encoding) override;
    void Export(u32 kind, const smart_ptr<I_Location>& location,
                const smart_ptr<const I_PropertyContainer>& options) override;
    u32 Import(u32 kind, const smart_ptr<I_Location>& location, const smart_ptr<const I_PropertyContainer>& options,
               u32 maxRecords) override;

    // I_TableEx
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override;
    void DetachFromDatabase() override;
    u16 get_PseudoFieldCount() const override { return mPseudoFieldCount; }
    smart_ptr<I_TableStorage> get_Storage() const override { return mStorage; }
    void put_Storage(const smart_ptr<I_TableStorage>& storage) override { mStorage = storage; }
    smart_ptr<I_Record> get_Record() const override { return mRecord; }
    // Defined in code while its database was not open; kept by the schema part.
    bool get_IsStatic() const override { return I_SchemaStorable_Impl::get_IsStatic(); }
    bool get_IsBusy() const override { return mBusy != 0; }
    // Raises and lowers a count; lowering stops at 0.
    void put_IsBusy(bool busy) override;
    bool get_Mark() const override { return mMark; }
    void put_Mark(bool mark) override { mMark = mark; }
    void TouchStorage() override {}

    smart_ptr<I_FieldEx> get_FieldEx(const String& name) const override;
    smart_ptr<I_FieldEx> get_FieldEx(u16 position) const override;
    smart_ptr<I_Field> get_FieldByID(u16 id) const override;
    u16 get_NextFieldID() override;
    smart_ptr<I_FieldEx> AddFieldEx(const String& name, VALUE_TYPE type, u16 attributes,
                                    const smart_ptr<I_PropertyContainer>& properties) override;
    // The field takes the table's ciphers and follows its encryption from now on.
    void AttachField(const smart_ptr<I_Field>& field) override;
    smart_ptr<I_Field> ChangeFieldTypeThen(const smart_ptr<I_Field>& field, VALUE_TYPE type, u16 attributes,
                                           const smart_ptr<I_PropertyContainer>& properties,
                                           const FieldFinish& finish) override;

    // Enters a link once; the link's rules take part in every later write.
    void AddLink(const smart_ptr<I_Link>& link) override;
    void RemoveLink(const smart_ptr<I_Link>& link) override;
    void RemoveAllLinks() override;

    smart_ptr<I_Constraint> get_PrimaryKey() const override;
    smart_ptr<I_Constraint> CreateConstraint(const String& name, EConstraintKind kind, bool temporary,
                                             const smart_ptr<I_PropertyContainer>& properties) override;
    bool IsConstraintNameFree(const String& name) const override;

    bool FirstRecord(const smart_ptr<BitSet>& fields) override;
    bool LastRecord(const smart_ptr<BitSet>& fields) override;
    bool NextRecord(const smart_ptr<BitSet>& fields) override;
    bool PrevRecord(const smart_ptr<BitSet>& fields) override;
    void put_RecID(RecID rec, const smart_ptr<BitSet>& fields) override;

    RecID AddRecordCore() override;
    RecID AddRecordRow() override;
    void UpdateRecordRow(RecID rec) override;

    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent event, ETriggerTime time, bool forEachRow) const override;
    void CheckTriggerSlot(const smart_ptr<I_Trigger>& trigger) override;
    void AddTrigger(const smart_ptr<I_Trigger>& trigger) override;
    void RemoveTrigger(const smart_ptr<I_Trigger>& trigger) override;

    // I_Consumer
    EConsumerKind get_ConsumerKind() const override { return kConsumerTable; }
    String get_Description() const override;

    // I_Constrainable. After every change of the list the membership sets are built afresh.
    u16 get_ConstraintCount() const override { return u16(mConstraints.get_Count()); }
    smart_ptr<I_Constraint> get_Constraint(const String& name) const override;
    smart_ptr<I_Constraint> get_Constraint(u16 position) const override;
    void put_IgnoreConstraints(bool ignore) override { mAcceptConstraints = !ignore; }
    // A constraint that the stored records break leaves the list again, and the field it
    // holds keeps the flags and index it had before `AddConstraint`.
    void ActivateConstraint(const smart_ptr<I_Constraint>& constraint) override;
    void AddConstraint(const smart_ptr<I_Constraint>& constraint) override;
    void DropConstraint(const smart_ptr<I_Constraint>& constraint) override;
    void DropConstraint(const String& name) override;
    // Builds both families of membership sets from nothing: for each user field the
    // constraints that hold it, for each constraint the user fields it holds.
    void RebuildConstraintSets() override;
    // Bring both families of sets in step with one change: a field added behind the last,
    // a constraint inserted at or removed from `position` of the list.
    void NoteFieldAdded(const smart_ptr<I_FieldEx>& added);
    void NoteConstraintInserted(u32 position);
    void NoteConstraintRemoved(u32 position);

    // I_SchemaStorable. Fields and constraints defined in code are matched by name with the
    // stored ones; the others are made from their rows. A temporary table stores no
    // properties of its own.
    smart_ptr<I_SchemaStorable> CreateChild(SchemaKind kind, u32 rec) override;
    void StoreProperties() override;
    void StoreChildren() override;
    void LoadProperties() override;
    // Loads the fields, then the constraints. When fewer or more fields are stored than the
    // table has, a field without a row of its own throws 0x8050B.
    void LoadChildren() override;
    // Opens the storage, or creates it when its files are missing, and puts each field at its
    // stored position.
    void FinishLoad() override;
    // Takes a child that failed to load out of the record buffer, the lists and the encryption
    // tree; a field's stored ID stays taken.
    void DropUnloadedChild(SchemaKind kind, u32 rec, const smart_ptr<I_SchemaStorable>& child) override;
    // What an open reads of a stored table at once: its own row; the fields, the constraints
    // and the storage wait for `LoadContents`. False when they may not wait past the open: a
    // table defined in code, or an encrypted one. The database reads the contents of all its
    // tables before it hands out the first of them.
    bool LoadOwnRow();
    bool get_ContentsPending() const noexcept { return mContentsPending; }
    // The fields and constraints that `LoadOwnRow` left, with the database's load flag up.
    void LoadContents();

    // Encryption. Opening with a key closes the storage, tests the key and gives the ciphers
    // to every field, then opens the storage again; the pages are not rewritten. Encrypting,
    // decrypting and changing the key rewrite every field's pages with the storage open.
    SchemaKind ItemKindFromCode(EncryptionProperty code) const override;
    void OpenEncrypted(const EncryptionKey* key) override;
    // A system table holds the schema, whose record slots are hidden too: its ciphers also
    // reach the map of its record slots. Other tables keep that map plain.
    void RecodeData() override;
    void InstallEncryptors() override;

    // Locale: whether the database's description volume is in the other byte order.
    bool get_IsByteSwapped() const override;

    // The constraint a new field's attributes ask for: unique, else index, else none.
    void CreateImplicitConstraints(const smart_ptr<I_FieldEx>& field);
    // The constraint of a schema item, made again; null for a foreign key (its link brings it
    // back) and for a check without a stored condition.
    smart_ptr<I_Constraint> CreateConstraintFromItem(u32 item, const String& name);
    // Empties the membership sets and the list, releasing every constraint.
    void ReleaseConstraints();

    // The checks of the record writes. Sets of constraints hold list positions, sets of fields
    // user positions.
    // The constraints that hold one of the changed fields; null when none does.
    smart_ptr<BitSet> AffectedConstraints(const BitSet& changed) const;
    // The user fields that the constraints hold; null when the set is empty.
    smart_ptr<BitSet> FieldsOfConstraints(const BitSet& constraints) const;
    // Each constraint of the set, in list order: its update check for `rec`; its passing on
    // of the change of `rec` to the links that lean on it; its check of one set of values for
    // every record of the selection.
    void ConstraintsCheckUpdate(const BitSet& constraints, RecID rec);
    void ConstraintsAfterUpdate(const BitSet& constraints, RecID rec);
    void ConstraintsCheckSetUpdate(const BitSet& constraints, const smart_ptr<Set>& selection);
    // The primary-key and unique constraints of the set; null when there are none.
    smart_ptr<BitSet> KeepKeyConstraints(const BitSet& constraints) const;
    void CheckConstraintsBeforeAdd();
    void CheckConstraintsBeforeDelete(RecID rec);
    // The unchanged fields of the affected constraints are read from `rec` first when it is
    // not the current record, so that the checks see whole keys.
    void CheckConstraintsBeforeUpdate(RecID rec, const smart_ptr<BitSet>& affected, const BitSet& changed);
    // One set-update check, then each record's update checks; answers the fields to load for
    // each record (the affected constraints' unchanged fields), or null.
    smart_ptr<BitSet> CheckConstraintsBeforeSetUpdate(const smart_ptr<Set>& selection,
                                                      const smart_ptr<BitSet>& affected, const BitSet& changed);
    // After a set update, lowest RecID first: the key constraints pass the change on to the
    // foreign keys that lean on them, and the links cascade it.
    void AfterSetUpdate(const smart_ptr<Set>& selection, const smart_ptr<BitSet>& affected,
                        const smart_ptr<BitSet>& fieldsToLoad);
    // Before a field is retyped: refuses (0x23001, 0x2350F) when one of its constraints could
    // not go, a foreign key or a key that foreign keys lean on.
    void CheckConstraintsOfFieldMayGo(const I_FieldEx& field) const;
    // Drops every constraint that holds the field.
    void DropConstraintsOfField(const I_FieldEx& field);

    // The link rules around the record writes, last registered link first. RecID 0 stands
    // for the current record where a deletion is asked.
    void CheckDeletionAllowed(RecID rec) const;
    void CheckUpdateAllowed(RecID rec) const;
    void CascadeDeletion(RecID rec);
    void CascadeUpdate(RecID rec);

    // The row step of a delete, which answers whether it deleted the record (a BEFORE trigger may
    // have taken it), and its core, which answers the record that becomes current.
    // The core first reads the fields `load` names into the buffer (null: every field).
    bool DeleteRecordRow(RecID rec);
    RecID DeleteRecordCore(RecID rec, const smart_ptr<BitSet>& load);
    // Stores the buffer's values as the record `rec`, a free slot, and enters it into the
    // indexes; a failed write leaves no trace of it.
    void StoreNewRecord(RecID rec);
    // The fields whose values a deletion of many records needs in the buffer: those that
    // leave an index by them, and those whose stored value is more than the slot. Null (every
    // field) when links or calculated fields may read any field of the record.
    smart_ptr<BitSet> FieldsReadForDeletion();
    // The current record's values, of the given user positions only or (null) of all fields.
    void ReadRecord(const smart_ptr<BitSet>& fields);

    // I_RecordTable: the table as its lock file, its VarChar checks and the lock manager know
    // it. `withSources` also takes the records that calculated fields read in other tables.
    bool IsRecordAlive(RecID rec) const override { return IsRecordExists(rec); }
    // The lock owner whose record locks the table's writes may pass, while a cursor writes its
    // own rows through it; the one before is answered, to be given back.
    u16 ExchangeWriteOwner(u16 owner) noexcept { return std::exchange(mWriteOwner, owner); }
    // The undo that notes this table's writes now, or null: a write into a field's storage
    // that passes by the record road (a link action setting pointers) notes the value it
    // replaces there, so that the statement that set it off takes it back if it fails.
    WriteUndo* get_OpenUndo() { return Undo(); }
    bool get_IsStorageReadOnly() const override;
    LockResult LockRecords(const Set* selection, LockMode mode, u16 owner, bool withSources) override;
    bool UnlockRecords(const Set* selection, u16 owner, bool withSources) override;

protected:
    Table(I_DatabaseEx* database, const String& name, i32 id);
    // Only the database: what the schema loader starts from.
    explicit Table(I_DatabaseEx* database);
    ~Table() override;

    // Runs once, after construction has counted the table; a blank table runs it when its
    // properties are loaded, and takes its pseudo-fields "RecID" and "OID" with its other
    // fields (`AddPseudoFields`).
    enum class EPseudoFields { kNow, kWithFields };
    void Init(ETableKind kind, EStorageType storageType, ETableStorageKind storageKind,
              EPseudoFields pseudo = EPseudoFields::kNow);
    void AddPseudoFields();
    // The calculated fields that a written record recomputes, in the order they were added.
    ArrayOfSmartPtrs<I_FieldEx>& get_CalculatedFields() { return mCalculatedFields; }
    // The record buffer, borrowed, for the steps of a walk that run for every row.
    I_Record& RecordBuffer() const noexcept { return *mRecord; }

    // The records that the calculated fields read in other tables, locked and unlocked with a
    // selection of this table. A conflict answers at once; the sources this call locked before
    // it are free again.
    LockResult LockCalculatedSources(const smart_ptr<Set>& selection, LockMode mode, u16 owner);
    bool UnlockCalculatedSources(const smart_ptr<Set>& selection, u16 owner);
    // Takes back what locking the sources of the first `fieldCount` calculated fields took.
    void ReleaseCalculatedSources(const smart_ptr<Set>& selection, LockMode mode, u16 owner, u32 fieldCount);

private:
    // Throws when the table has no storage any more: its database let go of it (a drop, a close,
    // the database's end), and what its fields refer to may be gone with it.
    void CheckAttached() const;
    // Throws when the storage cannot be written, or when there is none.
    void CheckWritable() const;
    // Refuses (0x70505) the write of `rec` while a lock that is not the write owner's holds it.
    void RefuseLockedRecord(RecID rec);
    // Throws when the table's fields cannot change: no storage, or a stored table on read-only
    // files, which could keep the change only until the close.
    void CheckDefinitionWritable() const;
    // Fires the trigger of the slot, when there is one; answers whether there was.
    bool Fire(ETriggerEvent event, ETriggerTime time, bool forEachRow) const;
    // AddRecordRow on a storage found writable.
    RecID AddWritableRecordRow();
    // A BEFORE or an AFTER trigger of the event is attached at that granularity.
    bool HasTriggers(ETriggerEvent event, bool forEachRow) const;
    // Makes `rec` current and reads all its values.
    void GoToRecord(RecID rec);
    // Moves the buffer to `rec` as a move answered by the storage; false for 0.
    bool MoveTo(RecID rec, const smart_ptr<BitSet>& fields);
    void AddPseudoField(const char* name, VALUE_TYPE type);
    bool IsFieldUsedByMethod(const smart_ptr<I_FieldEx>& field) const;
    // The changed fields, compared with the stored values of `rec` when it is not the
    // current record; null when nothing changed.
    smart_ptr<BitSet> ChangedFieldsOf(RecID rec);
    void RefreshCalculatedFields(RecID rec) const;
    void RefreshCalculatedFieldsAfterUpdate(RecID rec, const BitSet& changed) const;
    // What the fields of the record buffer do when a record is added, by position.
    struct FieldRoles {
        std::vector<u32> refusing;  // may refuse a value: NOT NULL or text, and not calculated
        std::vector<u32> indexed;   // take part in index upkeep
        // What the lists were found for: the fields' flags, the field list and the index mode
        // of that time.
        const Record_Imp* buffer = nullptr;
        u64 flagsEpoch = 0;
        u32 listChanges = 0;
        bool maintenance = true;
    };
    const FieldRoles& Roles();
    // Writes the changed fields' values into `rec`, each changed index taking the record out
    // by its stored value and in again by the new one.
    void StoreChangedValues(const smart_ptr<BitSet>& changed, RecID rec);
    void UndoStoredValues(RecID rec, const BitSet& changed);
    void WriteSetValues(const BitSet& changed, const BitSet& records);
    // Clears the change marks of every field.
    void DropChangesOfDeletedRow();

    // The steps of taking back a statement's writes (write_undo.cpp): no trigger fires, no
    // constraint is asked and no link cascades; the indexes follow the values.
    friend class WriteUndo;
    friend class StatementUndo;
    // The undo that notes the table's writes: the one open on it, else the running
    // statement's, opened on this first write; null outside both.
    WriteUndo* Undo() { return mUndo != nullptr ? mUndo : StatementUndo::OpenFor(*this); }
    // `rec` goes, when it is still there.
    void TakeBackAdd(RecID rec);
    // `rec`, deleted, comes back in its slot with the values it held, when the slot is free.
    void TakeBackDelete(RecID rec, const WriteUndo::OldValue* values, u32 count,
                        const std::vector<smart_ptr<I_Value>>& copies);
    // `rec`, when it is still there, gets the old values back.
    void TakeBackChange(RecID rec, const WriteUndo::OldValue* values, u32 count,
                        const std::vector<smart_ptr<I_Value>>& copies);
    // No record is current and no field carries a change mark.
    void EndTakeBack();
    // Whether a statement of `event` that fails at a later record would leave behind writes
    // that its undo does not follow, which a trial run with them held back finds first.
    bool NeedsTrialRun(ETriggerEvent event) const;

    // The constraint list, its admission and the membership sets.
    u16 FindConstraint(const I_Constraint* constraint) const;
    void CheckNewConstraint(const smart_ptr<I_Constraint>& constraint);
    void RemoveConstraintAt(u16 position, const smart_ptr<I_Constraint>& constraint);
    void DropConstraintAt(const smart_ptr<I_Constraint>& constraint, u16 position);
    // Drops a link's foreign key without dropping the link.
    void DropForeignKeyOf(const I_Link& link);
    bool IsLoadingSchema() const;
    // The field takes the table's ciphers, when it has any, and follows its encryption; or no
    // longer follows it.
    void EnterEncryptableField(I_Unknown& field);
    void LeaveEncryptableField(I_Unknown& field);
    // The storage whose record-slot map takes the table's ciphers; null for all but a system
    // table over separate storage.
    TableStorage_Separate* get_CipheredSlotStorage() const;
    // Walks the stored children of `kind`, as the schema part's own walk does, but a field
    // defined in code that fails to load stops the load. Answers the number of rows found.
    u32 LoadStoredChildren(SchemaKind kind);
    // The slots of the trigger's events, time and granularity take `value`.
    void SetTriggerSlots(const I_Trigger& trigger, I_Trigger* value);

    // Set writes (table_set_writes.cpp). Each works on the live records of its selection only;
    // the checks of a whole selection run before the first record is written.
    smart_ptr<BitSet> LiveRecordsOf(const smart_ptr<Set>& selection);
    // The three deletions answer the number of records they deleted themselves.
    u32 DeleteRecordsCore(const smart_ptr<Set>& selection);
    u32 DeleteRecordsWithStatementTriggers(const smart_ptr<Set>& selection);
    u32 DeleteRecordsByRow(const smart_ptr<Set>& selection);
    // Empties the table in one cut of each file; links and indexes are emptied wholesale.
    void DeleteAllRecords(const BitSet& all);
    void CheckRecordsDeletion(const BitSet& records);
    void UpdateRecordsCore(const smart_ptr<Set>& selection);
    void UpdateRecordsWithStatementTriggers(const smart_ptr<Set>& selection);
    void UpdateRecordsByRow(const smart_ptr<Set>& selection);
    void UpdateRecordsRowLoop(const BitSet& records);
    // The row step of an update of `rec` while another record is current, for the row
    // triggers: `rec` is current while they run, and the current record comes back after.
    void UpdateOtherRecordRow(RecID rec);
    // Runs every constraint check and link cascade of a set update before a value is written.
    void PrepareRecordsUpdate(const BitSet& changed, const smart_ptr<BitSet>& selection);
    // The same for one record of a row-by-row update.
    void PrepareRecordUpdate(const BitSet& changed, RecID rec);

    // Record locks (table_locks.cpp). The lock file comes with the first lock operation that
    // needs it and starts with every record free.
    bool HasLockFile() const;
    void EnsureLockFile();
    smart_ptr<Set> SelectionOrAll(const Set* selection);

    // The table-level stages of `Diagnose` (table_diagnose.cpp).
    bool CheckFieldFiles(I_OStream* stream, const DiagnoseReporter& section);
    bool CheckIndexes(I_OStream* stream, u32 verbosity, const DiagnoseReporter& section);
    bool CheckLinks(I_OStream* stream, u32 verbosity, const DiagnoseReporter& section) const;

    I_DatabaseEx* mDatabase;  // borrowed; null once detached
    smart_ptr<I_TableStorage> mStorage;
    smart_ptr<I_Record> mRecord;
    Record_Imp* mRecordBuffer = nullptr;          // mRecord's own type, which every kind of buffer shares
    ArrayOfSmartPtrs<I_Constraint> mConstraints;  // by kind: a primary key is first
    // Entry i - 1 for user field i: the constraints that hold it; entry j - 1 for constraint j:
    // the user fields it holds.
    std::vector<BitSet> mFieldConstraints;
    std::vector<BitSet> mConstraintFields;
    bool mAcceptConstraints = true;
    ArrayOfSmartPtrs<I_Link> mLinks;
    ArrayOfSmartPtrs<I_FieldEx> mCalculatedFields;  // in the order they were added
    // The fields of a read of some positions, refilled by each read and emptied after it, so
    // that a walk reading a few fields of many records allocates no list per record.
    smart_ptr<FieldExList> mPartialRead;
    bool mPartialReadBusy = false;
    String mName;
    i32 mID;
    u32 mBusy = 0;
    u16 mPseudoFieldCount = 0;
    u16 mNextFieldID = 1;
    // IDs of fields whose rows failed to load: their files stay, so no new field takes them.
    std::vector<u16> mKeptFieldIDs;
    // A line for the diagnosis of each field or constraint that the last load left out.
    std::vector<String> mUnloadedChildren;
    bool mContentsPending = false;
    bool mMark = false;
    bool mIndexMaintenance = true;
    FieldRoles mFieldRoles;
    // Insert, update, delete × before, after × row, statement; borrowed.
    I_Trigger* mTriggers[12] = {};
    RecordLocker mLocker;
    u16 mWriteOwner = kNoLockOwner;
    // The undo of the statement writing into the table, which notes each record write; borrowed.
    WriteUndo* mUndo = nullptr;
    // Moves when a field goes or changes its type: an undo noted before then names the
    // fields by positions that no longer hold them.
    u32 mFieldLayout = 0;
    // The selections of this table's records that live, told of every record that leaves it;
    // borrowed, each leaves before it goes.
    std::vector<RecordWatcher*> mRecordWatchers;
    // While a trial run of a statement's writes holds them back, no trigger of the table fires
    // (nor is one found) and no link passes a change of a key on to the records that refer to it.
    bool mHoldBack = false;
};

// For a scope, the writes of `table` go for the owner of a cursor's record locks, so that the
// records that owner holds stay its to write; the owner before comes back however the scope
// ends. A table of another kind, or no owner, changes nothing.
class WritingForOwner {
public:
    WritingForOwner(I_Table& table, u16 owner)
        : mTable(owner == kNoLockOwner ? nullptr : dynamic_cast<Table*>(&table)) {
        if (mTable != nullptr) mBefore = mTable->ExchangeWriteOwner(owner);
    }
    ~WritingForOwner() {
        if (mTable != nullptr) mTable->ExchangeWriteOwner(mBefore);
    }
    WritingForOwner(const WritingForOwner&) = delete;
    WritingForOwner& operator=(const WritingForOwner&) = delete;

private:
    Table* mTable;
    u16 mBefore = kNoLockOwner;
};

}  // namespace kor
