#pragma once

#include <vector>

#include "kor/field.h"
#include "kshared/values/range.h"
#include "kshared/values/value.h"

namespace kor {

// What a search value, or a range, comes to in the type of the field searched, so that the
// index and the record-by-record road answer alike.
//
// An integer field holds whole numbers within its type's range only, so a number of another
// type is taken by its true value, never cut or wrapped: 2.5 equals no Long and "< 2.5" is
// "<= 2"; 300 equals no Byte and "< 300" holds every Byte. Other fields take what their own
// conversion makes of the value.
//
// A NULL value equals nothing, and a range with a NULL bound holds nothing. A text longer than
// the field's texts can be equals none of them; only the text's own length counts, never the
// room of the value that carries it.
//
// A text field orders its values by its own collation, which may hold texts equal that
// differ in their code units, or order them otherwise: the bounds of a text range are taken
// into the field's own class, so that the range is judged and searched by that collation.

// The value of the field's type that equals `value`, or null when there is none.
smart_ptr<I_Value> MatchingKey(const I_FieldEx& field, const smart_ptr<I_Value>& value);

// A range of the field's type that holds exactly those of the field's values that lie in
// `range`, or null when it holds none of them. Bounds that every value of the field passes
// become open.
smart_ptr<Range> MatchingRange(const I_FieldEx& field, const smart_ptr<Range>& range);

// `value` as a value of a text field's own class, ordered by the field's collation; `value`
// itself when the field or the value holds no text.
smart_ptr<I_Value> TextInFieldClass(const I_FieldEx& field, const smart_ptr<I_Value>& value);

// The whole numbers an integer field can hold, and an inclusive interval of them. Numbers
// are kept in 128 bits, which hold every signed and unsigned 64-bit number.
__extension__ typedef __int128 WideInt;

struct IntegerInterval {
    WideInt low;
    WideInt high;
};

// The limits of the integer types a field can have; false for any other type.
bool IntegerLimitsOf(VALUE_TYPE type, WideInt& min, WideInt& max);

// The value of the field's integer type `key` holds, as a number.
WideInt IntegerOf(const I_Value& key);

// The ranges of `keys` and `ranges` (already of the field's type) as intervals of whole
// numbers, sorted and merged; empty when they hold nothing.
std::vector<IntegerInterval> IntegerIntervals(VALUE_TYPE type, const std::vector<smart_ptr<I_Value>>& keys,
                                              const std::vector<smart_ptr<Range>>& ranges);

}  // namespace kor
