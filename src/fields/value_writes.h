#pragma once

#include <optional>
#include <string_view>

#include "kshared/base/types.h"
#include "kshared/values/value.h"

namespace kor {

class I_ENode;
class I_Value;

// What a statement writes into the value of an integer column: a number the column's type can
// hold, or nothing. A whole number beyond the type's range is refused with 0x62507, as the
// value's own text reader refuses its text, rather than cut to its low bits; a real loses its
// fraction toward zero, and one whose whole part lies beyond the range, or NaN, is refused the
// same way. A Boolean takes any number (non-zero is true). A text result is the number it
// spells, for a real column as well; one that spells none is refused with 0x62507, naming the
// text and the column's type, never taken as 0. A String or VarChar column refuses a text
// longer than its room the same way, naming its type with the room ("VarChar(5)"), rather
// than cutting it. Values of other kinds are written as
// `StringToDateTimeValue` and `I_Value::Assign` write them.

// After `value` took `text`, longer than its room: refuses with 0x62507 a text that a String or
// VarChar value cut, and hexadecimal digits of more bytes than a binary value holds.
void RefuseTextBeyondRoom(const I_Value& value, std::u16string_view text);

// Refuses with 0x62507 a text holding U+0000 for the String field `field`: its fixed slot
// ends at the first zero, so the text would be kept cut there.
void RefuseZeroInString(const I_Value& value, const String& field);

// Writes a value read from a file (a delimited text, an XML dump) into a column's value, as
// the value's own reader takes its text, with the same rooms as a statement's write: what the
// value would cut is refused rather than stored cut. The value holds the text when the refusal
// comes. A value that grows takes any text, its room growing with it.
inline void PutTextOfFile(I_Value& value, std::u16string_view text) {
    value.put_String(text.data(), text.data() + text.size());
    if (text.size() > value.get_MaxChars()) RefuseTextBeyondRoom(value, text);
}

// Writes a value read from a delimited text into a column's value as a statement writes that
// text into the column: a number column takes the number the text spells (a whole real into an
// integer too) and refuses with 0x62507 a blank text, a fraction for an integer and a real it
// cannot hold (NaN, an infinity, a number beyond a Float's range); a date or time column refuses
// a blank text, which its value's own reader takes as the blank date or time. Texts and binary
// values go as `PutTextOfFile` writes them.
void PutColumnTextOfFile(I_Value& value, std::u16string_view text);

// Whether the text spells a number: a whole number of 64 bits, signed or unsigned, or a real,
// blanks around it allowed.
bool SpellsNumber(const UChar* begin, const UChar* end);

// The number a text spells, as `SpellsNumber` reads it, at both widths: a whole number keeps
// its 64 bits in `integer` (an unsigned one above the signed range wraps, as unsigned numbers
// read at 64 bits do); a real gives its whole part there, cut toward zero and held within the
// range.
struct SpelledNumber {
    bool isWhole = false;
    i64 integer = 0;
    double real = 0;
};
std::optional<SpelledNumber> ReadSpelledNumber(const UChar* begin, const UChar* end);

// The number that the text of `node` spells on `recID`, for a text read where a number is
// wanted (arithmetic, a function of numbers, SUM, AVG); nothing when the text is NULL. A text
// that spells none is refused with 0x62507, naming it, rather than read as 0.
std::optional<SpelledNumber> ReadNumberOfText(I_ENode& node, RecID recID);
// The same for a text value, and for a text in hand.
std::optional<SpelledNumber> ReadNumberOfText(const I_Value& value);
SpelledNumber ReadNumberOfText(const UChar* begin, const UChar* end);

// What a write of a number with a fraction into an integer does: a column that SQL writes
// refuses it, as it refuses any value it cannot hold; CAST and the kernel's own copies cut it
// toward zero.
enum class EFraction { kRefused, kCut };

// Stores the result of `node`, evaluated on `recID`, in `value`.
void WriteResultInRange(I_Value& value, I_ENode& node, RecID recID, EFraction fraction = EFraction::kRefused);

// Whether the 64-bit result of `node` is an unsigned number, whose upper half the signed
// reading shows as negative: an unsigned 64-bit constant or column, or a value of one.
bool GivesUnsigned64(I_ENode& node);

// Refuses with 0x62507 the whole number `n`, which `target`'s type cannot hold, naming both.
[[noreturn]] void RefuseWholeNumber(const I_Value& target, i64 n, bool asUnsigned);

// What CAST of a real to an unsigned 64-bit type gives: its whole part, a negative one as the
// bit pattern of its signed 64 bits; a real whose whole part neither range holds, or NaN, is
// refused with 0x62507.
void CastRealToUnsigned64(I_Value& target, double d);

// Gives `target` the value of `source`, a fraction cut toward zero. What the target's type
// cannot hold at all is refused with 0x62507 rather than read as another value: a date or time
// for a number and a number for one, a time for a date or a date-time, a blank text for a
// number, a whole number beyond the range, a text longer than a String's room.
void AssignInRange(I_Value& target, const I_Value& source);
// The same for a value a host puts into a field, which refuses a fraction for an integer as a
// statement's write does, and a real that a real column cannot hold (NaN, an infinity, a number
// beyond a Float's range), whether it comes as a real or as the text of one.
void AssignWholeInRange(I_Value& target, const I_Value& source);
// What a host writes into a field's value through the value's own `put_` calls, checked as a
// statement's write is: a whole number beyond an integer type's range and a real with a
// fraction or beyond it are refused with 0x62507 rather than cut, and so is a real that a real
// column cannot hold (NaN, an infinity, a number beyond a Float's range). `asUnsigned` reads
// `n` as the unsigned 64 bits it was given as.
void PutHostWhole(I_Value& target, i64 n, bool asUnsigned);
void PutHostReal(I_Value& target, double d);
// Refuses with 0x62507, naming it, a real that a real of the target's type cannot hold: NaN, an
// infinity, a number beyond a Float's range.
void RequireHeldReal(const I_Value& target, double d);
// The same for a text that spells such a real ("inf", "nan"), which the value's own reader would
// take; other texts pass, to be read or refused by that reader.
void RequireHeldRealText(const I_Value& target, const UChar* begin, const UChar* end);
// The same for the value `source` is about to give the real `target`: a real, or a text that
// spells one. A NULL, and a value of another kind, pass.
void RequireHeldReal(const I_Value& target, const I_Value& source);
// The same for a column that SQL writes, which refuses a real that the column cannot hold (a
// NaN, a number beyond a Float's range, a fraction in an integer), as a real or as the text of
// one, as `WriteResultInRange` does.
void AssignToColumn(I_Value& target, const I_Value& source);

}  // namespace kor
