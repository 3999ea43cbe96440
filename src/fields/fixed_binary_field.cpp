/*
 * Keeps one maximum length in step across a column's in-memory values, its schema item and the
 * width of its slots in the data file. Creation takes the length from a property or the default,
 * while a later change goes through put_MaxLength, which also rebuilds values and index. Diagnosis
 * and the conversion on open both compare the data file's length with the slot width times the
 * table's physical record count, so they rely on mMaxLength and mValue agreeing.
 */
#include "fields/fixed_binary_field.h"

#include "fields/fld_storage.h"
#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index.h"
#include "kor/table.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value_factory.h"

namespace kor {

namespace {

// The length word ahead of each slot's bytes.
constexpr u32 kLengthWordSize = 2;

}  // namespace

void KFixedBinary::CheckMaxLength(i64 length) const {
    if (length < 0 || length > kLargestMaxLength) {
        String given;
        given.addInt(i32(length));
        throw xFieldError(err::kMaxLengthOutOfRange, mName, given);
    }
}

void KFixedBinary::CreateValue(VALUE_TYPE, u16 flags, const smart_ptr<I_PropertyContainer>& properties) {
    u16 length = kDefaultMaxLength;
    if (properties) {
        if (smart_ptr<I_Property> maxLen = properties->get_Property(String(Prop_MaxLen::kPropertyName))) {
            const i64 given = maxLen->get_Long();
            // The check has to see the full 64-bit number: narrowed first, 70000 would become 4464
            // and pass.
            CheckMaxLength(given);
            length = u16(given);
        }
    }
    smart_ptr<I_Value> value =
        internal::CreateValue(kTypeFixedBinary, (flags & kFieldNullable) ? kValueNullable : kValueFlagsNone, length);
    // Members change only once the length is accepted and the value made, so a refused length
    // leaves the field as it was.
    mMaxLength = length;
    mValue = value;
    mOldValue = mValue->Clone(false);
}

void KFixedBinary::InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) {
    Field_Imp::InitFromField(source, table);
    mMaxLength = u16(source->get_MaxLength());
}

smart_ptr<I_PropertyContainer> KFixedBinary::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(new Prop_MaxLen(mMaxLength));
    return properties;
}

bool KFixedBinary::put_MaxLength(u32 length) {
    // Refusing comes before any stored data is touched. The u32 argument widens to i64, so a huge
    // length fails as too large and never turns negative.
    CheckMaxLength(length);
    ChangeMaxLength(length);
    mMaxLength = u16(length);
    RebuildValues();
    Reindex();
    WriteSchemaLong(field_property::kMaxLength, i32(length));
    return true;
}

void KFixedBinary::StoreSchemaRecord() {
    Field_Imp::StoreSchemaRecord();
    StoreMaxLengthItem();
}

void KFixedBinary::LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) {
    Field_Imp::LoadProperties(flags, properties);
    LoadMaxLengthItem(properties);
}

void KFixedBinary::CheckProperties() {
    Field_Imp::CheckProperties();
    CheckMaxLengthItem();
}

// Diagnosis.

bool KFixedBinary::Diagnose(I_OStream* stream, u32 verbosity) {
    String title("Field: ");
    title += mName;
    title += String(" , type ");
    title += get_TypeString("en_US");
    DiagnoseReporter section(stream, verbosity, 3, title);
    bool allRight = true;
    if (get_Indexed() && mStorage) {
        // Asking with true lets FldStorage build a missing index first, so a diagnosis can write
        // to disk.
        if (smart_ptr<I_Index> index = mStorage->get_Index(true)) allRight = index->Diagnose(stream, verbosity);
    }
    FldStorage* storage = get_FldStorage();
    I_LogicalFile* data = storage != nullptr ? storage->get_DataFileObject() : nullptr;
    smart_ptr<I_Table> table = get_Table();
    // The data file check stands left of the && so that it still runs after the index has failed.
    if (data != nullptr && table) allRight = DiagnoseDataFile(*data, *table, stream, verbosity) && allRight;
    section.put_Result(allRight);
    return allRight;
}

bool KFixedBinary::DiagnoseDataFile(I_LogicalFile& data, I_Table& table, I_OStream* stream, u32 verbosity) {
    DiagnoseReporter section(stream, verbosity, 4, String("FixedBinaryFile"));
    // The field's own section shows from verbosity 2 on; its findings go with it.
    I_OStream* out = verbosity >= 2 ? stream : nullptr;
    bool allRight = true;

    const u64 slot = mValue->get_StorageSize();
    const u64 length = data.get_Length();
    const u64 expected = slot * table.get_PhysicalRecordCount();
    // A longer file passes if it holds whole slots. With a maximum of 40 a slot takes 42 bytes, so
    // 10 records need 420: 462 is accepted, 421 and 378 are not.
    if (length % slot != 0 || length < expected) {
        allRight = false;
        if (out != nullptr) {
            out->WriteText("The file length is ");
            out->WriteUNumber(length);
            out->WriteText(". Must be ");
            out->WriteUNumber(expected);
            out->WriteChar('\n');
        }
    }

    if (smart_ptr<BitSet> records = table.SelectAllRecords()) {
        smart_ptr<I_Value> value = mValue->Clone(false);
        records->ForEach_1_Bit([&](RecID rec) {
            // Catching inside the loop lets one unreadable record be reported while the rest are
            // still read. Below verbosity 2 nothing is written, yet the failure still counts in
            // the result.
            try {
                ReadRecValue(rec, value);
            } catch (const xException& e) {
                allRight = false;
                if (out != nullptr) {
                    out->WriteText(e.what());
                    out->WriteText(" Must be ");
                    out->WriteUNumber(mMaxLength);
                    out->WriteText(".\n");
                }
            }
        });
    }
    section.put_Result(allRight);
    return allRight;
}

// Upgrade.

void KFixedBinary::ConvertOnOpen() {
    FldStorage* storage = get_FldStorage();
    I_LogicalFile* data = storage != nullptr ? storage->get_DataFileObject() : nullptr;
    smart_ptr<I_Table> table = get_Table();
    if (data == nullptr || !table) return;
    const u64 length = data->get_Length();
    const u64 slots = u64(table->get_PhysicalRecordCount()) * (u64(mMaxLength) + kLengthWordSize);
    // The first test keeps the unsigned subtraction from wrapping on a file of 0 or 1 bytes. For
    // 10 slots of 42 bytes, a length of 422 is cut to 420; at 420 the comparison fails, so a
    // second call changes nothing.
    if (length >= kLengthWordSize && slots == length - kLengthWordSize) data->put_Length(slots, true);
}

}  // namespace kor
