/*
 * Holds what values of different types share: reading numbers and truth values from text, writing
 * them back, converting doubles to integers and comparing two values. The parsers trim blanks,
 * must use up the whole text, and store a result only on success. `SmartCompare` settles NULLs
 * first and leaves the rest to the value's own `Compare`. `CompareMixed` handles pairs of
 * different categories by trying the closest common ground first (integers, doubles, points in
 * time, bytes) and comparing texts last.
 */
#include "kshared/values/value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "kshared/base/exception.h"
#include "kshared/base/utf8.h"
#include "kshared/text/whole_characters.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_support.h"

namespace kor {

// A negative `maxChars` means no limit. The buffer has one unit more than the text for the
// terminating zero. The size comes from the returned end, not from `length`, because a writer may
// stop earlier, as `CopyText` does rather than split a character.
String I_Value::get_String(i32 maxChars) const {
    u32 length = get_StringLength();
    if (maxChars >= 0 && static_cast<u32>(maxChars) < length) length = static_cast<u32>(maxChars);
    std::u16string text(length + 1, u'\0');
    const UChar* end = get_String(text.data(), static_cast<i32>(length + 1));
    return String(text.data(), static_cast<i32>(end - text.data()));
}

void I_Value::put_String(const char* begin, const char* end) {
    // A short text, as most values are, is converted on the stack: no allocation per value.
    constexpr size_t kShortText = 128;
    const size_t length = static_cast<size_t>(end - begin);
    if (length <= kShortText) {
        // As many units as bytes are enough: UTF-8 spends one to three bytes on a character of one
        // UTF-16 unit and four bytes on a surrogate pair.
        UChar units[kShortText];
        const i32 count = Utf8ToUtf16(begin, static_cast<i32>(length), units);
        put_String(units, units + count);
        return;
    }
    const std::u16string text = Utf8ToUtf16(std::string_view(begin, length));
    put_String(text.data(), text.data() + text.size());
}

const DTFormat& DefaultDTFormat() noexcept {
    static const DTFormat format;
    return format;
}

int SmartCompare(const I_Value* a, const I_Value* b) {
    const bool aNull = a == nullptr || a->get_IsNull();
    const bool bNull = b == nullptr || b->get_IsNull();
    // NULL sorts first and two NULLs are equal: with only `a` NULL this is 0 - 1 = -1.
    if (aNull || bNull) return static_cast<int>(bNull) - static_cast<int>(aNull);
    const int order = a->Compare(*b, kCompareCollated);
    // Reduced to -1, 0 or 1, whatever size of number `Compare` returns, so callers may multiply
    // the result by a sign.
    return (order > 0) - (order < 0);
}

namespace values {

namespace {

bool IsBlank(UChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

template <class N>
bool ParseAll(const UChar* begin, const UChar* end, N& result) {
    while (begin != end && IsBlank(*begin)) ++begin;
    while (end != begin && IsBlank(end[-1])) --end;
    const size_t length = static_cast<size_t>(end - begin);
    if (length == 0) return false;
    // Leading zeros or many digits make a number's text as long as they like: a long one is
    // read as a short one is, only not on the stack.
    char small[kNumberTextMax];
    std::string large;
    char* text = small;
    if (length > sizeof small) {
        large.resize(length);
        text = large.data();
    }
    for (size_t i = 0; i < length; ++i) {
        // Checked before the cast, which would otherwise cut a wider character down to some
        // unrelated ASCII one.
        if (begin[i] >= 128) return false;
        text[i] = static_cast<char>(begin[i]);
    }
    const char* p = text;
    // `from_chars` does not take a leading plus, so it is skipped here. Before a minus it stays,
    // which makes "+-5" fail instead of reading as -5.
    if (*p == '+' && length > 1 && p[1] != '-') ++p;
    N value{};
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<N>)
        r = std::from_chars(p, text + length, value, std::chars_format::general);
    else
        r = std::from_chars(p, text + length, value);
    // Both tests are needed: "12a" parses without an error but stops at the 'a', and a number too
    // large for `N` uses up its digits but reports an error.
    if (r.ec != std::errc() || r.ptr != text + length) return false;
    result = value;
    return true;
}

// Writes no terminating zero; a caller that needs one puts it at the returned place.
// Floating-point values get the shortest text that reads back as the same value.
template <class N>
UChar* WriteChars(N value, UChar* out) noexcept {
    char text[kNumberTextMax];
    const auto r = std::to_chars(text, text + kNumberTextMax, value);
    for (const char* p = text; p != r.ptr; ++p) *out++ = static_cast<UChar>(*p);
    return out;
}

// The text of a value in UTF-16, for the mixed comparisons.
std::u16string TextOf(const I_Value& value) {
    std::u16string text(value.get_StringLength() + 1, u'\0');
    const UChar* end = value.get_String(text.data(), static_cast<i32>(text.size()));
    text.resize(static_cast<size_t>(end - text.data()));
    return text;
}

bool IsInteger(VALUE_CATEGORY c) { return c == kCategorySigned || c == kCategoryUnsigned; }
bool IsNumber(VALUE_CATEGORY c) { return IsInteger(c) || c == kCategoryReal; }
bool IsDateKind(VALUE_CATEGORY c) { return c == kCategoryDate || c == kCategoryTime || c == kCategoryDateTime; }

int CompareIntegers(const I_Value& a, const I_Value& b) {
    const bool aSigned = a.get_Category() == kCategorySigned;
    const bool bSigned = b.get_Category() == kCategorySigned;
    if (aSigned && bSigned) return ThreeWay(a.get_LLong(), b.get_LLong());
    // A negative number is below every unsigned one and must be settled before the unsigned
    // comparison, where -1 would turn into the largest u64. After these two lines both values fit
    // u64.
    if (aSigned && a.get_LLong() < 0) return -1;
    if (bSigned && b.get_LLong() < 0) return 1;
    return ThreeWay(a.get_ULLong(), b.get_ULLong());
}

// A point in time of a date kind as a DateTimeEncoded; a time alone has date 0.
i64 AsDateTime(const I_Value& v) {
    switch (v.get_Category()) {
        case kCategoryDate:
            return DateTimeEncoded(static_cast<i32>(v.get_LLong()), 0);
        case kCategoryTime:
            return DateTimeEncoded(0, static_cast<u32>(v.get_ULLong()));
        default:
            return v.get_LLong();
    }
}

int CompareBytes(const I_Value& a, const I_Value& b) {
    const u32 la = a.get_ByteLength();
    const u32 lb = b.get_ByteLength();
    const u32 common = std::min(la, lb);
    // `memcmp` requires valid pointers even for a length of 0, so it is not called when either
    // side is empty. When one value begins with the other, the shorter sorts first: 01 02 before
    // 01 02 00.
    const int order = common ? std::memcmp(a.begin(), b.begin(), common) : 0;
    return order != 0 ? (order > 0) - (order < 0) : ThreeWay(la, lb);
}

}  // namespace

// `out` needs room for `kNumberTextMax` characters and gets no terminating zero. After a false
// answer `length` is not usable: it is untouched for a text too long, and a partial count when a
// non-ASCII character stopped the copy.
bool NarrowNumberText(const UChar* begin, const UChar* end, char* out, i32& length) noexcept {
    while (begin != end && IsBlank(*begin)) ++begin;
    while (end != begin && IsBlank(end[-1])) --end;
    if (end - begin > kNumberTextMax) return false;
    length = 0;
    for (; begin != end; ++begin) {
        if (*begin >= 128) return false;
        out[length++] = static_cast<char>(*begin);
    }
    return true;
}

// Reads at full 64-bit width and applies the caller's limits afterwards, so one parser serves the
// narrower types: with -128 and 127 as limits, "200" parses but is refused.
bool ParseSigned(const UChar* begin, const UChar* end, i64 min, i64 max, i64& result) {
    i64 value = 0;
    if (!ParseAll(begin, end, value) || value < min || value > max) return false;
    result = value;
    return true;
}

// A text with a minus sign is refused, even "-0", because `from_chars` accepts the sign for signed
// types only.
bool ParseUnsigned(const UChar* begin, const UChar* end, u64 max, u64& result) {
    u64 value = 0;
    if (!ParseAll(begin, end, value) || value > max) return false;
    result = value;
    return true;
}

bool ParseDouble(const UChar* begin, const UChar* end, double& result) { return ParseAll(begin, end, result); }

// Parsed as a `float` directly; going through `double` would round twice and could end on a
// neighbouring value.
bool ParseFloat(const UChar* begin, const UChar* end, float& result) { return ParseAll(begin, end, result); }

// Tries the two words in any letter case, then an integer, where any number but 0 is true. " TRUE
// " and "-3" give true, "0" gives false, while "1.5" and an empty text fail.
bool ParseBoolean(const UChar* begin, const UChar* end, bool& result) {
    char text[kNumberTextMax];
    i32 length = 0;
    if (!NarrowNumberText(begin, end, text, length)) length = 0;  // no word, but a number maybe
    const std::string_view word(text, static_cast<size_t>(length));
    auto is = [&](std::string_view name) {
        if (word.size() != name.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(word[i])) != name[i]) return false;
        return true;
    };
    if (is("true")) return result = true, true;
    if (is("false")) return result = false, true;
    i64 number = 0;
    if (!ParseAll(begin, end, number)) return false;
    result = number != 0;
    return true;
}

UChar* WriteSigned(i64 value, UChar* out) noexcept { return WriteChars(value, out); }
UChar* WriteUnsigned(u64 value, UChar* out) noexcept { return WriteChars(value, out); }
// A zero shows as 0 whatever its sign: -0 is equal to 0 in every comparison and reads back as it.
UChar* WriteDouble(double value, UChar* out) noexcept { return WriteChars(value == 0 ? 0.0 : value, out); }
UChar* WriteFloat(float value, UChar* out) noexcept { return WriteChars(value == 0 ? 0.0f : value, out); }

UChar* CopyText(const UChar* text, i32 length, UChar* buffer, i32 capacity) noexcept {
    // With no room even for the terminating zero nothing is written. Otherwise one unit is kept
    // back for it: a capacity of 4 takes at most 3 units of text.
    if (buffer == nullptr || capacity <= 0) return buffer;
    // A cut by the buffer keeps whole characters.
    const i32 n = static_cast<i32>(
        WholeEnd(text, static_cast<size_t>(std::max(length, 0)), static_cast<size_t>(std::min(length, capacity - 1))));
    for (i32 i = 0; i < n; ++i) buffer[i] = text[i];
    buffer[n] = 0;
    return buffer + n;
}

void ThrowBadText(const I_Value& value, const UChar* begin, const UChar* end) {
    const std::u16string text(begin, end);
    const std::string_view name(value.get_TypeString());
    const std::u16string type(name.begin(), name.end());
    throw xValueError(err::kValueError, text.c_str(), type.c_str());
}

// The source's type name takes the place that the offending text has in `ThrowBadText`.
void ThrowNoConversion(const I_Value& target, const I_Value& source) {
    throw xValueError(err::kValueError, source.get_TypeString(), target.get_TypeString());
}

// Casting a double outside the target's range is undefined in C++, so such values are clamped
// first: 1e19 gives the largest i64. The upper test uses >= with 2^63 because 2^63 - 1 has no
// exact double.
i64 DoubleToSigned(double value) noexcept {
    if (std::isnan(value)) return 0;
    if (value <= -9223372036854775808.0) return std::numeric_limits<i64>::min();
    if (value >= 9223372036854775808.0) return std::numeric_limits<i64>::max();
    return static_cast<i64>(value);
}

u64 DoubleToUnsigned(double value) noexcept {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 18446744073709551616.0) return std::numeric_limits<u64>::max();
    return static_cast<u64>(value);
}

int CompareMixed(const I_Value& a, const I_Value& b, COMPARE_TYPE mode) {
    const VALUE_CATEGORY ca = a.get_Category();
    const VALUE_CATEGORY cb = b.get_Category();
    if (IsInteger(ca) && IsInteger(cb)) return CompareIntegers(a, b);
    // Pairs of integers must be taken before this line: as doubles, 2^53 and 2^53 + 1 would come
    // out equal.
    if (IsNumber(ca) && IsNumber(cb)) return ThreeWay(a.get_Double(), b.get_Double());
    if (IsDateKind(ca) && IsDateKind(cb)) {
        // Against a date-time, a time is compared with the clock part alone and the date is
        // ignored. The other pairs go through `AsDateTime`, where a date counts as its midnight.
        if (ca == kCategoryTime && cb == kCategoryDateTime) return ThreeWay(a.get_ULLong(), u64{TimeOf(b.get_LLong())});
        if (cb == kCategoryTime && ca == kCategoryDateTime) return ThreeWay(u64{TimeOf(a.get_LLong())}, b.get_ULLong());
        return ThreeWay(AsDateTime(a), AsDateTime(b));
    }
    const bool aBytes = ca == kCategoryBinary || ca == kCategoryLargeObject;
    const bool bBytes = cb == kCategoryBinary || cb == kCategoryLargeObject;
    if (aBytes && bBytes) return CompareBytes(a, b);
    // A text against a number or a date: the text read as the other's type, when it is one.
    if ((ca == kCategoryString) != (cb == kCategoryString) && !aBytes && !bBytes) {
        const I_Value& text = ca == kCategoryString ? a : b;
        const I_Value& other = ca == kCategoryString ? b : a;
        // The text is read into a separate value, so `other` keeps its content.
        smart_ptr<I_Value> read = other.Clone(false);
        const std::u16string t = TextOf(text);
        try {
            read->put_String(t.data(), t.data() + t.size());
        } catch (const xException&) {
            // Not a number of the other's type: the two compare as texts below.
            read = nullptr;
        }
        if (read) {
            const int order = read->Compare(other, mode);
            // `order` places the text against the other value, so it is turned round when the text
            // is `b`. For 5 against "10", 10 compared with 5 gives 1, and the answer is -1.
            return &text == &a ? order : -order;
        }
    }
    // Reached also by bytes against any other category and by a text that could not be read.
    // `mode` has no effect on this comparison.
    const std::u16string ta = TextOf(a);
    const std::u16string tb = TextOf(b);
    return ThreeWay(ta, tb);
}

}  // namespace values

}  // namespace kor
