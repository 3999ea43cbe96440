#pragma once

#include "kshared/props/named_properties.h"

namespace kor {

// Compiled expressions carried through property containers; each holds its own reference.
// The tree of a computed column that a derived table adds.
using Prop_MethodTree = NamedIUnknown<"METHOD_TREE">;
// The condition of a check constraint, handed to the constraint factory.
using Prop_Check = NamedIUnknown<"Check">;
// The same condition as SQL text: a check constraint stores it as its ConstrExpression, and the
// table hands it back to the factory, to be compiled again, when the schema is read.
using Prop_CheckSql = NamedString<"CheckSql">;

}  // namespace kor
