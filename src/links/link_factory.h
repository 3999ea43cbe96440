#pragma once

#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kshared/props/link_rules.h"
#include "kshared/props/property.h"

// The factories that turn a description of a link into a link object. The database calls
// `CreateLink` when it creates a link or rebuilds one from its schema; the query compiler calls
// `CreateLinkOnValues` for the temporary links of its joins. The checks of a key and a pointer
// field are in link_field_checks.h.
namespace kor {

// Kind 2 makes a binary link, kind 3 a link on one or several value pairs, kind 0 the ObjectPtr
// field that serves as a link; any other kind answers null. `registerWithTables` asks a link on
// values to enter itself into its two tables; `temporary` makes a link that is never stored.
smart_ptr<I_Link> CreateLink(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name, u32 kind,
                             const smart_ptr<I_PropertyContainer>& properties, bool registerWithTables, bool temporary);

// The binary link class that the two side cardinalities choose.
smart_ptr<I_Link> CreateBinaryLink(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                   const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                                   ELinkCardinality leftType, ELinkCardinality rightType, EOnDeletion onDelete,
                                   EStorageType storageType, bool temporary);

smart_ptr<I_Link> CreateLinkOnValues(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                     const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                                     EOnUpdate onUpdate, bool registerWithTables, bool temporary);

smart_ptr<I_Link> CreateLinkOnValuesN(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                      const FieldList& keys, const FieldList& ptrs, EOnDeletion onDelete,
                                      EOnUpdate onUpdate, bool registerWithTables, bool temporary);

}  // namespace kor
