/*
 * Makes field objects from type codes and sets them up for a table. `CreateField` only checks the
 * name and builds the object; `CreateTableField` also checks that the name is free, attaches the
 * field to the table and initialises it, undoing the attachment when that fails. `CreateFieldLike`
 * builds a field from an existing one and initialises it from that source.
 */
#include "fields/field_factory.h"

#include <string>
#include <utility>

#include "fields/approximate_fields.h"
#include "fields/blob/picture_field.h"
#include "fields/boolean_field.h"
#include "fields/date_time_fields.h"
#include "fields/fixed_binary_field.h"
#include "fields/numeric_fields.h"
#include "fields/object_ptr_field.h"
#include "fields/pseudo_fields.h"
#include "fields/string_fields.h"
#include "fields/text/text_field.h"
#include "fields/varbinary_field.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "frame/hash_map.h"
#include "frame/identifier.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/type_names.h"

namespace kor {

namespace {

// Marked as not returning, so the default case of `CreateField` needs no return value.
[[noreturn]] void RefuseType(const String& name, VALUE_TYPE type) {
    throw xFieldError(err::kFieldTypeRefused, name, TypeCodeName(type));
}

// A query's result table (a derived table) may show one name on several columns, as a select
// list may name one column twice or two tables' columns of one name; a lookup by name finds the
// first of them. Every other table keeps its names unique.
void CheckFieldNameIsUnique(I_Table& table, const String& name) {
    auto* tableEx = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kIID));
    const smart_ptr<I_TableStorage> storage = tableEx != nullptr ? tableEx->get_Storage() : nullptr;
    if (storage && storage->get_TableKind() == kTableDerived) return;
    // The lookup by name is skipped for a derived table above; for other tables a hit ends the
    // creation before an object exists.
    if (table.get_Field(name)) throw xFieldError(err::kFieldNameNotUnique, name);
}

// Takes a field that failed its set-up out of the table's record buffer again.
void RemoveFromTable(const smart_ptr<I_Table>& table, const smart_ptr<I_FieldEx>& field) {
    auto* tableEx = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kIID));
    smart_ptr<I_Record> record = tableEx != nullptr ? tableEx->get_Record() : nullptr;
    // Positions in the record count from 1, so 0 means that the field did not get in and there is
    // nothing to undo.
    if (!record || record->IndexOf(field) == 0) return;
    record->RemoveField(field);
    HashMap& names = record->get_NameMap();
    // The name is removed only if it leads to this very field. In a derived table with two columns
    // of one name, the map may lead to the other column, whose entry has to stay.
    if (names.Find(field->get_Name()) == static_cast<I_FieldEx*>(field.get()))
        names.Remove(field->get_Name(), field.get());
}

}  // namespace

// The name is checked before the type, so a bad name is reported even when the type is refused
// too. Each case moves `name` away, but only the case taken does so, and the default still has it
// for the message.
smart_ptr<I_FieldEx> CreateField(String name, VALUE_TYPE type) {
    if (!IsValidIdentifier(name)) throw xFieldError(err::kInvalidFieldName, name);
    switch (type) {
        case kTypeByte:
            return new FieldObject<KByte>(std::move(name));
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeLLong:
        case kTypeULLong:
            // These integer types share one class, which is not told the code here;
            // `CreateTableField` passes the type on through `InitNew`.
            return new FieldObject<KField_Numeric_imp>(std::move(name));
        case kTypeULong:
            return new FieldObject<KULong>(std::move(name));
        case kTypeBLOB:
            return new FieldObject<KBlob, I_FldBlob>(std::move(name), KBlob::kDefaultSegmentSize);
        case kTypePicture:
            return new FieldObject<KPicture, I_FldBlob, I_FldPicture>(std::move(name), KBlob::kDefaultSegmentSize);
        case kTypeString:
            return new FieldObject<KString, I_FldString, I_Localizable>(std::move(name));
        case kTypeVarChar:
            return new FieldObject<KVarChar, I_FldString, I_Localizable>(std::move(name));
        case kTypeVarBinary:
            return new FieldObject<KVarBinary>(std::move(name));
        case kTypeBoolean:
            return new FieldObject<KBoolean>(std::move(name));
        case kTypeFixedBinary:
            return new FieldObject<KFixedBinary>(std::move(name));
        case kTypeFloat:
            return new FieldObject<KFloat, I_FldApproximate>(std::move(name));
        case kTypeDouble:
            return new FieldObject<KDouble, I_FldApproximate>(std::move(name));
        case kTypeDate:
            return new FieldObject<KDate>(std::move(name));
        case kTypeTime:
            return new FieldObject<KTime>(std::move(name));
        case kTypeDateTime:
            return new FieldObject<KDateTime>(std::move(name));
        case kTypeRecID:
            return new FieldObject<KRecID>(std::move(name));
        case kTypeOID:
            return new FieldObject<KOID>(std::move(name));
        case kTypeText:
            return new FieldObject<KText, I_FldBlob, I_FldString, I_Localizable>(std::move(name),
                                                                                 KBlob::kDefaultSegmentSize);
        case kTypeObjectPtr:
            return new FieldObject<KObjectPtr, I_FldObjectPtr, I_Link, I_Link2>(std::move(name));
        default:
            RefuseType(name, type);
    }
}

// The checks run before the field is made and attached, so a refusal by them leaves the table as
// it was. `properties` may be null.
smart_ptr<I_FieldEx> CreateTableField(const smart_ptr<I_Table>& table, const String& name, VALUE_TYPE type, u16 flags,
                                      const smart_ptr<I_PropertyContainer>& properties) {
    if (!table) throw xInternalError(err::kInvalidParameter, "CreateTableField() without a table");
    CheckFieldNameIsUnique(*table, name);
    smart_ptr<I_PropertyContainer> setUp = properties;
    if (flags & kFieldAutoInc) {
        if (type != kTypeULong) {
            // The message names the type and the one that works.
            const std::string what =
                std::string(TypeCodeName(type)) + "; an AUTOINCREMENT field has the unsigned type ULONG";
            throw xFieldError(err::kFieldTypeRefused, name, what.c_str());
        }
        // An identity field takes no properties from the caller, since its only one is the formula
        // set below. A null or an empty container passes.
        if (properties && !properties->get_IsEmpty()) throw xFieldError(err::kIdentityFieldRefused, name);
        // A new container is made so that the caller's own is not changed. The field thus becomes
        // a calculated one whose formula is `RecID`, which is why code that walks formulas has to
        // tell identity fields apart.
        setUp = new PropertyContainer;
        setUp->Add(new Prop_MethodSql(String("RecID")));
    }
    smart_ptr<I_FieldEx> field = CreateField(name, type);
    auto* tableEx = static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kIID));
    // Attached before `InitNew`, because set-up may need the table: a date field's value takes its
    // format from the table's database.
    if (tableEx != nullptr) tableEx->AttachField(field);
    try {
        field->InitNew(table, type, flags, setUp);
    } catch (...) {
        // The field is already in the record at this point, so it is taken out again before the
        // error goes on to the caller; otherwise a half-made field would stay among the columns.
        RemoveFromTable(table, field);
        throw;
    }
    return field;
}

// Makes no uniqueness check and no call to `AttachField`, unlike `CreateTableField`.
smart_ptr<I_FieldEx> CreateFieldLike(const smart_ptr<I_FieldEx>& source, const smart_ptr<I_Table>& table) {
    if (!source) throw xInternalError(err::kInvalidParameter, "CreateFieldLike() without a source");
    VALUE_TYPE type = source->get_Type();
    // Record ids, object pointers and OIDs become plain integer fields: a source of type
    // `kTypeRecID` gives a `KULong`, one of type `kTypeOID` a 64-bit signed number. Other types
    // are kept.
    if (type == kTypeRecID || type == kTypeObjectPtr)
        type = kTypeULong;
    else if (type == kTypeOID)
        type = kTypeLLong;
    smart_ptr<I_FieldEx> field = CreateField(source->get_Name(), type);
    field->InitFromField(source, table);
    return field;
}

}  // namespace kor
