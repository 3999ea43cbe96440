/*
 * Checks the functions that write numbers as UTF-16 text and those that read them back. The
 * writers put a terminator after the text and return a pointer to it, so the length is end minus
 * buffer. The readers take the leading number and give 0 where there is none. One table runs the
 * same texts through all five readers, because they differ in where they stop and in what they do
 * with numbers too large for them.
 */
#include "kshared/text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kor {
namespace {

// The parameter type selects the double overload of u_ftos, and the returned end closes the range
// that is copied.
std::u16string Text(UChar* (*write)(double, UChar*), double value) {
    UChar buffer[32];
    return std::u16string(buffer, write(value, buffer));
}

TEST(NumberText, WritesIntegersInDecimalAndReturnsTheEnd) {
    UChar buffer[24];
    // The minimum is written as a difference because 2147483648 does not fit an int before the
    // minus sign is applied.
    UChar* end = u_ltou(-2147483647 - 1, buffer);
    EXPECT_EQ(std::u16string_view(buffer, end - buffer), u"-2147483648");
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(std::u16string_view(buffer, u_ultous(4294967295u, buffer) - buffer), u"4294967295");
    EXPECT_EQ(std::u16string_view(buffer, u_lltou(std::numeric_limits<i64>::min(), buffer) - buffer),
              u"-9223372036854775808");
    EXPECT_EQ(std::u16string_view(buffer, u_ulltous(0, buffer) - buffer), u"0");
    EXPECT_EQ(ToUCharPtr(-42).view(), u"-42");
    EXPECT_EQ(ToUCharPtr(18446744073709551615ull).view(), u"18446744073709551615");
    EXPECT_EQ(std::u16string_view(ToUCharPtr(7u)), u"7");
}

TEST(NumberText, DoublesAndFloatsReadBackExactly) {
    const double doubles[] = {0.1, -1.0 / 3, 1e300, 5e-324, 123456789.125, -0.0, 2.0};
    for (double d : doubles) {
        UChar buffer[32];
        u_ftos(d, buffer);
        const double back = u_utof(buffer);
        EXPECT_EQ(back, d);
        // -0.0 and 0.0 compare equal, so a lost sign would pass the check above.
        EXPECT_EQ(std::signbit(back), std::signbit(d));
    }
    const float floats[] = {0.1f, 3.4028235e38f, 1.17549435e-38f, -7.5f};
    for (float f : floats) {
        UChar buffer[32];
        u_ftos(f, buffer);
        // The text needs only enough digits to identify the float, so the double read from it is
        // narrowed before comparing.
        EXPECT_EQ(static_cast<float>(u_utof(buffer)), f);
    }
    EXPECT_EQ(Text(u_ftos, 0.1), u"0.1");
    EXPECT_EQ(Text(u_ftos, 2.0), u"2");
    EXPECT_EQ(Text(u_ftos, -1e20), u"-1e+20");
    // 31 units and the terminator just fill the 32 units of the buffer in Text.
    EXPECT_LE(Text(u_ftos, -2.2250738585072014e-308).size(), 31u);
}

TEST(NumberText, ReadsTheLeadingNumberOrZero) {
    struct Case {
        std::u16string_view text;
        i32 asLong;
        u32 asULong;
        i64 asLLong;
        u64 asULLong;
        double asDouble;
    };
    constexpr i64 kMax = std::numeric_limits<i64>::max();
    constexpr i64 kMin = std::numeric_limits<i64>::min();
    constexpr u64 kUMax = std::numeric_limits<u64>::max();
    // The 32-bit readers keep the low half of a 64-bit result: 4294967295 reads as -1 when signed.
    // Twenty nines stop at the i64 maximum, whose low half is again -1, while the negative text
    // stops at the minimum, whose low half is 0. Unsigned readers wrap a minus sign, so -123456789
    // becomes 4294967296 - 123456789 = 4171510507. Integer readers stop at a point or an e, so
    // 2.5e3x is 2 for them and 2500 for u_utof.
    const Case cases[] = {
        {u"", 0, 0, 0, 0, 0},
        {u"abc", 0, 0, 0, 0, 0},
        {u"  \t+17 apples", 17, 17, 17, 17, 17},
        {u"-1", -1, 4294967295u, -1, kUMax, -1},
        {u"4294967295", -1, 4294967295u, 4294967295, 4294967295u, 4294967295.0},
        {u"2147483648", -2147483647 - 1, 2147483648u, 2147483648, 2147483648u, 2147483648.0},
        {u"99999999999999999999", -1, 4294967295u, kMax, kUMax, 1e20},
        {u"-99999999999999999999", 0, 4294967295u, kMin, kUMax, -1e20},
        {u"2.5e3x", 2, 2, 2, 2, 2500},
        {u"1e999", 1, 1, 1, 1, std::numeric_limits<double>::infinity()},
        {u"1e-999", 1, 1, 1, 1, 0},
        // Plain integers of up to nine digits, and texts just past that form.
        {u"0", 0, 0, 0, 0, 0},
        {u"-0", 0, 0, 0, 0, 0},
        {u"7", 7, 7, 7, 7, 7},
        {u"0012", 12, 12, 12, 12, 12},
        {u"999999999", 999999999, 999999999u, 999999999, 999999999u, 999999999.0},
        {u"-123456789", -123456789, 4171510507u, -123456789, kUMax - 123456788, -123456789.0},
        {u"1234567890", 1234567890, 1234567890u, 1234567890, 1234567890u, 1234567890.0},
        {u"-2147483648", -2147483647 - 1, 2147483648u, -2147483648ll, kUMax - 2147483647, -2147483648.0},
        {u"12a", 12, 12, 12, 12, 12},
        {u"1-2", 1, 1, 1, 1, 1},
        {u"-", 0, 0, 0, 0, 0},
        {u"--5", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const UChar* text = c.text.data();
        const i32 n = static_cast<i32>(c.text.size());
        EXPECT_EQ(u_utol(text, n), c.asLong) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(u_ustoul(text, n), c.asULong) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(u_utoll(text, n), c.asLLong) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(u_ustoull(text, n), c.asULLong) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(u_utof(text, n), c.asDouble) << std::string(c.text.begin(), c.text.end());
    }
    // Without a length the terminator ends the text, giving 12. The literal is split because \034
    // would be read as one octal escape.
    EXPECT_EQ(u_utol(u"12\0"
                     u"34"),
              12);
    EXPECT_EQ(u_utol(nullptr), 0);
}

TEST(NumberText, HexTableIsUpperCase) {
    EXPECT_STREQ(sHex[0x00], "00");
    EXPECT_STREQ(sHex[0x0A], "0A");
    EXPECT_STREQ(sHex[0xAB], "AB");
    EXPECT_STREQ(sHex[0xFF], "FF");
}

}  // namespace
}  // namespace kor
