/*
 * Checks LikeMatch first on cases with stated answers and then against Model, a plain recursive
 * matcher, on random input. The answer has three values: 1 for a match, 0 for a mismatch, and -1
 * when the text runs out before the pattern is satisfied. Two further tests cover patterns with
 * thousands of wildcards and texts passed without a length.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/like/like_match.h"

namespace kor {
namespace {

constexpr UChar kEscape = u'\\';

i32 Like(std::u16string_view text, std::u16string_view pattern, UChar escape = kEscape) {
    return LikeMatch(text.data(), static_cast<i32>(text.size()), pattern.data(), static_cast<i32>(pattern.size()),
                     escape);
}

TEST(LikeMatch, AnswersTheStatedCases) {
    struct Case {
        std::u16string_view text, pattern;
        i32 expected;
    };
    // "abc" against "abcd" is -1, since more text could still match, while "abc" against "ab" is
    // 0, since text is left over. A lone escape unit at the end of the pattern is a mismatch while
    // text remains.
    const Case cases[] = {
        {u"", u"%", 1},
        {u"anything", u"%", 1},
        {u"", u"", 1},
        {u"a", u"a%", 1},
        {u"b", u"%a", -1},
        {u"", u"_", -1},
        {u"abc", u"ab", 0},
        {u"a%", u"a\\%", 1},
        {u"ab", u"a\\%", 0},
        {u"a", u"\\", 0},
        {u"abc", u"a_c", 1},
        {u"abc", u"%%c", 1},
        {u"abc", u"a%b%c%", 1},
        {u"axbxc", u"a%c", 1},
        {u"abc", u"abcd", -1},
        {u"abc", u"x%", 0},
        {u"ABC", u"abc", 0},
        {u"a_c", u"a\\_c", 1},
        {u"abc", u"a\\_c", 0},
        {u"aaab", u"%ab", 1},
        {u"", u"%%", 1},
        {u"abc", u"", 0},
        {u"mississippi", u"%iss%pi", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Like(c.text, c.pattern), c.expected)
            << "text '" << std::string(c.text.begin(), c.text.end()) << "' pattern '"
            << std::string(c.pattern.begin(), c.pattern.end()) << "'";
}

// An escape unit that is itself "%" or "_" stands for no wildcard anywhere in the pattern, also
// where the text has run out.
TEST(LikeMatch, ReadsAWildcardChosenAsTheEscapeUnitAsAnEscape) {
    struct Case {
        std::u16string_view text, pattern;
        UChar escape;
        i32 expected;
    };
    // With "%" as the escape, "%%" is one literal "%": it matches "%", gives 0 for "x" and -1 for
    // the empty text.
    const Case cases[] = {
        {u"%", u"%%", u'%', 1},   {u"", u"%%", u'%', -1},     {u"x", u"%%", u'%', 0},     {u"", u"%", u'%', -1},
        {u"a%", u"a%%", u'%', 1}, {u"a", u"a%%", u'%', -1},   {u"_", u"__", u'_', 1},     {u"x", u"__", u'_', 0},
        {u"a", u"a__", u'_', -1}, {u"a_b", u"%__b", u'_', 1}, {u"ab", u"%__b", u'_', -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Like(c.text, c.pattern, c.escape), c.expected)
            << "text '" << std::string(c.text.begin(), c.text.end()) << "' pattern '"
            << std::string(c.pattern.begin(), c.pattern.end()) << "' escape '" << char(c.escape) << "'";
}

// The matcher written as the definition reads: recursion at every "%", where a -1 from
// a nested match ends the whole match.
i32 Model(std::u16string_view t, std::u16string_view p, UChar escape) {
    if (p == u"%" && escape != u'%') return 1;
    size_t ti = 0, pi = 0;
    while (ti < t.size()) {
        if (pi == p.size()) return 0;
        // The escape is tested before the wildcards, so a "%" or "_" chosen as the escape never
        // acts as one.
        if (p[pi] == escape) {
            if (++pi == p.size() || p[pi] != t[ti]) return 0;
            ++pi, ++ti;
        } else if (p[pi] == u'%') {
            while (pi < p.size() && p[pi] == u'%') ++pi;
            if (pi == p.size()) return 1;
            for (; ti < t.size(); ++ti) {
                // Only starts where the next pattern unit can match are tried. An escape or "_" is
                // tried at every position, because comparing that unit itself with the text would
                // tell nothing.
                if (t[ti] == p[pi] || p[pi] == escape || p[pi] == u'_') {
                    const i32 r = Model(t.substr(ti), p.substr(pi), escape);
                    // A 0 moves on to the next start: "aaab" against "%ab" fails at 0 and 1 and
                    // matches at 2. A -1 ends the search because a later start has even less text.
                    if (r != 0) return r;
                }
            }
            return -1;
        } else {
            if (p[pi] != u'_' && p[pi] != t[ti]) return 0;
            ++pi, ++ti;
        }
    }
    while (pi < p.size() && p[pi] == u'%' && escape != u'%') ++pi;
    return pi == p.size() ? 1 : -1;
}

TEST(LikeMatch, AgreesWithTheRecursiveDefinitionOnRandomPatterns) {
    // The fixed seed repeats the same rounds on each run, so a disagreement can be reproduced.
    std::mt19937 random(20261228);
    // Two letters make near matches frequent, which exercises the retries after "%".
    const std::u16string textUnits = u"ab";
    const std::u16string patternUnits = u"ab%_\\";
    const UChar escapes[] = {kEscape, u'%', u'_'};
    for (int round = 0; round < 20000; ++round) {
        const UChar escape = escapes[random() % 3];
        std::u16string text, pattern;
        for (int n = random() % 8; n > 0; --n) text += textUnits[random() % textUnits.size()];
        for (int n = random() % 7; n > 0; --n) pattern += patternUnits[random() % patternUnits.size()];
        ASSERT_EQ(Like(text, pattern, escape), Model(text, pattern, escape))
            << "text '" << std::string(text.begin(), text.end()) << "' pattern '"
            << std::string(pattern.begin(), pattern.end()) << "' escape '" << char(escape) << "'";
    }
}

TEST(LikeMatch, HandlesLongPatternsWithoutDeepWork) {
    // Many runs of "%" over a text that never matches the last unit: a matcher that tries
    // every split would not finish.
    std::u16string pattern;
    for (int i = 0; i < 5000; ++i) pattern += u"%a";
    pattern += u"b";
    const std::u16string text(20000, u'a');
    // Every "%a" finds its letter, but no "b" follows. With a "b" appended, the last "%a" can take
    // the final "a" and the match succeeds.
    EXPECT_EQ(Like(text, pattern), -1);
    EXPECT_EQ(Like(text + u"b", pattern), 1);
}

TEST(LikeMatch, MeasuresZeroTerminatedTexts) {
    EXPECT_EQ(LikeMatch(u"hello", -1, u"h%o", -1, kEscape), 1);
    // A null text is accepted with length 0 and counts as empty.
    EXPECT_EQ(LikeMatch(nullptr, 0, u"%", -1, kEscape), 1);
}

}  // namespace
}  // namespace kor
