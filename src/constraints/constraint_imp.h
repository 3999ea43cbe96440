#pragma once

#include "database/schema/schema_storable.h"
#include "kor/constraint.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kshared/base/arrays.h"
#include "kshared/props/property_container.h"

namespace kor {

// The properties of a constraint's schema row.
namespace schema_kind {
inline constexpr SchemaKind kConstraintName = 120;
inline constexpr SchemaKind kConstraintKind = 121;
inline constexpr SchemaKind kConstraintLevel = 122;
// The condition of a CHECK, as text.
inline constexpr SchemaKind kConstraintExpression = 123;
// The ID of the field of a one-field constraint.
inline constexpr SchemaKind kConstraintFieldID = 124;
}  // namespace schema_kind

// The state every constraint keeps: its name, level and temporary flag, and its schema row.
// A temporary constraint is unstored from the start, so saving it writes nothing. The row
// gets its owner, the table, when the table puts the constraint in force.
class ConstraintState : public I_Constraint, public I_SchemaStorable_Impl {
public:
    ConstraintState(const String& name, EConstraintLevel level, bool temporary);
    ConstraintState(const ConstraintState&) = delete;
    ConstraintState& operator=(const ConstraintState&) = delete;

    EConstraintLevel get_Level() const override { return mLevel; }
    bool get_IsTemporary() const override { return mTemporary; }
    const String& get_Name() const override { return mName; }
    // A constraint that has its row rewrites the stored name at once.
    void put_Name(const String& name) override;
    void put_Name(const UChar* name) override;

    void UpdateDependents(RecID) override {}
    void DeleteDependents(RecID) override {}
    bool UsesLink(const smart_ptr<I_Link>&) const override { return false; }
    smart_ptr<I_Link> get_Link() const override { return nullptr; }
    void OnAdd() override {}

    // Name, level and kind.
    void StoreProperties() override;

protected:
    ~ConstraintState() override = default;

private:
    String mName;
    bool mTemporary;
    EConstraintLevel mLevel;
};

// Counting, and `QueryInterface` for the constraint and its schema row, for every kind.
class Constraint_Imp : public Unknown_Over<ConstraintState, I_Constraint, I_SchemaStorable> {
public:
    using Unknown_Over::Unknown_Over;

protected:
    ~Constraint_Imp() override = default;
};

// A constraint over one field, which it borrows: the table owns its fields and outlives its
// constraints.
class Constraint_Imp_1 : public Constraint_Imp {
public:
    Constraint_Imp_1(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary);

    smart_ptr<I_Field> get_Field(u16 index) const override;
    u16 get_FieldCount() const override { return 1; }
    bool RefersToField(const smart_ptr<I_Field>& field) const override;

    // Also the field's ID.
    void StoreProperties() override;

protected:
    ~Constraint_Imp_1() override = default;

    I_FieldEx& field() const { return *mField; }

private:
    I_FieldEx* mField;
};

// A constraint over several fields, or none. It holds the list, not the table: the fields
// do not point back to their constraints.
class Constraint_Imp_N : public Constraint_Imp {
public:
    // Every element must be an I_FieldEx; a null or empty list gives a constraint without
    // fields.
    Constraint_Imp_N(const String& name, EConstraintLevel level, const smart_ptr<FieldList>& fields, bool temporary);

    smart_ptr<I_Field> get_Field(u16 index) const override;
    u16 get_FieldCount() const override;
    bool RefersToField(const smart_ptr<I_Field>& field) const override;

protected:
    ~Constraint_Imp_N() override = default;

private:
    smart_ptr<ArrayOfSmartPtrs<I_FieldEx>> mFields;
};

// Gives `properties` the field of a key or index constraint of `kind`, under the property name
// that kind reads it by ("PrimaryKey", "Unique" or "Indexed").
void AddKeyFieldProperty(PropertyContainer& properties, EConstraintKind kind, const smart_ptr<I_Field>& field);

}  // namespace kor
