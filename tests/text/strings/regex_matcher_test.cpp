/*
 * Opens a RegexMatcher on a pattern with RegEx_Open and asks RegEx_Match whether the expression
 * occurs in a subject. A matcher can be opened again and again, each time replacing its pattern,
 * and is empty after a failed open or a close. A match that costs too much throws an xException,
 * which keeps it apart from the plain false of a subject that does not match.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "text/regex_matcher.h"

namespace kor {
namespace {

using namespace std::literals;

TEST(RegexMatcher, FindsTheExpressionAnywhereInTheSubject) {
    struct Case {
        const char16_t* pattern;
        u32 flags;
        std::u16string_view subject;
        bool matches;
    };
    const Case cases[] = {
        {u"b", 0, u"abc", true},
        {u"^b", 0, u"abc", false},
        {u"c$", 0, u"abc", true},
        {u"B", 0, u"abc", false},
        {u"B", UREGEX_CASE_INSENSITIVE, u"abc", true},
        {u"a*", 0, u"", true},
        {u"x", 0, u"", false},
        {u"\\p{Lu}\\d", 0, u"stra\u00DFe \u00C49", true},
        {u"b.d", 0, u"ab\0dc"sv, true},  // the subject's whole length, zero units included
    };
    RegexMatcher matcher;
    for (const Case& c : cases) {
        // Asserted, because an empty matcher answers false and would let the cases that expect no
        // match pass for the wrong reason.
        ASSERT_TRUE(RegEx_Open(matcher, String(c.pattern), c.flags)) << String(c.pattern).toUTF8();
        EXPECT_EQ(RegEx_Match(matcher, String(c.subject)), c.matches) << String(c.pattern).toUTF8();
    }
}

TEST(RegexMatcher, APatternThatDoesNotCompileLeavesItEmpty) {
    RegexMatcher matcher;
    ASSERT_TRUE(RegEx_Open(matcher, String(u"a"), 0));
    // The failed open drops the earlier "a" as well: "abc" contains it, yet the match below
    // answers false.
    EXPECT_FALSE(RegEx_Open(matcher, String(u"(b"), 0));
    EXPECT_EQ(matcher.get_Handle(), nullptr);
    EXPECT_FALSE(RegEx_Match(matcher, String(u"abc")));

    EXPECT_FALSE(RegEx_Open(matcher, String(u"b)"), 0));
    EXPECT_FALSE(RegEx_Open(matcher, String(), 0));  // an empty pattern is no expression
    ASSERT_TRUE(RegEx_Open(matcher, String(u"b"), 0));
    RegEx_Close(matcher);
    EXPECT_EQ(matcher.get_Handle(), nullptr);
    EXPECT_FALSE(RegEx_Match(matcher, String(u"abc")));
}

TEST(RegexMatcher, MatchesALongSubjectWhoseRepetitionNeedsDeepBacktracking) {
    RegexMatcher matcher;
    // Each pass of the group leaves a choice to come back to, so a million units pile up about a
    // million of them. The second subject ends in c, and all of them must be given up before the
    // answer is false.
    ASSERT_TRUE(RegEx_Open(matcher, String(u"^(a|b)*$"), 0));
    EXPECT_TRUE(RegEx_Match(matcher, String(std::u16string(1000000, u'a'))));
    EXPECT_FALSE(RegEx_Match(matcher, String(std::u16string(1000000, u'a') + u"c")));
}

// Each of these tries a number of ways that grows with the subject's length faster than the
// length, so it is stopped, not answered "no match".
TEST(RegexMatcher, RefusesAMatchThatBacktracksWithoutEnd) {
    // No subject holds the b or c that ends the pattern, so every way of dividing the a's is tried
    // in vain. In "^(a|a)*b$" each unit offers two choices, which makes 2 to the power of 1000
    // ways for 1000 units.
    const std::u16string_view patterns[] = {u"(a*)*b", u"^(a|a)*b$", u"(a|aa)*c"};
    RegexMatcher matcher;
    for (const std::u16string_view pattern : patterns) {
        ASSERT_TRUE(RegEx_Open(matcher, String(pattern), 0));
        try {
            RegEx_Match(matcher, String(std::u16string(1000, u'a')));
            ADD_FAILURE() << String(pattern).toUTF8() << " gave an answer";
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), err::kOutOfResources) << String(pattern).toUTF8();
        }
        // The matcher serves the next subject as before.
        EXPECT_FALSE(RegEx_Match(matcher, String(u"aa")));
    }
}

}  // namespace
}  // namespace kor
