#pragma once

#include "expressions/fields/field_node.h"

namespace kor {

class Environment;

// The column lists of INSERT and UPDATE and the field lists of DIAGNOSE and REINDEX: each
// reference of the list is replaced in place by its field leaf, and, when `collect` is set,
// the fields named are answered in the order of the list. A field named twice, however it
// was written, fails with `xInterruptError` 0x57502 and its name; the references before it
// are resolved already. Without `collect` nothing is answered and nothing is refused.
//
// A reference that needs no resolution (a leaf over a field already) stays as it is and its
// field is not collected.

// Resolves each reference against `table`; a name the table lacks fails with 0x51500.
smart_ptr<ArrayOfSmartPtrs<I_Field>> FieldsOfNames(smart_ptr<ArrayOfSmartPtrs<ENode_Field>> names,
                                                   smart_ptr<I_Table> table, bool collect);
// Prepares each expression in `environment`; each must become a field leaf, else 0x8050B.
smart_ptr<ArrayOfSmartPtrs<I_Field>> FieldsOfExpressions(smart_ptr<ArrayOfSmartPtrs<I_ENode>> expressions,
                                                         Environment* environment, bool collect);

}  // namespace kor
