#include "database/copy/tmp_link_fields.h"

#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"
#include "links/conversion/partner_values.h"

namespace kor {

namespace {

constexpr const char* kTmpKeyFieldName = "_TMP_KEY_FIELD_KESTROLAN2";
constexpr const char* kTmpPtrFieldPrefix = "_TMP_PTR_FIELD_KESTROLAN2_";

// The RecID of the first record whose temporary key holds `former`, or 0.
RecID Translate(const smart_ptr<I_Field>& tmpKey, RecID former) {
    if (!tmpKey) return 0;
    const smart_ptr<I_Value> value = tmpKey->get_Value()->Clone(false);
    value->put_IsNull(false);
    value->put_ULong(former);
    return tmpKey->FindFirstValue(value, nullptr, false);
}

}  // namespace

String MakeTmpPtrFieldName(const smart_ptr<I_Field>& pointer) {
    const smart_ptr<I_Table> table = pointer->get_Table();
    String name(kTmpPtrFieldPrefix);
    name.addInt(table ? table->get_ID() : 0);
    name += String("_");
    name.addInt(i32(pointer->get_ID()));
    return name;
}

smart_ptr<I_FieldEx> FindTmpKeyField(const smart_ptr<I_Table>& table) {
    if (!table) return nullptr;
    return query_interface<I_FieldEx>(table->get_Field(String(kTmpKeyFieldName)));
}

smart_ptr<I_FieldEx> GetOrCreateTmpKeyField(const smart_ptr<I_Table>& table) {
    if (!table) return nullptr;
    if (smart_ptr<I_FieldEx> found = FindTmpKeyField(table)) return found;
    const smart_ptr<I_TableEx> tableEx = query_interface<I_TableEx>(table);
    if (!tableEx) throw xMethodError(err::kWrongArgumentKind, "GetOrCreateTmpKeyField", "table");
    smart_ptr<I_FieldEx> key =
        tableEx->AddFieldEx(String(kTmpKeyFieldName), kTypeULong, kFieldTempVolume | kFieldNullable, nullptr);
    key->put_TmpPartner(TmpPartner::TmpKeyField());
    return key;
}

smart_ptr<I_FieldEx> CreateTmpPtrField(const smart_ptr<I_FieldEx>& pointer, const smart_ptr<I_FieldEx>& tmpKey) {
    if (!pointer || !tmpKey) return nullptr;
    const smart_ptr<I_TableEx> table = pointer->get_TableEx();
    if (!table) throw xMethodError(err::kWrongArgumentKind, "CreateTmpPtrField", "pointer");
    const bool unique = pointer->get_Unique();
    const u16 flags = kFieldTempVolume | kFieldNullable | (unique ? kFieldUnique : kFieldNoFlags);
    smart_ptr<I_FieldEx> made = table->AddFieldEx(MakeTmpPtrFieldName(pointer), kTypeULong, flags, nullptr);
    if (unique) pointer->put_Unique(false);
    made->put_TmpPartner(TmpPartner::Field(tmpKey.get()));
    return made;
}

smart_ptr<I_FieldEx> MakeTmpFieldsForObjectPtr(const smart_ptr<I_FieldEx>& pointer) {
    const smart_ptr<I_FldObjectPtr> objectPtr = query_interface<I_FldObjectPtr>(pointer);
    if (!objectPtr) throw xMethodError(err::kWrongArgumentKind, "MakeTmpFieldsForObjectPtr", "pointer");
    return CreateTmpPtrField(pointer, GetOrCreateTmpKeyField(objectPtr->get_Target()));
}

void FillObjectPtrField(const smart_ptr<I_FieldEx>& pointer, const smart_ptr<I_FieldEx>& tmpPtr) {
    if (!tmpPtr) return;
    I_FieldEx* tmpKey = tmpPtr->get_TmpPartner().get_Field();
    if (tmpKey == nullptr) return;
    FillObjectPtrValues(pointer, smart_ptr<I_FieldEx>(tmpKey), tmpPtr);
}

void ProcessLinkTmpFields(const smart_ptr<I_Field>& leftKey, const smart_ptr<I_Field>& rightKey, RecID& left,
                          RecID& right) {
    left = Translate(leftKey, left);
    right = Translate(rightKey, right);
}

}  // namespace kor
