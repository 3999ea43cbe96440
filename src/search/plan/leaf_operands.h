#pragma once

#include "kor/enode.h"
#include "kor/field.h"
#include "kshared/values/range.h"

namespace kor {

// A leaf hands its constants to the field's searches, which bring them to the field's type.
// Its answer is the predicate's only when that conversion loses nothing the predicate would
// compare: otherwise the predicate is scanned.
//
// An integer field takes a number by its true value (2.5 equals no Long, and every Byte is
// below 300), so only reals beyond the doubles' exact integers, and texts that hold no number,
// are refused there. A text field takes only texts, since a text compares with a number as a
// number. Any other field takes a constant only when the converted value equals it: a Date
// field refuses a date-time after midnight, a Float field 0.1 and a Boolean field 2. A NULL
// constant is never taken, nor any constant by a BLOB or Picture field.
bool FieldTakesExactly(const I_FieldEx& field, const smart_ptr<I_Value>& value);

// The same for both bounds of a range; an absent bound is always taken.
bool FieldTakesExactly(const I_FieldEx& field, const Range& range);

// The value of the constant node `constant` for a leaf over `field`, in the field's class, or
// null when the predicate must be scanned: the node is not constant, gives no value or NULL
// (the NULL literal, a parameter bound to NULL), or the field cannot take it exactly. A
// variable, a bound parameter or a marker such as CURRENT_DATE is taken with its value of
// this run; the plan then says so (`ReadsRunValues`) and is made anew for the next run.
smart_ptr<I_Value> LeafConstant(const I_FieldEx& field, I_ENode& constant);

// Whether the tree reads a value that may change between two runs of one plan: a variable or
// parameter (whose node stands for its current value), a clock marker, or another value-less
// constant node other than the NULL literal.
bool ReadsRunValues(I_ENode& node);

// Whether a leaf can search the operand's field: a field of the searched table, or one reached
// through a link ("->"), whose leaf is then mapped back through the link.
inline bool IsFieldOperand(I_ENode* node) {
    return node && (node->get_NodeKind() == kNodeField || node->get_SpecialTag() == kTagPointedField);
}

}  // namespace kor
