#pragma once

#include "kor/field.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/values/value.h"

namespace kor {

// The current value of a number, date or time field as `get_ValueForChange` hands it to its
// caller. Every call reaches the field's own value; the writes of a number or of calendar
// parts are checked first, as a statement checks what it writes into the column: a whole
// number beyond the type's range, a fraction for an integer, a real that a real column cannot
// hold and a date or time that does not exist are refused with 0x62507 and the value stays.
// A real field's value refuses the same reals in the text of `put_String` ("inf", "nan"), which
// its own reader would take. `Assign` into a number's value is checked as `put_Value` is; into a
// date's or a time's it is the value's own, and so is `put_String` otherwise: both refuse what
// they cannot read.
//
// Null for a field of another type, whose value takes any write it is given as it is.
smart_ptr<I_Value> MakeCheckedFieldValue(const smart_ptr<I_Value>& value);

// The current value of `field` for the engine's own copy of a value into it: the change is noted
// as `get_ValueForChange` notes it, but a number field's value is its own, without the checks of
// a host's writes: a copy moves what the engine holds already, a NaN or an infinity that a file
// brought among it.
smart_ptr<I_Value> ValueForCopy(I_Field& field, EChangeKind kind);

}  // namespace kor
