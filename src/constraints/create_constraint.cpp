#include "constraints/check_constraint.h"
#include "constraints/constraint_names.h"
#include "constraints/foreign_key.h"
#include "constraints/key_constraints.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/props/property_container.h"
#include "links/link_descriptions.h"
#include "links/link_field_checks.h"

namespace kor {

namespace {

constexpr const char* kMultipleFields = "a constraint over several fields; a constraint covers one field";

// How a one-field kind names its property, its routine and the types it takes.
struct OneFieldKind {
    const char* property;
    const char* routine;
    const char* expected;
};

constexpr OneFieldKind kPrimaryKey = {"PrimaryKey", "CreateConstraint_PrimaryKey", "I_FieldEx or ArrayOfFields"};
constexpr OneFieldKind kUnique = {"Unique", "CreateConstraint_Unique", "I_FieldEx_Ptr or ArrayOfFields_Ptr"};
constexpr OneFieldKind kIndex = {"Index", "CreateConstraint_Index", "I_FieldEx_Ptr or ArrayOfFields_Ptr"};

[[noreturn]] void ThrowWrongTable() { throw xMethodError(err::kWrongArgumentKind, "CreateConstraint", "inTable"); }

smart_ptr<I_Unknown> ReadObject(const I_PropertyContainer* properties, const char* name) {
    const smart_ptr<I_Property> property = properties ? properties->get_Property(String(name)) : nullptr;
    if (!property) throw xConstraintError(err::kConstraintPropertyMissing, name);
    return property->get_I_Unknown();
}

// The field of a one-field kind: given itself or as a list of exactly one field. It must be a
// field of `table`: the constraint borrows it for as long as the table keeps the constraint.
I_FieldEx* ReadOneField(const I_PropertyContainer* properties, const OneFieldKind& kind, const I_Table& table) {
    const smart_ptr<I_Unknown> object = ReadObject(properties, kind.property);
    smart_ptr<I_FieldEx> field = dynamic_pointer_cast<I_FieldEx>(object);
    if (!field) {
        const smart_ptr<FieldList> list = dynamic_pointer_cast<FieldList>(object);
        if (!list) throw xConstraintError(err::kConstraintPropertyWrongType, kind.property, kind.expected);
        if (list->get_IsEmpty()) throw xMethodError(err::kWrongArgumentKind, kind.routine, "inProperties");
        if (list->get_Count() > 1) throw xFeatureError(err::kFeatureNotSupported, kMultipleFields);
        field = dynamic_pointer_cast<I_FieldEx>(list->get_Item(1));
        if (!field) throw xConstraintError(err::kConstraintPropertyWrongType, kind.property, kind.expected);
    }
    if (field->get_Table().get() != &table) throw xMethodError(err::kWrongArgumentKind, kind.routine, "inProperties");
    return field.get();
}

// Keeps a table's registration off while a constraint is built, so that what building
// creates on the side stays out of the table's list.
class RegistrationOff {
public:
    explicit RegistrationOff(I_Constrainable& table) : mTable(table) { mTable.put_IgnoreConstraints(true); }
    ~RegistrationOff() { mTable.put_IgnoreConstraints(false); }
    RegistrationOff(const RegistrationOff&) = delete;
    RegistrationOff& operator=(const RegistrationOff&) = delete;

private:
    I_Constrainable& mTable;
};

I_FieldEx* ReadLinkField(const I_PropertyContainer& properties, const char* name) {
    const smart_ptr<I_Property> property = properties.get_Property(String(name));
    auto* field = dynamic_cast<I_FieldEx*>(property->get_I_Unknown().get());
    if (!field) throw xConstraintError(err::kConstraintPropertyWrongType, name, "I_Field or I_FieldEx");
    return field;
}

// The link is made before the constraint, under the constraint's name, so an unnamed foreign
// key is named first. Nothing is changed before a refusal: the pointer field is indexed and
// the link made only once the key constraint is found and the name is free.
smart_ptr<I_Constraint> MakeForeignKey(I_Table& table, I_Constrainable& constraints, String name,
                                       EConstraintLevel level, bool temporary, const I_PropertyContainer* properties) {
    if (!properties || !properties->get_Property(String("Key")) || !properties->get_Property(String("Ptr")))
        throw xFeatureError(err::kFeatureNotSupported, kMultipleFields);
    I_FieldEx* key = ReadLinkField(*properties, "Key");
    I_FieldEx* pointer = ReadLinkField(*properties, "Ptr");
    if (pointer->get_Table().get() != &table)
        throw xMethodError(err::kWrongArgumentKind, "CreateConstraint_ForeignKey", "inProperties");

    if (name.isEmpty())
        name = MakeUniqueForeignKeyName(table, *pointer);
    else if (constraints.get_Constraint(name))
        throw xConstraintError(err::kConstraintNameNotUnique, name);

    const smart_ptr<I_Table> keyTable = key->get_Table();
    I_Constraint* keyConstraint = keyTable ? FindKeyConstraint(*keyTable, *key) : nullptr;
    if (!keyConstraint) {
        const String keyTableName = keyTable ? keyTable->get_Name() : String();
        throw xConstraintError(err::kPrimaryKeyViolated, keyTableName, name,
                               String(u"column \"") + pointer->get_Name() + u"\" of table \"" + table.get_Name() +
                                   u"\" cannot refer to column \"" + key->get_Name() + u"\" of table \"" +
                                   keyTableName + u"\", which is neither its primary key nor a unique column; make \"" +
                                   key->get_Name() + u"\" its PRIMARY KEY or UNIQUE first");
    }
    const smart_ptr<I_Database> database = keyTable->get_Database();
    if (!database) throw xMethodError(err::kWrongArgumentKind, "CreateConstraint_ForeignKey", "inProperties");
    // A temporary link takes its fields unchecked, but a foreign key of a temporary table, or
    // of any table of a database in memory, guards its values as any other does: a pointer of
    // another kind or a narrower type would miss or cut the keys that its rules write.
    if (temporary) {
        const ValueLinkDescription rules = ReadValueLinkDescription(*properties);
        CheckKeyAndPtrFields(smart_ptr<I_Field>(key), smart_ptr<I_Field>(pointer), rules.onDelete, rules.onUpdate,
                             false);
    }

    smart_ptr<I_Constraint> made;
    {
        RegistrationOff off(constraints);
        pointer->put_Indexed(true);
        // The database's link maker writes what it settles into the container it is given.
        const smart_ptr<PropertyContainer> settings = make_counted<PropertyContainer>();
        for (u32 i = 1, n = properties->get_Count(); i <= n; ++i) settings->Add(properties->get_Property(i));
        const smart_ptr<I_Link> link = database->CreateLink(name, kLinkOnValues, settings, temporary, true);
        try {
            made = new Constraint_ForeignKey(name, level, pointer, link, keyConstraint, temporary);
        } catch (const xException&) {
            database->DropLink(link);
            throw;
        }
    }
    try {
        constraints.AddConstraint(made);
    } catch (const xException&) {
        database->DropLink(made->get_Link());
        throw;
    }
    return made;
}

}  // namespace

I_Constraint* FindKeyConstraint(I_Table& keyTable, const I_Field& keyField) {
    const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(&keyTable);
    if (!constraints) return nullptr;
    for (u16 i = 1, n = constraints->get_ConstraintCount(); i <= n; ++i) {
        const smart_ptr<I_Constraint> c = constraints->get_Constraint(i);
        if (!c || c->get_FieldCount() != 1) continue;
        if (c->get_Kind() != kConstraintPrimaryKey && c->get_Kind() != kConstraintUnique) continue;
        if (c->get_Field(1).get() == &keyField) return c.get();
    }
    return nullptr;
}

namespace {

smart_ptr<I_Constraint> MakeConstraint(const smart_ptr<I_Table>& table, const String& name, EConstraintKind kind,
                                       EConstraintLevel level, bool temporary,
                                       const smart_ptr<const I_PropertyContainer>& properties, ECheckOrigin origin) {
    if (kind > kConstraintIndex) return nullptr;
    if (!table) ThrowWrongTable();
    const smart_ptr<I_Constrainable> constraints = query_interface<I_Constrainable>(table);
    if (!constraints) ThrowWrongTable();

    smart_ptr<I_Constraint> made;
    switch (kind) {
        case kConstraintPrimaryKey: {
            I_FieldEx* field = ReadOneField(properties.get(), kPrimaryKey, *table);
            RegistrationOff off(*constraints);
            made = new Constraint_PrimaryKey_1(name, level, field, temporary);
            break;
        }
        case kConstraintUnique:
            made = new Constraint_Unique(name, level, ReadOneField(properties.get(), kUnique, *table), temporary);
            break;
        case kConstraintIndex:
            made = new Constraint_Index(name, level, ReadOneField(properties.get(), kIndex, *table), temporary);
            break;
        case kConstraintForeignKey:
            return MakeForeignKey(*table, *constraints, name, level, temporary, properties.get());
        case kConstraintCheck:
            made = MakeCheckConstraint(*table, name, level, temporary, properties.get(), origin);
            break;
    }
    constraints->AddConstraint(made);
    return made;
}

}  // namespace

smart_ptr<I_Constraint> CreateConstraint(const smart_ptr<I_Table>& table, const String& name, EConstraintKind kind,
                                         EConstraintLevel level, bool temporary,
                                         const smart_ptr<const I_PropertyContainer>& properties) {
    return MakeConstraint(table, name, kind, level, temporary, properties, ECheckOrigin::kNew);
}

smart_ptr<I_Constraint> CreateStoredConstraint(const smart_ptr<I_Table>& table, const String& name,
                                               EConstraintKind kind, EConstraintLevel level, bool temporary,
                                               const smart_ptr<const I_PropertyContainer>& properties) {
    return MakeConstraint(table, name, kind, level, temporary, properties, ECheckOrigin::kStored);
}

}  // namespace kor
