/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, including how ill-formed
 * input is replaced.
 */
#include "kshared/base/utf8.h"

#include <gtest/gtest.h>

namespace kor {
namespace {

TEST(Utf8, DecodesEachSequenceLengthAndKeepsZeroBytes) {
    using namespace std::literals;
    // The sv literals carry their length; a plain literal would end at the zero byte.
    EXPECT_EQ(Utf8ToUtf16("a\0b"sv), u"a\0b"sv);
    // Sequences of two, three and four bytes; the last becomes a surrogate pair.
    EXPECT_EQ(Utf8ToUtf16("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00E4\u20AC\U0001F600");
}

TEST(Utf8, TurnsEachIllFormedSequenceIntoOneReplacement) {
    struct Case {
        const char* bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"\xFF"
         "a",
         u"\uFFFDa"},         // a byte that starts nothing
        {"\xC3", u"\uFFFD"},  // cut at the end
        {"\xE2\x82"
         "a",
         u"\uFFFDa"},                   // cut before an ASCII letter
        {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong
        {"\xED\xA0\x80", u"\uFFFD"},    // an encoded surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected) << c.bytes;
}

TEST(Utf8, EncodesPairsAndReplacesLoneSurrogates) {
    EXPECT_EQ(Utf16ToUtf8(u"\u00E4\U0001F600"), "\xC3\xA4\xF0\x9F\x98\x80");
    // 0xD800 is followed by a letter instead of a low surrogate, so it becomes U+FFFD, the bytes
    // EF BF BD. The final 0 ends the string.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(Utf16ToUtf8(lone),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
}  // namespace kor
