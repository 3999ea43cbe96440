#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "frame/identifier.h"
#include "kor/database.h"
#include "kor/method.h"
#include "kor/storages.h"
#include "kshared/base/exception.h"
#include "table/table.h"

namespace kor {

smart_ptr<I_Field> Table::AddField(const String& name, VALUE_TYPE type, u16 attributes,
                                   const smart_ptr<I_PropertyContainer>& properties) {
    return AddFieldEx(name, type, attributes, properties);
}

smart_ptr<I_FieldEx> Table::AddFieldEx(const String& name, VALUE_TYPE type, u16 attributes,
                                       const smart_ptr<I_PropertyContainer>& properties) {
    if (!IsValidIdentifier(name)) throw xFieldError(err::kInvalidFieldName, name);
    smart_ptr<I_FieldEx> field = CreateTableField(this, name, type, attributes, properties);
    if (auto* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID)))
        pointer->AttachLink();
    auto* storable = static_cast<I_SchemaStorable*>(field->QueryInterface(I_SchemaStorable::kIID));
    if (storable != nullptr && (type == kTypeRecID || type == kTypeOID)) storable->put_IsUnstored(true);
    if (IsCalculatedField(field)) mCalculatedFields.AddItem(field);
    if (mDatabase != nullptr && mDatabase->get_IsOpen()) {
        if (smart_ptr<I_FldStorage> storage = field->get_Storage()) storage->Create();
        if (storable != nullptr && !get_IsTemporary() && !(attributes & kFieldTempVolume)) storable->Save(false);
    }
    // New records get the field's values; the records there already read it as its files
    // start: empty, that is NULL or zero.
    return field;
}

bool Table::IsFieldUsedByMethod(const smart_ptr<I_FieldEx>& field) const {
    for (const smart_ptr<I_FieldEx>& calculated : mCalculatedFields) {
        if (calculated.get() == field.get()) continue;
        smart_ptr<I_Method> method = calculated->get_Method();
        if (method && method->RefersToField(field)) return true;
    }
    return false;
}

void Table::DropField(const smart_ptr<I_Field>& field) {
    auto* ex = field ? static_cast<I_FieldEx*>(field->QueryInterface(I_FieldEx::kIID)) : nullptr;
    smart_ptr<I_FieldEx> dropped(ex);
    if (!dropped || mRecord->IndexOf(dropped) <= mPseudoFieldCount) return;
    if (IsFieldUsedByMethod(dropped)) throw xFieldError(err::kFieldUsedByMethod, dropped->get_Name());
    for (const smart_ptr<I_Constraint>& constraint : mConstraints)
        if (constraint && constraint->get_Kind() == kConstraintPrimaryKey && constraint->RefersToField(dropped))
            throw xConstraintError(err::kPrimaryKeyViolated, dropped->get_Name(), constraint->get_Name());

    if (smart_ptr<I_FldStorage> storage = dropped->get_Storage()) storage->ThrowOut();
    if (dropped->QueryInterface(I_FldObjectPtr::kIID) != nullptr && mDatabase != nullptr) {
        if (auto* link = static_cast<I_Link*>(dropped->QueryInterface(I_Link::kIID)))
            mDatabase->DropLink(smart_ptr<I_Link>(link));
    }
    mRecord->RemoveField(dropped);
    for (u32 i = 1; i <= mCalculatedFields.get_Count(); ++i) {
        if (mCalculatedFields.get_Item(i).get() == dropped.get()) {
            mCalculatedFields.RemoveItemByIndex(i);
            break;
        }
    }
    // A table without user fields keeps no records.
    if (get_FieldCount() == 0 && mStorage) mStorage->Truncate(0);
    if (!get_IsTemporary() && !(dropped->get_TempVolume())) {
        auto* storable = static_cast<I_SchemaStorable*>(dropped->QueryInterface(I_SchemaStorable::kIID));
        if (storable != nullptr)
            if (smart_ptr<I_Schema> schema = storable->get_Schema()) schema->RemoveItem(storable);
    }
}

}  // namespace kor
