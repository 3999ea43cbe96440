#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/values/value.h"

namespace kor {

// The current value of a number, date or time field as `get_ValueForChange` hands it to its
// caller. Every call reaches the field's own value; the writes of a number or of calendar
// parts are checked first, as a statement checks what it writes into the column: a whole
// number beyond the type's range, a fraction for an integer, a real that a real column cannot
// hold and a date or time that does not exist are refused with 0x62507 and the value stays.
// `Assign` and `put_String` are the value's own, which already refuse what they cannot read.
//
// Null for a field of another type, whose value takes any write it is given as it is.
smart_ptr<I_Value> MakeCheckedFieldValue(const smart_ptr<I_Value>& value);

}  // namespace kor
