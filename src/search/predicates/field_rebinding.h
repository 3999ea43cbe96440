#pragma once

#include "kor/enode.h"
#include "kor/field.h"
#include "kor/table.h"

namespace kor {

// Points an expression written over the tables of a FROM list at a table whose fields stand
// for theirs: a field carrying the "JOIN_COLUMN_INDEX" property holds the values of one
// source field, the property naming the place of the source's table in the FROM list.
//
// A field of the target table matches a field leaf when its join-column index is the leaf's
// join index and both fields keep their values in one storage. The first match in field
// order wins; a leaf with join index 0 matches nothing.

// The field of `table` that matches the field leaf `node`, or null.
smart_ptr<I_Field> FindMatchingField(smart_ptr<I_Table> table, smart_ptr<I_ENode> node);
// A new leaf over the matching field, or null when none matches.
smart_ptr<I_ENode> MakeFieldNodeForTable(smart_ptr<I_Table> table, smart_ptr<I_ENode> node);
// Replaces every field leaf of the tree under `node` that has a match in `table` by a leaf
// over the match, in place. `node` is operand `position` (from 1) of `parent`, which takes
// the replacement when `node` is itself a leaf; a root that is a leaf has no parent to change
// and stays. Predicates that keep field leaves outside their operands rebind those through
// `ENode_Pred_Primary::RebindHeldFieldRefs`.
void RebindFieldRefs(smart_ptr<I_Table> table, smart_ptr<I_ENode> node, smart_ptr<I_ENode> parent, u32 position);

}  // namespace kor
