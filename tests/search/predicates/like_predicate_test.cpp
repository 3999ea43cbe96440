/*
 * Checks LIKE and NOT LIKE over literals and string leaves: the escape, NULL operands, the
 * collator of a text field and the folding of constants. A condition can be evaluated as soon as
 * it is built and then compares code units; the collator of the text's field takes part once
 * Prepare has run. Most answers are read through EvaluateTruth, which keeps UNKNOWN apart from
 * FALSE.
 */
#include "search/predicates/like_predicate.h"

#include <gtest/gtest.h>

#include "expressions/support/expression_doubles.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/values/value_string.h"
#include "search/predicates/logical_predicates.h"
#include "search/support/field_double.h"
#include "search/support/locale_double.h"

namespace kor {
namespace {

using test::Null;
using test::Str;

constexpr ETruth F = ETruth::kFalse;
constexpr ETruth T = ETruth::kTrue;
constexpr ETruth U = ETruth::kUnknown;

smart_ptr<ENode_Pred_Like> Like(smart_ptr<I_ENode> text, smart_ptr<I_ENode> pattern,
                                smart_ptr<I_ENode> escape = nullptr, bool isNot = false) {
    return make_counted<ENode_Pred_Like>(std::move(text), std::move(pattern), std::move(escape), isNot);
}

// A text leaf that may stand for a string field of the given locale settings.
smart_ptr<test::TestLeaf> TextLeaf(const char16_t* text, I_Localizable* settings = nullptr) {
    smart_ptr<test::TestLeaf> leaf = test::Leaf();
    leaf->put_DataType(kDataString);
    leaf->text = text;
    leaf->maxLength = 40;
    // Only a leaf with locale settings gets a field here, and the field is where Prepare finds a
    // collator.
    if (settings != nullptr) leaf->field = new test::ModelField(new Value_string(40, settings, true), 1);
    return leaf;
}

TEST(LikeCondition, MatchesByCodeUnitsWithTheBackslashAsDefaultEscape) {
    auto nullEscape = test::Leaf();
    nullEscape->null = true;
    // `like` is the answer of the plain form. Backslashes are doubled by C++: "a\\%" is the
    // pattern a\%, which matches the text a% but not ab.
    const struct {
        const char* text;
        const char* pattern;
        smart_ptr<I_ENode> escape;
        ETruth like;
    } cases[] = {
        {"abc", "a%", nullptr, T},      {"abc", "_b_", nullptr, T},
        {"abc", "a", nullptr, F},       {"", "%", nullptr, T},
        {"abc", "%", nullptr, T},       {"abc", "A%", nullptr, F},
        {"a%", "a\\%", nullptr, T},     {"ab", "a\\%", nullptr, F},
        {"a%", "a\\%", Null(), T},      // the NULL literal leaves the backslash
        {"a%", "a\\%", nullEscape, T},  // so does an escape whose value is NULL
        {"a\\x", "a\\_", Str(""), T},   // an empty escape escapes nothing
        {"a%", "a!%", Str("!"), T},     {"ab", "a!%", Str("!"), F},
        {"a\\b", "a\\\\b", nullptr, T},
    };
    for (const auto& c : cases) {
        for (bool isNot : {false, true}) {
            auto like = Like(Str(c.text), Str(c.pattern), c.escape, isNot);
            // No case in the table is UNKNOWN, so the NOT form is a plain swap of TRUE and FALSE.
            const ETruth expected = isNot ? (c.like == T ? F : T) : c.like;
            EXPECT_EQ(EvaluateTruth(*like, 0), expected) << c.text << " / " << c.pattern << " / " << isNot;
        }
    }
}

// An escape stands for one unit of the pattern: a longer text is refused, not cut to its first
// unit, and so is a character beyond the basic plane, which takes two.
TEST(LikeCondition, RefusesAnEscapeOfMoreThanOneUnit) {
    for (const char16_t* escape : {u"!?", u"\U0001F600"}) {
        // The condition is built outside the try block, so the refusal has to come from evaluating
        // it and not from the constructor.
        auto like = Like(Str("a%"), Str("a!%"), TextLeaf(escape));
        try {
            EvaluateTruth(*like, 0);
            ADD_FAILURE() << "no refusal";
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), ksql::err::kInvalidParameterValue);
        }
    }
}

TEST(LikeCondition, IsUnknownForANullTextOrPatternInBothForms) {
    auto nullText = test::Leaf();
    nullText->null = true;
    for (bool isNot : {false, true}) {
        // The pattern % matches any text, yet NULL is no text, so the answer stays UNKNOWN. NOT
        // LIKE must not turn that into TRUE.
        EXPECT_EQ(EvaluateTruth(*Like(nullText, Str("%"), nullptr, isNot), 0), U);
        EXPECT_EQ(EvaluateTruth(*Like(Str("abc"), Null(), nullptr, isNot), 0), U);
    }
}

TEST(LikeCondition, MatchesThroughTheTextFieldsCollatorOncePrepared) {
    // Held by the test until its end, as TextLeaf is given just the raw pointer.
    smart_ptr<test::PrimarySettings> primary = new test::PrimarySettings;
    auto field = TextLeaf(u"ABC", primary.get());
    auto like = Like(field, Str("a%"));
    // Without a collator A and a are different code units, so there is no match. The same node
    // over the same text matches after Prepare.
    EXPECT_EQ(EvaluateTruth(*like, 0), F);
    like->Prepare(nullptr);
    EXPECT_NE(like->get_LikeCollator(), nullptr);
    EXPECT_EQ(EvaluateTruth(*like, 0), T);

    // An escaped character compares as any other: in either case under this collator, exactly
    // without one.
    auto escaped = Like(TextLeaf(u"abc", primary.get()), Str("\\A%"));
    // The pattern is \A%, whose escaped A differs from the a of the text until the collator is in
    // use.
    EXPECT_EQ(EvaluateTruth(*escaped, 0), F);
    escaped->Prepare(nullptr);
    EXPECT_EQ(EvaluateTruth(*escaped, 0), T);

    // A literal text has no field, so no collator.
    auto literal = Like(Str("ABC"), Str("a%"));
    literal->Prepare(nullptr);
    EXPECT_EQ(EvaluateTruth(*literal, 0), F);
}

TEST(LikeCondition, PrepareDropsAnAbsentEscape) {
    auto plain = Like(Str("a"), Str("a"));
    // The place of the escape counts as a child even when none was given. Prepare takes it out, so
    // code that reads children by position must allow for two or three.
    EXPECT_EQ(plain->get_ChildCount(), 3u);
    plain->Prepare(nullptr);
    EXPECT_EQ(plain->get_ChildCount(), 2u);
    EXPECT_FALSE(plain->get_Escape());
    EXPECT_EQ(EvaluateTruth(*plain, 0), T);

    auto escaped = Like(Str("a"), Str("a"), Str("!"));
    escaped->Prepare(nullptr);
    EXPECT_EQ(escaped->get_ChildCount(), 3u);
}

TEST(LikeCondition, NamesAndKind) {
    EXPECT_STREQ(Like(Str("a"), Str("a"))->get_Name(), "LIKE");
    auto notLike = Like(Str("a"), Str("a"), nullptr, true);
    EXPECT_STREQ(notLike->get_Name(), "NOT LIKE");
    // Both forms report the same kind, so code that branches on the kind must also ask get_IsNot.
    EXPECT_EQ(notLike->get_PredKind(), kPredLike);
    EXPECT_TRUE(notLike->get_IsNot());
}

TEST(LikeCondition, SimplifiesAConstantMatchToItsValueKeepingUnknown) {
    smart_ptr<I_ENode> folded = Like(Str("ab"), Str("a%"))->Simplify();
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->get_LLong(0), 1);
    EXPECT_FALSE(folded->IsNull());

    // Folding the NOT form over NULL must not give 1, which a swap of a FALSE answer would.
    smart_ptr<I_ENode> unknown = Like(Null(), Str("a%"), nullptr, true)->Simplify();
    ASSERT_TRUE(unknown);
    // A folded UNKNOWN is the number 0 with the null state set. The number alone reads as FALSE,
    // so IsNull has to be asked as well.
    EXPECT_EQ(unknown->get_LLong(0), 0);
    EXPECT_TRUE(unknown->IsNull());

    // TextLeaf doesn't mark its leaf constant, so nothing is folded although the present text
    // would match.
    EXPECT_FALSE(Like(TextLeaf(u"ab"), Str("a%"))->Simplify());
}

}  // namespace
}  // namespace kor
