#pragma once

#include <vector>

#include "fields/field_imp.h"
#include "fields/fld_storage_varchar.h"
#include "fields/fld_string.h"
#include "kshared/sets/bit_set.h"
#include "text/locale/localizable_imp.h"

namespace kor {

// A column of texts of at most a fixed number of UTF-16 code units, each record in a slot of
// the data file. Without a storage converter the slot holds the code units as they are in
// memory; with one, the text's bytes in that encoding. The slot has the same size either way:
//
//   slot of RecID r: bytes (r - 1) × (2n + 2) to (r - 1) × (2n + 2) + 2n + 1, n the maximum
//                    length; the text, ended by its first zero unit or by the slot
//
// so a text whose bytes in the storage encoding do not fit 2n + 1 bytes is refused (0x80511).
// A String has no upper limit of its own beyond a slot size that 32 bits hold: a larger maximum
// length is refused (0x80511).
//
// Changing the storage encoding of a field whose files are open rewrites every stored value
// in the new encoding; a value the new encoding cannot hold refuses the change and leaves the
// field as it was.
class KString : public Field_Imp, public FldString_Imp, public Localizable_Imp {
public:
    // A record's slot of 2n + 2 bytes must have a size that 32 bits hold.
    static constexpr u64 kLargestMaxLength = (u64(UINT32_MAX) - 2) / 2;

    explicit KString(const String& name);

    void InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                 const smart_ptr<I_PropertyContainer>& properties) override;
    void InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                      const smart_ptr<I_PropertyContainer>& properties) override;

    smart_ptr<I_IndexStyle> get_IndexStyle() const override;
    void put_IndexStyle(const smart_ptr<I_IndexStyle>& style) override;
    u32 get_MaxLength() const override;
    bool put_MaxLength(u32 length) override;
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    EIndexKind get_IndexKind() const override;

    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void ReadRecord(RecID rec) override;
    u32 WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void WriteRecord(RecID rec) override;

    // A mirror reads its source's files: it takes the source's settings, storage encoding
    // included, and its length.
    void InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) override;
    void put_Table(const smart_ptr<I_Table>& table) override;
    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) override;
    void CreateStorage(u16 flags) override;
    void CopySettingsTo(Field_Imp& copy) const override;
    // A LIKE pattern that is a plain prefix is a starts-with search, on the index when there is one.
    bool FindByPrefix(const smart_ptr<I_Value>& prefix, const smart_ptr<BitSet>& selection, bool noIndex,
                      smart_ptr<BitSet>& found) override {
        found = FindStartsWith(prefix, selection, noIndex ? 1u : 0u);
        return true;
    }

    // I_Localizable
    bool get_IsByteSwapped() const override;

    // I_SchemaStorable: the locale settings, "MaxLength", "ByWords" and "IndexStyleID" beside
    // the items of every field.
    using Field_Imp::LoadProperties;
    void StoreSchemaRecord() override;
    void LoadSchemaRecord() override;
    void StoreFlags() override;
    // Also gives the stored "MaxLength" as "maxlen".
    void LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) override;
    // Throws 0x8050F with "IndexByWords" or "MaxLength" when the stored item differs.
    void CheckProperties() override;

    // "maxlen" sets the maximum length (a VarChar's at most 2044); "Encoding" the
    // input/output encoding.
    virtual void ApplyStringProperties(VALUE_TYPE type, const smart_ptr<I_PropertyContainer>& properties);

protected:
    ~KString() override;

    // FldString_Imp
    Field_Imp& StringHost() override { return *this; }
    const Field_Imp& StringHost() const override { return *this; }
    void WriteStringItem(SchemaKind kind, i32 value) override { WriteSchemaLong(kind, value); }

    // Localizable_Imp
    void LocaleChanged() override { LocaleChangedHook(); }
    void CollationChanged() override { CollationChangedHook(); }
    void StorageEncodingChanged() override;

    // The bytes a text may take in the storage encoding of `converter`.
    virtual u32 EncodedRoom(const I_Converter* converter) const;
    // One record's text through `encoded` (not present: UTF-16 as in memory) into `target`.
    virtual u32 ReadThrough(RecID rec, I_Value& target, EncodedText& encoded);
    virtual u32 WriteThrough(RecID rec, I_Value& value, EncodedText& encoded);

    // Values of the present maximum length, and the encoded copy for the present converter.
    void MakeValues(u16 flags);
    void UpdateEncodedValue();
    // Rewrites every stored text from the encoding of `from` into the present one.
    void RecodeStoredValues(EncodedText& from);
    bool get_IsNullableField() const { return CheckFlags(kFieldNullable); }
    // A length whose record slot would not fit 32 bits throws 0x80511.
    void CheckStringLength(u64 length) const;

    u32 mMaxLength = 20;
    // The encoding the stored values are in now, for the next change to read them by.
    StoredEncoding mStoredEncoding;
};

// A String field whose values take only the bytes they need, one record each in a VarChar
// page file. At most 2044 characters: a larger creation "maxlen" is cut to 2044, while
// `put_MaxLength` refuses one (0x80511). A text is at most 4088 bytes in its storage
// encoding.
class KVarChar : public KString {
public:
    static constexpr u32 kMaxChars = 2044;
    static constexpr u32 kMaxEncodedBytes = 4088;

    using KString::KString;

    VALUE_TYPE get_Type() const override { return kTypeVarChar; }
    String get_TypeString(const char*) const override { return String("VarChar"); }
    bool put_MaxLength(u32 length) override;
    bool Diagnose(I_OStream* stream, u32 verbosity) override;

    void ReadRecord(RecID rec) override;
    void WriteRecord(RecID rec) override;
    void DeleteRecordValue(RecID rec) override;
    void AddRecordSpace(RecID rec) override;
    void CreateStorage(u16 flags) override;

    // The texts of the records `first` to `first + start.size() - 2`, each as `ReadRecValue`
    // reads it: record first + i has units [start[i], start[i + 1]) of `units`, unless it is
    // in `nulls` (null for a column without NULLs), whose records are NULL whatever their units.
    struct UnitsRun {
        std::vector<u32> start;
        std::vector<UChar> units;
        smart_ptr<BitSet> nulls;
    };
    // Reads the records from `first` to `last` into `run` a page of the file at a time. False,
    // with nothing read, for a column that keeps its texts in another encoding or computes
    // them: those are read a record at a time.
    bool ReadUnitsRun(RecID first, RecID last, UnitsRun& run);

    // Moves the values of a paged VarChar file of an older database into a new VarChar file,
    // which replaces the column's files; run once while such a database is upgraded.
    void ConvertOnOpen();

protected:
    u32 EncodedRoom(const I_Converter* converter) const override;
    u32 ReadThrough(RecID rec, I_Value& target, EncodedText& encoded) override;
    u32 WriteThrough(RecID rec, I_Value& value, EncodedText& encoded) override;

private:
    VarCharStorage& Storage();
    VarCharFile* get_VarCharFile();

    VarCharStorageRef mVarStorage;
};

}  // namespace kor
