/*
 * Turns property containers into descriptions of links, and checks links on values before they are
 * made. The readers throw xConstraintError with the names of the properties they miss, while
 * CreateObjectPtrLink answers missing input with null. Of the two checks, one takes a single pair
 * of fields and the other takes lists; both do less while the schema is loading, but only the list
 * form still tests the fields then.
 */
#include "links/link_descriptions.h"

#include "frame/error_codes.h"
#include "frame/names/name_checks.h"
#include "kor/exceptions.h"
#include "kor/schema.h"
#include "links/link_field_checks.h"
#include "links/link_property_reading.h"

namespace kor {

namespace {

constexpr const char* kNoValuePairs = " Key and Ptr (Keys and Ptrs)";
constexpr const char* kNoTwoTables = "LeftTable and(or) RightTable";
constexpr const char* kNoStorageType = "StorageType";

smart_ptr<I_Property> Find(const I_PropertyContainer& properties, const char* name) {
    return properties.get_Property(String(name));
}

// A missing property gives null just as one without an object does, so callers can pass on the
// result of Find untested.
smart_ptr<I_Unknown> ObjectOf(const smart_ptr<I_Property>& property) {
    return property ? property->get_I_Unknown() : nullptr;
}

}  // namespace

BinaryLinkDescription ReadBinaryLinkDescription(const I_PropertyContainer& properties) {
    const smart_ptr<I_Property> left = Find(properties, "LeftTable");
    const smart_ptr<I_Property> right = Find(properties, "RightTable");
    // Tested before the storage type, so a container that lacks both is reported for its tables.
    if (!left || !right) throw xConstraintError(err::kConstraintPropertyMissing, kNoTwoTables);
    BinaryLinkDescription description;
    description.leftType = ReadSideType(Find(properties, "LeftType"));
    description.rightType = ReadSideType(Find(properties, "RightType"));
    const smart_ptr<I_Property> storage = Find(properties, "StorageType");
    if (!storage) throw xConstraintError(err::kConstraintPropertyMissing, kNoStorageType);
    description.storageType = static_cast<EStorageType>(storage->get_Long());
    description.left = CastToTable(ObjectOf(left));
    description.right = CastToTable(ObjectOf(right));
    // The properties exist by now; this catches one whose object is not a table. The error is the
    // same as for a missing property.
    if (!description.left || !description.right) throw xConstraintError(err::kConstraintPropertyMissing, kNoTwoTables);
    description.onDelete = ReadOnDeletion(Find(properties, "OnDeletion"));
    description.onUpdate = ReadOnUpdate(Find(properties, "OnUpdate"));
    return description;
}

ValueLinkDescription ReadValueLinkDescription(const I_PropertyContainer& properties) {
    ValueLinkDescription description;
    description.onDelete = ReadOnDeletion(Find(properties, "OnDeletion"));
    description.onUpdate = ReadOnUpdate(Find(properties, "OnUpdate"));

    const smart_ptr<I_Property> key = Find(properties, "Key");
    const smart_ptr<I_Property> ptr = Find(properties, "Ptr");
    // The single pair wins over the lists, but only when both halves are there: `Key` without
    // `Ptr` falls through to `Keys` and `Ptrs`.
    if (key && ptr) {
        description.key = CastToField(ObjectOf(key));
        description.ptr = CastToField(ObjectOf(ptr));
        return description;
    }
    const smart_ptr<FieldList> keys = CastToArrayOfFields(ObjectOf(Find(properties, "Keys")));
    const smart_ptr<FieldList> ptrs = CastToArrayOfFields(ObjectOf(Find(properties, "Ptrs")));
    // The null tests stand first because the counts are read through both lists. Two keys with one
    // pointer are refused, and so are two empty lists.
    if (!keys || !ptrs || keys->get_Count() != ptrs->get_Count() || keys->get_Count() == 0)
        throw xConstraintError(err::kConstraintPropertyMissing, kNoValuePairs);
    // A list of one is turned into the single form, so `key` and `ptr` are filled and the lists
    // stay unset. Only two pairs or more arrive as lists. Items count from 1.
    if (keys->get_Count() == 1) {
        description.key = keys->get_Item(1);
        description.ptr = ptrs->get_Item(1);
    } else {
        description.keys = keys;
        description.ptrs = ptrs;
    }
    return description;
}

void CheckNewLinkOnValues(I_DatabaseEx* database, const String& name, const smart_ptr<I_Field>& key,
                          const smart_ptr<I_Field>& ptr, EOnDeletion onDelete, EOnUpdate onUpdate, bool temporary) {
    // Without a database, or with one that offers no I_SchemaStorable, nothing is checked at all.
    // The list form below is stricter.
    if (!database) return;
    const auto* schemaPart = static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kIID));
    // While the schema is read back, the stored link was checked when it was made.
    if (!schemaPart || schemaPart->get_IsLoading()) return;
    CheckKeyAndPtrFields(key, ptr, onDelete, onUpdate, temporary);
    CheckLinkNameIsUnique(*database, name);
}

void CheckNewLinkOnValuesN(I_DatabaseEx* database, const FieldList& keys, const FieldList& ptrs, EOnDeletion onDelete,
                           EOnUpdate onUpdate, bool temporary) {
    const u32 count = keys.get_Count();
    // Comes before the first items are read, since an empty list has none.
    if (count == 0 || ptrs.get_Count() != count) throw xConstraintError(err::kConstraintPropertyMissing, kNoValuePairs);
    const smart_ptr<I_Field>& firstKey = keys.get_Item(1);
    const smart_ptr<I_Field>& firstPtr = ptrs.get_Item(1);
    if (!firstKey || !firstPtr) throw xFieldError(err::kFieldNotFound);
    // The first pair sets the two tables that every later pair must share. Keys from A and A with
    // pointers from B and C pass at 1 and fail at 2.
    const smart_ptr<I_Table> keyTable = firstKey->get_Table();
    const smart_ptr<I_Table> ptrTable = firstPtr->get_Table();
    // Starts at the first pair again, although its tables match by definition, because its kinds
    // need the check too.
    for (u32 i = 1; i <= count; ++i) {
        const smart_ptr<I_Field>& key = keys.get_Item(i);
        const smart_ptr<I_Field>& ptr = ptrs.get_Item(i);
        if (!key || !ptr) throw xFieldError(err::kFieldNotFound);
        if (!(key->get_Table() == keyTable) || !(ptr->get_Table() == ptrTable))
            throw xLinkError(err::kLinkFieldsInOtherTables);
        CheckKeyAndPtrKinds(key, ptr, onDelete, onUpdate, temporary);
    }
    // The stored pointers were checked when the link was made; read back, a database whose
    // records moved on since must not lose the link that guards them.
    const auto* schemaPart =
        database ? static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    // A null database counts as not loading, so the existing pointers of a link that is not
    // temporary are still checked. By this point every field is known to exist and to lie in the
    // right table.
    if (temporary || (schemaPart && schemaPart->get_IsLoading())) return;
    CheckExistingPointerTuples(keys, ptrs);
}

// The link is itself a field: adding an indexed ObjectPtr field called `name` to the main table
// creates it. Null comes back when there are no properties or `MainTable` gives no table, and then
// no field is added.
smart_ptr<I_Link> CreateObjectPtrLink(const String& name, const smart_ptr<I_PropertyContainer>& properties) {
    if (!properties) return nullptr;
    const smart_ptr<I_Table> table = CastToTable(ObjectOf(Find(*properties, "MainTable")));
    if (!table) return nullptr;
    const smart_ptr<I_Field> field = table->AddField(name, kTypeObjectPtr, kFieldIndexed, properties);
    // The new field is asked for its link side; one that has none gives a null link.
    return smart_ptr<I_Link>(dynamic_cast<I_Link*>(field.get()));
}

}  // namespace kor
