#pragma once

#include "kor/constraint.h"
#include "kor/field.h"
#include "kor/table.h"

// Generated names of constraints: the kind's prefix ("PK_", "U_", "CK_", "FK_", "I_"), the
// table's name, and "_" and the name of each field the constraint refers to; a constraint
// without fields takes every user field of the table. A name the table's constraints already
// have gets a number: base, base1, base2 ... (the number replaces the last one).
namespace kor {

// `constrainable` is the table or one of its fields; anything else, or a kind outside the
// enumeration, throws `xMethodError` 0x9050B.
String MakeUniqueConstraintName(I_Unknown* constrainable, const I_Constraint* constraint);

// The name of a foreign key over `pointerField` of `table`, before the constraint exists. It
// is also the name of the foreign key's link, so it is free among the database's tables and
// links as well.
String MakeUniqueForeignKeyName(I_Table& table, const I_Field& pointerField);

}  // namespace kor
