#pragma once

#include "kor/constraint.h"
#include "kshared/base/api.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/props/link_rules.h"
#include "kshared/values/range.h"

namespace kor {

class ArraySet;
class BitSet;
class I_File;
class I_FldStorage;
class I_Field;
class I_IndexStyle;
class I_Method;
class I_OStream;
class I_PropertyContainer;
class I_Record;
class I_Table;
class I_TableEx;
class I_Value;

// The kind of index a field asks the index factory for.
enum class EIndexKind : u32;

// The flags word of a field, kept by its storage. Each field class fixes some bits on and
// others off; a request against those is ignored.
enum EFieldFlags : u16 {
    kFieldNoFlags = 0,
    kFieldNullable = 0x0001,
    kFieldIndexed = 0x0002,
    kFieldUnique = 0x0004,       // implies an index
    kFieldByWords = 0x0008,      // string fields indexed by their words
    kFieldCompressed = 0x0010,   // BLOB, Text and Picture values kept compressed
    kFieldMethod = 0x0020,       // calculated: nothing stored
    kFieldAutoInc = 0x0040,      // identity: a ULong whose value is its record's RecID
    kFieldRecIDMirror = 0x0080,  // a calculated mirror of a RecID field
    kFieldTempVolume = 0x0100,   // files in the volume of temporary tables; never in the schema
};

// How a change of the current value treats the value on disk: kKeepOldValue remembers it,
// so that the old key can leave the index.
enum EChangeKind : u32 {
    kChangeWithoutOldValue = 1,
    kKeepOldValue = 2,
};

// Where the current value stands against the record it was read from.
enum EChangeState : u32 {
    kValueUnchanged = 0,
    kValueChangedWithoutOld = 1,
    kValueChangedWithOld = 2,
};

using FieldList = ArrayOfSmartPtrs<I_Field>;

class I_FieldEx;

// The temporary partner word of a field. While a whole database is loaded, copied or
// converted, record references travel through temporary fields, and this word ties each field
// to the one that carries or receives its values. It lives only in memory, is clear when a
// field is made, and never owns the field it names.
class TmpPartner {
public:
    enum Kind : u8 {
        kNone,          // an ordinary field
        kTmpKeyField,   // this field is a table's temporary key field
        kFoundByName,   // a temporary pointer field whose key field is found by name
        kPartnerField,  // the field that carries or receives this field's values
    };

    constexpr TmpPartner() = default;
    static constexpr TmpPartner TmpKeyField() { return TmpPartner(kTmpKeyField, nullptr); }
    static constexpr TmpPartner FoundByName() { return TmpPartner(kFoundByName, nullptr); }
    // Null gives no partner.
    static constexpr TmpPartner Field(I_FieldEx* field) {
        return field ? TmpPartner(kPartnerField, field) : TmpPartner();
    }

    constexpr Kind get_Kind() const { return mKind; }
    // The partner field; null for every other kind.
    constexpr I_FieldEx* get_Field() const { return mField; }
    constexpr bool get_IsSet() const { return mKind != kNone; }
    constexpr bool operator==(const TmpPartner&) const = default;

private:
    constexpr TmpPartner(Kind kind, I_FieldEx* field) : mKind(kind), mField(field) {}

    Kind mKind = kNone;
    I_FieldEx* mField = nullptr;
};

// A column of a table, as a host sees it: its description, its flags, the current value of
// the record in the table's buffer, and searches over its values.
//
// The searches take a selection (null: every existing record of the table) and `noIndex`,
// which makes them scan the records even when the field has an index. They answer the
// matching records, or null when none matches; a NULL value never matches a value.
class I_Field : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 601;

    // Unique within the table; 0 until the field is bound to one.
    virtual u16 get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    // A name that differs only in letter case changes nothing; a name another field of the
    // table has is refused.
    virtual void put_Name(const String& name) = 0;
    virtual VALUE_TYPE get_Type() const = 0;
    // The type's name in a locale ("en_US").
    virtual String get_TypeString(const char* localeName) const = 0;
    virtual smart_ptr<I_Table> get_Table() const = 0;
    // The field's settings as properties: lengths, precision, rules of an ObjectPtr ...
    virtual smart_ptr<I_PropertyContainer> get_Properties() const = 0;

    // The default value, or null.
    virtual smart_ptr<I_Value> get_DefaultValue() const = 0;
    virtual void put_DefaultValue(const smart_ptr<I_Value>& value) = 0;
    // The formula of a calculated field; empty for a stored field, which refuses one (0x0A000).
    virtual String get_MethodText() const = 0;
    virtual void put_MethodText(const String& text) = 0;
    virtual smart_ptr<I_IndexStyle> get_IndexStyle() const = 0;
    virtual void put_IndexStyle(const smart_ptr<I_IndexStyle>& style) = 0;

    virtual bool get_IsMethod() const = 0;
    virtual bool get_TempVolume() const = 0;
    virtual bool get_Nullable() const = 0;
    virtual void put_Nullable(bool nullable) = 0;
    virtual bool get_Indexed() const = 0;
    virtual void put_Indexed(bool indexed) = 0;
    virtual bool get_Unique() const = 0;
    virtual void put_Unique(bool unique) = 0;
    virtual bool get_AutoInc() const = 0;
    // Characters of a text field, bytes of a binary one, the byte size of others.
    virtual u32 get_MaxLength() const = 0;
    virtual bool put_MaxLength(u32 length) = 0;
    // The bytes the field's files take.
    virtual u64 get_StorageSize() const = 0;

    // The current value belongs to this record of the table's buffer.
    virtual RecID get_CurrentRecID() const = 0;
    virtual bool get_IsNull() const = 0;
    virtual void put_IsNull(bool isNull, EChangeKind kind) = 0;
    // The current value, for reading; changes go through the operations below.
    virtual smart_ptr<I_Value> get_Value() const = 0;
    // Takes `value` as the field can hold it: a fraction for an integer field, a number beyond
    // its range or a text beyond its length is refused with 0x62507 and the value stays.
    virtual void put_Value(const smart_ptr<I_Value>& value) = 0;
    // The current value, to be written into: the change is recorded first.
    virtual smart_ptr<I_Value> get_ValueForChange(EChangeKind kind) = 0;
    virtual bool get_IsChanged() const = 0;
    virtual bool put_IsChanged(bool changed) = 0;
    virtual void CopyValueFrom(const smart_ptr<I_Field>& field) = 0;
    // The default value, when there is one.
    virtual void AssignDefault() = 0;
    // The default value, or NULL without one.
    virtual void ResetValue(EChangeKind kind) = 0;

    virtual smart_ptr<BitSet> FindLike(const smart_ptr<I_Value>& pattern, UChar escape,
                                       const smart_ptr<BitSet>& selection, bool noIndex) = 0;
    virtual smart_ptr<BitSet> FindRegEx(const smart_ptr<I_Value>& pattern, const smart_ptr<BitSet>& selection,
                                        bool noIndex) = 0;
    // Whether a record holds `value`; `count` (when given) receives how many do.
    virtual bool ValueExists(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, u32* count,
                             bool noIndex) = 0;
    virtual smart_ptr<BitSet> FindValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                        bool noIndex) = 0;
    virtual smart_ptr<BitSet> FindNotValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                           bool noIndex) = 0;
    // In RecID order, the first `limit` records (all bits set: no limit; 0: none).
    virtual smart_ptr<ArraySet> FindValueAsArraySet(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                                    u32 limit, bool noIndex) = 0;
    // The lowest record holding `value`, or 0.
    virtual RecID FindFirstValue(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection, bool noIndex) = 0;
    // An absent bound is open; a bound that holds NULL, like a NULL search value, and a null
    // range match no record.
    virtual smart_ptr<BitSet> FindRange(const smart_ptr<Range>& range, const smart_ptr<BitSet>& selection,
                                        bool noIndex) = 0;
    virtual smart_ptr<ArraySet> FindRangeAsArraySet(const smart_ptr<Range>& range, const smart_ptr<BitSet>& selection,
                                                    u32 limit, bool noIndex) = 0;
    virtual smart_ptr<BitSet> FindValues(const smart_ptr<ArrayOfSmartPtrs<I_Value>>& values,
                                         const smart_ptr<BitSet>& selection, bool noIndex) = 0;
    virtual smart_ptr<BitSet> FindRanges(const smart_ptr<RangeList>& ranges, const smart_ptr<BitSet>& selection,
                                         bool noIndex) = 0;
    virtual smart_ptr<BitSet> FindValuesAndRanges(const smart_ptr<ArrayOfSmartPtrs<I_Value>>& values,
                                                  const smart_ptr<RangeList>& ranges,
                                                  const smart_ptr<BitSet>& selection, bool noIndex) = 0;
    virtual smart_ptr<BitSet> FindNulls(const smart_ptr<BitSet>& selection) = 0;
    virtual smart_ptr<BitSet> FindNotNulls(const smart_ptr<BitSet>& selection) = 0;
    // The records outside `selection` whose value is not NULL.
    virtual smart_ptr<BitSet> FindNotNullsInTable(const smart_ptr<BitSet>& selection) = 0;
    // One record, the lowest, for each distinct value within the selection.
    virtual smart_ptr<BitSet> FindDistinct(const smart_ptr<BitSet>& selection) = 0;

    // Checks the field's index and files; writes a report section when given a stream.
    virtual bool Diagnose(I_OStream* stream, u32 verbosity) = 0;
    // Builds the index again from the stored values, when the field has one.
    virtual void Reindex() = 0;
};

// The engine's side of a field: set-up, the per-record moves between the current value and
// the files, index upkeep and the storage. Tables drive their fields through it.
class I_FieldEx : public I_Field {
public:
    static constexpr InterfaceID kIID = 651;

    // Exactly one of the three runs before a field is used. A new column of `table`:
    virtual void InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                         const smart_ptr<I_PropertyContainer>& properties) = 0;
    // A helper field over the files of `table` that does not become one of its columns.
    virtual void InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                              const smart_ptr<I_PropertyContainer>& properties) = 0;
    // A calculated mirror of `source`, sharing its storage.
    virtual void InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) = 0;

    virtual void put_ID(u16 id) = 0;
    // 1-based within the table.
    virtual u16 get_Position() const = 0;
    virtual void put_Position(u16 position) = 0;
    // The column of a join that a computed column reads; never stored.
    virtual u32 get_JoinColumnIndex() const = 0;
    virtual void put_JoinColumnIndex(u32 index) = 0;
    // Only in memory; the word is stored as given, without a reference.
    virtual TmpPartner get_TmpPartner() const = 0;
    virtual void put_TmpPartner(TmpPartner partner) = 0;
    virtual u16 get_FixedOnFlags() const = 0;
    virtual u16 get_FixedOffFlags() const = 0;

    virtual smart_ptr<I_TableEx> get_TableEx() const = 0;
    virtual smart_ptr<I_Record> get_Record() const = 0;
    virtual smart_ptr<I_FldStorage> get_Storage() const = 0;
    // The field that the storage names as its owner: another field for a mirror.
    virtual smart_ptr<I_FieldEx> get_StorageField() const = 0;
    // The formula of a calculated field, or null.
    virtual smart_ptr<I_Method> get_Method() const = 0;
    // Makes the objects of the data, NULL-bit and index files; the files come with the table.
    virtual void PrepareStorage(bool create) = 0;
    // Drops the storage early; the field has none until it makes one again.
    virtual void ReleaseStorage() = 0;

    // Gives a field without an index the engine's own one, which sorts rank its records
    // through: kept current and stored like any index, but no index of the user's.
    virtual void MakeEngineIndex() = 0;
    // Set by the index and unique constraints as they come and go.
    virtual void put_IndexedFlag(bool indexed) = 0;
    virtual void put_UniqueFlag(bool unique) = 0;
    // Adds to `table` the index or unique constraint the flags call for.
    virtual void AddIndexConstraint(const smart_ptr<I_TableEx>& table) = 0;
    virtual smart_ptr<I_Constraint> AddTableConstraint(const String& name, EConstraintKind kind, bool temporary,
                                                       const smart_ptr<I_PropertyContainer>& properties) = 0;
    // Makes sure the index of an indexed field is loaded.
    virtual void OpenIndex() = 0;
    virtual void LoadIndex() = 0;
    virtual void AddToIndex(RecID rec) = 0;
    // By the old value remembered for the change, or by the current one.
    virtual void RemoveFromIndex(RecID rec, bool useOldValue) = 0;
    // The kind of index the index factory makes for the field.
    virtual EIndexKind get_IndexKind() const = 0;
    virtual void OnTableEvent() = 0;

    // The current value differs from the remembered old one.
    virtual bool get_IsValueChanged() const = 0;
    virtual EChangeState get_ChangeState() const = 0;
    // The moves answer the bytes of the value.
    virtual u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) = 0;
    virtual void ReadRecord(RecID rec) = 0;
    virtual u32 WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) = 0;
    virtual void WriteRecord(RecID rec) = 0;
    // Frees what the record's value owns.
    virtual void DeleteRecordValue(RecID rec) = 0;
    // Grows the files to the table's record slots.
    virtual void AddRecordSpace(RecID rec) = 0;
    virtual void RestoreOldValue(RecID rec) = 0;
    // The table's deletion of `rec` failed after the field freed its value.
    virtual void OnDeleteRecordFailed(RecID rec) = 0;
    virtual void ReadOldValue(RecID rec) = 0;
    // The record's value before the current change.
    virtual smart_ptr<I_Value> get_OldValueFor(RecID rec) = 0;

    // A value, or a range, in the field's type: the same object when it has the type already.
    virtual smart_ptr<I_Value> ConvertValue(const smart_ptr<I_Value>& value) const = 0;
    virtual smart_ptr<Range> ConvertRange(const smart_ptr<Range>& range) const = 0;
    // Hands the field's ciphers to a file of a volume, whose pages are then taken to be in
    // their form; other files are left alone. Every storage calls it on the files it makes.
    virtual void AttachEncryption(I_File* file) = 0;
};

// An ObjectPtr field: each value names a record of the target table. The field is also the
// link between its table and the target.
class I_FldObjectPtr : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 604;

    // Registers the link with both tables and gives it its ID, name and schema item.
    virtual void AttachLink() = 0;
    virtual smart_ptr<I_Table> get_Target() const = 0;
    virtual void put_Target(const smart_ptr<I_Table>& target) = 0;
    virtual EOnDeletion get_OnDeletion() const = 0;
    virtual void put_OnDeletion(EOnDeletion rule) = 0;
    virtual RecID get_TargetRecID() const = 0;
    virtual void put_TargetRecID(RecID rec) = 0;
    // Points each record at the target record whose `keyField` equals its `keyValuesField`.
    virtual void FillFromKeys(const smart_ptr<I_Field>& keyField, const smart_ptr<I_Field>& keyValuesField) = 0;
    // Checks that every pointer names a live target record.
    virtual bool DiagnoseLink(I_OStream* stream, u32 verbosity) = 0;
};

}  // namespace kor
