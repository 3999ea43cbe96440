#pragma once

#include "kshared/values/dtformat.h"

namespace kor {

// Reads the parts of a date or time text written in `format` loosely: a part is not checked
// against the calendar, and what follows the last part is not read. The date functions read
// their text arguments as CAST does, which refuses such texts; these readers serve a caller
// that wants the parts of any text as they stand. Both answer true when the text is not a
// date (or not a time); then nothing is written, except as said below.
//
// A text longer than kMaxDateTimeText units is refused (true) without writing anything.
inline constexpr i32 kMaxDateTimeText = 27;

// The parts in the format's order, each a decimal number after optional blanks, with one
// unit (not checked) between them; what is missing keeps its old value. A leading "-"
// negates the year, and a two-digit year gets a century by the format's pivot. A text
// without date separator whose third unit is the time separator is a pure time: all parts 0.
bool ParseDateString(const UChar* text, i32& year, u16& month, u16& day, const DTFormat& format);

// Hour, minute, second and millisecond, each after one separator unit, from the first blank
// on (the time of a date-time text) or from the start. The millisecond becomes 0 first. A
// text with a date separator but neither blank nor time separator is a pure date: all parts 0.
bool ParseTimeString(const UChar* text, u16& hour, u16& minute, u16& second, u16& millisecond, const DTFormat& format);

}  // namespace kor
