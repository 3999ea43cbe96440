/*
 * Keeps a column's byte strings in a VarChar page file, one record per RecID, and moves them
 * between that file and value objects. ReadRecord and WriteRecord pass the field's current value
 * to ReadRecValue and WriteRecValue, which handle nulls, length limits and conversion from other
 * kinds of value. The maximum length sizes the value buffers and cuts what is written, so both
 * values are rebuilt when it changes. A method column stores nothing: its reads go to the master
 * and its writes return 0. CreateStorage must have run before stored values are read or written.
 */
#include "fields/varbinary_field.h"

#include <algorithm>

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
#include "kshared/values/value_binary.h"
#include "kshared/values/value_factory.h"
#include "storage/pages/varchar_file.h"

namespace kor {

VarCharStorage& KVarBinary::Storage() {
    VarCharStorage* storage = mVarStorage.get(mStorage);
    if (storage == nullptr) throw xInternalError(err::kInvalidParameter, "KVarBinary without its storage", mName);
    return *storage;
}

// The wanted length is clamped while still a signed 64-bit number, so -1 gives 0 instead of
// wrapping to a huge unsigned length; 5000 gives 2044.
void KVarBinary::CreateValue(VALUE_TYPE, u16 flags, const smart_ptr<I_PropertyContainer>& properties) {
    mMaxLength = kDefaultLength;
    if (properties) {
        if (smart_ptr<I_Property> length = properties->get_Property(String(Prop_MaxLen::kPropertyName))) {
            const i64 wanted = length->get_Long();
            mMaxLength = u32(std::clamp<i64>(wanted, 0, kMaxLength));
        }
    }
    MakeValues(flags);
}

// Sizes the value from mMaxLength, so that must be set first. The old value is a clone, which
// keeps both of the same type and room.
void KVarBinary::MakeValues(u16 flags) {
    mValue =
        internal::CreateValue(kTypeVarBinary, (flags & kFieldNullable) ? kValueNullable : kValueFlagsNone, mMaxLength);
    if (!mValue) throw xFieldError(err::kFieldTypeRefused, mName);
    mOldValue = mValue->Clone(false);
}

void KVarBinary::InitFromField(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) {
    Field_Imp::InitFromField(source, table);
    mMaxLength = std::min(source->get_MaxLength(), kMaxLength);
}

void KVarBinary::CreateStorage(u16 flags) {
    if (mStorage) return;
    smart_ptr<I_TableEx> table = get_TableEx();
    smart_ptr<I_TableStorage> tableStorage = table ? table->get_Storage() : nullptr;
    mStorage = new VarCharStorage(this, tableStorage.get(), flags);
}

// ChangeMaxLength runs while mMaxLength still holds the previous length, and a throw from it
// leaves the field's length and values as they were. MakeValues reads the new length, so it has to
// follow the assignment.
bool KVarBinary::put_MaxLength(u32 length) {
    if (length > kMaxLength) throw xFieldError(err::kMaxLengthOutOfRange, mName);
    ChangeMaxLength(length);
    mMaxLength = length;
    MakeValues(Flags());
    Reindex();
    WriteSchemaLong(field_property::kMaxLength, i32(mMaxLength));
    return true;
}

// The length is added so that CreateValue, given these properties, makes a column of the same
// length.
smart_ptr<I_PropertyContainer> KVarBinary::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    properties->Add(new Prop_MaxLen(mMaxLength));
    return properties;
}

// The schema record.

void KVarBinary::StoreSchemaRecord() {
    Field_Imp::StoreSchemaRecord();
    StoreMaxLengthItem();
}

void KVarBinary::LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) {
    Field_Imp::LoadProperties(flags, properties);
    LoadMaxLengthItem(properties);
}

void KVarBinary::CheckProperties() {
    Field_Imp::CheckProperties();
    CheckMaxLengthItem();
}

u32 KVarBinary::ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    if (get_IsMethod()) return Master().ReadValue(rec, value);
    VarCharStorage& storage = Storage();
    if (dynamic_cast<Value_Raw*>(value.get()) == nullptr) {
        // Another kind of value takes the bytes as a binary value gives them.
        smart_ptr<I_Value> bytes = mValue->Clone(false);
        const u32 count = ReadRecValue(rec, bytes);
        value->Assign(*bytes);
        return count;
    }
    I_Value& target = *value;
    // A null returns 0, as an empty value does; the two differ in the value's null flag.
    if (get_Nullable() && policyNullYes::IsNull(MasterStorage(&storage), rec)) {
        target.put_IsNull(true);
        return 0;
    }
    // The value holds at most its maximum length; a longer stored value comes back cut.
    const u32 room = std::min(target.get_Allocated() - 2, mMaxLength);
    // The length is opened to the whole room before the read, then set to the count read: with a
    // room of 40 and 12 bytes read, it ends at 12.
    target.put_ByteLength(room);
    const u32 count = storage.ReadValue(rec, target.begin(), room);
    target.put_ByteLength(count);
    return count;
}

void KVarBinary::ReadRecord(RecID rec) {
    mChangeState = kValueUnchanged;
    ReadRecValue(rec, mValue);
}

u32 KVarBinary::WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) {
    if (get_IsMethod()) return 0;
    VarCharStorage& storage = Storage();
    if (dynamic_cast<Value_Raw*>(value.get()) == nullptr) {
        smart_ptr<I_Value> bytes = mValue->Clone(false);
        if (value->get_IsNull())
            bytes->put_IsNull(true);
        else
            bytes->Assign(*value);
        return WriteRecValue(rec, bytes);
    }
    const I_Value& from = *value;
    // The flag is written for non-null values too, which clears a null left by an earlier write.
    if (get_Nullable()) policyNullYes::SetNull(MasterStorage(&storage), rec, from.get_IsNull());
    // A null is stored as a record of length 0, so in a column that is not nullable it reads back
    // as empty. With a maximum of 40, a value of 50 bytes keeps its first 40.
    const u32 length = from.get_IsNull() ? 0 : std::min(from.get_ByteLength(), mMaxLength);
    return storage.WriteValue(rec, from.begin(), length);
}

void KVarBinary::WriteRecord(RecID rec) {
    mChangeState = kValueUnchanged;
    WriteRecValue(rec, mValue);
}

// Overwrites the field's current value with null, so its bytes must be taken beforehand if still
// needed.
void KVarBinary::DeleteRecordValue(RecID rec) {
    mValue->put_IsNull(true);
    if (!get_IsMethod()) WriteRecValue(rec, mValue);
}

void KVarBinary::AddRecordSpace(RecID rec) {
    if (get_IsMethod()) return;
    smart_ptr<I_Table> table = get_Table();
    const u32 slots = table ? table->get_PhysicalRecordCount() : 0;
    if (rec > slots) {
        if (mStorage) mStorage->put_RecordCount(slots);
    } else {
        // A slot within the table's count may hold an earlier record's bytes, so it is overwritten
        // with null. A separate clone is used to leave the current value untouched.
        smart_ptr<I_Value> empty = mOldValue->Clone(false);
        empty->put_IsNull(true);
        WriteRecValue(rec, empty);
    }
    mChangeState = kValueChangedWithoutOld;
}

bool KVarBinary::Diagnose(I_OStream* stream, u32 verbosity) {
    String title("Field: ");
    title += mName;
    title += String(" , type ");
    title += get_TypeString("en_US");
    DiagnoseReporter section(stream, verbosity, 3, title);
    bool allRight = true;
    if (get_Indexed() && mStorage) {
        if (smart_ptr<I_Index> index = mStorage->get_Index(true)) allRight = index->Diagnose(stream, verbosity);
    }
    // Asks for the storage directly, since Storage() would throw where a diagnosis should go on
    // without a page file.
    VarCharStorage* storage = mVarStorage.get(mStorage);
    if (VarCharFile* file = storage != nullptr ? storage->get_VarCharFile() : nullptr) {
        smart_ptr<I_Table> table = get_Table();
        // The file's check stands left of the && so that it runs even when the index has already
        // failed.
        allRight =
            file->Diagnose(stream, verbosity, dynamic_cast<const I_RecordTable*>(table.get()), mMaxLength) && allRight;
    }
    section.put_Result(allRight);
    return allRight;
}

// Upgrade.

void KVarBinary::ConvertOnOpen() { ConvertOldVarBinaryFile(*this, Storage(), mMaxLength); }

}  // namespace kor
