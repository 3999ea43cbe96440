#pragma once

#include "fields/blob/blob_field.h"
#include "fields/fld_string.h"
#include "kshared/values/value_string.h"
#include "text/locale/localizable_imp.h"

namespace kor {

// A column of texts of any length (Text): stored as a BLOB field stores its values, searched,
// indexed and compared as a String field's texts.
//
// A record's chain holds the text's bytes and nothing else: no length, terminator or byte-order
// mark. Without a storage converter they are the UTF-16 code units in the host's order; with
// one, the text in the storage encoding. The chain's length (the data size) is the byte count,
// before compression when the field compresses. First segment 0 is NULL; a chain of length 0 is
// the empty text, which is not NULL.
//
// Two current values stand side by side: `Value`, the first segment number of the BLOB part, and
// `mTextValue`, the text the rest of the engine sees through `get_Value`. A change of the text
// makes `Value` NULL; the next `WriteRecord` writes the text to a new chain, stores its number
// and frees the chain the record named before. A NULL text always stores 0.
class KText : public KBlob, public FldString_Imp, public Localizable_Imp {
public:
    KText(const String& name, u32 segmentSize);

    // I_FieldEx
    void InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                 const smart_ptr<I_PropertyContainer>& properties) override;
    // Also takes "maxlen" as the segment size.
    void InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                      const smart_ptr<I_PropertyContainer>& properties) override;
    void InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) override;
    // A Text field keeps a default value, unlike a BLOB field.
    void put_DefaultValue(const smart_ptr<I_Value>& value) override { Field_Imp::put_DefaultValue(value); }
    smart_ptr<I_IndexStyle> get_IndexStyle() const override;
    void put_IndexStyle(const smart_ptr<I_IndexStyle>& style) override;
    u32 get_MaxLength() const override { return mTextValue->get_MaxChars(); }
    VALUE_TYPE get_Type() const override { return kTypeText; }
    String get_TypeString(const char*) const override { return String("Text"); }
    u16 get_FixedOffFlags() const override { return kFieldAutoInc; }
    EIndexKind get_IndexKind() const override;
    bool get_IsNull() const override { return mTextValue->get_IsNull(); }
    // As a BLOB field's: the text turns NULL, and never turns non-NULL by this call.
    void put_IsNull(bool isNull, EChangeKind kind) override;
    smart_ptr<I_Value> get_ValueForChange(EChangeKind kind) override;
    smart_ptr<I_Value> get_Value() const override { return mTextValue; }
    void put_Value(const smart_ptr<I_Value>& value) override;
    // The source's text; a BLOB source's bytes are taken as `WriteData` takes them.
    void CopyValueFrom(const smart_ptr<I_Field>& field) override;
    bool get_IsValueChanged() const override;
    smart_ptr<I_Value> ConvertValue(const smart_ptr<I_Value>& value) const override;
    void AddToIndex(RecID rec) override;
    // With `useOldValue`, the key removed is the text the record stores, read from its chain.
    void RemoveFromIndex(RecID rec, bool useOldValue) override;

    // A ULong value receives the record's first segment number, a reference the reference; any
    // other value the text (a text value) or its stored bytes.
    u32 ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void ReadRecord(RecID rec) override;
    // The value becomes the current text, which is then written.
    u32 WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) override;
    void WriteRecord(RecID rec) override;
    void DeleteRecordValue(RecID rec) override;
    void ReadOldValue(RecID rec) override;
    smart_ptr<I_Value> get_OldValueFor(RecID rec) override;

    void put_Table(const smart_ptr<I_Table>& table) override;
    // `Value` and `OldValue` are references whatever type is asked for; the text beside them.
    void CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) override;
    void ApplyProperties(const smart_ptr<I_PropertyContainer>& properties) override;
    bool FindByPrefix(const smart_ptr<I_Value>& prefix, const smart_ptr<BitSet>& selection, bool noIndex,
                      smart_ptr<BitSet>& found) override {
        found = FindStartsWith(prefix, selection, noIndex ? 1u : 0u);
        return true;
    }

    // I_FldBlob: the chain operations act on the stored chain of the current record, so
    // `get_DataSize` counts bytes in the storage encoding; these three act on the text.
    void ClearData() override;
    // The text's code units and a terminating zero unit, cut to `size` bytes.
    u32 ReadData(void* buffer, u32 size) override;
    // The bytes are UTF-16 code units; the next `WriteRecord` stores them.
    void WriteData(const void* data, u32 size) override;
    // The file's bytes are a text in the storage encoding, which becomes the current text.
    void ImportFromFile(const smart_ptr<I_Location>& location) override;

    // I_SchemaStorable: the locale settings, "ByWords" and "IndexStyleID" beside the BLOB
    // field's items.
    using KBlob::LoadProperties;
    void StoreSchemaRecord() override;
    void LoadSchemaRecord() override;
    void StoreFlags() override;
    void LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) override;
    // Throws 0x8050F with "IndexByWords" when the stored "ByWords" differs from the flag.
    void CheckProperties() override;

    // Encryptable_Imp: the segment file as a BLOB field's, then the index.
    void InstallEncryptors() override;
    void RecodeData() override;

    // I_Localizable
    bool get_IsByteSwapped() const override { return get_StorageIsSwapped(); }

protected:
    ~KText() override;

    // Files whose index reads the whole text of a cut key back through the field.
    smart_ptr<BLOBStorage> NewStorage(I_TableStorage* tableStorage, u16 flags) override;

    // FldString_Imp
    Field_Imp& StringHost() override { return *this; }
    const Field_Imp& StringHost() const override { return *this; }
    void WriteStringItem(SchemaKind kind, i32 value) override { WriteSchemaLong(kind, value); }

    // Localizable_Imp
    void LocaleChanged() override { LocaleChangedHook(); }
    void CollationChanged() override { CollationChangedHook(); }
    // Outside a schema load, every stored text is rewritten in the new encoding; a text that
    // cannot be rewritten refuses the change and leaves the field as it was.
    void StorageEncodingChanged() override;

private:
    // A NULL text under the field's settings.
    smart_ptr<Value_text_null> NewText() const;
    // The text of a chain into `value`, read through `encoded` when it is present: NULL for no
    // chain, the empty text for a chain of length 0. Answers the bytes read.
    u32 ReadText(u32 first, I_Value& value, EncodedText& encoded);
    // Decodes the `size` bytes that `encoded` holds into `value`.
    static void DecodeStored(u32 size, EncodedText& encoded, I_Value& value);
    // Makes `Value` NULL, so that the next write takes a new chain, and marks the change.
    void BeginTextChange(EChangeKind kind);
    // Before the first change that keeps the old value, the text shown so far becomes OLD, as
    // the chain it came from does.
    void KeepOldText(EChangeKind kind);
    void UpdateEncodedValue();
    // Every stored text, read through `from`, gets a new chain in the present encoding.
    void RecodeStoredTexts(EncodedText& from);

    smart_ptr<Value_text_null> mTextValue;
    smart_ptr<I_Value> mOldTextValue;
    smart_ptr<I_Value> mStoredText;  // a record's stored text, read to take it out of the index
    StoredEncoding mStoredEncoding;
};

}  // namespace kor
