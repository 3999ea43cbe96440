// The Text field's set-up, its current text beside the BLOB part's reference, and the moves of
// one record's text between them and the segment chains.

#include "fields/text/text_field.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fields/blob/blob_reference.h"
#include "fields/blob/blob_storage.h"
#include "fields/text/text_storage.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index.h"
#include "kor/blob.h"
#include "kor/method.h"
#include "kor/table.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"

namespace kor {

namespace {

// The flags word of every Text value, whatever the field's flags are: a Text value is nullable.
constexpr u32 kTextValueFlags = kValueNullable;

// Puts `size` bytes of UTF-16 code units into `text`, written at its start by `fill`; the unit
// after the text, and whatever an earlier text left beyond it, become zeros. An odd last byte
// is no whole unit and is dropped.
template <class Fill>
void PutUnits(Value_string& text, u32 size, Fill&& fill) {
    const u32 before = text.get_ByteLength();
    text.put_Allocated(size + 4);
    u8* at = text.begin();
    fill(at);
    if (size % 2 != 0) at[size - 1] = 0;
    std::memset(at + size, 0, std::max(before, size) - size + 2);
    text.put_ByteLength(size);
}

}  // namespace

smart_ptr<Value_text_null> KText::NewText() const {
    smart_ptr<Value_text_null> text = CreateValue_Text(kTextValueFlags, mLocaleView.get(), false);
    text->put_IsNull(true);
    return text;
}

KText::KText(const String& name, u32 segmentSize)
    : KBlob(name, segmentSize), Localizable_Imp(DefaultLocale::kOwn, ChildList::kWithout) {
    mLocaleView = new FieldLocaleView(this);
    mTextValue = NewText();
}

KText::~KText() {
    mOldTextValue = nullptr;
    mStoredText = nullptr;
    mTextValue = nullptr;
}

// Set-up.

void KText::InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                    const smart_ptr<I_PropertyContainer>& properties) {
    // A new field inherits its table's settings, and through it the database's, until it is
    // given a locale of its own.
    TakeTableLocale(*this, table.get(), false);
    KBlob::InitNew(table, type, flags, properties);
    ApplyLocaleName(*this, properties);
}

void KText::InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                         const smart_ptr<I_PropertyContainer>& properties) {
    if (get_Locale() == nullptr) TakeTableLocale(*this, table.get(), false);
    // The segment file takes its size when its object is made, during the base's set-up.
    if (properties) {
        if (smart_ptr<I_Property> length = properties->get_Property(String(Prop_MaxLen::kPropertyName))) {
            const i64 wanted = length->get_Long();
            put_SegmentSize(wanted < 0 ? 0u : u32(std::min<i64>(wanted, i64(UINT32_MAX))));
        }
    }
    Field_Imp::InitDetached(table, type, flags, properties);
    ApplyLocaleName(*this, properties);
}

void KText::InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) {
    const auto* settings = dynamic_cast<const Localizable_Imp*>(source.get());
    if (settings != nullptr) CopyFrom(*settings);
    KBlob::InitFromField(source, table);
    // Taking the table may have replaced the source's settings by the table's: the texts in
    // the shared files are in the source's storage encoding.
    if (settings != nullptr) CopyFrom(*settings);
    mTextValue = NewText();
    UpdateEncodedValue();
}

void KText::put_Table(const smart_ptr<I_Table>& table) {
    if (!table) return;
    TakeTableLocale(*this, table.get(), true);
    Field_Imp::put_Table(table);
}

void KText::CreateValue(VALUE_TYPE, u16 flags, const smart_ptr<I_PropertyContainer>& properties) {
    KBlob::CreateValue(kTypeBLOB, flags, properties);
    mTextValue = NewText();
    mOldTextValue = nullptr;
    mStoredText = nullptr;
    UpdateEncodedValue();
}

smart_ptr<BLOBStorage> KText::NewStorage(I_TableStorage* tableStorage, u16 flags) {
    return new TextStorage(this, tableStorage, flags);
}

void KText::ApplyProperties(const smart_ptr<I_PropertyContainer>& properties) {
    Field_Imp::ApplyProperties(properties);
    KBlob::ApplyProperties(properties);
}

void KText::UpdateEncodedValue() {
    mEncoded.ResetGrowing(get_StorageConverter(), mLocaleView.get());
    mStoredEncoding.Take(*this);
}

smart_ptr<I_IndexStyle> KText::get_IndexStyle() const { return const_cast<KText*>(this)->GetStyle(); }

void KText::put_IndexStyle(const smart_ptr<I_IndexStyle>& style) { PutStyle(style); }

EIndexKind KText::get_IndexKind() const { return get_Unique() ? EIndexKind::kStringUnique : EIndexKind::kString; }

// The current text.

void KText::KeepOldText(EChangeKind kind) {
    if (kind != kKeepOldValue || mChanged) return;
    if (!mOldTextValue)
        mOldTextValue = mTextValue->Clone(true);
    else
        mOldTextValue->Assign(*mTextValue);
}

void KText::BeginTextChange(EChangeKind kind) {
    RequireNotDropped();
    KeepOldText(kind);
    KBlob::ClearData();
    mChangeState = kind == kKeepOldValue ? kValueChangedWithOld : kValueChangedWithoutOld;
    put_IsChanged(true);
}

void KText::put_IsNull(bool isNull, EChangeKind kind) {
    RequireNotDropped();
    if (isNull && !get_IsNull()) KeepOldText(kind);
    KBlob::put_IsNull(isNull, kind);
    // A text that is being edited keeps what it holds: only NULL is passed on.
    if (isNull) mTextValue->put_IsNull(true);
}

smart_ptr<I_Value> KText::get_ValueForChange(EChangeKind kind) {
    if (kind != kKeepOldValue && kind != kChangeWithoutOldValue) return nullptr;
    BeginTextChange(kind);
    return mTextValue;
}

void KText::put_Value(const smart_ptr<I_Value>& value) {
    if (get_IsMethod()) return;
    BeginTextChange(kKeepOldValue);
    if (value)
        mTextValue->Assign(*value);
    else
        mTextValue->put_IsNull(true);
}

void KText::CopyValueFrom(const smart_ptr<I_Field>& field) {
    if (!field) throw xInternalError(err::kInvalidParameter, "KText::CopyValueFrom() without a field");
    if (get_IsMethod() || field.get() == static_cast<I_Field*>(this)) return;
    auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kIID));
    if (blob != nullptr && field->QueryInterface(I_FldString::kIID) == nullptr) {
        // A BLOB or Picture field's value is its bytes, not the reference it shows.
        if (field->get_IsNull()) return put_IsNull(true, kKeepOldValue);
        std::vector<u8> data(blob->get_DataSize());
        if (!data.empty()) blob->ReadData(data.data(), u32(data.size()));
        return WriteData(data.data(), u32(data.size()));
    }
    put_Value(field->get_Value());
}

bool KText::get_IsValueChanged() const {
    // Another chain is a change even when it holds the same text.
    if (SegmentOf(*mValue) != SegmentOf(*mOldValue)) return true;
    if (Current() != 0) return false;
    return !mTextValue->get_IsNull();
}

smart_ptr<I_Value> KText::ConvertValue(const smart_ptr<I_Value>& value) const {
    if (!value || value->get_Type() == mTextValue->get_Type()) return value;
    return kor::ConvertValue(*value, mTextValue->get_Type());
}

// The BLOB interface on the text.

void KText::ClearData() {
    if (get_IsMethod()) return;
    KBlob::ClearData();
    mTextValue->put_IsNull(true);
}

u32 KText::ReadData(void* buffer, u32 size) {
    if (buffer == nullptr || size == 0 || mTextValue->get_IsNull()) return 0;
    u32 n = 2 * mTextValue->get_Length() + 2;
    if (buffer != mTextValue->begin()) {
        n = std::min(n, size);
        std::memcpy(buffer, mTextValue->begin(), n);
    }
    return n;
}

void KText::WriteData(const void* data, u32 size) {
    if (get_IsMethod()) return;
    if (data == nullptr && size != 0) throw xInternalError(err::kInvalidParameter, "KText::WriteData() without data");
    PutUnits(*mTextValue, size, [&](u8* at) {
        if (size != 0) std::memcpy(at, data, size);
    });
    BeginTextChange(kKeepOldValue);
}

void KText::ImportFromFile(const smart_ptr<I_Location>& location) {
    // A file that cannot be read whole leaves the current text as it was.
    const std::vector<u8> data = ReadFileForImport(location);
    const u32 size = u32(data.size());
    if (mEncoded.get_IsPresent()) {
        u8* bytes = mEncoded.Reserve(size);
        if (size != 0) std::memcpy(bytes, data.data(), size);
        DecodeStored(size, mEncoded, *mTextValue);
    } else {
        PutUnits(*mTextValue, size, [&](u8* at) {
            if (size != 0) std::memcpy(at, data.data(), size);
        });
    }
    BeginTextChange(kKeepOldValue);
}

// Reading and writing records.

void KText::DecodeStored(u32 size, EncodedText& encoded, I_Value& value) {
    encoded.get_Value()->put_ByteLength(size);
    encoded.DecodeInto(value);
}

u32 KText::ReadText(u32 first, I_Value& value, EncodedText& encoded) {
    if (first == 0) {
        value.put_IsNull(true);
        return 0;
    }
    const u32 size = GetDataSize(first);
    auto* text = dynamic_cast<Value_string*>(&value);
    if (text == nullptr) {
        // Any other value class receives the stored bytes as they are.
        value.put_Allocated(size);
        const u32 n = std::min(size, value.get_Allocated());
        ReadChain(first, value.begin(), n);
        value.put_ByteLength(n);
        value.put_IsNull(false);
        return n;
    }
    if (encoded.get_IsPresent()) {
        ReadChain(first, encoded.Reserve(size), size);
        DecodeStored(size, encoded, *text);
    } else if (!text->get_IsSingleByte()) {
        PutUnits(*text, size, [&](u8* at) { ReadChain(first, at, size); });
    } else {
        smart_ptr<Value_text_null> units = CreateValue_Text(kTextValueFlags);
        PutUnits(*units, size, [&](u8* at) { ReadChain(first, at, size); });
        text->Assign(*units);
    }
    return size;
}

u32 KText::ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    if (!value) throw xInternalError(err::kInvalidParameter, "KText::ReadRecValue() without a value");
    if (get_IsMethod()) return Master().ReadValue(rec, value);
    if (dynamic_cast<Value_BlobRef*>(value.get()) != nullptr) return KBlob::ReadRecValue(rec, value);
    const u32 first = Blobs().ReadReference(rec);
    if (value->get_Type() == kTypeULong) {
        value->put_ULLong(first);
        return BLOBStorage::kReferenceSize;
    }
    return ReadText(first, *value, mEncoded);
}

void KText::ReadRecord(RecID rec) {
    if (get_IsMethod()) {
        Master().ReadValue(rec, mTextValue);
        mChangeState = kValueUnchanged;
        return;
    }
    KBlob::ReadRecord(rec);
    ReadText(Current(), *mTextValue, mEncoded);
}

u32 KText::WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    if (get_IsMethod()) return 0;
    // A reference of this field names a chain, which the record gets a copy of.
    if (value && dynamic_cast<Value_BlobRef*>(value.get()) != nullptr) return KBlob::WriteRecValue(rec, value);
    if (value)
        mTextValue->Assign(*value);
    else
        mTextValue->put_IsNull(true);
    WriteRecord(rec);
    return GetDataSize(Current());
}

void KText::WriteRecord(RecID rec) {
    if (get_IsMethod()) return;
    const I_Value* stored = ConvertToStorage(mTextValue.get());
    // Each text takes a new chain; the record's former chain is freed once the new number is
    // stored. A NULL text stores 0, whatever chain was pending.
    if (stored->get_IsNull())
        AdoptChain(0);
    else
        KBlob::WriteData(stored->begin(), stored->get_ByteLength());
    KBlob::WriteRecord(rec);
}

void KText::DeleteRecordValue(RecID rec) {
    if (get_IsMethod()) return;
    KBlob::DeleteRecordValue(rec);
    if (rec == get_CurrentRecID() && Current() == 0) mTextValue->put_IsNull(true);
}

void KText::ReadOldValue(RecID rec) {
    if (!mOldTextValue) mOldTextValue = mTextValue->Clone(true);
    ReadRecValue(rec, mOldTextValue);
}

smart_ptr<I_Value> KText::get_OldValueFor(RecID rec) {
    if (mChanged) {
        if (rec != 0) ReadOldValue(rec);
        return mOldTextValue;
    }
    if (!mOldTextValue) mOldTextValue = mTextValue->Clone(true);
    smart_ptr<I_Table> table = get_Table();
    if (rec == 0 || !table || !table->IsRecordExists(rec)) return mOldTextValue;
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(rec, mOldTextValue);
    } else {
        ReadRecValue(rec, mOldTextValue);
    }
    return mOldTextValue;
}

// The index holds texts.

void KText::AddToIndex(RecID rec) {
    smart_ptr<I_Index> index = mStorage ? mStorage->get_Index(true) : nullptr;
    if (!index) return;
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(rec, mTextValue);
    }
    index->Insert(mTextValue.get(), rec);
}

void KText::RemoveFromIndex(RecID rec, bool useOldValue) {
    smart_ptr<I_Index> index = mStorage ? mStorage->get_Index(true) : nullptr;
    if (!index) return;
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(rec, mTextValue);
        index->Remove(mTextValue.get(), rec);
        return;
    }
    if (!useOldValue) {
        index->Remove(mTextValue.get(), rec);
        return;
    }
    // The key to remove is the text the record still stores: it is the old text of the current
    // record, and the right one when another record is updated.
    if (!mStoredText) mStoredText = mTextValue->Clone(false);
    ReadText(Blobs().ReadReference(rec), *mStoredText, mEncoded);
    index->Remove(mStoredText.get(), rec);
}

// A change of the storage encoding.

void KText::StorageEncodingChanged() {
    // A mirror's files are its source's, which rewrites them itself.
    const bool recode = mValue && get_MayReindex() && !get_IsMethod() && !get_IsMirror() && get_Table();
    if (!recode) {
        UpdateEncodedValue();
        return;
    }
    if (!mStoredEncoding.get_IsCurrent(*this)) {
        // The stored texts are still in the encoding they were written in. A text that the new
        // one cannot hold throws before anything is written; the setting is then put back.
        std::unique_ptr<I_Converter> before = mStoredEncoding.MakeConverter();
        EncodedText from;
        from.ResetGrowing(before.get(), mLocaleView.get());
        RecodeStoredTexts(from);
    } else {
        UpdateEncodedValue();
    }
    // The index borrows the converter, which is another object now.
    if (get_MayReindex()) Reindex();
}

void KText::RecodeStoredTexts(EncodedText& from) {
    smart_ptr<BitSet> records = get_Table()->SelectAllRecords();
    BLOBStorage& storage = Blobs();
    smart_ptr<Value_text_null> text = NewText();
    // Every text is encoded once before the first is written, so that a text the new encoding
    // refuses leaves every record as it was.
    EncodedText to;
    to.ResetGrowing(get_StorageConverter(), mLocaleView.get());
    if (records && to.get_IsPresent()) {
        records->ForEach_1_Bit([&](RecID rec) {
            ReadText(storage.ReadReference(rec), *text, from);
            to.EncodeExactly(*text, mName);
        });
    }
    UpdateEncodedValue();
    if (records) {
        records->ForEach_1_Bit([&](RecID rec) {
            const u32 first = storage.ReadReference(rec);
            if (first == 0) return;
            ReadText(first, *text, from);
            KBlob::WriteRecValue(rec, smart_ptr<I_Value>(ConvertToStorage(text.get())));
        });
    }
    if (mStorage) mStorage->Flush();
}

// Ciphers.

void KText::InstallEncryptors() {
    KBlob::InstallEncryptors();
    InstallIndexEncryptors();
}

void KText::RecodeData() {
    KBlob::RecodeData();
    RecodeIndex();
}

}  // namespace kor
