/*
 * Writes numbers as UTF-16 decimal text and reads them back, independent of the C locale. The
 * writers format with std::to_chars into a narrow array and widen the result. The integer readers
 * share ReadInteger, which collects sign and magnitude separately; ToSigned and ToUnsigned then
 * apply the range rules, and the 32-bit readers narrow the 64-bit answer. Floating-point text is
 * narrowed and handed to std::from_chars.
 */
#include "kshared/text/number_text.h"

#include <charconv>
#include <limits>
#include <string>

namespace kor {

namespace {

// The returned place of the zero is what the writers pass on, and SignedNumberText and
// UnsignedNumberText subtract the start from it to get the length.
UChar* Widen(const char* begin, const char* end, UChar* out) noexcept {
    while (begin != end) *out++ = static_cast<unsigned char>(*begin++);
    *out = 0;
    return out;
}

template <class T>
UChar* WriteNumber(T value, UChar* buffer) noexcept {
    // 32 bytes hold the longest results, 20 characters for an i64 and 24 for a double such as
    // -2.2250738585072014e-308, so the error code needs no test. std::to_chars writes no
    // terminator; Widen adds it.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return Widen(text, result.ptr, buffer);
}

struct Cursor {
    const UChar* p;
    const UChar* end;  // null: up to the zero unit

    bool more() const noexcept { return end ? p < end : *p != 0; }
    // Gives 0 at the end of the text, so a loop that tests for a digit stops there without an end
    // test of its own.
    UChar peek() const noexcept { return more() ? *p : 0; }
};

// Skips space and the units 9 to 13 (tab to carriage return). A negative length leaves `end` null,
// which makes Cursor look for the zero unit instead.
Cursor Start(const UChar* text, i32 length) noexcept {
    Cursor c{text, length < 0 ? nullptr : text + length};
    while (c.more() && (*c.p == ' ' || (*c.p >= '\t' && *c.p <= '\r'))) ++c.p;
    return c;
}

// The leading integer as a magnitude saturated at the u64 maximum and its sign.
struct Reading {
    u64 magnitude = 0;
    bool negative = false;
    // Not the same as a magnitude at the maximum: "-18446744073709551615" just fits and u_ustoull
    // wraps it to 1, while "-18446744073709551616" is saturated and gives the maximum.
    bool saturated = false;
};

Reading ReadInteger(const UChar* text, i32 length) noexcept {
    Reading r;
    if (text == nullptr) return r;
    Cursor c = Start(text, length);
    // One sign at most is taken; in "+-5" the second one is no digit, so the reading stays 0.
    if (c.peek() == '-' || c.peek() == '+') r.negative = *c.p++ == '-';
    constexpr u64 kMax = std::numeric_limits<u64>::max();
    for (UChar u = c.peek(); u >= '0' && u <= '9'; ++c.p, u = c.peek()) {
        const u64 digit = u - '0';
        // Tests before multiplying, since the product could wrap unnoticed. At magnitude
        // 1844674407370955161 a digit 5 still fits and gives the maximum, while a 6 saturates.
        // Further digits are passed over.
        if (r.magnitude > (kMax - digit) / 10) {
            r.saturated = true;
            r.magnitude = kMax;
        } else if (!r.saturated) {
            r.magnitude = r.magnitude * 10 + digit;
        }
    }
    return r;
}

i64 ToSigned(const Reading& r) noexcept {
    constexpr u64 kMaxPositive = static_cast<u64>(std::numeric_limits<i64>::max());
    if (!r.negative)
        return r.magnitude > kMaxPositive ? std::numeric_limits<i64>::max() : static_cast<i64>(r.magnitude);
    // Covers the magnitude 9223372036854775808 too, whose negation below would not be possible in
    // i64; its answer is the minimum either way.
    if (r.magnitude > kMaxPositive) return std::numeric_limits<i64>::min();
    return -static_cast<i64>(r.magnitude);
}

// A negative sign wraps modulo 2^64, so a magnitude of 1 becomes 18446744073709551615.
u64 ToUnsigned(const Reading& r) noexcept { return r.negative ? 0 - r.magnitude : r.magnitude; }

}  // namespace

UChar* u_ltou(i32 value, UChar* buffer) noexcept { return WriteNumber(value, buffer); }
UChar* u_ultous(u32 value, UChar* buffer) noexcept { return WriteNumber(value, buffer); }
UChar* u_lltou(i64 value, UChar* buffer) noexcept { return WriteNumber(value, buffer); }
UChar* u_ulltous(u64 value, UChar* buffer) noexcept { return WriteNumber(value, buffer); }
UChar* u_ftos(double value, UChar* buffer) noexcept { return WriteNumber(value, buffer); }
UChar* u_ftos(float value, UChar* buffer) noexcept { return WriteNumber(value, buffer); }

i32 u_utol(const UChar* text, i32 length) noexcept {
    // A text that is only an integer of at most nine digits, as the schema keeps its numbers,
    // cannot overflow and is read directly.
    constexpr i32 kPlainDigits = 9;
    // One unit more than the digits leaves room for a minus sign. Ten digits without a sign pass
    // this test but fail the next, which counts digits alone.
    if (text != nullptr && length > 0 && length <= kPlainDigits + 1) {
        const bool negative = text[0] == '-';
        if (const i32 digits = length - i32(negative); digits >= 1 && digits <= kPlainDigits) {
            i32 value = 0;
            i32 i = i32(negative);
            for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + i32(text[i] - '0');
            // Reached only when digits fill the whole text. White space, a plus sign or trailing
            // text makes the loop stop early, and the general reader starts again from the
            // beginning.
            if (i == length) return negative ? -value : value;
        }
    }
    // Keeps the low 32 bits of the saturated 64-bit value, so "99999999999999999999" becomes the
    // i64 maximum and then -1.
    return static_cast<i32>(static_cast<u32>(static_cast<u64>(u_utoll(text, length))));
}

u32 u_ustoul(const UChar* text, i32 length) noexcept { return static_cast<u32>(u_ustoull(text, length)); }

i64 u_utoll(const UChar* text, i32 length) noexcept { return ToSigned(ReadInteger(text, length)); }

u64 u_ustoull(const UChar* text, i32 length) noexcept {
    const Reading r = ReadInteger(text, length);
    // Like the C library: a magnitude beyond the range saturates whatever the sign.
    return r.saturated ? std::numeric_limits<u64>::max() : ToUnsigned(r);
}

double u_utof(const UChar* text, i32 length) noexcept {
    if (text == nullptr) return 0;
    Cursor c = Start(text, length);
    // std::from_chars accepts a minus sign but no leading plus.
    if (c.peek() == '+') ++c.p;
    // Only characters that can belong to a number go to the parser, which stops at the
    // first that does not fit.
    std::string narrow;
    // Up to 64 characters stay in this array; the 65th moves them to `narrow`, which then takes
    // the rest.
    char small[64];
    size_t n = 0;
    auto accepts = [](UChar u) {
        return (u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E' ||
               (u < 0x80 && std::string_view("infatyINFATY").find(static_cast<char>(u)) != std::string_view::npos);
    };
    for (; c.more() && accepts(*c.p); ++c.p) {
        if (n < sizeof small) {
            small[n++] = static_cast<char>(*c.p);
        } else {
            if (narrow.empty()) narrow.assign(small, n);
            narrow.push_back(static_cast<char>(*c.p));
        }
    }
    const char* begin = narrow.empty() ? small : narrow.data();
    const char* end = narrow.empty() ? small + n : narrow.data() + narrow.size();
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // Out of range: from_chars leaves the value alone; answer the zero or the infinity
    // that the text means.
    if (result.ec == std::errc::result_out_of_range) {
        // Cut at result.ptr, so characters after the number have no say. "1e-400" has a minus
        // after its e and gives 0, while "-1e400" gives minus infinity.
        const std::string_view number(begin, static_cast<size_t>(result.ptr - begin));
        const bool negative = number.front() == '-';
        const size_t exponent = number.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos
                              ? exponent + 1 < number.size() && number[exponent + 1] == '-'
                              : number.find_first_not_of("-0.") != std::string_view::npos &&
                                    number.substr(negative ? 1 : 0).starts_with("0.");
        const double huge = std::numeric_limits<double>::infinity();
        value = tiny ? (negative ? -0.0 : 0.0) : (negative ? -huge : huge);
    }
    // Text that holds no number ends with invalid_argument and gives 0.
    return result.ec == std::errc() || result.ec == std::errc::result_out_of_range ? value : 0;
}

NumberText SignedNumberText(i64 value) noexcept {
    NumberText t;
    t.length = static_cast<u8>(u_lltou(value, t.text) - t.text);
    return t;
}

NumberText UnsignedNumberText(u64 value) noexcept {
    NumberText t;
    t.length = static_cast<u8>(u_ulltous(value, t.text) - t.text);
    return t;
}

// A row is the 16 values that share a high digit, so the rows must stay in order for the index to
// equal the byte: 0xAB is row 10, entry 11, index 171.
const char sHex[256][3] = {
#define KOR_HEX_ROW(h)                                                                                      \
    {h, '0', 0}, {h, '1', 0}, {h, '2', 0}, {h, '3', 0}, {h, '4', 0}, {h, '5', 0}, {h, '6', 0}, {h, '7', 0}, \
        {h, '8', 0}, {h, '9', 0}, {h, 'A', 0}, {h, 'B', 0}, {h, 'C', 0}, {h, 'D', 0}, {h, 'E', 0}, {        \
        h, 'F', 0                                                                                           \
    }
    KOR_HEX_ROW('0'), KOR_HEX_ROW('1'), KOR_HEX_ROW('2'), KOR_HEX_ROW('3'), KOR_HEX_ROW('4'), KOR_HEX_ROW('5'),
    KOR_HEX_ROW('6'), KOR_HEX_ROW('7'), KOR_HEX_ROW('8'), KOR_HEX_ROW('9'), KOR_HEX_ROW('A'), KOR_HEX_ROW('B'),
    KOR_HEX_ROW('C'), KOR_HEX_ROW('D'), KOR_HEX_ROW('E'), KOR_HEX_ROW('F'),
#undef KOR_HEX_ROW
};

}  // namespace kor
