#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/values/value.h"

namespace kor {

// The current value of a number, date or time field as `get_ValueForChange` hands it to its
// caller. Every call reaches the field's own value; the writes of a number or of calendar
// parts are checked first, as a statement checks what it writes into the column: a whole
// number beyond the type's range, a fraction for an integer, a real that a real column cannot
// hold and a date or time that does not exist are refused with 0x62507 and the value stays.
// A real field's value refuses the same reals in the text of `put_String` ("inf", "nan"), which
// its own reader would take. `Assign` is the value's own, as the engine's copies of a field's
// values use it, and so is `put_String` otherwise: both refuse what they cannot read.
//
// Null for a field of another type, whose value takes any write it is given as it is.
smart_ptr<I_Value> MakeCheckedFieldValue(const smart_ptr<I_Value>& value);

}  // namespace kor
