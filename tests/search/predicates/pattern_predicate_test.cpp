/*
 * Checks predicates that match a value's text against a pattern: prefix, suffix, containment, LIKE
 * and regular expression. Small helpers build text, NULL and integer values; the tests construct
 * predicates from a pattern and pass values to `Test`. A collator reaches the prefix, suffix and
 * containment predicates through the pattern value itself, whereas LIKE takes it as an argument of
 * its own. NULL on either side gives false, which the tests keep apart from empty text.
 */
#include <gtest/gtest.h>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_string.h"
#include "search/pattern_predicates.h"
#include "search/support/locale_double.h"

namespace kor {
namespace {

using test::PrimarySettings;

// Without `settings` the value brings no collator, and a pattern built this way compares exactly:
// "re" then does not start "Résumé".
smart_ptr<I_Value> Text(const char* s, I_Localizable* settings = nullptr) {
    smart_ptr<I_Value> v = new Value_string(40, settings, true);
    v->put_String(String(s));
    return v;
}
// The text beneath is empty, so a predicate that looked at the characters and not at the NULL flag
// would mistake this for "".
smart_ptr<I_Value> NullText() {
    smart_ptr<I_Value> v = Text("");
    v->put_IsNull(true);
    return v;
}
smart_ptr<I_Value> Long(i64 n) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
    v->put_LLong(n);
    return v;
}

TEST(TextMatchPredicates, CompareThroughThePatternsCollator) {
    smart_ptr<PrimarySettings> primary = new PrimarySettings;
    const struct {
        const char* pattern;
        bool collated;
        const char* text;
        bool starts, ends, contains;
    } cases[] = {
        {"Ré", false, "Résumé", true, false, true},   {"re", false, "Résumé", false, false, false},
        {"re", true, "Résumé", true, false, true},    {"SUME", true, "Résumé", false, true, true},
        {"sum", false, "Résumé", false, false, true}, {"", false, "abc", true, true, true},
        {"abcd", true, "abc", false, false, false},   {"abc", false, "abc", true, true, true},
    };
    for (const auto& c : cases) {
        // The settings go to the pattern alone; the text below is built without them. With them
        // "SUME" equals the "sumé" that closes "Résumé", so it is found at the end and inside, but
        // not at the start.
        const smart_ptr<I_Value> pattern = Text(c.pattern, c.collated ? primary.get() : nullptr);
        smart_ptr<Predicate_Field> starts = new Predicate_Field_StartsWith_Value(pattern);
        smart_ptr<Predicate_Field> ends = new Predicate_Field_EndsWith_Value(pattern);
        smart_ptr<Predicate_Field> contains = new Predicate_Field_Contains_Value(pattern);
        const smart_ptr<I_Value> text = Text(c.text);
        EXPECT_EQ(starts->Test(text), c.starts) << c.pattern << " / " << c.text;
        EXPECT_EQ(ends->Test(text), c.ends) << c.pattern << " / " << c.text;
        EXPECT_EQ(contains->Test(text), c.contains) << c.pattern << " / " << c.text;
    }
}

TEST(TextMatchPredicates, MatchNothingForNullPatternsAndNullValues) {
    smart_ptr<Predicate_Field> tests[] = {
        new Predicate_Field_StartsWith_Value(NullText()), new Predicate_Field_EndsWith_Value(NullText()),
        new Predicate_Field_Contains_Value(NullText()),   new Predicate_Field_Like_Value(NullText(), u'\\', nullptr),
        new Predicate_Field_RegEx_Value(NullText()),
    };
    for (auto& test : tests) {
        EXPECT_FALSE(test->Test(Text(""))) << "a NULL pattern is no empty pattern";
        EXPECT_FALSE(test->Test(Text("x")));
    }
    // The counterpart to the loop above: an empty pattern that is not NULL does match empty text,
    // yet still rejects a NULL value.
    smart_ptr<Predicate_Field> prefix = new Predicate_Field_StartsWith_Value(Text(""));
    EXPECT_TRUE(prefix->Test(Text("")));
    EXPECT_FALSE(prefix->Test(NullText()));
}

TEST(LikePredicate, MatchesWholeTextsByUnitsOrThroughACollator) {
    smart_ptr<PrimarySettings> primary = new PrimarySettings;
    // A raw pointer, so `primary` has to stay in scope for as long as the predicates built from it
    // are used.
    const I_Collator* collator = primary->get_Collator();
    const struct {
        const char* pattern;
        bool collated;
        const char* text;
        bool match;
    } cases[] = {
        {"%", false, "", true},        {"%", false, "anything", true},   {"ab%", false, "abc", true},
        {"ab%", false, "Abc", false},  {"ab%", true, "Abc", true},       {"a_c", false, "abc", true},
        {"a_c", false, "abbc", false}, {"100\\%", false, "100%", true},  {"100\\%", false, "1000", false},
        {"%b", false, "abc", false},   {"r_sum_", true, "Résumé", true},
    };
    // A pattern has to cover the whole text: "%b" fails on "abc" because the c is left over. The
    // escape turns the percent sign in "100\%" into a plain character, so "1000" does not match.
    for (const auto& c : cases) {
        smart_ptr<Predicate_Field> like =
            new Predicate_Field_Like_Value(Text(c.pattern), u'\\', c.collated ? collator : nullptr);
        // The second LIKE class must agree with the first on the same pattern, escape and
        // collator.
        smart_ptr<Predicate_Field> likeString =
            new Predicate_Field_Like_Value_String(Text(c.pattern), u'\\', c.collated ? collator : nullptr);
        EXPECT_EQ(like->Test(Text(c.text)), c.match) << c.pattern << " / " << c.text;
        EXPECT_EQ(likeString->Test(Text(c.text)), c.match) << c.pattern << " / " << c.text;
    }
    // "%" accepts even empty text, so a false result here can come from nothing but the NULL.
    smart_ptr<Predicate_Field> all = new Predicate_Field_Like_Value(Text("%"), u'\\', nullptr);
    EXPECT_FALSE(all->Test(NullText()));
}

TEST(LikePredicate, ReadsTheTextOfValuesThatAreNoUTF16Strings) {
    smart_ptr<Predicate_Field> like = new Predicate_Field_Like_Value(Text("12%"), u'\\', nullptr);
    // The number is matched by its digits: "123" begins with "12", "213" does not.
    EXPECT_TRUE(like->Test(Long(123)));
    EXPECT_FALSE(like->Test(Long(213)));

    // A single-byte string keeps bytes at `begin`; its characters must not be read as UTF-16.
    smart_ptr<I_Value> bytes = new Value_string(40, nullptr, true, true);
    bytes->put_String(String("abcd"));
    smart_ptr<Predicate_Field> prefix = new Predicate_Field_StartsWith_Value(Text("abc"));
    smart_ptr<Predicate_Field> ending = new Predicate_Field_Like_Value_String(Text("%cd"), u'\\', nullptr);
    EXPECT_TRUE(prefix->Test(bytes));
    EXPECT_TRUE(ending->Test(bytes));
}

TEST(RegExPredicate, FindsTheExpressionAnywhereAndCaseSensitively) {
    smart_ptr<Predicate_Field> digits = new Predicate_Field_RegEx_Value(Text("[0-9]{3}"));
    EXPECT_TRUE(digits->Test(Text("room 101, left")));
    EXPECT_FALSE(digits->Test(Text("room 10")));
    // "4242" contains a run of three digits, which is enough because the expression need not cover
    // the whole text.
    EXPECT_TRUE(digits->Test(Long(4242)));

    // The anchors tie the match to the whole text, which leaves letter case as the reason that
    // "ABC" fails.
    smart_ptr<Predicate_Field> word = new Predicate_Field_RegEx_Value(Text("^abc$"));
    EXPECT_TRUE(word->Test(Text("abc")));
    EXPECT_FALSE(word->Test(Text("ABC")));
    EXPECT_FALSE(word->Test(NullText()));

    try {
        // The expression is refused while the predicate is being constructed, before any value is
        // tested.
        smart_ptr<Predicate_Field> broken = new Predicate_Field_RegEx_Value(Text("(unclosed"));
        ADD_FAILURE() << "no refusal";
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), err::kFeatureNotSupported);
    }
}

}  // namespace
}  // namespace kor
