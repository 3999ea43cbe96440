#pragma once

#include <memory>
#include <string>

#include "fields/field_imp.h"
#include "fields/fld_storage.h"
#include "index/string/string_key.h"
#include "kor/fld_string.h"
#include "kshared/values/value_string.h"

namespace kor {

class Index_String;
class Predicate_Field;

// Hands a string index the whole text of a record whose key was cut, so that equality,
// uniqueness and the pattern searches are decided on the stored text. It borrows the field,
// which owns it.
class FieldTextSource final : public Unknown_Imp<I_IndexTextSource> {
public:
    explicit FieldTextSource(I_FieldEx* field) : mField(field) {}
    bool ReadText(RecID rec, I_Value& value) override;

private:
    I_FieldEx* mField;
    smart_ptr<I_Value> mText;
};

// The locale settings of a text field as its value objects see them: a counted view that
// borrows the field, so that the values the field keeps hold no reference to it. Once the
// field is gone the view answers as settings of nothing: no locale, collator or converter.
class FieldLocaleView final : public Unknown_Imp<I_Localizable> {
public:
    explicit FieldLocaleView(I_Localizable* field) : mField(field) {}
    void Detach() noexcept { mField = nullptr; }

    smart_ptr<I_Localizable> get_Parent() const override { return mField ? mField->get_Parent() : nullptr; }
    void put_Parent(I_Localizable* parent, bool drop) override {
        if (mField) mField->put_Parent(parent, drop);
    }
    const char* get_LocaleName() const override { return mField ? mField->get_LocaleName() : ""; }
    void put_LocaleName(const String& name) override {
        if (mField) mField->put_LocaleName(name);
    }
    void put_LocaleName(const char* name) override {
        if (mField) mField->put_LocaleName(name);
    }
    i32 get_CollationAttribute(i32 attribute) const override {
        return mField ? mField->get_CollationAttribute(attribute) : -1;
    }
    void put_CollationAttribute(i32 attribute, i32 value) override {
        if (mField) mField->put_CollationAttribute(attribute, value);
    }
    const String& get_IOEncoding() const override { return mField ? mField->get_IOEncoding() : Unnamed(); }
    void put_IOEncoding(const String& name) override {
        if (mField) mField->put_IOEncoding(name);
    }
    void put_IOEncoding(const char* name) override {
        if (mField) mField->put_IOEncoding(name);
    }
    const String& get_StorageEncoding() const override { return mField ? mField->get_StorageEncoding() : Unnamed(); }
    void put_StorageEncoding(const String& name) override {
        if (mField) mField->put_StorageEncoding(name);
    }
    void put_StorageEncoding(const char* name) override {
        if (mField) mField->put_StorageEncoding(name);
    }
    bool get_HasOwnSettings() const override { return mField && mField->get_HasOwnSettings(); }
    bool get_HasOwnLocale() const override { return mField && mField->get_HasOwnLocale(); }
    bool get_HasOwnCollationAttributes() const override { return mField && mField->get_HasOwnCollationAttributes(); }
    bool get_IsCollationAttributeOwn(i32 attribute) const override {
        return mField && mField->get_IsCollationAttributeOwn(attribute);
    }
    bool get_HasOwnStorageEncoding() const override { return mField && mField->get_HasOwnStorageEncoding(); }
    bool get_HasOwnIOEncoding() const override { return mField && mField->get_HasOwnIOEncoding(); }
    bool get_IsByteSwapped() const override { return mField && mField->get_IsByteSwapped(); }
    I_Locale* get_Locale() const override { return mField ? mField->get_Locale() : nullptr; }
    I_Collator* get_Collator() const override { return mField ? mField->get_Collator() : nullptr; }
    I_Converter* get_StorageConverter() const override { return mField ? mField->get_StorageConverter() : nullptr; }
    I_Converter* get_IOConverter() const override { return mField ? mField->get_IOConverter() : nullptr; }
    UChar* ConvertToUnicode(const char* source, i32 length, UChar* destination, i32 capacity,
                            I_Converter* converter) const override {
        return mField ? mField->ConvertToUnicode(source, length, destination, capacity, converter) : destination;
    }
    char* ConvertFromUnicode(const UChar* source, i32 length, char* destination, i32 capacity,
                             I_Converter* converter) const override {
        return mField ? mField->ConvertFromUnicode(source, length, destination, capacity, converter) : destination;
    }
    void AddChild(I_Localizable* child) override {
        if (mField) mField->AddChild(child);
    }
    void RemoveChild(I_Localizable* child) override {
        if (mField) mField->RemoveChild(child);
    }

private:
    static const String& Unnamed();

    I_Localizable* mField;  // borrowed; null once the field is gone
};

// Gives a string index of `field` the field's text source; other indexes and fields that
// hold no text are left alone.
void AttachTextSource(I_Index* index, I_FieldEx* field);

// The storage of a String field: a plain field storage whose string index reads cut keys'
// texts back from the field.
class StringFldStorage final : public FldStorage {
public:
    using FldStorage::FldStorage;
    void InitIndex(bool create) override;
};

// How a field's text is kept in its storage encoding: as bytes in a value of single-byte
// layout whose room is fixed by the field, never cut: a text whose bytes exceed the room
// is refused. The end of a stored text is its first zero code unit of the encoding's unit
// width (1 byte, or 2 and 4 for the UTF-16 and UTF-32 forms).
//
// A field of texts of any length keeps a growing room instead: it is raised to what each text
// needs, and nothing is refused for its length.
class EncodedText {
public:
    // Null converter: the text stays UTF-16 and nothing is made.
    void Reset(I_Converter* converter, u32 roomBytes, I_Localizable* settings, bool nullable);
    void ResetGrowing(I_Converter* converter, I_Localizable* settings);
    bool get_IsPresent() const noexcept { return mValue != nullptr; }
    I_Converter* get_Converter() const noexcept { return mConverter; }
    Value_string* get_Value() const noexcept { return mValue.get(); }
    const smart_ptr<I_Value>& get_ValueRef() const noexcept { return mRef; }
    u32 get_Room() const noexcept { return mRoom; }

    // Encodes `source` (NULL stays NULL); a text whose bytes do not fit the room throws
    // 0x80511 with the field's name.
    void Encode(const I_Value& source, const String& fieldName);
    // As `Encode`, for a text being written or already stored: an encoding that cannot hold
    // one of its characters (the converter put a substitute in its place) throws 0x62507.
    void EncodeExactly(const I_Value& source, const String& fieldName);
    // The length of the bytes now at `begin`, found from the encoding's unit width.
    void LocateEnd(u32 available);
    // A growing room raised to at least `bytes`: where `bytes` bytes of stored text go, to be
    // told by `put_ByteLength` of the value.
    u8* Reserve(u32 bytes);
    // Decodes the value into `target`, a string value.
    void DecodeInto(I_Value& target) const;

    // The unit width of an encoding: 2 and 4 for the UTF-16 and UTF-32 forms, else 1.
    static u32 UnitWidth(const I_Converter* converter);
    // The bytes an encoding writes before each text: a byte-order mark of one unit for the
    // UTF-16 and UTF-32 forms of no stated byte order, else none.
    static u32 MarkBytes(const I_Converter* converter);

private:
    I_Converter* mConverter = nullptr;
    u32 mRoom = 0;
    u32 mUnit = 1;
    bool mGrowing = false;
    u32 mUsed = 0;  // growing: the bytes up to which the room may hold something other than zeros
    smart_ptr<Value_string> mValue;
    smart_ptr<I_Value> mRef;
    std::u16string mUnits;  // kept for the next encoding, to save its allocation
    std::u16string mBack;   // the units decoded again by `EncodeExactly`
};

// The storage encoding that a text field's stored values are in. A change of the field's
// setting reads them by this one and writes them by the new one; a change that cannot be made
// throws before anything is written, and the setting's owner puts the previous one back.
class StoredEncoding {
public:
    // The stored values are in the field's present encoding.
    void Take(const I_Localizable& field);
    // Whether the values are in the field's present encoding already.
    bool get_IsCurrent(const I_Localizable& field) const;
    // A converter of the encoding the values are in; null for UTF-16 as in memory.
    std::unique_ptr<I_Converter> MakeConverter() const;

private:
    static std::string NameOf(const I_Localizable& field);

    std::string mName;
};

// The table as the locale parent of a text field that joins it, unless `onlyWithoutOwn` and the
// field has a locale of its own.
void TakeTableLocale(I_Localizable& field, I_Unknown* table, bool onlyWithoutOwn);
// The creation property "LocaleName", when it is given.
void ApplyLocaleName(I_Localizable& field, const smart_ptr<I_PropertyContainer>& properties);

// What every field holding text carries beside `Field_Imp`: the switch to an index by words,
// the field's index style, the substring searches, the text source for its index, and the
// copy of its value in the storage encoding.
//
// The host is a `Field_Imp` and an `I_Localizable`: it gives the first through `StringHost`,
// makes the view of its settings that its values hold (`mLocaleView`), and writes the schema
// items this part changes through `WriteStringItem`.
class FldString_Imp : public I_FldString {
public:
    FldString_Imp() = default;
    FldString_Imp(const FldString_Imp&) = delete;
    FldString_Imp& operator=(const FldString_Imp&) = delete;

    bool get_IndexByWords() const override;
    // Sets the style's "bywords" switch and the flag, stores the flag and builds the index
    // again; nothing happens when the flag already says so.
    void put_IndexByWords(bool byWords) override;
    bool get_IsSingleByte() const override;
    // Each tests the texts with the field's collation, through the field's index unless
    // `noIndex` is set; NULLs never match. An index by words matches single words.
    smart_ptr<BitSet> FindStartsWith(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                     u32 noIndex) override;
    smart_ptr<BitSet> FindEndsWith(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                   u32 noIndex) override;
    smart_ptr<BitSet> FindContains(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                   u32 noIndex) override;
    String GetIndexedWords(const String& text) override;
    void CheckValueStorable() override;

    // Makes sure the field has an index style (its own temporary one, when none was given)
    // whose "bywords" switch follows `byWords`.
    void EnsureIndexStyle(bool byWords);
    // The value to store: the encoded copy when the field has a storage converter.
    I_Value* ConvertToStorage(I_Value* value);
    I_IndexTextSource* get_TextSource();

protected:
    ~FldString_Imp() override;

    virtual Field_Imp& StringHost() = 0;
    virtual const Field_Imp& StringHost() const = 0;
    virtual void WriteStringItem(SchemaKind kind, i32 value) = 0;

    // The host's `get_IndexStyle` and `put_IndexStyle`.
    smart_ptr<I_IndexStyle> GetStyle();
    void PutStyle(const smart_ptr<I_IndexStyle>& style);
    // Whether a change may rebuild the index now: the field's files are open and the schema
    // is not being read back.
    bool get_MayReindex() const;
    // Whether the field's files lie in a volume of the other byte order.
    bool get_StorageIsSwapped() const;
    // The hooks of a new locale and a new collation: a formula is compiled again under the
    // locale, and the index is rebuilt when it may be.
    void LocaleChangedHook();
    void CollationChangedHook();
    // Builds the index again in the field's new order of texts.
    void ReindexInNewOrder();

    // The items of the host's schema row that this part keeps: "IndexStyleID" (0 for no
    // style or a temporary one) and "ByWords".
    void StoreStyleItem();
    void StoreByWordsItem();
    bool ReadByWordsItem(I_Schema& schema);
    // Once the host's row and locale settings are read: an index opened before them reads its
    // keys by them again, and an indexed field takes its stored style.
    void LoadStringItems(I_Schema& schema);

    // What the field's value objects hold as their settings; made by the host.
    smart_ptr<FieldLocaleView> mLocaleView;
    EncodedText mEncoded;
    smart_ptr<I_IndexStyle> mIndexStyle;

private:
    enum class EMatch { kStartsWith, kEndsWith, kContains };
    smart_ptr<BitSet> FindMatch(EMatch match, const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                u32 noIndex);
    // The records whose text matches, found through an index of whole texts.
    smart_ptr<BitSet> SearchIndex(EMatch match, Index_String& index, Value_string& pattern);
    // Reads the records of the selection (null: all) one by one; NULLs never match.
    smart_ptr<BitSet> ScanTexts(EMatch match, const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection);

    smart_ptr<FieldTextSource> mTextSource;
};

}  // namespace kor
