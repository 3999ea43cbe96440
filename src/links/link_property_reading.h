#pragma once

#include "kor/field.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/props/property.h"

// How the link factory reads the entries of a link's property container. A missing entry,
// or one of the wrong kind, gives the answer a link is safest with rather than an error; the
// factory itself decides which entries a kind cannot do without.
namespace kor {

// RESTRICT for a missing rule or one outside 1 to 4.
EOnDeletion ReadOnDeletion(const smart_ptr<I_Property>& property);
EOnUpdate ReadOnUpdate(const smart_ptr<I_Property>& property);
// The cardinality of a side, cut to 16 bits: 1 one, anything else many; a missing entry is
// many.
ELinkCardinality ReadSideType(const smart_ptr<I_Property>& property);

// The object as a field, a table or an array of fields; null when it is none.
smart_ptr<I_Field> CastToField(const smart_ptr<I_Unknown>& object);
smart_ptr<I_Table> CastToTable(const smart_ptr<I_Unknown>& object);
smart_ptr<FieldList> CastToArrayOfFields(const smart_ptr<I_Unknown>& object);

}  // namespace kor
