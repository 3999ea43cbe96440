/*
 * Exercises String: buffer growth, editing in place, numbers, narrow encodings, XML entities,
 * comparison and search. Most results are read back through U and compared as whole UTF-16 texts,
 * so length and embedded zero units count too. Positions and lengths are in UTF-16 units, while
 * reversing, trimming and ordering go by code point. Strings that hold text depend on the shared
 * String::sFactory, which the last test takes away for a moment and puts back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kshared/base/exception.h"
#include "kshared/base/string.h"
#include "kshared/text/unicode_routines.h"

namespace kor {
namespace {

using namespace std::literals;

std::u16string U(const String& s) { return s.toU16(); }

TEST(String, GrowsByAQuarterOrSixteenUnitsWhenItMustGrow) {
    struct Case {
        std::u16string start;
        i32 capacityBefore;
        i32 capacityAfter;
    };
    // A string made from n units starts with capacity n + 1, one unit being the terminator, so
    // both starts are full and one append must grow them. The new lengths 15 and 16 lie on either
    // side of the change from a flat sixteen to a quarter.
    const Case cases[] = {
        {std::u16string(15, u'a'), 16, 21},  // new length 16: 16 + 1 + 16 / 4
        {std::u16string(14, u'a'), 15, 32},  // new length 15: 15 + 1 + 16
    };
    for (const Case& c : cases) {
        String s(c.start);
        ASSERT_EQ(s.capacity(), c.capacityBefore);
        s.append(u'b');
        EXPECT_EQ(s.capacity(), c.capacityAfter);
        EXPECT_EQ(U(s), c.start + u"b");
    }
}

TEST(String, ReplacesInsertsAndRemovesRanges) {
    String s(u"abcdef");
    // The arguments are position, count and new text: the two units "bc" give way to three.
    s.replace(1, 2, String(u"XYZ"));
    EXPECT_EQ(U(s), u"aXYZdef");
    s.replace(0, 4, String());
    EXPECT_EQ(U(s), u"def");
    s.insert(99, String(u"!"));  // a position past the end appends
    EXPECT_EQ(U(s), u"def!");
    // Source and target are one buffer here, so the insertion must not read units it has already
    // moved: "d" + "def!" + "ef!".
    s.insert(1, s);  // into itself
    EXPECT_EQ(U(s), u"ddef!ef!");
    // The count must be cut to what is left without first adding it to the position, since 2 +
    // 0x7FFFFFFF overflows an i32.
    s.remove(2, 0x7FFFFFFF);
    EXPECT_EQ(U(s), u"dd");
    const i32 capacity = s.capacity();
    s.remove(0, 0x7FFFFFFF);
    EXPECT_TRUE(s.isEmpty());
    // Emptying the string keeps its buffer for later text; only the terminator moves to the front.
    EXPECT_EQ(s.capacity(), capacity);
    EXPECT_EQ(*s.c_str(), 0);
}

TEST(String, ReverseKeepsSurrogatePairsInOrder) {
    // U+1F600 is the pair D83D DE00. Reversed unit by unit it would become DE00 D83D, which is no
    // character.
    String s(u"a\U0001F600b"sv);
    s.reverse();
    EXPECT_EQ(U(s), u"b\U0001F600a");
    String odd(u"\U0001F600x\U0001F601"sv);
    odd.reverse();
    EXPECT_EQ(U(odd), u"\U0001F601x\U0001F600");
}

TEST(String, TrimRemovesWhiteSpaceCodePointsAtBothEnds) {
    struct Case {
        std::u16string_view text;
        std::u16string_view expected;
    };
    // Blanks inside the text stay, and a text of blanks alone becomes empty.
    const Case cases[] = {
        {u"  x  ", u"x"},
        {u"    ", u""},
        {u"\t\u3000x y\n", u"x y"},            // tab, ideographic space, line feed
        {u"\u00A0x\u00A0", u"\u00A0x\u00A0"},  // a no-break space is not white space
        {u" \U0001F600 ", u"\U0001F600"},
    };
    for (const Case& c : cases) {
        String s(c.text);
        s.trim();
        EXPECT_EQ(U(s), c.expected);
    }
}

TEST(String, XmlEncodingRoundTripsAndLeavesQuotesAlone) {
    struct Case {
        std::u16string_view text;
        std::u16string_view encoded;
    };
    // Control characters become upper-case hex of at least two digits, so tab gives 09. U+00A0
    // lies just past the control range, which ends at 9F, and stays as it is.
    const Case cases[] = {
        {u"a<b&c", u"a&lt;b&amp;c"},
        {u"\t>", u"&#x09;&gt;"},
        {u"\u0085\u007F\u00A0", u"&#x85;&#x7F;\u00A0"},
        {u"say \"hi\" 'x'", u"say \"hi\" 'x'"},
    };
    for (const Case& c : cases) {
        String s(c.text);
        s.addXmlEncoding();
        EXPECT_EQ(U(s), c.encoded);
        s.removeXmlEncoding();
        EXPECT_EQ(U(s), c.text);
    }
}

TEST(String, XmlDecodingKeepsWhatIsNoEntity) {
    // Two texts lack the semicolon, g is no hex digit and foo no known name. Hex digits must be
    // upper case: &#x7F; is decoded in the test above, but &#x0a; stays.
    for (std::u16string_view text : {u"&#x4"sv, u"&#x4g;"sv, u"&#x0a;"sv, u"&foo; &"sv, u"&amp"sv}) {
        String s(text);
        s.removeXmlEncoding();
        EXPECT_EQ(U(s), text);
    }
}

TEST(String, EscapePutsABackslashBeforeEachOccurrence) {
    String s(u"it's 'x'");
    // Every hit adds a unit, so the eight units with three quotes become eleven.
    s.escape(u'\'');
    EXPECT_EQ(U(s), u"it\\'s \\'x\\'");
    String none(u"abc");
    none.escape(u'\'');
    EXPECT_EQ(U(none), u"abc");
}

TEST(String, WritesAndReadsNumbers) {
    String s;
    // The least int is written as a difference because 2147483648 does not fit an int before the
    // minus is applied.
    EXPECT_EQ(U(s.setInt(-2147483647 - 1)), u"-2147483648");
    EXPECT_EQ(s.parseInt(), -2147483647 - 1);
    EXPECT_EQ(U(s.setULLong(18446744073709551615ull)), u"18446744073709551615");
    EXPECT_EQ(s.parseULLong(), 18446744073709551615ull);
    EXPECT_EQ(U(s.setUIntAsHex(255)), u"0xFF");
    // Negative values are written as their two's complement bits, hence sixteen digits for -1.
    EXPECT_EQ(U(s.setLLongAsHex(-1)), u"0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(U(s.setLLongAsHex(0)), u"0x0");
    // addInt appends digits and does no arithmetic: "0.1" followed by "7".
    EXPECT_EQ(U(s.setDouble(0.1).addInt(7)), u"0.17");
    // A value above the int range keeps its low 32 bits, and 4294967295 has the same bits as -1.
    EXPECT_EQ(String(u"4294967295").parseInt(), -1);
    EXPECT_EQ(String(u"4294967295").parseUInt(), 4294967295u);
    EXPECT_EQ(String().parseInt(), 0);
    // Parsing skips the leading blank and stops at the first unit that is no digit.
    EXPECT_EQ(String(u" 12x").parseInt(), 12);
    EXPECT_EQ(String(u"1e300").parseDouble(), 1e300);
}

TEST(String, ReadsAndWritesNarrowTextInUtf8AndNamedEncodings) {
    // "Привет" in windows-1251.
    const char cp1251[] = "\xCF\xF0\xE8\xE2\xE5\xF2";
    // A length of -1 takes the bytes up to the terminating zero.
    const String s(cp1251, -1, "windows-1251");
    EXPECT_EQ(U(s), u"Привет");
    EXPECT_STREQ(s.getBufferA("windows-1251"), cp1251);
    EXPECT_EQ(std::string(s.getBufferA()), "Привет");

    // UTF-8 by default, over the whole given length, a zero byte included.
    const String bad("a\xFF\0b", 4);
    // The byte FF can't occur in UTF-8 and becomes U+FFFD, so four bytes give four units.
    EXPECT_EQ(U(bad), u"a\uFFFD\0b"sv);
    // The four bytes decode to just two units, "a" and U+FFFD, which are the front of the longer
    // string.
    EXPECT_GT(bad.compare("a\xEF\xBF\xBD", 4), 0);  // longer
    EXPECT_EQ(String(u"\u00E9t\u00E9").compare("\xC3\xA9t\xC3\xA9"), 0);

    try {
        String unknown("x", 1, "no-such-encoding");
        FAIL() << "an unknown encoding was accepted";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
    }
}

TEST(String, NarrowBufferRoundTripsThroughReleaseBufferA) {
    String s;
    char* buffer = s.getBufferANew(8);
    // Three bytes are written and three reported to releaseBufferA, which answers the byte count
    // although the text has two units.
    std::memcpy(buffer, "\xC3\xA4x", 3);
    EXPECT_EQ(s.releaseBufferA(3), 3);
    EXPECT_EQ(U(s), u"\u00E4x");
}

TEST(String, MapsCaseWithoutEverGrowingInPlace) {
    struct Case {
        std::u16string_view text;
        std::u16string_view upper;
        std::u16string_view lower;
    };
    // If the mapped text would be longer, the whole string stays as it was: not even the letters
    // before the sharp s turn to upper case.
    const Case cases[] = {
        {u"Hello, World", u"HELLO, WORLD", u"hello, world"},
        {u"\u00C4\u00F6\u0416\u0436", u"\u00C4\u00D6\u0416\u0416", u"\u00E4\u00F6\u0436\u0436"},
        {u"stra\u00DFe", u"stra\u00DFe", u"stra\u00DFe"},  // "SS" would grow the text
    };
    for (const Case& c : cases) {
        String up(c.text), down(c.text);
        EXPECT_EQ(U(up.toUpper()), c.upper);
        EXPECT_EQ(U(down.toLower()), c.lower);
    }
}

TEST(String, OrdersByCodePointWhileTheRoutinesCompareCodeUnits) {
    // U+1F600 is the greater code point, but its first unit D83D is less than FFFD, so the two
    // ways of comparing disagree.
    const String bmp(u"\uFFFD"), astral(u"\U0001F600"sv);
    EXPECT_LT(bmp, astral);
    EXPECT_LT(bmp.compare(astral), 0);
    EXPECT_GT(pku_strcmp_uu(bmp.c_str(), astral.c_str()), 0);
    EXPECT_LT(String(), String(u"a"));
    EXPECT_EQ(String().compare(String()), 0);
    EXPECT_GT(String(u"a").compare(String()), 0);
    EXPECT_NE(String(u"a"), String(u"A"));
    EXPECT_EQ(String(u"a").caseCompare(String(u"A")), 0);
}

TEST(String, ComparesWithoutCaseByFoldingEveryUnit) {
    struct Case {
        std::u16string a, b;
        int sign;
    };
    // [ is 5B and _ is 5F, between A at 41 and a at 61. Folding to upper case instead would turn
    // the order of these cases round.
    const Case cases[] = {
        {u"Items", u"ITEMS", 0},
        {u"abc", u"ABD", -1},
        {u"ABD", u"abc", 1},
        {u"ab", u"ABC", -1},
        {u"ABC", u"ab", 1},
        // Folded, A stands after [ and _, as a does.
        {u"[", u"A", -1},
        {u"_x", u"Ax", -1},
        {u"A", u"_", 1},
        // Units beyond ASCII fold as well: the Kelvin sign to k, sharp s to ss.
        {u"\u212Aelvin", u"KELVIN", 0},
        {u"kelvin", u"\u212Aelvin", 0},
        {u"\u00C9mile", u"\u00E9MILE", 0},
        {u"EMILE", u"\u00E9mile", -1},
        {u"stra\u00DFe", u"STRASSE", 0},
        {u"stra\u00DFe", u"STRASSX", -1},
    };
    // Only the sign of an order has a meaning, so its size is dropped before comparing.
    const auto sign = [](int order) { return (order > 0) - (order < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(String(c.a).caseCompare(String(c.b))), c.sign)
            << String(c.a).toUTF8() << " vs " << String(c.b).toUTF8();
        EXPECT_EQ(sign(String(c.a).caseCompare(c.b.c_str(), i32(c.b.size()))), c.sign);
    }
}

TEST(String, StartsAndEndsOnlyWithShorterStrings) {
    const String abc(u"abc");
    EXPECT_TRUE(abc.startsWith(String(u"ab")));
    EXPECT_TRUE(abc.endsWith(String(u"bc")));
    // The part must be strictly shorter, so a string does not start with itself, nor an empty one
    // with an empty one.
    EXPECT_FALSE(abc.startsWith(abc));
    EXPECT_FALSE(abc.endsWith(abc));
    EXPECT_TRUE(abc.startsWith(String()));
    EXPECT_FALSE(String().startsWith(String()));
    EXPECT_FALSE(abc.startsWith(String(u"abd")));
}

TEST(String, FindsAndCutsByZeroBasedPositions) {
    const String s(u"abcabc");
    EXPECT_EQ(s.find(u"ca"), 2);
    EXPECT_EQ(s.find(u"ca", 3), -1);
    EXPECT_EQ(s.find(String(u"bc")), 1);
    EXPECT_EQ(s.find(u'c', 3), 5);
    // A negative start counts as 0.
    EXPECT_EQ(s.find(u'c', -5), 2);
    EXPECT_EQ(s.findLast(u'a'), 3);
    // The argument is a set of characters, not a text to find: c at 5 is the first of either from
    // 3 on.
    EXPECT_EQ(s.findFirstOf("xc", 3), 5);
    // An empty text is not found at all, rather than at 0.
    EXPECT_EQ(s.find(u""), -1);
    EXPECT_EQ(U(s.substring(2, 2)), u"ca");
    EXPECT_EQ(U(s.substring(6)), u"");
    EXPECT_EQ(U(s.substring(4, 100)), u"bc");
    EXPECT_EQ(U(s.left(2)), u"ab");
    EXPECT_EQ(U(s.right(100)), u"abcabc");
    // Positions outside the text answer 0xFFFF, which Unicode reserves as no character, instead of
    // throwing.
    EXPECT_EQ(s.charAt(6), 0xFFFF);
    EXPECT_EQ(s.charAt(-1), 0xFFFF);
    EXPECT_EQ(U(String(u"a") + String(u"b") + s), u"ababcabc");
}

TEST(String, CopiesAreIndependent) {
    String a(u"one");
    String b = a;
    // Changing the copy must not show through in a, whether or not the two share a buffer until
    // then.
    b.append(u"two");
    EXPECT_EQ(U(a), u"one");
    EXPECT_EQ(U(b), u"onetwo");
    a = b;
    b.clear();
    EXPECT_EQ(U(a), u"onetwo");
}

TEST(String, NeedsAFactoryOnlyForABody) {
    // The factory is shared by all strings, so it is kept here and restored at the end for the
    // tests that follow.
    I_StringFactory* factory = String::sFactory;
    String::sFactory = nullptr;
    const String empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(*empty.c_str(), 0);
    try {
        String s(u"x");
        // FAIL would return from the test at once and skip the line that restores the factory.
        ADD_FAILURE() << "a body was made without a factory";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x53502u);
    }
    String::sFactory = factory;
}

}  // namespace
}  // namespace kor
