/*
 * Keeps a constraint's name, level, kind and fields in memory and writes them to its schema row.
 * StoreProperties works in layers: ConstraintState writes what every constraint has, and
 * Constraint_Imp_1 calls that first and then adds its field's ID. Constraint_Imp_N adds nothing of
 * its own to the row. Both field classes count positions from 1 and know a field by its address,
 * not by its name.
 */
#include "constraints/constraint_imp.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor {

ConstraintState::ConstraintState(const String& name, EConstraintLevel level, bool temporary)
    : I_SchemaStorable_Impl(nullptr, schema_kind::kConstraint), mName(name), mTemporary(temporary), mLevel(level) {
    put_IsUnstored(temporary);
}

void ConstraintState::put_Name(const String& name) {
    mName = name;
    // Without a record ID there is no row to rewrite; the new name then waits in mName until
    // StoreProperties writes it.
    if (get_CanWriteProperty() && get_ItemRecID() != 0)
        get_Schema()->put_Property(this, schema_kind::kConstraintName, mName);
}

// A null pointer becomes an empty name.
void ConstraintState::put_Name(const UChar* name) { put_Name(name ? String(name) : String()); }

void ConstraintState::StoreProperties() {
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    schema->put_Property(this, schema_kind::kConstraintName, mName);
    schema->put_LongProperty(this, schema_kind::kConstraintLevel, static_cast<i32>(mLevel));
    schema->put_LongProperty(this, schema_kind::kConstraintKind, static_cast<i32>(get_Kind()));
}

Constraint_Imp_1::Constraint_Imp_1(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary)
    : Constraint_Imp(name, level, temporary), mField(field) {
    // Refusing null here lets field() and StoreProperties use mField without a test.
    if (!field) throw xMethodError(err::kWrongArgumentKind, "Constraint_Imp_1", "inField");
}

smart_ptr<I_Field> Constraint_Imp_1::get_Field(u16 index) const {
    return index == 1 ? smart_ptr<I_Field>(mField) : nullptr;
}

bool Constraint_Imp_1::RefersToField(const smart_ptr<I_Field>& field) const {
    // Both sides are compared as I_Field pointers, because the same object can have another
    // address when seen as I_FieldEx.
    return field && field.get() == static_cast<I_Field*>(mField);
}

void Constraint_Imp_1::StoreProperties() {
    Constraint_Imp::StoreProperties();
    if (const smart_ptr<I_Schema> schema = get_Schema())
        schema->put_LongProperty(this, schema_kind::kConstraintFieldID, mField->get_ID());
}

Constraint_Imp_N::Constraint_Imp_N(const String& name, EConstraintLevel level, const smart_ptr<FieldList>& fields,
                                   bool temporary)
    : Constraint_Imp(name, level, temporary) {
    // mFields stays null in this case, so every method that reads it tests it first.
    if (!fields || fields->get_IsEmpty()) return;
    mFields = make_counted<ArrayOfSmartPtrs<I_FieldEx>>(fields->get_Count());
    for (const smart_ptr<I_Field>& field : *fields) {
        // A null element fails this cast too, so it is refused like an element of the wrong type.
        smart_ptr<I_FieldEx> fieldEx = dynamic_pointer_cast<I_FieldEx>(field);
        if (!fieldEx) throw xMethodError(err::kWrongArgumentKind, "Constraint_Imp_N", "inFields");
        mFields->AddItem(std::move(fieldEx));
    }
}

smart_ptr<I_Field> Constraint_Imp_N::get_Field(u16 index) const {
    if (!mFields || index == 0 || index > mFields->get_Count()) return nullptr;
    return mFields->get_Item(index);
}

u16 Constraint_Imp_N::get_FieldCount() const { return mFields ? static_cast<u16>(mFields->get_Count()) : 0; }

bool Constraint_Imp_N::RefersToField(const smart_ptr<I_Field>& field) const {
    if (!mFields || !field) return false;
    for (const smart_ptr<I_FieldEx>& own : *mFields)
        if (static_cast<I_Field*>(own.get()) == field.get()) return true;
    return false;
}

// Every kind other than primary key and unique ends up as "Indexed", so callers must pass only key
// or index kinds.
void AddKeyFieldProperty(PropertyContainer& properties, EConstraintKind kind, const smart_ptr<I_Field>& field) {
    if (kind == kConstraintPrimaryKey)
        properties.Add(new Prop_PrimaryKey(field));
    else if (kind == kConstraintUnique)
        properties.Add(new Prop_Unique(field));
    else
        properties.Add(new Prop_Indexed(field));
}

}  // namespace kor
