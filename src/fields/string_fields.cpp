/*
 * Carries texts between the String and VarChar fields and their storage, re-encoding them on the
 * way when the field has a storage encoding. KString takes its locale from the table, builds its
 * value objects and sends stored records through ReadThrough and WriteThrough, which KVarChar
 * overrides to reach variable-length storage. Both directions work in the shared buffer mEncoded,
 * which has to be rebuilt whenever the maximum length or the converter changes. When the encoding
 * changes, stored texts are read with the old converter, tested against the new one and only then
 * written back.
 */
#include "fields/string_fields.h"

#include <algorithm>
#include <vector>

#include "fields/fld_storage_varchar.h"
#include "fields/storage_master.h"
#include "fields/varchar_upgrade.h"
#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index.h"
#include "kor/method.h"
#include "kor/record_table.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/varchar_file.h"

namespace kor {

namespace {

constexpr const char* kMaxLenProperty = "maxlen";
constexpr const char* kEncodingProperty = "Encoding";

}  // namespace

// String.

KString::KString(const String& name) : Field_Imp(name), Localizable_Imp(DefaultLocale::kOwn, ChildList::kWithout) {
    // Made before any value, since the values and the encoding buffers are handed this view by
    // plain pointer.
    mLocaleView = new FieldLocaleView(this);
}

KString::~KString() = default;

void KString::InitNew(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                      const smart_ptr<I_PropertyContainer>& properties) {
    // A new field inherits its table's settings, and through it the database's, until it is
    // given a locale of its own.
    TakeTableLocale(*this, table.get(), false);
    Field_Imp::InitNew(table, type, flags, properties);
    // Comes after the table's settings were taken, so that a locale named in the properties has
    // the last word.
    ApplyLocaleName(*this, properties);
}

void KString::InitDetached(const smart_ptr<I_Table>& table, VALUE_TYPE type, u16 flags,
                           const smart_ptr<I_PropertyContainer>& properties) {
    // A locale set before this call is kept; only a field without one takes its table's.
    if (get_Locale() == nullptr) TakeTableLocale(*this, table.get(), false);
    Field_Imp::InitDetached(table, type, flags, properties);
    ApplyLocaleName(*this, properties);
}

void KString::InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) {
    const auto* settings = dynamic_cast<const Localizable_Imp*>(source.get());
    if (settings != nullptr) CopyFrom(*settings);
    Field_Imp::InitFromField(source, table);
    // Taking the table may have replaced inherited settings by the table's own.
    if (settings != nullptr) CopyFrom(*settings);
    // The length has to follow the value first, because UpdateEncodedValue sizes its buffer by
    // mMaxLength.
    if (mValue) mMaxLength = mValue->get_MaxChars();
    UpdateEncodedValue();
}

void KString::put_Table(const smart_ptr<I_Table>& table) {
    if (!table) return;
    TakeTableLocale(*this, table.get(), true);
    Field_Imp::put_Table(table);
}

void KString::ApplyStringProperties(VALUE_TYPE type, const smart_ptr<I_PropertyContainer>& properties) {
    if (!properties) return;
    if (smart_ptr<I_Property> length = properties->get_Property(String(kMaxLenProperty))) {
        // The property holds the length in 32 bits, unsigned.
        const u32 wanted = u32(length->get_Long());
        // A String that is too long throws here with mMaxLength unchanged. A VarChar skips the
        // check and is cut to kMaxChars below, which also catches a length set earlier.
        if (type != kTypeVarChar) CheckStringLength(wanted);
        mMaxLength = wanted;
    }
    if (type == kTypeVarChar && mMaxLength > KVarChar::kMaxChars) mMaxLength = KVarChar::kMaxChars;
    if (smart_ptr<I_Property> encoding = properties->get_Property(String(kEncodingProperty)))
        put_IOEncoding(encoding->get_String());
}

void KString::CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>& properties) {
    // The properties go first, as MakeValues sizes the value objects and the encoding buffer by
    // mMaxLength.
    ApplyStringProperties(type, properties);
    MakeValues(flags);
}

// Replaces the current value, the old value and the encoding buffer together, so that all three
// agree on length and nullability. Texts held in the former objects are not carried over.
void KString::MakeValues(u16 flags) {
    mValue = CreateValue_String((flags & kFieldNullable) ? kValueNullable : kValueFlagsNone, mMaxLength,
                                mLocaleView.get(), false);
    mOldValue = mValue->Clone(false);
    UpdateEncodedValue();
}

// Counted in bytes, two for each code unit and one more: a maximum length of 20 gives 41, whatever
// the converter.
u32 KString::EncodedRoom(const I_Converter*) const { return 2 * mMaxLength + 1; }

// Besides rebuilding the buffer this records the present encoding as the one the stored values are
// in. StorageEncodingChanged compares with that record, so while stored texts still await recoding
// this must not be called.
void KString::UpdateEncodedValue() {
    I_Converter* converter = get_StorageConverter();
    mEncoded.Reset(converter, EncodedRoom(converter), mLocaleView.get(), get_IsNullableField());
    mStoredEncoding.Take(*this);
}

void KString::CreateStorage(u16 flags) {
    if (mStorage) return;
    smart_ptr<I_TableEx> table = get_TableEx();
    smart_ptr<I_TableStorage> tableStorage = table ? table->get_Storage() : nullptr;
    mStorage = new StringFldStorage(this, tableStorage.get(), flags);
}

void KString::CopySettingsTo(Field_Imp& copy) const {
    auto* text = dynamic_cast<KString*>(&copy);
    // A source without a storage encoding leaves the copy's own setting alone.
    if (text == nullptr || !get_StorageConverter()) return;
    text->put_StorageEncoding(get_StorageEncoding());
}

bool KString::get_IsByteSwapped() const { return get_StorageIsSwapped(); }

smart_ptr<I_IndexStyle> KString::get_IndexStyle() const { return const_cast<KString*>(this)->GetStyle(); }

void KString::put_IndexStyle(const smart_ptr<I_IndexStyle>& style) { PutStyle(style); }

void KString::CheckStringLength(u64 length) const {
    if (length > kLargestMaxLength) throw xFieldError(err::kMaxLengthOutOfRange, mName);
}

u32 KString::get_MaxLength() const { return mValue ? mValue->get_MaxChars() : mMaxLength; }

bool KString::put_MaxLength(u32 length) {
    // A length out of range throws before anything changes. ChangeMaxLength then runs while
    // mMaxLength and the values still have the old length; the values are rebuilt before the
    // index, and the schema gets the length the new value object reports.
    CheckStringLength(length);
    ChangeMaxLength(length);
    mMaxLength = length;
    MakeValues(Flags());
    Reindex();
    WriteSchemaLong(field_property::kMaxLength, i32(get_MaxLength()));
    return true;
}

smart_ptr<I_PropertyContainer> KString::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(new Prop_MaxLen(get_MaxLength()));
    return properties;
}

EIndexKind KString::get_IndexKind() const { return get_Unique() ? EIndexKind::kStringUnique : EIndexKind::kString; }

// Per record.

u32 KString::ReadThrough(RecID rec, I_Value& target, EncodedText& encoded) {
    // The caller has to hold `target` in a counted pointer of its own, as this one gives its
    // reference back on return.
    smart_ptr<I_Value> into(&target);
    if (!encoded.get_IsPresent()) return Master().ReadValue(rec, into);
    const u32 result = Master().ReadValue(rec, encoded.get_ValueRef());
    // The master filled the whole buffer, so the end of the text must be found before decoding. A
    // NULL has no text to search.
    if (!encoded.get_Value()->get_IsNull()) encoded.LocateEnd(encoded.get_Room());
    encoded.DecodeInto(target);
    return result;
}

u32 KString::WriteThrough(RecID rec, I_Value& value, EncodedText& encoded) {
    if (!encoded.get_IsPresent()) return Master().WriteValue(rec, smart_ptr<I_Value>(&value));
    encoded.Encode(value, mName);
    return Master().WriteValue(rec, encoded.get_ValueRef());
}

u32 KString::ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    // A computed value comes from the formula, not from the file, so it bypasses the encoding
    // buffer.
    if (get_IsMethod()) return Master().ReadValue(rec, value);
    return ReadThrough(rec, *value, mEncoded);
}

void KString::ReadRecord(RecID rec) {
    ReadRecValue(rec, mValue);
    // Set after the read, so a read that throws leaves the earlier state in place.
    mChangeState = kValueUnchanged;
}

u32 KString::WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    if (get_IsMethod()) return Master().WriteValue(rec, value);
    return WriteThrough(rec, *value, mEncoded);
}

void KString::WriteRecord(RecID rec) {
    WriteRecValue(rec, mValue);
    mChangeState = kValueUnchanged;
}

// Locale settings.

void KString::StorageEncodingChanged() {
    // A mirror's files are its source's, which rewrites them itself.
    if (!mValue || get_IsMirror()) {
        if (mValue) UpdateEncodedValue();
        return;
    }
    // Recoding needs stored values and a table to list the records; otherwise only the buffer
    // follows the new converter.
    const bool recode = get_MayReindex() && !get_IsMethod() && get_Table();
    if (!recode) {
        UpdateEncodedValue();
        return;
    }
    if (!mStoredEncoding.get_IsCurrent(*this)) {
        // The stored values are still in the encoding they were written in. A text that the
        // new one cannot hold throws before anything is written; the setting is then put back.
        std::unique_ptr<I_Converter> before = mStoredEncoding.MakeConverter();
        // `from` borrows the old converter, which is declared before it and therefore outlives it.
        EncodedText from;
        from.Reset(before.get(), EncodedRoom(before.get()), mLocaleView.get(), get_IsNullableField());
        RecodeStoredValues(from);
    } else {
        // The setting is the one the stored values were written in, as when a refused change is
        // put back, so the records stay untouched.
        UpdateEncodedValue();
    }
    // The index borrows the converter, which is another object now.
    if (get_MayReindex()) Reindex();
}

// Works in three passes: decode every record with `from`, try every text in the new encoding,
// write them all. The texts of the whole table are in memory at once between the first pass and
// the last.
void KString::RecodeStoredValues(EncodedText& from) {
    smart_ptr<I_Table> table = get_Table();
    smart_ptr<BitSet> records = table->SelectAllRecords();
    std::vector<RecID> recs;
    std::vector<smart_ptr<I_Value>> texts;
    if (records) {
        recs.reserve(records->get_Count());
        records->ForEach_1_Bit([&](RecID rec) {
            // Each record needs its own clone, because the texts are kept until the last pass; a
            // shared one would end up holding only the last record's text.
            smart_ptr<I_Value> text = mValue->Clone(false);
            ReadThrough(rec, *text, from);
            recs.push_back(rec);
            texts.push_back(text);
        });
    }
    // Every text must fit the new encoding before the first is written.
    I_Converter* converter = get_StorageConverter();
    // A scratch buffer for the trial. mEncoded and the recorded encoding stay as they were, so a
    // text that does not fit throws with the field still able to read its files.
    EncodedText to;
    to.Reset(converter, EncodedRoom(converter), mLocaleView.get(), get_IsNullableField());
    if (to.get_IsPresent())
        for (const smart_ptr<I_Value>& text : texts) to.EncodeExactly(*text, mName);
    // Must stand between trial and writing: the loop below encodes through mEncoded, which until
    // here belongs to the old converter.
    UpdateEncodedValue();
    for (size_t i = 0; i < recs.size(); ++i) WriteThrough(recs[i], *texts[i], mEncoded);
    if (smart_ptr<I_FldStorage> storage = mStorage) storage->Flush();
}

// VarChar.

VarCharStorage& KVarChar::Storage() {
    VarCharStorage* storage = mVarStorage.get(mStorage);
    if (storage == nullptr) throw xInternalError(err::kInvalidParameter, "KVarChar without its storage", mName);
    return *storage;
}

VarCharFile* KVarChar::get_VarCharFile() {
    // Gives null where Storage() throws, for callers such as Diagnose that can go on without a
    // file.
    VarCharStorage* storage = mVarStorage.get(mStorage);
    return storage != nullptr ? storage->get_VarCharFile() : nullptr;
}

u32 KVarChar::EncodedRoom(const I_Converter* converter) const {
    if (converter == nullptr) return 2 * mMaxLength;
    const u32 perChar = u32(std::max(converter->get_MaxCharSize(), 1));
    // The product is taken in 64 bits before the cap is applied. With 100 characters of up to 4
    // bytes each it is 400, plus the bytes of the encoding's mark.
    return std::min<u64>(u64(mMaxLength) * perChar + EncodedText::MarkBytes(converter), kMaxEncodedBytes);
}

bool KVarChar::put_MaxLength(u32 length) {
    // An unchanged length returns early and spares the rebuilding of values, storage and index.
    if (length == get_MaxLength()) return true;
    if (length > kMaxChars) throw xFieldError(err::kMaxLengthOutOfRange, mName);
    return KString::put_MaxLength(length);
}

// Takes one of three ways: encoded bytes are decoded, a two-byte string target is filled directly,
// and any other target is assigned from a temporary string. Returns the bytes read, or 0 for NULL.
u32 KVarChar::ReadThrough(RecID rec, I_Value& target, EncodedText& encoded) {
    VarCharStorage* storage = &Storage();
    if (get_Nullable() && policyNullYes::IsNull(MasterStorage(storage), rec)) {
        target.put_IsNull(true);
        return 0;
    }
    if (encoded.get_IsPresent()) {
        Value_string& bytes = *encoded.get_Value();
        // The buffer is shared by all records and may still be NULL from the one before.
        bytes.put_IsNull(false);
        const u32 count = storage->ReadValue(rec, bytes.begin(), encoded.get_Room());
        bytes.put_ByteLength(count);
        encoded.DecodeInto(target);
        return count;
    }
    auto* text = AsValueString(target);
    if (text != nullptr && !text->get_IsSingleByte()) {
        text->put_IsNull(false);
        // The limit is the target's own room, not the field's: a target of 10 characters takes at
        // most 20 bytes.
        const u32 count = storage->ReadValue(rec, text->begin(), 2 * text->get_MaxChars());
        text->put_ByteLength(count);
        return count;
    }
    Value_string units(mMaxLength, mLocaleView.get());
    const u32 count = storage->ReadValue(rec, units.begin(), 2 * mMaxLength);
    units.put_ByteLength(count);
    target.Assign(units);
    return count;
}

// Lays the texts of a run of records end to end in `units`, with one start more than there are
// records, so that text i lies between start[i] and start[i + 1]. "ab", "" and "xyz" give the
// starts 0, 2, 2, 5. Returns false, leaving `run` as it was, when the values are computed or
// encoded or the run is empty.
bool KVarChar::ReadUnitsRun(RecID first, RecID last, UnitsRun& run) {
    if (get_IsMethod() || mEncoded.get_IsPresent() || first == 0 || first > last) return false;
    VarCharStorage* storage = &Storage();
    VarCharFile* file = storage->get_VarCharFile();
    if (file == nullptr) throw xInternalError(err::kInvalidParameter, "A VarChar field's file is not open");
    // NULL records are told apart by this set alone; in `start` they look like any other text.
    run.nulls = get_Nullable() ? policyNullYes::GetNullRecords(MasterStorage(storage)) : nullptr;
    const u32 room = std::min(mMaxLength, kMaxChars);
    const u32 records = last - first + 1;
    run.start.assign(size_t(records) + 1, 0);
    run.units.clear();
    // Every record's start is set as it is read; one past the last the file holds reads as an
    // empty text, starting where the units end.
    RecID next = first;
    std::vector<u32> lengths;
    file->ReadPages(first, last, [&](const VarCharPage& page, RecID from, RecID to) {
        // Records skipped between two pages become empty texts starting at the present end.
        for (; next < from; ++next) run.start[next - first] = u32(run.units.size());
        // The page holds at most its own size of bytes.
        const size_t at = run.units.size();
        // Grown before data() is taken below, since resizing can move the buffer. A page of 8192
        // bytes adds 4096 units, and the surplus is cut off once the page is done.
        run.units.resize(at + page.get_PageSize() / 2);
        lengths.resize(size_t(to - from) + 1);
        page.ReadRecords(from, to, run.units.data() + at, 2 * room, lengths.data());
        bool even = true;
        size_t used = at;
        for (RecID rec = from; rec <= to; ++rec) {
            run.start[rec - first] = u32(used);
            // Lengths of 6, 5 and 4 bytes count as 3, 2 and 2 units, which puts the third text at
            // unit 5, or byte 10, although 11 bytes precede it. One odd length thus shifts all
            // texts after it.
            even = even && lengths[rec - from] % 2 == 0;
            used += lengths[rec - from] / 2;
        }
        // A value of an odd number of bytes reads without its last byte: the values are then
        // read again one at a time, each to its own start.
        if (!even)
            for (RecID rec = from; rec <= to; ++rec)
                page.ReadRecord(rec, run.units.data() + run.start[rec - first], lengths[rec - from] / 2 * 2);
        run.units.resize(used);
        next = to + 1;
    });
    // Runs through index `records` inclusive, so the closing entry is set along with any records
    // after the last page.
    for (; next - first <= records; ++next) run.start[next - first] = u32(run.units.size());
    return true;
}

u32 KVarChar::WriteThrough(RecID rec, I_Value& value, EncodedText& encoded) {
    VarCharStorage* storage = &Storage();
    const I_Value* stored = &value;
    // Declared out here because `stored` may point into it until the final write.
    smart_ptr<Value_string> units;
    if (encoded.get_IsPresent()) {
        encoded.Encode(value, mName);
        stored = encoded.get_Value();
    } else if (auto* text = AsValueString(value); text == nullptr || text->get_IsSingleByte()) {
        units = new Value_string(mMaxLength, mLocaleView.get());
        // NULL is passed on by hand, and only a value that holds something is converted by Assign.
        if (value.get_IsNull())
            units->put_IsNull(true);
        else
            units->Assign(value);
        stored = units.get();
    }
    // Encoding and conversion are finished by now, so a text refused there has changed neither the
    // NULL bit nor the stored bytes.
    if (get_Nullable()) policyNullYes::SetNull(MasterStorage(storage), rec, value.get_IsNull());
    return storage->WriteValue(rec, stored->begin(), stored->get_ByteLength());
}

void KVarChar::ReadRecord(RecID rec) {
    mChangeState = kValueUnchanged;
    ReadRecValue(rec, mValue);
}

void KVarChar::WriteRecord(RecID rec) {
    mChangeState = kValueUnchanged;
    WriteRecValue(rec, mValue);
}

void KVarChar::DeleteRecordValue(RecID rec) {
    // The field's current value is used for the write and is NULL afterwards, for a computed field
    // too.
    mValue->put_IsNull(true);
    if (!get_IsMethod()) WriteThrough(rec, *mValue, mEncoded);
}

void KVarChar::AddRecordSpace(RecID rec) {
    if (get_IsMethod()) return;
    smart_ptr<I_Table> table = get_Table();
    const u32 slots = table ? table->get_PhysicalRecordCount() : 0;
    // With 100 slots, record 101 only brings the storage's count to 100, while record 57 has a
    // slot already and is overwritten with NULL, so that no earlier text shows through.
    if (rec > slots) {
        if (mStorage) mStorage->put_RecordCount(slots);
    } else {
        // Uses a clone so that the field's current and old values keep their contents.
        smart_ptr<I_Value> empty = mOldValue->Clone(false);
        empty->put_IsNull(true);
        WriteThrough(rec, *empty, mEncoded);
    }
    mChangeState = kValueChangedWithoutOld;
}

void KVarChar::CreateStorage(u16 flags) {
    if (mStorage) return;
    smart_ptr<I_TableEx> table = get_TableEx();
    smart_ptr<I_TableStorage> tableStorage = table ? table->get_Storage() : nullptr;
    mStorage = new VarCharStorage(this, tableStorage.get(), flags);
}

bool KVarChar::Diagnose(I_OStream* stream, u32 verbosity) {
    String title("Field: ");
    title += mName;
    title += String(" , type ");
    title += get_TypeString("en_US");
    DiagnoseReporter section(stream, verbosity, 3, title);
    bool allRight = DiagnoseIndex(stream, verbosity);
    if (VarCharFile* file = get_VarCharFile()) {
        smart_ptr<I_Table> table = get_Table();
        const auto* records = dynamic_cast<const I_RecordTable*>(table.get());
        // The most bytes one value may take: the encoded room, or two for each code unit, so 100
        // for a maximum length of 50.
        const u32 maxBytes = mEncoded.get_IsPresent() ? mEncoded.get_Room() : 2 * mMaxLength;
        // The file's check stands left of `&&`, so it runs even when the index has already failed.
        allRight = file->Diagnose(stream, verbosity, records, maxBytes) && allRight;
    }
    section.put_Result(allRight);
    return allRight;
}

// Upgrade.

void KVarChar::ConvertOnOpen() { ConvertOldVarCharFile(*this, Storage()); }

}  // namespace kor
