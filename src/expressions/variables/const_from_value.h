#pragma once

#include "expressions/enode_base.h"
#include "kshared/values/value.h"

namespace kor {

class ENode_TypeDef;

// The constant that holds a value of type `type`: a field's value of a cursor's current
// record, a link's value of a record, or (without a value) the empty constant of a declared
// type. Integers of every width become an integer constant (unsigned ones by their unsigned
// value, 64 bits bit for bit), reals a double constant, texts a string constant, dates and
// times a date, time or date-time constant that carries the packed value, so that no later
// format reads it anew. Without a value the constant is 0, 0.0, the empty text or the empty
// date literal; a NULL value gives a NULL constant of the kind. Binary, BLOB and picture types, and codes without a
// value class, give no node. `declared` is the declared type, if there is one.
smart_ptr<I_ENode> MakeConstFromValue(VALUE_TYPE type, smart_ptr<I_Value> value, smart_ptr<ENode_TypeDef> declared);
// The constant of a value, by the value's own type.
smart_ptr<I_ENode> MakeConstFromValue2(smart_ptr<I_Value> value);
// The empty constant of a declared type.
smart_ptr<I_ENode> MakeConstFromValue3(smart_ptr<ENode_TypeDef> declared);

// Evaluates `source` once, on the record in the buffers, into a new constant of the source's
// data kind that holds the result, NULL included. A source of no known kind gives the NULL
// literal when it is one, else a text.
smart_ptr<I_ENode> EvaluateToConstant(I_ENode& source);

}  // namespace kor
