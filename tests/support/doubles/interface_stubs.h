/*
 * Supplies overrides that throw, so that a class derived from one of these stubs writes just the
 * operations its test reaches. A call through the interface lands in the double's own override if
 * there is one; otherwise `NotInDouble` leaves before an argument is read or any state changes.
 * The stubs keep no data and do not forward to one another, so answering one operation leaves its
 * near relatives throwing. Field and table have a stub each, while the two storage stubs take
 * their common operations from one template.
 */
#pragma once

// Bases for test doubles of fields, tables and their storages: every operation throws
// `NotInDouble`, so that a double overrides only what the code under test may call and any
// other call fails the test loudly. Counting and `QueryInterface` are the double's own.

#include <stdexcept>

#include "index/index.h"
#include "kor/field.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/values/value.h"
#include "storage/pages/lock_file.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace kor::test {

// It derives from std::logic_error and not from `xException`, so `CodeOf` and `FailureOf` let it
// pass to the test instead of reporting a code. `RunWithinAddressSpace` does catch it, and the
// child then ends with 1, just as when its body answers false. Code under test that catches
// std::exception, or everything, can swallow it too, and the call then goes unnoticed.
struct NotInDouble : std::logic_error {
    // The text is the same for every operation and so does not tell which one was reached; a
    // debugger stopped in this constructor shows the caller.
    NotInDouble() : std::logic_error("an operation the double does not answer") {}
};

// A double keeps its own values and counters; a counter raised in one of the const getters has to
// be mutable. Its overrides must repeat the signature exactly, constness included. Marked
// `override`, a slip does not compile; without the mark it makes a new function, and the call
// through the interface still throws.
class Stub_FieldEx : public I_FieldEx {
public:
    u16 get_ID() const override { throw NotInDouble(); }
    // The result is a reference, so an override has to return a string that outlives the call,
    // such as a member of the double. A local string would leave the caller with a dangling
    // reference.
    const String& get_Name() const override { throw NotInDouble(); }
    void put_Name(const String& name) override { throw NotInDouble(); }
    VALUE_TYPE get_Type() const override { throw NotInDouble(); }
    String get_TypeString(const char* localeName) const override { throw NotInDouble(); }
    // `FieldLeaf::get_Table` passes its caller on to this operation and not to `get_TableEx`. A
    // double that answers only one of the two still throws for the other.
    smart_ptr<I_Table> get_Table() const override { throw NotInDouble(); }
    smart_ptr<I_PropertyContainer> get_Properties() const override { throw NotInDouble(); }
    smart_ptr<I_Value> get_DefaultValue() const override { throw NotInDouble(); }
    void put_DefaultValue(const smart_ptr<I_Value>& value) override { throw NotInDouble(); }
    String get_MethodText() const override { throw NotInDouble(); }
    void put_MethodText(const String& text) override { throw NotInDouble(); }
    smart_ptr<I_IndexStyle> get_IndexStyle() const override { throw NotInDouble(); }
    void put_IndexStyle(const smart_ptr<I_IndexStyle>& style) override { throw NotInDouble(); }
    bool get_IsMethod() const override { throw NotInDouble(); }
    bool get_TempVolume() const override { throw NotInDouble(); }
    bool get_Nullable() const override { throw NotInDouble(); }
    void put_Nullable(bool nullable) override { throw NotInDouble(); }
    bool get_Indexed() const override { throw NotInDouble(); }
    void put_Indexed(bool indexed) override { throw NotInDouble(); }
    bool get_Unique() const override { throw NotInDouble(); }
    void put_Unique(bool unique) override { throw NotInDouble(); }
    bool get_AutoInc() const override { throw NotInDouble(); }
    u32 get_MaxLength() const override { throw NotInDouble(); }
    // This and `put_IsChanged` are the setters of this class that answer a bool, so an override
    // with an empty body, enough for the void setters, is not enough here.
    bool put_MaxLength(u32 length) override { throw NotInDouble(); }
    u64 get_StorageSize() const override { throw NotInDouble(); }
    RecID get_CurrentRecID() const override { throw NotInDouble(); }
    // `FieldLeaf` does not come here: it asks the value from `get_Value` whether it is NULL. A
    // double that marks NULL only in this answer would still be read as holding a value.
    bool get_IsNull() const override { throw NotInDouble(); }
    void put_IsNull(bool isNull, EChangeKind kind) override { throw NotInDouble(); }
    // `FieldLeaf` calls this on every evaluation, and for RecID 0 it is the only field operation
    // it needs. It reads through the pointer at once, so the override must answer a value object
    // even for NULL, one whose own `get_IsNull` is true. `ValueText` is more lenient and writes a
    // null pointer as NULL too.
    smart_ptr<I_Value> get_Value() const override { throw NotInDouble(); }
    void put_Value(const smart_ptr<I_Value>& value) override { throw NotInDouble(); }
    smart_ptr<I_Value> get_ValueForChange(EChangeKind kind) override { throw NotInDouble(); }
    bool get_IsChanged() const override { throw NotInDouble(); }
    bool put_IsChanged(bool changed) override { throw NotInDouble(); }
    void CopyValueFrom(const smart_ptr<I_Field>& field) override { throw NotInDouble(); }
    void AssignDefault() override { throw NotInDouble(); }
    void ResetValue(EChangeKind kind) override { throw NotInDouble(); }
    // None of the searches from here on is worked out from another. A double that answers
    // `FindValue` still throws for `FindNotValue` and for `FindValueAsArraySet`, so each form that
    // the code under test may choose needs its own override.
    smart_ptr<BitSet> FindLike(const smart_ptr<I_Value>& pattern, UChar escape, const smart_ptr<BitSet>& selection,
                               bool noIndex) override {
        throw NotInDouble();
    }
    smart_ptr<BitSet> FindRegEx(const smart_ptr<I_Value>& pattern, const smart_ptr<BitSet>& selection,
                                bool noIndex) override {
        throw NotInDouble();
    }
    // The throw comes before `count` is written, so the caller's variable keeps what it held. An
    // override has two results to give, the bool and the count.
    bool ValueExists(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, u32* count,
                     bool noIndex) override {
        throw NotInDouble();
    }
    smart_ptr<BitSet> FindValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                bool noIndex) override {
        throw NotInDouble();
    }
    smart_ptr<BitSet> FindNotValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                   bool noIndex) override {
        throw NotInDouble();
    }
    smart_ptr<ArraySet> FindValueAsArraySet(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                            u32 limit, bool noIndex) override {
        throw NotInDouble();
    }
    RecID FindFirstValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, bool noIndex) override {
        throw NotInDouble();
    }
    smart_ptr<BitSet> FindRange(const smart_ptr<Range>& range, const smart_ptr<BitSet>& selection,
                                bool noIndex) override {
        throw NotInDouble();
    }
    smart_ptr<ArraySet> FindRangeAsArraySet(const smart_ptr<Range>& range, const smart_ptr<BitSet>& selection,
                                            u32 limit, bool noIndex) override {
        throw NotInDouble();
    }
    smart_ptr<BitSet> FindValues(const smart_ptr<ValueList>& values, const smart_ptr<BitSet>& selection,
                                 bool noIndex) override {
        throw NotInDouble();
    }
    smart_ptr<BitSet> FindRanges(const smart_ptr<RangeList>& ranges, const smart_ptr<BitSet>& selection,
                                 bool noIndex) override {
        throw NotInDouble();
    }
    // Values and ranges arrive in one call, which is not split into `FindValues` and `FindRanges`.
    // A double that has those two needs this one as well when the code under test passes both
    // lists together.
    smart_ptr<BitSet> FindValuesAndRanges(const smart_ptr<ValueList>& values, const smart_ptr<RangeList>& ranges,
                                          const smart_ptr<BitSet>& selection, bool noIndex) override {
        throw NotInDouble();
    }
    smart_ptr<BitSet> FindNulls(const smart_ptr<BitSet>& selection) override { throw NotInDouble(); }
    smart_ptr<BitSet> FindNotNulls(const smart_ptr<BitSet>& selection) override { throw NotInDouble(); }
    smart_ptr<BitSet> FindNotNullsInTable(const smart_ptr<BitSet>& selection) override { throw NotInDouble(); }
    smart_ptr<BitSet> FindDistinct(const smart_ptr<BitSet>& selection) override { throw NotInDouble(); }
    bool Diagnose(I_OStream* stream, u32 verbosity) override { throw NotInDouble(); }
    void Reindex() override { throw NotInDouble(); }
    // `InitDetached` takes the same parameters in the same order, so the compiler cannot notice a
    // double that overrides the wrong one of the pair; the mistake shows only when the call
    // throws.
    void InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                 const smart_ptr<I_PropertyContainer>& properties) override {
        throw NotInDouble();
    }
    void InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                      const smart_ptr<I_PropertyContainer>& properties) override {
        throw NotInDouble();
    }
    void InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) override {
        throw NotInDouble();
    }
    void put_ID(u16 id) override { throw NotInDouble(); }
    u16 get_Position() const override { throw NotInDouble(); }
    void put_Position(u16 position) override { throw NotInDouble(); }
    u32 get_JoinColumnIndex() const override { throw NotInDouble(); }
    TmpPartner get_TmpPartner() const override { throw NotInDouble(); }
    void put_TmpPartner(TmpPartner) override { throw NotInDouble(); }
    void put_JoinColumnIndex(u32 index) override { throw NotInDouble(); }
    u16 get_FixedOnFlags() const override { throw NotInDouble(); }
    u16 get_FixedOffFlags() const override { throw NotInDouble(); }
    smart_ptr<I_TableEx> get_TableEx() const override { throw NotInDouble(); }
    smart_ptr<I_Record> get_Record() const override { throw NotInDouble(); }
    smart_ptr<I_FldStorage> get_Storage() const override { throw NotInDouble(); }
    smart_ptr<I_FieldEx> get_StorageField() const override { throw NotInDouble(); }
    smart_ptr<I_Method> get_Method() const override { throw NotInDouble(); }
    void PrepareStorage(bool create) override { throw NotInDouble(); }
    void ReleaseStorage() override { throw NotInDouble(); }
    void MakeEngineIndex() override { throw NotInDouble(); }
    // Separate from `put_Indexed`, as `put_UniqueFlag` is from `put_Unique`. A double that keeps a
    // single flag has to set it from both operations if the code under test uses both.
    void put_IndexedFlag(bool indexed) override { throw NotInDouble(); }
    void put_UniqueFlag(bool unique) override { throw NotInDouble(); }
    void AddIndexConstraint(const smart_ptr<I_TableEx>& table) override { throw NotInDouble(); }
    smart_ptr<I_Constraint> AddTableConstraint(const String& name, EConstraintKind kind, bool temporary,
                                               const smart_ptr<I_PropertyContainer>& properties) override {
        throw NotInDouble();
    }
    void OpenIndex() override { throw NotInDouble(); }
    void LoadIndex() override { throw NotInDouble(); }
    void AddToIndex(RecID rec) override { throw NotInDouble(); }
    void RemoveFromIndex(RecID rec, bool useOldValue) override { throw NotInDouble(); }
    EIndexKind get_IndexKind() const override { throw NotInDouble(); }
    void OnTableEvent() override { throw NotInDouble(); }
    bool get_IsValueChanged() const override { throw NotInDouble(); }
    EChangeState get_ChangeState() const override { throw NotInDouble(); }
    // For a RecID other than 0 `FieldLeaf` takes `get_Value`, clones it and passes the clone here,
    // so an override has to fill `value` in place; the number it answers is ignored there.
    // `storedReads` goes up before this call, so it counts a read that ends in the throw as well.
    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override { throw NotInDouble(); }
    void ReadRecord(RecID rec) override { throw NotInDouble(); }
    u32 WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) override { throw NotInDouble(); }
    void WriteRecord(RecID rec) override { throw NotInDouble(); }
    void DeleteRecordValue(RecID rec) override { throw NotInDouble(); }
    void AddRecordSpace(RecID rec) override { throw NotInDouble(); }
    void RestoreOldValue(RecID rec) override { throw NotInDouble(); }
    // When the call comes from inside a catch block, the `NotInDouble` thrown here leaves that
    // block in place of the error being handled, and a test that expects the code of that error
    // does not get it.
    void OnDeleteRecordFailed(RecID rec) override { throw NotInDouble(); }
    void ReadOldValue(RecID rec) override { throw NotInDouble(); }
    smart_ptr<I_Value> get_OldValueFor(RecID rec) override { throw NotInDouble(); }
    smart_ptr<I_Value> ConvertValue(const smart_ptr<I_Value>& value) const override { throw NotInDouble(); }
    smart_ptr<Range> ConvertRange(const smart_ptr<Range>& range) const override { throw NotInDouble(); }
    void AttachEncryption(I_File* file) override { throw NotInDouble(); }
};

// `TestConditionCompiler` itself only notes the address of the table it is given, so a double
// passes through it without any override unless a taught builder calls the table.
// `ScopedFormulaCompiler` needs more: it looks up columns by name.
class Stub_TableEx : public I_TableEx {
public:
    i32 get_ID() const override { throw NotInDouble(); }
    const String& get_Name() const override { throw NotInDouble(); }
    void put_Name(const String& name) override { throw NotInDouble(); }
    smart_ptr<I_Database> get_Database() const override { throw NotInDouble(); }
    bool get_IsSystem() const override { throw NotInDouble(); }
    bool get_IsTemporary() const override { throw NotInDouble(); }
    u64 get_Size() const override { throw NotInDouble(); }
    u16 get_FieldCount() const override { throw NotInDouble(); }
    // For the text "a + 5" `CompileFormula` calls this once, with "a", since 5 becomes a constant.
    // An override should answer null for a name it does not know: null is what leads to the
    // `xMethodError` that tests of unknown columns look for, whereas a throw from here leaves the
    // compiler as `NotInDouble`.
    smart_ptr<I_Field> get_Field(const String& name) const override { throw NotInDouble(); }
    // A derived class that declares `get_Field` hides every inherited overload of that name. A
    // double that overrides only the lookup by name therefore cannot be asked by position through
    // its own type without a using-declaration, while a call through the interface still arrives
    // here and throws.
    smart_ptr<I_Field> get_Field(u16 position) const override { throw NotInDouble(); }
    smart_ptr<I_Field> AddField(const String& name, VALUE_TYPE type, u16 attributes,
                                const smart_ptr<I_PropertyContainer>& properties) override {
        throw NotInDouble();
    }
    void DropField(const smart_ptr<I_Field>& field) override { throw NotInDouble(); }
    smart_ptr<I_Field> ChangeFieldType(const smart_ptr<I_Field>& field, VALUE_TYPE type, u16 attributes,
                                       const smart_ptr<I_PropertyContainer>& properties) override {
        throw NotInDouble();
    }
    // Asked separately from `get_PhysicalRecordCount`, and the table storage has the same two
    // questions. The table stub does not pass them on to its storage, so a test with doubles of
    // both has to keep the four answers in step.
    u32 get_RecordCount() const override { throw NotInDouble(); }
    u32 get_PhysicalRecordCount() const override { throw NotInDouble(); }
    bool IsRecordExists(RecID rec) const override { throw NotInDouble(); }
    bool IsFirstRecord() const override { throw NotInDouble(); }
    bool IsLastRecord() const override { throw NotInDouble(); }
    RecID get_RecID() const override { throw NotInDouble(); }
    void put_RecID(RecID rec) override { throw NotInDouble(); }
    u64 get_OID() const override { throw NotInDouble(); }
    void put_OID(u64 oid) override { throw NotInDouble(); }
    bool FirstRecord() override { throw NotInDouble(); }
    bool LastRecord() override { throw NotInDouble(); }
    bool NextRecord() override { throw NotInDouble(); }
    bool PrevRecord() override { throw NotInDouble(); }
    void SetBlank(EChangeKind kind) override { throw NotInDouble(); }
    RecID AddRecord() override { throw NotInDouble(); }
    void UpdateRecord(RecID rec) override { throw NotInDouble(); }
    void DeleteRecord(RecID rec) override { throw NotInDouble(); }
    void UpdateRecords(const smart_ptr<Set>& selection) override { throw NotInDouble(); }
    void DeleteRecords(const smart_ptr<Set>& selection) override { throw NotInDouble(); }
    // Void operations throw too, rather than quietly doing nothing. A double that should let a
    // flush pass needs an override, be it an empty one or a counting one like `FakeSchema::Flush`.
    void Flush() override { throw NotInDouble(); }
    bool get_IndexMaintenance() const override { throw NotInDouble(); }
    void put_IndexMaintenance(bool maintain) override { throw NotInDouble(); }
    smart_ptr<BitSet> SelectAllRecords() override { throw NotInDouble(); }
    smart_ptr<BitSet> MakeEmptySelection() override { throw NotInDouble(); }
    smart_ptr<BitSet> SelectAllRecordsExcept(const smart_ptr<BitSet>& records) override { throw NotInDouble(); }
    // The form below, for a single field, does not build a `SortOrder` and come here. A double
    // that wants one piece of sorting code behind both has to take that step in its own override.
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const SortOrder& order) override { throw NotInDouble(); }
    smart_ptr<ArraySet> Sort(const smart_ptr<Set>& selection, const smart_ptr<I_Field>& field,
                             bool ascending) override {
        throw NotInDouble();
    }
    u16 get_LinkCount() const override { throw NotInDouble(); }
    smart_ptr<I_Link> get_Link(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_Link> get_Link(u16 position) const override { throw NotInDouble(); }
    // The throw is not a refused lock. Code that deals with a refusal is reached only when an
    // override returns the `LockResult` that says so; the same holds for `LockRecords`.
    LockResult LockRecord(RecID rec, LockMode mode, u16 owner) override { throw NotInDouble(); }
    bool UnlockRecord(RecID rec, u16 owner) override { throw NotInDouble(); }
    LockMode get_LockMode(RecID rec) override { throw NotInDouble(); }
    bool IsRecordWritable(RecID rec) override { throw NotInDouble(); }
    smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner) override {
        throw NotInDouble();
    }
    LockResult LockRecords(const smart_ptr<Set>& selection, LockMode mode, u16 owner, bool withSources) override {
        throw NotInDouble();
    }
    bool UnlockRecords(const smart_ptr<Set>& selection, u16 owner, bool withSources) override { throw NotInDouble(); }
    void Compact() override { throw NotInDouble(); }
    void Defragment() override { throw NotInDouble(); }
    void Reindex() override { throw NotInDouble(); }
    bool Diagnose(I_OStream* stream, u32 verbosity) override { throw NotInDouble(); }
    void Dump(const smart_ptr<I_Location>& location, EDumpKind kind, EDumpData data, bool formatted, ELineEnd lineEnd,
              const char* encoding) override {
        throw NotInDouble();
    }
    void LoadDump(const smart_ptr<I_Location>& location, EDumpKind kind, const char* encoding) override {
        throw NotInDouble();
    }
    // `options` points to a const container, here and in `Import`, unlike the `properties` of
    // `AddField`. An override that leaves out that inner const has a different signature and does
    // not take the place of this one.
    void Export(u32 kind, const smart_ptr<I_Location>& location,
                const smart_ptr<const I_PropertyContainer>& options) override {
        throw NotInDouble();
    }
    u32 Import(u32 kind, const smart_ptr<I_Location>& location, const smart_ptr<const I_PropertyContainer>& options,
               u32 maxRecords) override {
        throw NotInDouble();
    }
    smart_ptr<I_DatabaseEx> get_DatabaseEx() const override { throw NotInDouble(); }
    void DetachFromDatabase() override { throw NotInDouble(); }
    u16 get_PseudoFieldCount() const override { throw NotInDouble(); }
    smart_ptr<I_TableStorage> get_Storage() const override { throw NotInDouble(); }
    void put_Storage(const smart_ptr<I_TableStorage>& storage) override { throw NotInDouble(); }
    smart_ptr<I_Record> get_Record() const override { throw NotInDouble(); }
    bool get_IsStatic() const override { throw NotInDouble(); }
    bool get_IsBusy() const override { throw NotInDouble(); }
    void put_IsBusy(bool busy) override { throw NotInDouble(); }
    bool get_Mark() const override { throw NotInDouble(); }
    void put_Mark(bool mark) override { throw NotInDouble(); }
    void TouchStorage() override { throw NotInDouble(); }
    // Not derived from `get_Field`, though one object can serve both: an `I_FieldEx` is also an
    // `I_Field`, as the casts in `FieldLeaf` show. A double whose callers use both lookups
    // overrides both and returns the same field from each.
    smart_ptr<I_FieldEx> get_FieldEx(const String& name) const override { throw NotInDouble(); }
    smart_ptr<I_FieldEx> get_FieldEx(u16 position) const override { throw NotInDouble(); }
    smart_ptr<I_Field> get_FieldByID(u16 id) const override { throw NotInDouble(); }
    u16 get_NextFieldID() override { throw NotInDouble(); }
    smart_ptr<I_FieldEx> AddFieldEx(const String& name, VALUE_TYPE type, u16 attributes,
                                    const smart_ptr<I_PropertyContainer>& properties) override {
        throw NotInDouble();
    }
    void AttachField(const smart_ptr<I_Field>& field) override { throw NotInDouble(); }
    void AddLink(const smart_ptr<I_Link>& link) override { throw NotInDouble(); }
    void RemoveLink(const smart_ptr<I_Link>& link) override { throw NotInDouble(); }
    void RemoveAllLinks() override { throw NotInDouble(); }
    smart_ptr<I_Constraint> get_PrimaryKey() const override { throw NotInDouble(); }
    smart_ptr<I_Constraint> CreateConstraint(const String& name, EConstraintKind kind, bool temporary,
                                             const smart_ptr<I_PropertyContainer>& properties) override {
        throw NotInDouble();
    }
    bool IsConstraintNameFree(const String& name) const override { throw NotInDouble(); }
    // The moves that take a set of fields stand apart from those without one. A double that
    // answers `NextRecord()` alone still throws as soon as the code under test passes `fields`.
    bool FirstRecord(const smart_ptr<BitSet>& fields) override { throw NotInDouble(); }
    bool LastRecord(const smart_ptr<BitSet>& fields) override { throw NotInDouble(); }
    bool NextRecord(const smart_ptr<BitSet>& fields) override { throw NotInDouble(); }
    bool PrevRecord(const smart_ptr<BitSet>& fields) override { throw NotInDouble(); }
    void put_RecID(RecID rec, const smart_ptr<BitSet>& fields) override { throw NotInDouble(); }
    // `AddRecord`, this and `AddRecordRow` do not call one another. A double that answers more
    // than one of them needs a common counter behind them if the RecIDs it gives are not to
    // repeat.
    RecID AddRecordCore() override { throw NotInDouble(); }
    RecID AddRecordRow() override { throw NotInDouble(); }
    void UpdateRecordRow(RecID rec) override { throw NotInDouble(); }
    // The throw does not stand for a table without triggers. A double whose callers look for one
    // needs this override even when it has no trigger to give.
    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent event, ETriggerTime time, bool forEachRow) const override {
        throw NotInDouble();
    }
    void CheckTriggerSlot(const smart_ptr<I_Trigger>& trigger) override { throw NotInDouble(); }
    void AddTrigger(const smart_ptr<I_Trigger>& trigger) override { throw NotInDouble(); }
    void RemoveTrigger(const smart_ptr<I_Trigger>& trigger) override { throw NotInDouble(); }
};

// The storage operations, for a stub of an interface that derives from I_Storage.
template <class Face>
class Stub_StorageOf : public Face {
public:
    // `Face` is the base of the template and not a neighbour of it, so these overrides fill the
    // operations that `Face` inherits, and a derived stub adds only what its own interface brings.
    // A `Face` that lacks one of them does not compile, because of `override`.
    bool get_Exists() const override { throw NotInDouble(); }
    bool get_IsOpen() const override { throw NotInDouble(); }
    bool get_IsReadOnly() const override { throw NotInDouble(); }
    u64 get_Size() const override { throw NotInDouble(); }
    void Create() override { throw NotInDouble(); }
    void Open() override { throw NotInDouble(); }
    // Destructors are noexcept unless declared otherwise, so a throw that escapes from one ends
    // the whole test process through std::terminate instead of failing one test. If the owner of a
    // double closes its storage while being destroyed, the double has to override this.
    void Close() override { throw NotInDouble(); }
    void Flush() override { throw NotInDouble(); }
    void ThrowOut() override { throw NotInDouble(); }
};

// `Stub_StorageOf<I_TableStorage>` and `Stub_StorageOf<I_FldStorage>` are unrelated classes
// despite the common template. Helper code meant for doubles of both has to take an `I_Storage` or
// be a template itself.
class Stub_TableStorage : public Stub_StorageOf<I_TableStorage> {
public:
    u32 get_RecordCount() const override { throw NotInDouble(); }
    void Truncate(RecID last) override { throw NotInDouble(); }
    u32 get_PhysicalRecordCount() const override { throw NotInDouble(); }
    bool get_IsSystem() const override { throw NotInDouble(); }
    u32 get_TableKind() const override { throw NotInDouble(); }
    EStorageType get_StorageType() const override { throw NotInDouble(); }
    smart_ptr<I_Table> get_Table() const override { throw NotInDouble(); }
    smart_ptr<Lock_File> get_LockFile(bool create) override { throw NotInDouble(); }
    // An override can hand out files that fail on purpose, since `FaultyFile::Make` answers the
    // same pointer type. Their plan is shared: with `failAt` 3 and two such files, the third
    // transfer counted over both fails, whichever file makes it.
    smart_ptr<I_File> MakeFile(EFileKind kind, u16 index, EStorageType storageType, bool forIndexes,
                               bool onExtraVolume) override {
        throw NotInDouble();
    }
    void AddRecord(RecID rec) override { throw NotInDouble(); }
    RecID RemoveRecord(RecID rec) override { throw NotInDouble(); }
    // The moves answer a RecID here and a bool in the table, so a table double that rests on a
    // storage double has to turn one into the other. `FieldLeaf` takes RecID 0 for the value being
    // written, so a stored record meant for it needs another number.
    RecID FirstRecord() override { throw NotInDouble(); }
    RecID LastRecord() override { throw NotInDouble(); }
    RecID NextRecord() override { throw NotInDouble(); }
    RecID PrevRecord() override { throw NotInDouble(); }
    RecID GoToRecord(RecID rec) override { throw NotInDouble(); }
    bool IsRecordExists(RecID rec) const override { throw NotInDouble(); }
    RecID GetFreeRecID() override { throw NotInDouble(); }
    smart_ptr<BitSet> SelectAllRecords() override { throw NotInDouble(); }
    void KeepRange(u32 first, u32 last) override { throw NotInDouble(); }
    void KeepPositions(const smart_ptr<Set>& positions) override { throw NotInDouble(); }
};

class Stub_FldStorage : public Stub_StorageOf<I_FldStorage> {
public:
    // A storage double that holds its field by a counted pointer, while the field double holds the
    // storage the same way for its `get_Storage`, makes a ring whose counts never reach zero. One
    // side has to hold a plain pointer or let go before the test ends.
    smart_ptr<I_FieldEx> get_Field() const override { throw NotInDouble(); }
    // An override returns the address of flags that live as long as the caller may use them. The
    // pointer is not const, so flags can change through it with no call to `SetFlags` or
    // `ClearFlags`, and a double that counts those calls misses such writes.
    u16* get_Flags() override { throw NotInDouble(); }
    void SetFlags(u16 mask) override { throw NotInDouble(); }
    void ClearFlags(u16 mask) override { throw NotInDouble(); }
    u16 get_FieldPosition() const override { throw NotInDouble(); }
    void DeleteFiles() override { throw NotInDouble(); }
    smart_ptr<I_LogicalFile> get_DataFile() const override { throw NotInDouble(); }
    smart_ptr<I_LogicalFile> get_AuxFile() const override { throw NotInDouble(); }
    smart_ptr<FileOfBits> get_NullFile() const override { throw NotInDouble(); }
    void SetNullable() override { throw NotInDouble(); }
    void ClearNullable() override { throw NotInDouble(); }
    // The throw is the same whether `create` is true or false, so it says nothing about an index
    // being there. A double that tells the two cases apart has to look at `create` itself.
    smart_ptr<I_Index> get_Index(bool create) override { throw NotInDouble(); }
    void SetIndexed() override { throw NotInDouble(); }
    void ClearIndexed() override { throw NotInDouble(); }
    void Reindex() override { throw NotInDouble(); }
    void SetUnique() override { throw NotInDouble(); }
    void ClearUnique() override { throw NotInDouble(); }
    void ThrowOutIndex() override { throw NotInDouble(); }
    // This storage is told its count, while the table storage is asked for one through
    // `get_RecordCount`. Nothing ties the two, so a test that uses both doubles makes them agree
    // itself.
    void put_RecordCount(u32 slots) override { throw NotInDouble(); }
};

}  // namespace kor::test

#pragma GCC diagnostic pop
