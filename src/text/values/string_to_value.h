#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

namespace kor {

class I_ENode;
class I_Value;

// Stores the result of `node`, evaluated on `recID`, in `value`, converted by the value's
// category: integers take the 64-bit result, reals the double, texts the text (empty when the
// node gives none), dates, times and date-times the part they share with the node's kind of
// result, or read it from the node's text in the value's own date-time format. A text that
// holds no date or time that exists is refused with 0x62507 (`err::kValueError`), naming the
// text and the value's type, and leaves the value as it was. Values of the binary and
// large-object categories take no data.
//
// The value is then NULL exactly when the node's last evaluation was NULL. Without a node the
// value is set NULL.
void StringToDateTimeValue(smart_ptr<I_Value> value, smart_ptr<I_ENode> node, RecID recID);
// The same for a value and a node that the caller holds, without counting references.
void StringToDateTimeValue(I_Value& value, I_ENode& node, RecID recID);

}  // namespace kor
