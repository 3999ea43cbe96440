#pragma once

#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kshared/props/property_container.h"

// What the link factory reads from a link's property container before it makes a link of a
// kind, and the checks a link on values passes first. A description that a kind cannot do
// without is refused with `xConstraintError` 0x23507, naming what is missing.
namespace kor {

// "LeftTable", "RightTable", "LeftType", "RightType", "StorageType" and "OnDeletion". The
// update rule is read too, though binary links keep none of their own.
struct BinaryLinkDescription {
    smart_ptr<I_Table> left;
    smart_ptr<I_Table> right;
    ELinkCardinality leftType;
    ELinkCardinality rightType;
    EOnDeletion onDelete;
    EOnUpdate onUpdate;
    EStorageType storageType;  // as given
};

// Both tables must be given as tables and the storage type must be present.
BinaryLinkDescription ReadBinaryLinkDescription(const I_PropertyContainer& properties);

// One pair of "Key" and "Ptr", or the arrays "Keys" and "Ptrs" in pair order; arrays of one
// field each are read as one pair. A key or pointer given as something else than a field is
// read as no field, for the checks to refuse.
struct ValueLinkDescription {
    smart_ptr<I_Field> key;  // a one-pair link
    smart_ptr<I_Field> ptr;
    smart_ptr<FieldList> keys;  // a link on several pairs; then `key` and `ptr` are null
    smart_ptr<FieldList> ptrs;
    EOnDeletion onDelete;
    EOnUpdate onUpdate;

    bool get_IsOnePair() const { return !keys; }
};

// Without a pair and without two arrays of one length, at least one field long: refused.
ValueLinkDescription ReadValueLinkDescription(const I_PropertyContainer& properties);

// The checks of a new one-pair link on values: the fields against each other and the stored
// pointer values (`CheckKeyAndPtrFields`), and the name against the database's tables and
// links. Nothing is checked while the database reads its schema, nor for a database without a
// schema part.
void CheckNewLinkOnValues(I_DatabaseEx* database, const String& name, const smart_ptr<I_Field>& key,
                          const smart_ptr<I_Field>& ptr, EOnDeletion onDelete, EOnUpdate onUpdate, bool temporary);

// The checks of a new link on several pairs: every key field of the first key field's table
// and every pointer field of the first pointer field's table (else `xLinkError` 0x81503), each
// pair's fields as `CheckKeyAndPtrKinds` checks them, also while the schema is read, and then,
// for a link that is neither temporary nor read back from the schema, the stored pointer
// tuples (`CheckExistingPointerTuples`). Arrays of different lengths, or empty ones, are
// refused with 0x23507. `database` may be null.
void CheckNewLinkOnValuesN(I_DatabaseEx* database, const FieldList& keys, const FieldList& ptrs, EOnDeletion onDelete,
                           EOnUpdate onUpdate, bool temporary);

// The link part of a new ObjectPtr field named `name`, which the table of "MainTable" adds as
// an indexed field with these properties. Null, and no field, without a table.
smart_ptr<I_Link> CreateObjectPtrLink(const String& name, const smart_ptr<I_PropertyContainer>& properties);

}  // namespace kor
