#pragma once

#include <atomic>
#include <vector>

#include "database/schema/schema_storable.h"
#include "index/index_kinds.h"
#include "index/styles/index_style.h"
#include "kor/field.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/base/foreign_plugin.h"
#include "kshared/values/value.h"
#include "text/crypto/encryptable_imp.h"

namespace kor {

class FldStorage;
class Predicate_Field;

// The rows of the schema's item-kind table where a field keeps its properties.
namespace field_property {
inline constexpr SchemaKind kName = 58;
inline constexpr SchemaKind kType = 59;
inline constexpr SchemaKind kFieldID = 60;
inline constexpr SchemaKind kFieldIndex = 61;
inline constexpr SchemaKind kIndexStyleID = 62;
inline constexpr SchemaKind kNullable = 63;
inline constexpr SchemaKind kIndexed = 64;
inline constexpr SchemaKind kUnique = 65;
inline constexpr SchemaKind kByWords = 67;
inline constexpr SchemaKind kCompressed = 68;
inline constexpr SchemaKind kAutoInc = 69;
inline constexpr SchemaKind kIsMethod = 70;
inline constexpr SchemaKind kMaxLength = 71;
inline constexpr SchemaKind kSegment = 72;
inline constexpr SchemaKind kMethodText = 74;
inline constexpr SchemaKind kDefaultValue = 79;
inline constexpr SchemaKind kIsEncrypted = schema_kind::kFieldIsEncrypted;
inline constexpr SchemaKind kEncryptedExample = schema_kind::kFieldEncryptedExample;
}  // namespace field_property

// Texts of this many characters or more go to the long-text column of a schema row.
inline constexpr i32 kLongSchemaTextLength = 504;

// The ID of a field that works over a table's files without being one of its columns.
inline constexpr u16 kDetachedFieldID = 0xFFFF;

// The base of every column: its name, ID and position, the record buffer of its table, the
// current value with the old value and the default beside it, and the storage that keeps the
// values with its flags word and the master that moves one record's value.
//
// A field borrows its table's record buffer: the table holds the field, never the reverse.
// The flags word lives in the storage; before the storage exists every flag reads as clear.
// Counting and `QueryInterface` belong to the final class (`FieldObject`).
class Field_Imp : public I_FieldEx, public Encryptable_Imp, public I_SchemaStorable_Impl, public ForeignPlugin_imp {
public:
    explicit Field_Imp(String name);
    Field_Imp(const Field_Imp&) = delete;
    Field_Imp& operator=(const Field_Imp&) = delete;

    // A field that its table dropped while a host still holds it has no values and takes no
    // settings: a read, a search or a change through it would reach files that are gone, and a
    // value set on it would go with no record. Its table marks it as it drops it; every such
    // call is then refused with 0x8050B in words that say so. A field replaced by one of another
    // type is not marked: the table still reads it. Hosts may drop on any thread.
    void MarkDropped();
    bool get_IsDropped() const noexcept { return mDropped.load(std::memory_order_relaxed); }
    void RequireNotDropped() const {
        if (get_IsDropped()) ThrowDropped();
    }
    // The fields of `record`, a table's buffer, whose table is going while a host may still
    // hold them: a cursor's rows after Requery or Close, a table let go of. They show no row
    // any more, and every read, search or change through one is refused with 0x8050B in words
    // that say to take the fields again; a value read before stays the host's. A field that
    // the buffer holds for another table is left alone.
    static void MarkTableGone(I_Record& record) noexcept;
    // A field whose table went with its closed database has no records to search and takes no
    // settings either: they would reach files that are closed. Refused with 0x51504 in words
    // that say so; a dropped field as above.
    void RequireInOpenDatabase() const;

    // Set-up.
    void InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                 const smart_ptr<I_PropertyContainer>& properties) override;
    void InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                      const smart_ptr<I_PropertyContainer>& properties) override;
    void InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) override;

    // Identity.
    u16 get_ID() const override { return mID; }
    void put_ID(u16 id) override;
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override;
    u16 get_Position() const override { return mPosition; }
    void put_Position(u16 position) override;
    u32 get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    void put_JoinColumnIndex(u32 index) override { mJoinColumnIndex = index; }
    TmpPartner get_TmpPartner() const override { return mTmpPartner; }
    void put_TmpPartner(TmpPartner partner) override { mTmpPartner = partner; }
    VALUE_TYPE get_Type() const override;
    String get_TypeString(const char* localeName) const override;
    smart_ptr<I_Table> get_Table() const override;
    smart_ptr<I_TableEx> get_TableEx() const override;
    smart_ptr<I_Record> get_Record() const override { return mRecord; }
    smart_ptr<I_PropertyContainer> get_Properties() const override;

    // Flags.
    bool get_IsMethod() const override { return CheckFlags(kFieldMethod); }
    bool get_TempVolume() const override { return CheckFlags(kFieldTempVolume); }
    bool get_Nullable() const override { return CheckFlags(kFieldNullable); }
    void put_Nullable(bool nullable) override;
    bool get_Indexed() const override { return CheckFlags(kFieldIndexed); }
    bool get_Unique() const override { return CheckFlags(kFieldUnique); }
    bool get_AutoInc() const override { return CheckFlags(kFieldAutoInc); }
    u16 get_FixedOnFlags() const override { return 0; }
    u16 get_FixedOffFlags() const override { return kFieldAutoInc; }

    // Index upkeep.
    void put_Indexed(bool indexed) override;
    void put_Unique(bool unique) override;
    void MakeEngineIndex() override;
    void put_IndexedFlag(bool indexed) override;
    void put_UniqueFlag(bool unique) override;
    void AddIndexConstraint(const smart_ptr<I_TableEx>& table) override;
    smart_ptr<I_Constraint> AddTableConstraint(const String& name, EConstraintKind kind, bool temporary,
                                               const smart_ptr<I_PropertyContainer>& properties) override;
    void OpenIndex() override;
    void LoadIndex() override { OpenIndex(); }
    void Reindex() override;
    void AddToIndex(RecID rec) override;
    void RemoveFromIndex(RecID rec, bool useOldValue) override;
    EIndexKind get_IndexKind() const override;
    smart_ptr<I_IndexStyle> get_IndexStyle() const override { return nullptr; }
    void put_IndexStyle(const smart_ptr<I_IndexStyle>&) override {}

    // The value.
    smart_ptr<I_Value> get_DefaultValue() const override { return mDefaultValue; }
    void put_DefaultValue(const smart_ptr<I_Value>& value) override;
    u32 get_MaxLength() const override;
    bool put_MaxLength(u32 length) override;
    u64 get_StorageSize() const override;
    RecID get_CurrentRecID() const override;
    bool get_IsNull() const override {
        if (mTableGone) ThrowDropped();
        return mValue->get_IsNull();
    }
    void put_IsNull(bool isNull, EChangeKind kind) override;
    smart_ptr<I_Value> get_Value() const override {
        if (mTableGone) ThrowDropped();
        return mValue;
    }
    void put_Value(const smart_ptr<I_Value>& value) override;
    smart_ptr<I_Value> get_ValueForChange(EChangeKind kind) override;
    bool get_IsChanged() const override;
    bool put_IsChanged(bool changed) override;
    void CopyValueFrom(const smart_ptr<I_Field>& field) override;
    void AssignDefault() override;
    void ResetValue(EChangeKind kind) override;
    bool get_IsValueChanged() const override;
    EChangeState get_ChangeState() const override { return mChangeState; }
    smart_ptr<I_Value> ConvertValue(const smart_ptr<I_Value>& value) const override;
    smart_ptr<Range> ConvertRange(const smart_ptr<Range>& range) const override;

    // Per record.
    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void ReadRecord(RecID rec) override;
    u32 WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void WriteRecord(RecID rec) override;
    void DeleteRecordValue(RecID rec) override;
    void AddRecordSpace(RecID rec) override;
    void RestoreOldValue(RecID rec) override;
    void OnDeleteRecordFailed(RecID) override {}
    void ReadOldValue(RecID rec) override;
    smart_ptr<I_Value> get_OldValueFor(RecID rec) override;

    // Searches.
    smart_ptr<BitSet> FindLike(const smart_ptr<I_Value>& pattern, UChar escape, const smart_ptr<BitSet>& selection,
                               bool noIndex) override;
    smart_ptr<BitSet> FindRegEx(const smart_ptr<I_Value>& pattern, const smart_ptr<BitSet>& selection,
                                bool noIndex) override;
    bool ValueExists(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, u32* count,
                     bool noIndex) override;
    smart_ptr<BitSet> FindValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                bool noIndex) override;
    smart_ptr<BitSet> FindNotValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                   bool noIndex) override;
    smart_ptr<ArraySet> FindValueAsArraySet(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                            u32 limit, bool noIndex) override;
    RecID FindFirstValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, bool noIndex) override;
    smart_ptr<BitSet> FindRange(const smart_ptr<Range>& range, const smart_ptr<BitSet>& selection,
                                bool noIndex) override;
    smart_ptr<ArraySet> FindRangeAsArraySet(const smart_ptr<Range>& range, const smart_ptr<BitSet>& selection,
                                            u32 limit, bool noIndex) override;
    smart_ptr<BitSet> FindValues(const smart_ptr<ValueList>& values, const smart_ptr<BitSet>& selection,
                                 bool noIndex) override;
    smart_ptr<BitSet> FindRanges(const smart_ptr<RangeList>& ranges, const smart_ptr<BitSet>& selection,
                                 bool noIndex) override;
    smart_ptr<BitSet> FindValuesAndRanges(const smart_ptr<ValueList>& values, const smart_ptr<RangeList>& ranges,
                                          const smart_ptr<BitSet>& selection, bool noIndex) override;
    smart_ptr<BitSet> FindNulls(const smart_ptr<BitSet>& selection) override;
    smart_ptr<BitSet> FindNotNulls(const smart_ptr<BitSet>& selection) override;
    // The records outside `selection` whose value is not NULL.
    smart_ptr<BitSet> FindNotNullsInTable(const smart_ptr<BitSet>& selection) override;
    smart_ptr<BitSet> FindDistinct(const smart_ptr<BitSet>& selection) override;

    // Storage and formula.
    String get_MethodText() const override;
    void put_MethodText(const String& text) override;
    smart_ptr<I_Method> get_Method() const override;
    // Writes a formula's text into the field's schema row, when the field writes its schema.
    void StoreMethodText(const String& text);
    smart_ptr<I_FldStorage> get_Storage() const override { return mStorage; }
    // The storage without a counted copy, for checks made at every record.
    const I_FldStorage* get_StorageObject() const noexcept { return mStorage.get(); }
    smart_ptr<I_FieldEx> get_StorageField() const override;
    void PrepareStorage(bool create) override;
    void ReleaseStorage() override { mStorage = nullptr; }
    // The section "Field: <name> , type <type>": the index's own check, when there is one.
    bool Diagnose(I_OStream* stream, u32 verbosity) override;
    // The index's own check; true for a field without an index.
    bool DiagnoseIndex(I_OStream* stream, u32 verbosity);
    void OnTableEvent() override {}
    void AttachEncryption(I_File* file) override { AttachEncryptionToFile(file, true); }

    // Encryptable_Imp
    SchemaKind ItemKindFromCode(EncryptionProperty code) const override;
    // Closes the storage, tests the key and takes the ciphers made from it, then opens the
    // storage again; a refused key leaves the storage as open as it was before the failure
    // passes on.
    void OpenEncrypted(const EncryptionKey* key) override;
    // Rewrites the data file and an existing index under the present pair: each page is read
    // with the decryptor and written with the encryptor. A missing index is left for
    // `InstallEncryptors`, since the pair is not consistent while this runs.
    void RecodeData() override;
    // Gives the pair to the data file and the index, whose pages are in its form already, and
    // then builds an index that is missing.
    void InstallEncryptors() override;
    // The index's part of the two: classes whose data files differ reuse it.
    void RecodeIndex();
    void InstallIndexEncryptors();

    // The schema row. The save and load of the schema part run the field's record.
    void StoreProperties() override { StoreSchemaRecord(); }
    void LoadProperties() override { LoadSchemaRecord(); }
    // Writes the whole record, when the field has a schema and its table is not temporary.
    virtual void StoreSchemaRecord();
    // Reads the record back. A field defined in code is checked against it; any other is set
    // up from it with the stored ID, position, type and flags. Then the default and the
    // encrypted mark are taken. A failure leaves what was read before it in place.
    virtual void LoadSchemaRecord();
    // Nullable, Indexed, Unique and AutoInc; typed classes add the flags they keep.
    virtual void StoreFlags();
    // The construction flags and properties that the record holds, added to `flags` and
    // `properties`.
    virtual void LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties);
    // Throws 0x8050F with the field name and the property at the first stored property that
    // differs from the field's own. "Indexed" is not compared.
    virtual void CheckProperties();

    // The steps of the set-up, for the typed classes to extend.

    // Binds the field to the table's record buffer, taking the next field ID and the last
    // position when it has no ID yet.
    virtual void put_Table(const smart_ptr<I_Table>& table);
    // `Value` and an empty `OldValue` of the type; the Nullable bit picks the nullable class.
    virtual void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties);
    // Value objects like the source's, RecID and ObjectPtr widened to ULong and OID to LLong.
    virtual void CreateValueLike(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table);
    virtual void CreateStorage(u16 flags);
    virtual void CreateStorageMaster();
    virtual void ApplyProperties(const smart_ptr<I_PropertyContainer>& properties);
    // New value objects and master for the present flags; a default that does not fit the new
    // value is dropped.
    virtual void RebuildValues();
    // The class's fixed bits on; Indexed with Unique; Method when the properties carry a
    // formula; then the fixed-off bits go, and Unique with a forbidden Indexed.
    virtual u16 MakeFlags(u16 requested, const smart_ptr<I_PropertyContainer>& properties) const;
    bool CheckFlags(u16 mask) const { return (Flags() & mask) == mask; }
    // Rewrites every stored value through a helper field of the new length, whose files carry
    // the field's ciphers and settings, then takes its files over. Nothing happens while the
    // files are closed, or for a calculated field.
    virtual void ChangeMaxLength(u32 length);
    // Hands the settings that its files depend on (beyond the ciphers) to the helper field of
    // `ChangeMaxLength`; string fields add their storage encoding.
    virtual void CopySettingsTo(Field_Imp& copy) const;
    // With `mark`, the file's pages are taken to be in the ciphers' form already; without, the
    // caller rewrites them.
    void AttachEncryptionToFile(I_File* file, bool mark);
    // Whether the field, or its table, is encrypted under a key that was not given.
    bool LacksItsKey() const;
    // Gives the file the pair and rewrites its pages into the pair's form; a file that is
    // closed is opened for the pass, one without pages only takes the pair.
    void RecodeFile(I_LogicalFile& file);

    // The records a search visits: those of the selection (null: all) that the table holds.
    smart_ptr<BitSet> RecordsToSearch(const smart_ptr<BitSet>& selection) const;
    // The record-by-record road of every search: the records of the selection (null: every
    // existing record) whose value passes `predicate`, read in ascending order into one value
    // object; with `skipNulls` a NULL value never passes. Null when none does.
    virtual smart_ptr<BitSet> ScanWithPredicate(const smart_ptr<BitSet>& selection,
                                                const smart_ptr<Predicate_Field>& predicate, bool skipNulls);
    // The quick road of a LIKE pattern that is a plain prefix ("abc%"): the records whose text
    // begins with `prefix`, into `found`. Only fields that keep texts have it; the others
    // answer false, and the pattern is then tested as it stands.
    virtual bool FindByPrefix(const smart_ptr<I_Value>& prefix, const smart_ptr<BitSet>& selection, bool noIndex,
                              smart_ptr<BitSet>& found);

protected:
    ~Field_Imp() override;

    // Read for every record written (the index and NULL checks), so kept inline.
    u16 Flags() const { return mStorage ? *mStorage->get_Flags() : 0; }
    FldStorage* get_FldStorage() const;
    // Whether single-property writes go to the schema: the field has one and its table is not
    // temporary.
    bool get_CanWriteSchema() const;
    void WriteSchemaLong(SchemaKind kind, i32 value);
    void WriteSchemaText(SchemaKind kind, const String& text);
    // Writes to the short or the long-text column by the text's length and clears the other,
    // so that a reader finds only the latest text.
    void WriteSchemaTextByLength(I_Schema& schema, SchemaKind kind, const String& text);
    // The short text, else the long one; `found` tells whether either is stored.
    String ReadSchemaText(I_Schema& schema, SchemaKind kind, bool* found = nullptr);
    bool ReadSchemaFlag(I_Schema& schema, SchemaKind kind);
    // "MaxLength", for the binary classes: written with the record, handed to
    // the properties that a field read back is made from, and compared with a field that the
    // code defined (0x8050F). A record without it, written before it was kept, leaves the
    // field's own length.
    void StoreMaxLengthItem();
    void LoadMaxLengthItem(const smart_ptr<I_PropertyContainer>& properties);
    void CheckMaxLengthItem();
    // No default, or a NULL one, leaves the property without text; dates and times are written
    // in one fixed form, so that they read back the same whatever the database's format.
    void StoreDefaultValue(I_Schema& schema);
    void LoadDefaultValue(I_Schema& schema);
    // Remembers a change of the current value: kKeepOldValue keeps the value read from disk
    // in `OldValue`, unless a change before this one has done so.
    void NoteChange(EChangeKind kind);
    I_FldStorageMaster& Master() const;
    [[noreturn]] void ThrowDropped() const;
    // A method field that is not a RecID or OID pseudo-field.
    bool get_IsCalculated() const;
    // A column made like another field, whose storage it shares.
    bool get_IsMirror() const noexcept { return mIsMirror; }
    // The records whose value equals one of `keys` or lies in one of `ranges` (both of the
    // field's type), or with `outside` differs from the single key; NULLs never match.
    smart_ptr<BitSet> ScanFor(const smart_ptr<BitSet>& selection, const std::vector<smart_ptr<I_Value>>& keys,
                              const std::vector<smart_ptr<Range>>& ranges, bool outside);
    // The first `limit` records of the selection, in ascending order, whose value passes.
    smart_ptr<ArraySet> ScanAsArraySet(const smart_ptr<BitSet>& selection, const smart_ptr<Predicate_Field>& predicate,
                                       u32 limit);
    // The index or unique constraint of the table that keeps the field indexed, or null.
    smart_ptr<I_Constraint> FindOwnConstraint(EConstraintKind kind) const;
    // Makes an index or unique constraint over the field and enters it into `table`'s list.
    smart_ptr<I_Constraint> MakeKeyConstraint(EConstraintKind kind, const smart_ptr<I_TableEx>& table,
                                              EConstraintLevel level = kConstraintOfField);
    // The stored Indexed and Unique properties follow the storage's flags.
    void WriteIndexFlags();

    I_Record* mRecord = nullptr;
    smart_ptr<I_FldStorage> mStorage;
    smart_ptr<I_FldStorageMaster> mStorageMaster;
    smart_ptr<I_Value> mValue;
    smart_ptr<I_Value> mOldValue;
    smart_ptr<I_Value> mDefaultValue;
    // What `get_ValueForChange` hands out for `mCheckedOf`, made when it is first asked for
    // after the value was replaced: `mValue` behind the checks of its type, or null for a type
    // that needs none.
    smart_ptr<I_Value> mChecked;
    smart_ptr<I_Value> mCheckedOf;
    EChangeState mChangeState = kValueUnchanged;
    bool mChanged = false;
    u32 mJoinColumnIndex = 0;
    TmpPartner mTmpPartner;
    bool mIsMirror = false;
    std::atomic<bool> mDropped{false};
    bool mTableGone = false;  // implies mDropped
    u16 mID = 0;
    u16 mPosition = 0;
    String mName;
};

// The final class of a field class: counting, and `QueryInterface` over the interfaces every
// field answers followed by those the class adds.
template <class FieldClass, class... Extra>
class FieldObject final : public Unknown_Over<FieldClass, I_Field, I_FieldEx, I_Encryptable, I_EncryptableEx,
                                              Encryptable_Imp, I_SchemaStorable, I_ForeignPlugin, Extra...> {
public:
    using Unknown_Over<FieldClass, I_Field, I_FieldEx, I_Encryptable, I_EncryptableEx, Encryptable_Imp,
                       I_SchemaStorable, I_ForeignPlugin, Extra...>::Unknown_Over;
};

// Both fields keep their values in the same storage object.
bool FieldsShareStorage(const I_FieldEx* a, const I_FieldEx* b);
// A method field other than the RecID and OID pseudo-fields.
bool IsCalculatedField(smart_ptr<I_FieldEx> field);
// The first constraint of `table` of `kind` that concerns exactly `field`, or null.
smart_ptr<I_Constraint> FindFieldConstraint(const smart_ptr<I_Table>& table, EConstraintKind kind,
                                            const smart_ptr<I_FieldEx>& field);

}  // namespace kor
