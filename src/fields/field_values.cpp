// The current value of a field, the old value and the default beside it, and the moves of one
// record's value between them and the field's files.

#include "fields/checked_field_value.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "fields/fld_storage.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/method.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/range.h"
#include "kshared/values/value_factory.h"

namespace kor {

namespace {

// Copies the value of every record slot of the table from `source` into `target`, converted
// to the target's type.
void CopyFieldValues(Field_Imp& target, Field_Imp& source, u32 slots) {
    smart_ptr<I_Value> read = source.get_Value()->Clone(false);
    for (RecID rec = 1; rec <= slots; ++rec) {
        target.ResetValue(kChangeWithoutOldValue);
        source.ReadRecValue(rec, read);
        smart_ptr<I_Value> into = ValueForCopy(target, kChangeWithoutOldValue);
        into->Assign(*read);
        target.WriteRecValue(rec, into);
        target.put_IsChanged(false);
    }
}

}  // namespace

I_FldStorageMaster& Field_Imp::Master() const {
    if (!mStorageMaster) {
        RequireNotDropped();
        throw xInternalError(err::kInvalidParameter, "The field has no storage master", mName);
    }
    return *mStorageMaster;
}

// Value objects.

void Field_Imp::CreateValue(VALUE_TYPE type, u16 flags, const smart_ptr<I_PropertyContainer>&) {
    smart_ptr<I_Value> value = internal::CreateValue(type, (flags & kFieldNullable) ? kValueNullable : kValueFlagsNone);
    if (!value) {
        String code;
        code.addUInt(type);
        throw xFieldError(err::kFieldTypeRefused, mName, code);
    }
    mValue = value;
    mOldValue = mValue->Clone(false);
}

void Field_Imp::CreateValueLike(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>&) {
    smart_ptr<I_Value> from = source->get_Value();
    const u32 nullable = from->get_IsNullable() ? kValueNullable : kValueFlagsNone;
    switch (from->get_Type()) {
        case kTypeRecID:
        case kTypeObjectPtr:
            mValue = internal::CreateValue(kTypeULong, nullable);
            break;
        case kTypeOID:
            mValue = internal::CreateValue(kTypeLLong, nullable);
            break;
        default:
            mValue = from->Clone(true);
            break;
    }
    mOldValue = mValue->Clone(true);
}

void Field_Imp::RebuildValues() {
    smart_ptr<I_PropertyContainer> properties = get_Properties();
    CreateValue(get_Type(), Flags(), properties);
    CreateStorageMaster();
    if (!mDefaultValue) return;
    smart_ptr<I_Value> converted = mValue->Clone(false);
    try {
        converted->Assign(*mDefaultValue);
        mDefaultValue = converted;
    } catch (const xException&) {
        mDefaultValue = nullptr;
    }
}

u32 Field_Imp::get_MaxLength() const { return mValue->get_Allocated(); }

u64 Field_Imp::get_StorageSize() const { return mStorage ? mStorage->get_Size() : 0; }

RecID Field_Imp::get_CurrentRecID() const { return mRecord != nullptr ? mRecord->get_RecID() : 0; }

bool Field_Imp::put_MaxLength(u32 length) {
    RequireInOpenDatabase();
    ChangeMaxLength(length);
    mValue->put_Allocated(length);
    mOldValue = mValue->Clone(false);
    Reindex();
    WriteSchemaLong(field_property::kMaxLength, i32(length));
    return true;
}

void Field_Imp::CopySettingsTo(Field_Imp&) const {}

void Field_Imp::ChangeMaxLength(u32 length) {
    if (get_IsMethod() || !mStorage || !mStorage->get_Exists()) return;
    smart_ptr<I_Table> table = get_Table();
    FldStorage* storage = get_FldStorage();
    if (!table || storage == nullptr) return;

    const VALUE_TYPE type = get_Type();
    smart_ptr<I_FieldEx> temp = CreateField(mName, type);
    auto* copy = dynamic_cast<Field_Imp*>(temp.get());
    if (copy == nullptr) throw xInternalError(err::kInvalidParameter, "Field_Imp::ChangeMaxLength()");
    smart_ptr<I_PropertyContainer> properties = get_Properties();
    properties->Remove(String(Prop_MaxLen::kPropertyName));
    properties->Add(new Prop_MaxLen(length));
    // The new files are written under the field's ciphers and settings from the first byte.
    copy->CopyEncryptionFrom(this);
    CopySettingsTo(*copy);
    copy->InitDetached(table, type, Flags() & u16(~(kFieldIndexed | kFieldUnique)), properties);
    smart_ptr<I_FldStorage> copyStorage = copy->get_Storage();
    copyStorage->Create();
    try {
        CopyFieldValues(*copy, *this, table->get_PhysicalRecordCount());
    } catch (...) {
        // The field's own files are untouched; only the half-written copy goes.
        copyStorage->ThrowOut();
        throw;
    }
    mStorage->DeleteFiles();
    storage->AssignFiles(copyStorage);
}

// Changes of the current value.

void Field_Imp::NoteChange(EChangeKind kind) {
    if (kind == kKeepOldValue) {
        if (!mChanged) mOldValue->Assign(*mValue);
        mChangeState = kValueChangedWithOld;
    } else {
        mChangeState = kValueChangedWithoutOld;
    }
    put_IsChanged(true);
}

void Field_Imp::put_IsNull(bool isNull, EChangeKind kind) {
    RequireNotDropped();
    if (mValue->get_IsNull() == isNull) return;
    NoteChange(kind);
    mValue->put_IsNull(isNull);
}

smart_ptr<I_Value> Field_Imp::get_ValueForChange(EChangeKind kind) {
    RequireNotDropped();
    NoteChange(kind);
    if (mCheckedOf != mValue) {
        mChecked = MakeCheckedFieldValue(mValue);
        mCheckedOf = mValue;
    }
    return mChecked ? mChecked : mValue;
}

void Field_Imp::put_Value(const smart_ptr<I_Value>& value) {
    if (!value) {
        put_IsNull(true, kKeepOldValue);
        return;
    }
    // The field takes only what it can hold as it is, as a statement's write does: a fraction
    // for an integer is refused as a number beyond the range is.
    AssignWholeInRange(*get_ValueForChange(kKeepOldValue), *value);
}

void Field_Imp::CopyValueFrom(const smart_ptr<I_Field>& field) {
    if (!field) throw xInternalError(err::kInvalidParameter, "Field_Imp::CopyValueFrom() without a field");
    // A copy between columns of other types cuts a fraction toward zero, as CAST does.
    const smart_ptr<I_Value> value = field->get_Value();
    if (!value) {
        put_IsNull(true, kKeepOldValue);
        return;
    }
    AssignInRange(*ValueForCopy(*this, kKeepOldValue), *value);
}

void Field_Imp::AssignDefault() {
    if (mDefaultValue) put_Value(mDefaultValue);
}

void Field_Imp::ResetValue(EChangeKind kind) {
    const EChangeKind change = kind == kChangeWithoutOldValue ? kChangeWithoutOldValue : kKeepOldValue;
    if (mDefaultValue) {
        get_ValueForChange(change)->Assign(*mDefaultValue);
        return;
    }
    put_IsNull(true, change);
    // A field without NULL stores zero or an empty value in its place; the value says so too,
    // so that the index takes the record under what a read of it gives back.
    if (!get_Nullable()) mValue->put_IsNull(false);
}

bool Field_Imp::get_IsChanged() const {
    if (get_IsCalculated()) {
        smart_ptr<I_Method> method = get_Method();
        return method && method->get_IsChanged();
    }
    return mChanged;
}

bool Field_Imp::put_IsChanged(bool changed) {
    mChanged = changed;
    if (!changed) mChangeState = kValueUnchanged;
    return changed;
}

bool Field_Imp::get_IsValueChanged() const { return mValue->Compare(*mOldValue, kCompareExact) != 0; }

// Per record.

u32 Field_Imp::ReadRecValue(RecID rec, const smart_ptr<I_Value>& value) { return Master().ReadValue(rec, value); }

void Field_Imp::ReadRecord(RecID rec) {
    Master().ReadValue(rec, mValue);
    mChangeState = kValueUnchanged;
}

u32 Field_Imp::WriteRecValue(RecID rec, const smart_ptr<I_Value>& value) { return Master().WriteValue(rec, value); }

void Field_Imp::WriteRecord(RecID rec) {
    Master().WriteValue(rec, mValue);
    mChangeState = kValueUnchanged;
}

void Field_Imp::DeleteRecordValue(RecID) { mValue->put_IsNull(true); }

void Field_Imp::AddRecordSpace(RecID) {
    if (get_IsMethod()) return;
    smart_ptr<I_Table> table = get_Table();
    if (mStorage && table) mStorage->put_RecordCount(table->get_PhysicalRecordCount());
    mChangeState = kValueChangedWithoutOld;
}

void Field_Imp::RestoreOldValue(RecID rec) {
    WriteRecValue(rec, mOldValue);
    mChangeState = kValueChangedWithOld;
}

// Through the kind's own reader: text, binary and pointer kinds keep their values apart from
// the fixed-width files.
void Field_Imp::ReadOldValue(RecID rec) { ReadRecValue(rec, mOldValue); }

smart_ptr<I_Value> Field_Imp::get_OldValueFor(RecID rec) {
    if (mChanged || rec == 0) return mOldValue;
    smart_ptr<I_Table> table = get_Table();
    if (!table || !table->IsRecordExists(rec)) return mOldValue;
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> method = get_Method()) method->CalculateValue(rec, mOldValue);
    } else {
        ReadRecValue(rec, mOldValue);
    }
    return mOldValue;
}

// Conversion.

smart_ptr<I_Value> Field_Imp::ConvertValue(const smart_ptr<I_Value>& value) const {
    if (!value || value->get_Type() == get_Type()) return value;
    return kor::ConvertValue(*value, get_Type());
}

smart_ptr<Range> Field_Imp::ConvertRange(const smart_ptr<Range>& range) const {
    if (!range) return range;
    return range->ConvertToType(get_Type());
}

}  // namespace kor
