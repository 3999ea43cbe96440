#include "fields/fld_string.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fields/calculated/method_sql.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/within_memory.h"
#include "index/index.h"
#include "index/string/string_index.h"
#include "index/string/string_iterator.h"
#include "index/styles/index_style.h"
#include "kor/database.h"
#include "kor/method.h"
#include "kor/table.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/conversion.h"
#include "kshared/values/value_errors.h"
#include "search/formula_tasks.h"
#include "search/formulas.h"
#include "search/pattern_predicates.h"

namespace kor {

namespace {

// ICU's converter types of the fixed-width Unicode forms.
constexpr i32 kIcuUTF16BigEndian = 5;
constexpr i32 kIcuUTF16LittleEndian = 6;
constexpr i32 kIcuUTF32BigEndian = 7;
constexpr i32 kIcuUTF32LittleEndian = 8;
constexpr i32 kIcuUTF16 = 29;
constexpr i32 kIcuUTF32 = 30;

constexpr const char* kByWordsLookup = "byWords";
constexpr const char* kLocaleNameProperty = "LocaleName";

}  // namespace

const String& FieldLocaleView::Unnamed() {
    static const String name(u"UTF-16");
    return name;
}

// Text source.

bool FieldTextSource::ReadText(RecID rec, I_Value& value) {
    // The field reads into a value of its own size, which fixes where its slots lie; a Text
    // value grows to any text.
    const smart_ptr<I_Value> current = mField->get_Value();
    if (!mText || (current->get_Type() != kTypeText && mText->get_MaxChars() != current->get_MaxChars()))
        mText = current->Clone(false);
    mField->ReadRecValue(rec, mText);
    if (mText->get_IsNull()) return false;
    value.Assign(*mText);
    return true;
}

void AttachTextSource(I_Index* index, I_FieldEx* field) {
    auto* strings = dynamic_cast<Index_String*>(index);
    auto* host = dynamic_cast<FldString_Imp*>(field);
    if (strings != nullptr && host != nullptr) strings->put_TextSource(host->get_TextSource());
}

void StringFldStorage::InitIndex(bool create) {
    FldStorage::InitIndex(create);
    AttachTextSource(mIndex.get(), mField);
}

// Encoded text.

u32 EncodedText::UnitWidth(const I_Converter* converter) {
    if (converter == nullptr) return 2;
    switch (converter->get_Type()) {
        case kIcuUTF16BigEndian:
        case kIcuUTF16LittleEndian:
        case kIcuUTF16:
            return 2;
        case kIcuUTF32BigEndian:
        case kIcuUTF32LittleEndian:
        case kIcuUTF32:
            return 4;
        default:
            return 1;
    }
}

u32 EncodedText::MarkBytes(const I_Converter* converter) {
    if (converter == nullptr) return 0;
    const i32 type = converter->get_Type();
    return type == kIcuUTF16 || type == kIcuUTF32 ? UnitWidth(converter) : 0;
}

void EncodedText::Reset(I_Converter* converter, u32 roomBytes, I_Localizable* settings, bool nullable) {
    mConverter = converter;
    mRoom = roomBytes;
    mUnit = UnitWidth(converter);
    if (converter == nullptr) {
        mValue = nullptr;
        mRef = nullptr;
        return;
    }
    mValue = new Value_string(roomBytes, settings, nullable, true);
    mRef = mValue;
}

void EncodedText::ResetGrowing(I_Converter* converter, I_Localizable* settings) {
    Reset(converter, 0, settings, true);
    mGrowing = converter != nullptr;
    mUsed = 0;
}

u8* EncodedText::Reserve(u32 bytes) {
    if (bytes > mRoom) {
        mValue->put_Allocated(bytes + 1);
        mRoom = bytes;
    }
    mUsed = std::max(mUsed, bytes);
    mValue->put_IsNull(false);
    return mValue->begin();
}

void EncodedText::Encode(const I_Value& source, const String& fieldName) {
    if (source.get_IsNull()) {
        mValue->put_IsNull(true);
        mUsed = 0;
        return;
    }
    const u32 length = source.get_StringLength();
    mUnits.resize(length + 1);
    const UChar* end = source.get_String(mUnits.data(), i32(mUnits.size()));
    const i32 units = i32(end - mUnits.data());
    if (mGrowing) {
        const u64 wanted = u64(units) * u32(std::max(mConverter->get_MaxCharSize(), 1)) + MarkBytes(mConverter);
        if (wanted >= u64(INT32_MAX)) throw xFieldError(err::kMaxLengthOutOfRange, fieldName, "the text is too long");
        if (wanted > mRoom) {
            mValue->put_Allocated(u32(wanted) + 1);
            mRoom = u32(wanted);
        }
    }
    TextStatus status = 0;
    // The room plus one byte tells a text that fits from one that does not.
    const i32 written = units == 0 ? 0
                                   : mConverter->FromUnicode(reinterpret_cast<char*>(mValue->begin()), i32(mRoom) + 1,
                                                             mUnits.data(), units, status);
    if (written < 0 || u32(written) > mRoom || status > 0)
        throw xFieldError(err::kMaxLengthOutOfRange, fieldName, "the text does not fit the field in its encoding");
    // A growing room holds zeros beyond what the texts before this one took.
    const u32 clearTo = mGrowing ? std::max(mUsed, u32(written)) : mRoom + 1;
    std::memset(mValue->begin() + written, 0, clearTo - u32(written));
    mUsed = u32(written);
    mValue->put_ByteLength(u32(written));
}

void EncodedText::EncodeExactly(const I_Value& source, const String& fieldName) {
    Encode(source, fieldName);
    if (mValue->get_IsNull()) return;
    const u32 units = u32(source.get_StringLength());
    const u32 bytes = mValue->get_ByteLength();
    mBack.resize(size_t(units) + bytes + 1);
    TextStatus status = 0;
    const i32 decoded = bytes == 0
                            ? 0
                            : mConverter->ToUnicode(mBack.data(), i32(mBack.size()),
                                                    reinterpret_cast<const char*>(mValue->begin()), i32(bytes), status);
    if (decoded == i32(units) && status <= 0 && std::equal(mBack.begin(), mBack.begin() + units, mUnits.begin()))
        return;
    throw xValueError(err::kValueError, String(mUnits.data(), i32(units)).c_str(), mConverter->get_Name().c_str());
}

// Stored encoding.

std::string StoredEncoding::NameOf(const I_Localizable& field) {
    const I_Converter* converter = field.get_StorageConverter();
    return converter ? converter->get_Name().toUTF8() : std::string();
}

void StoredEncoding::Take(const I_Localizable& field) { mName = NameOf(field); }

bool StoredEncoding::get_IsCurrent(const I_Localizable& field) const { return mName == NameOf(field); }

std::unique_ptr<I_Converter> StoredEncoding::MakeConverter() const {
    return mName.empty() ? nullptr : CreateConverter(mName.c_str());
}

void TakeTableLocale(I_Localizable& field, I_Unknown* table, bool onlyWithoutOwn) {
    if (table == nullptr || (onlyWithoutOwn && field.get_HasOwnLocale())) return;
    if (auto* parent = static_cast<I_Localizable*>(table->QueryInterface(I_Localizable::kIID)))
        field.put_Parent(parent, true);
}

void ApplyLocaleName(I_Localizable& field, const smart_ptr<I_PropertyContainer>& properties) {
    if (!properties) return;
    if (smart_ptr<I_Property> locale = properties->get_Property(String(kLocaleNameProperty)))
        field.put_LocaleName(locale->get_String());
}

void EncodedText::LocateEnd(u32 available) {
    const u8* bytes = mValue->begin();
    const u32 limit = std::min(available, mRoom);
    // A text that fills the room ends with its last whole unit; the bytes after it are no unit.
    u32 n = 0;
    while (n + mUnit <= limit) {
        bool zero = true;
        for (u32 i = 0; i < mUnit; ++i) zero = zero && bytes[n + i] == 0;
        if (zero) break;
        n += mUnit;
    }
    mValue->put_ByteLength(n);
}

void EncodedText::DecodeInto(I_Value& target) const {
    if (mValue->get_IsNull()) {
        target.put_IsNull(true);
        return;
    }
    const char* begin = reinterpret_cast<const char*>(mValue->begin());
    if (auto* text = AsValueString(target); text != nullptr && !text->get_IsSingleByte()) {
        text->put_String(begin, begin + mValue->get_ByteLength(), mConverter);
        return;
    }
    Value_string decoded(mRoom, nullptr, false, false);
    decoded.put_String(begin, begin + mValue->get_ByteLength(), mConverter);
    target.Assign(decoded);
}

// The mix-in.

FldString_Imp::~FldString_Imp() {
    if (mLocaleView) mLocaleView->Detach();
    mLocaleView = nullptr;
    mIndexStyle = nullptr;
    mTextSource = nullptr;
}

I_IndexTextSource* FldString_Imp::get_TextSource() {
    if (!mTextSource) mTextSource = new FieldTextSource(&StringHost());
    return mTextSource.get();
}

namespace {

u16 FlagsOf(const Field_Imp& field) {
    smart_ptr<I_FldStorage> storage = field.get_Storage();
    return storage ? *storage->get_Flags() : 0;
}

}  // namespace

bool FldString_Imp::get_IndexByWords() const { return (FlagsOf(StringHost()) & kFieldByWords) != 0; }

bool FldString_Imp::get_MayReindex() const {
    const Field_Imp& host = StringHost();
    smart_ptr<I_FldStorage> storage = host.get_Storage();
    return storage && storage->get_Exists() && !host.get_IsLoading();
}

void FldString_Imp::put_IndexByWords(bool byWords) {
    Field_Imp& host = StringHost();
    smart_ptr<I_FldStorage> storage = host.get_Storage();
    if (!storage || get_IndexByWords() == byWords) return;
    EnsureIndexStyle(byWords);
    if (byWords)
        storage->SetFlags(kFieldByWords);
    else
        storage->ClearFlags(kFieldByWords);
    WriteStringItem(field_property::kByWords, byWords ? 1 : 0);
    storage->Reindex();
}

void FldString_Imp::EnsureIndexStyle(bool byWords) {
    if (!mIndexStyle) {
        Field_Imp& host = StringHost();
        smart_ptr<I_TableEx> table = host.get_TableEx();
        String name("_tmp_");
        if (table) name.addInt(table->get_ID());
        name += String("_");
        name.addUInt(host.get_ID());
        smart_ptr<I_Database> database = table ? table->get_Database() : nullptr;
        // A field of a table without database (a table of a cursor in memory) makes its
        // style itself; it is temporary either way and never registered.
        mIndexStyle = database ? database->CreateIndexStyle(name, true)
                               : smart_ptr<I_IndexStyle>(new IndexStyle(nullptr, name, true, 0));
    }
    auto* options = static_cast<I_PropertyContainer*>(mIndexStyle->QueryInterface(I_PropertyContainer::kIID));
    if (options == nullptr) return;
    smart_ptr<I_Property> present = options->get_Property(String(kByWordsLookup));
    if (byWords && !present) options->Add(new Prop_ByWords(true));
    if (!byWords && present) options->Remove(present->get_Name());
}

smart_ptr<I_IndexStyle> FldString_Imp::GetStyle() {
    EnsureIndexStyle(get_IndexByWords());
    return mIndexStyle;
}

void FldString_Imp::PutStyle(const smart_ptr<I_IndexStyle>& style) {
    mIndexStyle = style;
    Field_Imp& host = StringHost();
    if (get_MayReindex()) host.Reindex();
    StoreStyleItem();
}

// The schema row.

void FldString_Imp::StoreStyleItem() {
    const smart_ptr<I_IndexStyle>& style = mIndexStyle;
    WriteStringItem(field_property::kIndexStyleID, style && !style->get_IsTemporary() ? i32(style->get_ID()) : 0);
}

void FldString_Imp::StoreByWordsItem() { WriteStringItem(field_property::kByWords, get_IndexByWords() ? 1 : 0); }

bool FldString_Imp::ReadByWordsItem(I_Schema& schema) {
    return schema.get_LongProperty(&StringHost(), field_property::kByWords, nullptr) != 0;
}

void FldString_Imp::LoadStringItems(I_Schema& schema) {
    Field_Imp& host = StringHost();
    const smart_ptr<I_FldStorage> storage = host.get_Storage();
    if (storage && storage->get_Index(false)) {
        if (auto* files = FldStorage::Of(storage.get())) files->ReopenIndex();
    }
    if (!host.get_Indexed()) return;
    const u32 styleID = u32(schema.get_LongProperty(&host, field_property::kIndexStyleID, nullptr));
    if (styleID == 0) return;
    const smart_ptr<I_TableEx> table = host.get_TableEx();
    const smart_ptr<I_Database> database = table ? table->get_Database() : nullptr;
    if (smart_ptr<I_IndexStyle> style = database ? database->get_IndexStyleByID(styleID) : nullptr)
        host.put_IndexStyle(style);
}

bool FldString_Imp::get_StorageIsSwapped() const {
    smart_ptr<I_FldStorage> storage = StringHost().get_Storage();
    smart_ptr<I_LogicalFile> data = storage ? storage->get_DataFile() : nullptr;
    return data && data->get_IsSwapped();
}

void FldString_Imp::LocaleChangedHook() {
    if (smart_ptr<I_Method> method = StringHost().get_Method()) RecompileMethod(*method);
    ReindexInNewOrder();
}

void FldString_Imp::CollationChangedHook() { ReindexInNewOrder(); }

void FldString_Imp::ReindexInNewOrder() {
    if (!get_MayReindex()) return;
    Field_Imp& host = StringHost();
    host.Reindex();
    // A unique index that the new order cannot build, two of its values now equal, refuses
    // the order (0x83504) instead of failing at every later use of the field.
    if (host.get_Unique()) host.get_Storage()->get_Index(true);
}

bool FldString_Imp::get_IsSingleByte() const {
    auto* text = dynamic_cast<const Value_string*>(StringHost().get_Value().get());
    return text != nullptr && text->get_IsSingleByte();
}

void FldString_Imp::CheckValueStorable() {
    const Field_Imp& host = StringHost();
    if (host.get_Type() == kTypeString) RefuseZeroInString(*host.get_Value(), host.get_Name());
    if (mEncoded.get_IsPresent()) mEncoded.EncodeExactly(*host.get_Value(), host.get_Name());
}

I_Value* FldString_Imp::ConvertToStorage(I_Value* value) {
    if (!mEncoded.get_IsPresent()) return value;
    mEncoded.Encode(*value, StringHost().get_Name());
    return mEncoded.get_Value();
}

smart_ptr<BitSet> FldString_Imp::FindStartsWith(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                                u32 noIndex) {
    return FindMatch(EMatch::kStartsWith, value, selection, noIndex);
}

smart_ptr<BitSet> FldString_Imp::FindEndsWith(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                              u32 noIndex) {
    return FindMatch(EMatch::kEndsWith, value, selection, noIndex);
}

smart_ptr<BitSet> FldString_Imp::FindContains(const smart_ptr<I_Value>& value, const smart_ptr<BitSet>& selection,
                                              u32 noIndex) {
    return FindMatch(EMatch::kContains, value, selection, noIndex);
}

smart_ptr<BitSet> FldString_Imp::FindMatch(EMatch match, const smart_ptr<I_Value>& value,
                                           const smart_ptr<BitSet>& selection, u32 noIndex) {
    return WithinMemory(kSearchOutOfMemory, [&]() -> smart_ptr<BitSet> {
        if (!value || value->get_IsNull()) return nullptr;
        Field_Imp& host = StringHost();
        // Only the text itself is held against the field, never the room of the value holding it.
        if (host.get_Type() != kTypeText && value->get_Category() == kCategoryString &&
            value->get_StringLength() > host.get_Value()->get_MaxChars())
            return nullptr;
        // The searches work on a copy of the text under the field's settings: the caller's value
        // is left as it was.
        smart_ptr<Value_string> pattern = new Value_string(value->get_StringLength(), mLocaleView.get());
        pattern->Assign(*value);

        if (noIndex == 0) {
            smart_ptr<I_FldStorage> storage = host.get_Storage();
            smart_ptr<I_Index> index = storage ? storage->get_Index(true) : nullptr;
            // An index by words keys the words of each text: it cannot tell where a whole text
            // starts, ends or holds a part that spans words.
            if (auto* strings = dynamic_cast<Index_String*>(index.get()); strings && !strings->get_IsByWords()) {
                smart_ptr<BitSet> found = SearchIndex(match, *strings, *pattern);
                if (found && selection) found->Intersection(*selection);
                return found;
            }
        }
        return ScanTexts(match, pattern, selection);
    });
}

smart_ptr<BitSet> FldString_Imp::SearchIndex(EMatch match, Index_String& index, Value_string& pattern) {
    Field_Imp& host = StringHost();
    // A key cut to fit a page entry is decided on the record's whole text, which the index
    // reads back from this field.
    if (index.get_TextSource() == nullptr) index.put_TextSource(get_TextSource());
    smart_ptr<I_Table> table = host.get_Table();
    const u32 size = table ? table->get_PhysicalRecordCount() : 0;
    switch (match) {
        case EMatch::kStartsWith:
            return index.FindStartsWith(pattern, size);
        case EMatch::kEndsWith:
            return index.FindEndsWith(pattern, size);
        case EMatch::kContains:
            break;
    }
    // The index compares code units when it looks for a part of a key, where the field's
    // collation may find the part in other spellings. So the keys are walked here and each
    // distinct key is tested once with the field's collation, as a scan tests a record.
    if (index.get_LeafPageCount() == 0) return nullptr;
    smart_ptr<Predicate_Field> predicate = new Predicate_Field_Contains_Value(smart_ptr<I_Value>(&pattern));
    smart_ptr<Index_String_Iterator> it = new Index_String_Iterator(index);
    smart_ptr<I_Value> key = index.get_Key().Clone(true);
    smart_ptr<BitSet> found = new BitSet(size);
    I_IndexTextSource& texts = *get_TextSource();
    smart_ptr<I_Value> whole = host.get_Value()->Clone(false);
    RecID rec = it->First();
    while (rec != 0) {
        bool ended = false;
        if (StringKeyMaker::MayBeCut(it->get_KeyImageBytes())) {
            // The key may stand for longer texts: each record decides on its own.
            do {
                if (texts.ReadText(rec, *whole) && !whole->get_IsNull() && predicate->Test(*whole)) found->Append(rec);
                rec = it->NextRecID(&ended);
            } while (!ended && rec != 0);
            continue;
        }
        it->GetValue(*key);
        if (key->get_IsNull() || !predicate->Test(*key)) {
            rec = it->NextKey();
            continue;
        }
        do {
            found->Append(rec);
            rec = it->NextRecID(&ended);
        } while (!ended && rec != 0);
    }
    return found->get_IsEmpty() ? nullptr : found;
}

smart_ptr<BitSet> FldString_Imp::ScanTexts(EMatch match, const smart_ptr<I_Value>& pattern,
                                           const smart_ptr<BitSet>& selection) {
    Field_Imp& host = StringHost();
    smart_ptr<I_Table> table = host.get_Table();
    if (!table) return nullptr;
    smart_ptr<BitSet> records = host.RecordsToSearch(selection);
    if (!records || records->get_IsEmpty()) return nullptr;
    smart_ptr<Predicate_Field> predicate;
    switch (match) {
        case EMatch::kStartsWith:
            predicate = new Predicate_Field_StartsWith_Value(pattern);
            break;
        case EMatch::kEndsWith:
            predicate = new Predicate_Field_EndsWith_Value(pattern);
            break;
        case EMatch::kContains:
            predicate = new Predicate_Field_Contains_Value(pattern);
            break;
    }
    smart_ptr<SearchByFormula> formula =
        new SearchByFormula(new BitSet(table->get_PhysicalRecordCount()), predicate, true);
    smart_ptr<UseFormula> task =
        new UseFormula(smart_ptr<I_Field>(&host), formula, records, ~u32(0), nullptr, String("FindText"));
    // The registry holds the task, and through it the field, until it is let go: on every way out.
    struct Registered {
        I_Task* task;
        ~Registered() { task->Unregister(); }
    } registered{task.get()};
    task->Run();
    return formula->get_Result();
}

String FldString_Imp::GetIndexedWords(const String& text) {
    smart_ptr<I_FldStorage> storage = StringHost().get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_Index(true) : nullptr;
    return index ? index->get_Options(String(text)) : String();
}

}  // namespace kor
