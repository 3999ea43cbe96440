#include "fields/value_writes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "fields/search_keys.h"
#include "kor/enode.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/values/value.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_string.h"
#include "text/values/string_to_value.h"

namespace kor {

namespace {

[[noreturn]] void Refuse(const I_Value& target, const std::u16string& text) {
    const std::string_view name(target.get_TypeString());
    const std::u16string type(name.begin(), name.end());
    throw xValueError(err::kValueError, text.c_str(), type.c_str());
}

[[noreturn]] void Refuse(const I_Value& target, const std::string& number) {
    Refuse(target, std::u16string(number.begin(), number.end()));
}

// A real column takes no NaN, which orders and compares with nothing, and no infinity, which
// no text of a number spells (arithmetic reaches one past the largest double); a Float column
// takes no number beyond its range either, which it would hold as infinite.
bool HoldsReal(const I_Value& target, double d) {
    return std::isfinite(d) && (target.get_Type() != kTypeFloat || std::isfinite(static_cast<float>(d)));
}

constexpr bool IsNumberCategory(VALUE_CATEGORY c) noexcept {
    return c == kCategorySigned || c == kCategoryUnsigned || c == kCategoryReal;
}

constexpr bool IsDateCategory(VALUE_CATEGORY c) noexcept {
    return c == kCategoryDate || c == kCategoryTime || c == kCategoryDateTime;
}

// A date or time is held as a packed number that means nothing as a quantity: a number column
// takes no date, and a date column no number.
bool CrossesDatesAndNumbers(VALUE_CATEGORY target, VALUE_CATEGORY source) noexcept {
    return (IsNumberCategory(target) && IsDateCategory(source)) || (IsDateCategory(target) && IsNumberCategory(source));
}

// What a column of the target's kind cannot take from the source at all: a date or time from
// a number or the other way round, and a date from a time, which holds none (it would be the
// blank date). A date-time refuses a time for the same reason, where it is written
// (`TakesNoTime`), off the road of the number kinds.
bool TakesNothingOf(VALUE_CATEGORY target, VALUE_CATEGORY source) noexcept {
    return CrossesDatesAndNumbers(target, source) || (target == kCategoryDate && source == kCategoryTime);
}

bool TakesNoTime(VALUE_CATEGORY target, VALUE_CATEGORY source) noexcept {
    return target == kCategoryDateTime && source == kCategoryTime;
}

// Whole numbers here come from 64-bit results, signed or unsigned.
std::string TextOf(WideInt n) {
    char text[24];
    char* at = text;
    if (n < 0) *at++ = '-';
    const auto end = std::to_chars(at, text + sizeof text, static_cast<u64>(n < 0 ? -n : n)).ptr;
    return std::string(text, end);
}

std::string TextOf(double d) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, d).ptr;
    return std::string(text, end);
}

// Writes the whole number `n` into `target` unless it lies beyond `min` to `max`.
void PutWhole(I_Value& target, WideInt n, WideInt min, WideInt max) {
    if (n < min || n > max) Refuse(target, TextOf(n));
    if (target.get_Category() == kCategoryUnsigned)
        target.put_ULLong(static_cast<u64>(n));
    else
        target.put_LLong(static_cast<i64>(n));
}

void PutReal(I_Value& target, double d, WideInt min, WideInt max, EFraction fraction) {
    const double whole = std::trunc(d);
    // Every limit is an exact double, and so is the limit past the largest: the largest of
    // 64 bits is not, but one more is.
    if (!(whole >= static_cast<double>(min) && whole < static_cast<double>(max) + 1.0)) Refuse(target, TextOf(d));
    if (whole != d && fraction == EFraction::kRefused) Refuse(target, TextOf(d));
    PutWhole(target, static_cast<WideInt>(whole), min, max);
}

constexpr bool IsBlank(UChar c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Room on the stack for the text of a number; a longer text, of leading zeros or many digits, is
// read from a copy.
constexpr u32 kNumberTextRoom = 64;

// A number's own text reader takes a blank text as 0: a column refuses it, as any text that
// spells no number.
void RefuseBlank(const I_Value& target, const I_Value& text) {
    if (text.get_StringLength() < kNumberTextRoom) {
        UChar units[kNumberTextRoom + 1];
        const UChar* end = text.get_String(units, static_cast<i32>(kNumberTextRoom + 1));
        if (std::all_of(static_cast<const UChar*>(units), end, IsBlank))
            Refuse(target, std::u16string(static_cast<const UChar*>(units), end));
    } else if (const String whole = text.get_String(); std::all_of(whole.begin(), whole.end(), IsBlank)) {
        Refuse(target, std::u16string(whole.begin(), whole.end()));
    }
}

// A whole number beyond 64 bits is read as a real too, which rounds it: an integer column must
// not take it for the limit it rounds to.
enum class ENumberText { kNone, kWhole, kWideWhole, kReal };

// Whether the text spells a whole number of 64 bits, signed or unsigned, or a real, blanks
// around it allowed.
ENumberText ReadNumberText(const UChar* begin, const UChar* end, WideInt& whole, double& real) {
    while (begin != end && IsBlank(*begin)) ++begin;
    while (end != begin && IsBlank(end[-1])) --end;
    if (begin == end) return ENumberText::kNone;
    // Leading zeros or many digits make a long text of a number, which is read as a short one.
    char small[kNumberTextRoom];
    std::string large;
    char* text = small;
    if (end - begin > static_cast<std::ptrdiff_t>(kNumberTextRoom)) {
        large.resize(static_cast<size_t>(end - begin));
        text = large.data();
    }
    char* last = text;
    for (const UChar* p = begin; p != end; ++p) {
        if (*p > 0x7F) return ENumberText::kNone;
        *last++ = static_cast<char>(*p);
    }
    const char* first = text[0] == '+' ? text + 1 : text;
    bool wide = false;
    if (*first == '-') {
        i64 n = 0;
        if (const auto r = std::from_chars(first, last, n); r.ptr == last) {
            if (r.ec == std::errc()) {
                whole = WideInt(n);
                return ENumberText::kWhole;
            }
            wide = r.ec == std::errc::result_out_of_range;
        }
    } else {
        u64 n = 0;
        if (const auto r = std::from_chars(first, last, n); r.ptr == last) {
            if (r.ec == std::errc()) {
                whole = WideInt(n);
                return ENumberText::kWhole;
            }
            wide = r.ec == std::errc::result_out_of_range;
        }
    }
    if (const auto r = std::from_chars(first, last, real, std::chars_format::general);
        r.ec == std::errc() && r.ptr == last)
        return wide ? ENumberText::kWideWhole : ENumberText::kReal;
    return ENumberText::kNone;
}

// The whole part of a decimal text with a point or an exponent, read exactly: a double would
// round a number beyond 2^53 to a neighbour, and 2.9999999999999999999 up to 3. Answers no
// value for a text of another form (an infinity, a NaN), and a whole part of more than 30
// digits as 10^30, beyond every integer column.
struct DecimalWhole {
    WideInt whole;
    bool fraction;  // whether a digit other than 0 follows the point
};

std::optional<DecimalWhole> ReadDecimalWhole(const UChar* begin, const UChar* end) {
    constexpr int kWideDigits = 30;
    while (begin != end && IsBlank(*begin)) ++begin;
    while (end != begin && IsBlank(end[-1])) --end;
    const bool negative = begin != end && *begin == u'-';
    if (begin != end && (*begin == u'-' || *begin == u'+')) ++begin;
    const auto digit = [](UChar c) { return c >= u'0' && c <= u'9'; };
    // The digits without the point and leading zeros, and how many of them came after it.
    std::string digits;
    int after = 0;
    bool point = false, any = false;
    for (; begin != end && (digit(*begin) || (*begin == u'.' && !point)); ++begin) {
        if (*begin == u'.') {
            point = true;
            continue;
        }
        any = true;
        if (point) ++after;
        // A leading zero adds no digit, though after the point it still counts as a place.
        if (*begin != u'0' || !digits.empty()) digits += static_cast<char>(*begin);
    }
    if (!any) return std::nullopt;
    long long exponent = 0;
    if (begin != end && (*begin == u'e' || *begin == u'E')) {
        ++begin;
        const bool down = begin != end && *begin == u'-';
        if (begin != end && (*begin == u'-' || *begin == u'+')) ++begin;
        if (begin == end) return std::nullopt;
        for (; begin != end && digit(*begin); ++begin)
            exponent = std::min<long long>(exponent * 10 + (*begin - u'0'), 1'000'000'000);
        if (down) exponent = -exponent;
    }
    if (begin != end) return std::nullopt;
    // The value is digits * 10^shift.
    const long long shift = exponent - after;
    const long long count = static_cast<long long>(digits.size());
    const long long wholeDigits = count + shift;
    DecimalWhole out{0, false};
    if (wholeDigits > kWideDigits) {
        out.whole = 1;
        for (int i = 0; i < kWideDigits; ++i) out.whole *= 10;
    } else {
        for (long long i = 0; i < count; ++i) {
            if (i < wholeDigits)
                out.whole = out.whole * 10 + (digits[static_cast<size_t>(i)] - '0');
            else if (digits[static_cast<size_t>(i)] != '0')
                out.fraction = true;
        }
        for (long long i = count; i < wholeDigits; ++i) out.whole *= 10;
    }
    if (negative) out.whole = -out.whole;
    return out;
}

void PutNumberUnits(I_Value& value, const UChar* units, const UChar* end, bool integer, WideInt min, WideInt max,
                    EFraction fraction);

// A number column takes the number a text spells, an integer column cutting a real's fraction
// as it cuts a real result's. A blank text spells no number and is refused here, since the
// value's own reader takes it as 0; any other text that spells none goes to that reader, which
// refuses it with the text and the column's type, or reads a Boolean's 'true'.
void PutNumberText(I_Value& value, I_ENode& node, RecID recID, bool integer, WideInt min, WideInt max,
                   EFraction fraction) {
    UChar units[kNumberTextRoom + 1];
    const UChar* end = node.CopyString(recID, units, kNumberTextRoom + 1);
    if (node.IsNull()) {
        value.put_IsNull(true);
        return;
    }
    if (end - units >= static_cast<std::ptrdiff_t>(kNumberTextRoom)) {
        // Too long for the buffer: the whole text is read, off the stack.
        if (const std::optional<String> text = node.get_String(recID, kNoLengthLimit))
            PutNumberUnits(value, text->begin(), text->end(), integer, min, max, fraction);
        return;
    }
    PutNumberUnits(value, units, end, integer, min, max, fraction);
}

// A text shorter than the room for a number's text, into a number column.
void PutNumberUnits(I_Value& value, const UChar* units, const UChar* end, bool integer, WideInt min, WideInt max,
                    EFraction fraction) {
    if (std::all_of(units, end, IsBlank)) Refuse(value, std::u16string(units, end));
    WideInt whole = 0;
    double real = 0;
    if (!integer) {
        // A real column reads the number here too, so that it can refuse what it cannot hold; a
        // Boolean takes the number as it takes a number, and its own reader 'true' and 'false'.
        const ENumberText spelled = ReadNumberText(units, end, whole, real);
        if ((spelled == ENumberText::kReal || spelled == ENumberText::kWideWhole) && !HoldsReal(value, real))
            Refuse(value, std::u16string(static_cast<const UChar*>(units), end));
        if (spelled != ENumberText::kNone && value.get_Type() == kTypeBoolean)
            value.put_Double(spelled == ENumberText::kWhole ? static_cast<double>(whole) : real);
        else
            value.put_String(units, end);
        return;
    }
    const ENumberText spelled = ReadNumberText(units, end, whole, real);
    if (spelled == ENumberText::kWhole) {
        if (whole < min || whole > max) Refuse(value, std::u16string(static_cast<const UChar*>(units), end));
        PutWhole(value, whole, min, max);
        return;
    }
    if (spelled == ENumberText::kWideWhole) Refuse(value, std::u16string(static_cast<const UChar*>(units), end));
    // A real, or a decimal too small for a double, such as 1e-400.
    if (const std::optional<DecimalWhole> exact = ReadDecimalWhole(units, end)) {
        if (exact->whole < min || exact->whole > max || (exact->fraction && fraction == EFraction::kRefused))
            Refuse(value, std::u16string(static_cast<const UChar*>(units), end));
        PutWhole(value, exact->whole, min, max);
        return;
    }
    if (spelled == ENumberText::kNone) {
        value.put_String(units, end);
        return;
    }
    if (!(std::trunc(real) >= static_cast<double>(min) && std::trunc(real) < static_cast<double>(max) + 1.0))
        Refuse(value, std::u16string(static_cast<const UChar*>(units), end));
    PutReal(value, real, min, max, fraction);
}

// The type with its room, as a text longer than the room is refused: "String(5)", or for
// binary data the room in bytes, "VarBinary(2)".
[[noreturn]] void RefuseLongText(const I_Value& target, std::u16string_view text, u32 room) {
    std::string type(target.get_TypeString());
    type += '(' + std::to_string(room) + ')';
    throw xValueError(err::kValueError, std::u16string(text).c_str(), std::u16string(type.begin(), type.end()).c_str());
}

[[noreturn]] void RefuseLongText(const I_Value& target, const String& text) {
    RefuseLongText(target, text.view(), target.get_MaxChars());
}

// A text value of a fixed room (a String or VarChar column's) refuses a longer text, which
// it would cut; a value that grows (a Text column's, a result column's) takes it. Only a text
// beyond the present room is tried, on an empty copy.
void CheckTextFits(const I_Value& target, const String& text) {
    if (target.get_Category() != kCategoryString || u32(text.length()) <= target.get_MaxChars()) return;
    const smart_ptr<I_Value> probe = target.Clone(false);
    probe->put_String(text);
    if (probe->get_StringLength() < u32(text.length())) RefuseLongText(target, text);
}

void PutText(I_Value& value, I_ENode& node, RecID recID) {
    // An empty result comes without a text, and must not leave the previous one.
    const std::optional<String> text = node.get_String(recID, kNoLengthLimit);
    if (text) CheckTextFits(value, *text);
    value.put_String(text ? *text : String());
    value.put_IsNull(node.IsNull());
}

}  // namespace

void RefuseTextBeyondRoom(const I_Value& value, std::u16string_view text) {
    if (value.get_Category() == kCategoryString && value.get_StringLength() < text.size())
        RefuseLongText(value, text, value.get_MaxChars());
    if (value.get_Category() == kCategoryBinary) {
        // Blanks may stand between the digits; two digits make a byte.
        size_t digits = 0;
        for (const char16_t c : text) digits += c > u' ';
        if (value.get_ByteLength() < digits / 2) RefuseLongText(value, text, value.get_MaxChars() / 2);
    }
}

void PutColumnTextOfFile(I_Value& value, std::u16string_view text) {
    const VALUE_CATEGORY category = value.get_Category();
    const UChar* begin = text.data();
    const UChar* end = begin + text.size();
    if (IsNumberCategory(category)) {
        WideInt min = 0, max = 0;
        const bool integer = IntegerLimitsOf(value.get_Type(), min, max);
        PutNumberUnits(value, begin, end, integer, min, max, EFraction::kRefused);
        return;
    }
    // The value's own reader takes a blank text as the blank date or time.
    if (IsDateCategory(category) && std::all_of(begin, end, IsBlank)) Refuse(value, std::u16string(text));
    PutTextOfFile(value, text);
}

void RefuseZeroInString(const I_Value& value, const String& field) {
    const auto* text = AsValueString(value);
    if (text == nullptr || text->get_IsNull()) return;
    const u32 length = text->get_Length();
    const bool holdsZero =
        text->get_IsSingleByte()
            ? std::find(text->begin(), text->begin() + length, u8{0}) != text->begin() + length
            : std::find(text->get_Text(), text->get_Text() + length, u'\0') != text->get_Text() + length;
    if (!holdsZero) return;
    const String stored = value.get_String();
    std::u16string shown;
    for (const UChar c : stored.view()) {
        if (c == u'\0')
            shown += u"\\0";
        else
            shown += c;
    }
    const String type = String(value.get_TypeString()) + String(u"(") +
                        String(std::to_string(value.get_MaxChars()).c_str()) + String(u") field \"") + field +
                        String(u"\", whose texts end at the character U+0000; a VarChar or Text field holds it");
    throw xValueError(err::kValueError, String(shown), type);
}

bool SpellsNumber(const UChar* begin, const UChar* end) {
    WideInt whole = 0;
    double real = 0;
    return ReadNumberText(begin, end, whole, real) != ENumberText::kNone;
}

std::optional<SpelledNumber> ReadSpelledNumber(const UChar* begin, const UChar* end) {
    WideInt whole = 0;
    double real = 0;
    switch (ReadNumberText(begin, end, whole, real)) {
        case ENumberText::kWhole:
            return SpelledNumber{true, static_cast<i64>(static_cast<u64>(whole)), static_cast<double>(whole)};
        case ENumberText::kReal:
        case ENumberText::kWideWhole: {
            constexpr double kBeyond = 9223372036854775808.0;  // 2^63
            const double cut = std::trunc(real);
            const i64 integer = !(cut == cut)    ? 0
                                : cut >= kBeyond ? std::numeric_limits<i64>::max()
                                : cut < -kBeyond ? std::numeric_limits<i64>::min()
                                                 : static_cast<i64>(cut);
            return SpelledNumber{false, integer, real};
        }
        case ENumberText::kNone:
            break;
    }
    return std::nullopt;
}

namespace {

[[noreturn]] void RefuseAsNumber(const UChar* begin, const UChar* end) {
    throw xValueError(err::kValueError, std::u16string(begin, end).c_str(), u"a number");
}

std::optional<SpelledNumber> NumberOrRefuse(const UChar* begin, const UChar* end) {
    std::optional<SpelledNumber> number = ReadSpelledNumber(begin, end);
    if (!number) RefuseAsNumber(begin, end);
    return number;
}

}  // namespace

SpelledNumber ReadNumberOfText(const UChar* begin, const UChar* end) { return *NumberOrRefuse(begin, end); }

std::optional<SpelledNumber> ReadNumberOfText(I_ENode& node, RecID recID) {
    UChar units[kNumberTextRoom + 1];
    const UChar* end = node.CopyString(recID, units, kNumberTextRoom + 1);
    if (node.IsNull()) return std::nullopt;
    if (end - units < static_cast<std::ptrdiff_t>(kNumberTextRoom)) return NumberOrRefuse(units, end);
    // A longer text spells a number only between blanks: it is read whole.
    const std::optional<String> text = node.get_String(recID, kNoLengthLimit);
    if (!text) return std::nullopt;
    return NumberOrRefuse(text->begin(), text->end());
}

std::optional<SpelledNumber> ReadNumberOfText(const I_Value& value) {
    if (value.get_IsNull()) return std::nullopt;
    if (value.get_StringLength() < kNumberTextRoom) {
        UChar units[kNumberTextRoom + 1];
        const UChar* end = value.get_String(units, static_cast<i32>(kNumberTextRoom + 1));
        return NumberOrRefuse(units, end);
    }
    const String text = value.get_String();
    return NumberOrRefuse(text.begin(), text.end());
}

namespace {

// Refuses the result of `node` as a value that `value` cannot take, naming its text; a NULL
// result is NULL.
void RefuseResult(I_Value& value, I_ENode& node, RecID recID) {
    const std::optional<String> text = node.get_String(recID, kNoLengthLimit);
    if (node.IsNull()) {
        value.put_IsNull(true);
        return;
    }
    Refuse(value, text ? std::u16string(text->begin(), text->end()) : std::u16string());
}

void PutRealResult(I_Value& value, I_ENode& node, RecID recID) {
    const double d = node.get_Double(recID);
    if (node.IsNull()) {
        value.put_IsNull(true);
        return;
    }
    if (!HoldsReal(value, d)) Refuse(value, TextOf(d));
    value.put_Double(d);
}

}  // namespace

void WriteResultInRange(I_Value& value, I_ENode& node, RecID recID, EFraction fraction) {
    if (value.get_Category() == kCategoryString) {
        PutText(value, node, recID);
        return;
    }
    WideInt min = 0, max = 0;
    const bool integer = IntegerLimitsOf(value.get_Type(), min, max);
    const VALUE_CATEGORY category = value.get_Category();
    const ENodeDataType kind = node.get_DataType();
    const VALUE_CATEGORY source = kind == kDataDate || kind == kDataDateTime    ? kCategoryDate
                                  : kind == kDataTime                           ? kCategoryTime
                                  : kind == kDataInteger || kind == kDataDouble ? kCategoryReal
                                                                                : kCategoryNone;
    if (TakesNothingOf(category, source)) {
        RefuseResult(value, node, recID);
        return;
    }
    if (node.get_DataType() == kDataString &&
        (category == kCategorySigned || category == kCategoryUnsigned || category == kCategoryReal)) {
        PutNumberText(value, node, recID, integer, min, max, fraction);
        return;
    }
    if (category == kCategoryReal) {
        PutRealResult(value, node, recID);
        return;
    }
    if (!integer) {
        // A Boolean is true for any real but 0, a fraction too.
        if (kind == kDataDouble && value.get_Type() == kTypeBoolean)
            PutRealResult(value, node, recID);
        else if (TakesNoTime(category, source))
            RefuseResult(value, node, recID);
        else
            StringToDateTimeValue(value, node, recID);
        return;
    }
    if (node.get_DataType() == kDataDouble) {
        const double d = node.get_Double(recID);
        if (node.IsNull()) {
            value.put_IsNull(true);
            return;
        }
        PutReal(value, d, min, max, fraction);
        return;
    }
    const i64 result = node.get_LLong(recID);
    if (node.IsNull()) {
        value.put_IsNull(true);
        return;
    }
    PutWhole(value, result < 0 && GivesUnsigned64(node) ? WideInt(static_cast<u64>(result)) : WideInt(result), min,
             max);
}

bool GivesUnsigned64(I_ENode& node) {
    u16 flag = 0;
    u32 length = 0;
    const VALUE_TYPE type = node.get_FieldType(flag, length);
    if (type == kTypeULLong) return true;
    if (node.get_ChildCount() != 0) return false;
    const smart_ptr<I_Field> field = node.get_Field();
    return field && field->get_Type() == kTypeULLong;
}

void RefuseWholeNumber(const I_Value& target, i64 n, bool asUnsigned) {
    Refuse(target, TextOf(asUnsigned ? WideInt(static_cast<u64>(n)) : WideInt(n)));
}

void CastRealToUnsigned64(I_Value& target, double d) {
    const double whole = std::trunc(d);
    constexpr double kBottom = -9223372036854775808.0;  // -2^63
    constexpr double kTop = 18446744073709551616.0;     // 2^64
    if (!(whole >= kBottom && whole < kTop)) Refuse(target, TextOf(d));
    target.put_ULLong(whole < 0 ? static_cast<u64>(static_cast<i64>(whole)) : static_cast<u64>(whole));
}

namespace {

// Who writes a value: the kernel's own copies cut a fraction toward zero; a host's write into a
// field refuses one; a statement's write into a column also refuses a real the column cannot
// hold (NaN, an infinity, a number beyond a Float's range).
enum class EWriter : u8 { kCopy, kHost, kStatement };

void AssignInRange(I_Value& target, const I_Value& source, EWriter writer) {
    if (source.get_IsNull()) {
        target.Assign(source);
        return;
    }
    const VALUE_CATEGORY to = target.get_Category();
    const VALUE_CATEGORY from = source.get_Category();
    const auto refuse = [&] {
        const String text = source.get_String();
        Refuse(target, std::u16string(text.begin(), text.end()));
    };
    if (TakesNothingOf(to, from)) refuse();
    if (from == kCategoryString && IsNumberCategory(to)) RefuseBlank(target, source);
    if (to == kCategoryString && source.get_StringLength() > target.get_MaxChars())
        CheckTextFits(target, source.get_String());
    WideInt min = 0, max = 0;
    if (!IntegerLimitsOf(target.get_Type(), min, max)) {
        if (TakesNoTime(to, from)) refuse();
        if (writer != EWriter::kCopy && to == kCategoryReal) {
            RequireHeldReal(target, source);
        } else if (to == kCategoryReal && from == kCategoryReal && std::isfinite(source.get_Double()) &&
                   !HoldsReal(target, source.get_Double())) {
            // A copy keeps a NaN or an infinity it meets, but makes none of a finite number.
            Refuse(target, TextOf(source.get_Double()));
        }
        target.Assign(source);
        return;
    }
    switch (from) {
        case kCategorySigned:
            PutWhole(target, WideInt(source.get_LLong()), min, max);
            return;
        case kCategoryUnsigned:
            PutWhole(target, WideInt(source.get_ULLong()), min, max);
            return;
        case kCategoryReal:
            PutReal(target, source.get_Double(), min, max,
                    writer == EWriter::kCopy ? EFraction::kCut : EFraction::kRefused);
            return;
        default:
            target.Assign(source);
            return;
    }
}

}  // namespace

void PutHostWhole(I_Value& target, i64 n, bool asUnsigned) {
    WideInt min = 0, max = 0;
    const WideInt whole = asUnsigned ? WideInt(static_cast<u64>(n)) : WideInt(n);
    if (IntegerLimitsOf(target.get_Type(), min, max))
        PutWhole(target, whole, min, max);
    else if (asUnsigned)
        target.put_ULLong(static_cast<u64>(n));
    else
        target.put_LLong(n);
}

void RequireHeldReal(const I_Value& target, double d) {
    if (!HoldsReal(target, d)) Refuse(target, TextOf(d));
}

void RequireHeldRealText(const I_Value& target, const UChar* begin, const UChar* end) {
    WideInt whole = 0;
    double real = 0;
    if (const ENumberText spelled = ReadNumberText(begin, end, whole, real);
        (spelled == ENumberText::kReal || spelled == ENumberText::kWideWhole) && !HoldsReal(target, real))
        Refuse(target, std::u16string(begin, end));
}

void RequireHeldReal(const I_Value& target, const I_Value& source) {
    switch (source.get_Category()) {
        case kCategoryReal:
            if (const double d = source.get_Double(); !HoldsReal(target, d) && !source.get_IsNull())
                Refuse(target, TextOf(d));
            return;
        case kCategoryString: {
            if (source.get_IsNull()) return;
            if (source.get_StringLength() < kNumberTextRoom) {
                UChar units[kNumberTextRoom + 1];
                const UChar* end = source.get_String(units, static_cast<i32>(kNumberTextRoom + 1));
                RequireHeldRealText(target, units, end);
                return;
            }
            // Blanks around a number may make a long text of it.
            const String text = source.get_String();
            RequireHeldRealText(target, text.begin(), text.end());
            return;
        }
        default:
            return;
    }
}

void PutHostReal(I_Value& target, double d) {
    WideInt min = 0, max = 0;
    if (IntegerLimitsOf(target.get_Type(), min, max)) {
        PutReal(target, d, min, max, EFraction::kRefused);
        return;
    }
    if (target.get_Category() == kCategoryReal && !HoldsReal(target, d)) Refuse(target, TextOf(d));
    target.put_Double(d);
}

void AssignInRange(I_Value& target, const I_Value& source) { AssignInRange(target, source, EWriter::kCopy); }

void AssignWholeInRange(I_Value& target, const I_Value& source) { AssignInRange(target, source, EWriter::kHost); }

void AssignToColumn(I_Value& target, const I_Value& source) { AssignInRange(target, source, EWriter::kStatement); }

}  // namespace kor
