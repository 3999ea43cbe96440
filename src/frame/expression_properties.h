#pragma once

#include "kshared/props/named_properties.h"

namespace kor {

// Compiled expressions carried through property containers; each holds its own reference.
// The tree of a computed column that a derived table adds.
using Prop_MethodTree = NamedIUnknown<"METHOD_TREE">;
// The condition of a check constraint, handed to the constraint factory.
using Prop_Check = NamedIUnknown<"Check">;

}  // namespace kor
