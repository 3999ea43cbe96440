/*
 * Tests which conditions on text become a pattern leaf and which are left to the scan, and that
 * the right records are found either way. The helpers build a condition, Run plans and executes
 * it, and the Outcome carries the plan's dump, the action and the records found. Where collects
 * the expected records by applying a plain C++ test to the fixture's own texts. The searches run
 * over s and its unindexed twin w, and the last test goes through a pointer to another table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unicode/ucol.h>

#include <regex>

#include "expressions/functions/measures/string_measures.h"
#include "expressions/functions/strings/slicing_functions.h"
#include "frame/error_codes.h"
#include "kshared/text/text_services.h"
#include "search/plan/leaf_fixture.h"
#include "search/plan/pattern_leaves.h"
#include "search/predicates/like_predicate.h"
#include "search/predicates/logical_predicates.h"
#include "search/predicates/set_predicates.h"

namespace kor::test {
namespace {

using PatternLeaves = LeafTest;
using testing::StartsWith;

// Edge is the function node for LEFT or RIGHT. The text has to be added before the count, as the
// arguments are told apart by position.
template <class Edge>
smart_ptr<I_ENode> EdgeOf(smart_ptr<I_ENode> text, smart_ptr<I_ENode> count) {
    smart_ptr<Edge> edge = make_counted<Edge>();
    edge->AddArgument(std::move(text));
    edge->AddArgument(std::move(count));
    return edge;
}

// A null escape pointer means that no escape was given, and backslash then serves as one. That is
// a different case from an escape node whose value is NULL.
smart_ptr<I_ENode> Like(smart_ptr<I_ENode> text, const char* pattern, smart_ptr<I_ENode> escape = nullptr,
                        bool isNot = false) {
    return make_counted<ENode_Pred_Like>(std::move(text), Str(pattern), std::move(escape), isNot);
}

smart_ptr<I_ENode> RegEx(smart_ptr<I_ENode> text, const char* pattern, bool isNot = false) {
    return make_counted<ENode_Pred_RegEx>(std::move(text), Str(pattern), isNot);
}

// Wraps a predicate from outside, unlike the isNot flag of Like and RegEx. The two differ for
// REGEX on a NULL text: the flag leaves that record out, this node selects it.
smart_ptr<I_ENode> Not(smart_ptr<I_ENode> operand) { return make_counted<ENode_Pred_Not>(std::move(operand)); }

// The field's collation tells letter case apart, as code units do, and t holds no other texts
// that it could take as equal: plain comparisons model its searches.
bool StartsWithText(RecID r, const std::string& head) {
    // rfind with position 0 can match only at the very start, so it tests the prefix without
    // searching the rest of the text.
    return !LeafTest::IsNullS(r) && LeafTest::S(r).rfind(head, 0) == 0;
}
bool EndsWithText(RecID r, const std::string& tail) {
    const std::string text = LeafTest::S(r);
    // The length is checked before the subtraction. For a text shorter than tail the difference
    // would wrap round, and compare would throw for a position past the end.
    return !LeafTest::IsNullS(r) && text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(PatternLeaves, AnswerLeftAndRightOfTheTextsLengthFromTheStartsAndEndsOfTheField) {
    // Both columns must give the same plan and action: the form of the condition decides on the
    // leaf, not whether the field has an index. The count 3 is the length of abc, which makes the
    // comparison the same question as "starts with abc".
    for (const smart_ptr<I_FieldEx>& field : {s, w}) {
        const Outcome left = Run(Cmp(EdgeOf<ENode_Func_Left>(F(field), Int(3)), kPredEqual, Str("abc")));
        EXPECT_EQ(left.plan, "PNode_Field_Left");
        EXPECT_EQ(left.action, "FindStartsWith");
        EXPECT_EQ(left.found, Where([](RecID r) { return StartsWithText(r, "abc"); }));
        const Outcome right = Run(Cmp(EdgeOf<ENode_Func_Right>(F(field), Int(3)), kPredEqual, Str("abc")));
        EXPECT_EQ(right.plan, "PNode_Field_Right");
        EXPECT_EQ(right.action, "FindEndsWith");
        EXPECT_EQ(right.found, Where([](RecID r) { return EndsWithText(r, "abc"); }));
    }
}

TEST_F(PatternLeaves, AnswerLeftAndRightByTheTextsUnitsWhenTheCollationIgnoresCase) {
    for (const smart_ptr<I_FieldEx>& field : {s, w})
        query_interface<I_Localizable>(field)->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    for (const smart_ptr<I_FieldEx>& field : {s, w}) {
        // LEFT(f, 3) is a text of its own, compared unit by unit: ABC is not abc.
        const smart_ptr<I_ENode> left = Cmp(EdgeOf<ENode_Func_Left>(F(field), Int(3)), kPredEqual, Str("abc"));
        EXPECT_EQ(Run(left).plan, "PNode_Field_Left");
        EXPECT_EQ(Run(left).found, (std::vector<RecID>{1, 2, 8}));
        const smart_ptr<I_ENode> right = Cmp(EdgeOf<ENode_Func_Right>(F(field), Int(3)), kPredEqual, Str("ABC"));
        // Record 1 holds abc, which this collation takes as equal to ABC, and still it is not
        // found, because the ends are compared by their units.
        EXPECT_EQ(Run(right).found, std::vector<RecID>{6});
        // LOCATE searches by the collation of its text, as the field does.
        const smart_ptr<I_ENode> locate =
            Cmp(make_counted<ENode_Func_Locate>(Str("ABC"), F(field)), kPredNotEqual, Int(0));
        // Prepare gives LOCATE the collation of the field. With it ABC is also found in record 1,
        // which holds abc, while RIGHT above found just record 6.
        locate->Prepare(nullptr);
        EXPECT_EQ(Run(locate).found, (std::vector<RecID>{1, 2, 5, 6, 8, 11}));
    }
}

TEST_F(PatternLeaves, LeaveLeftOfAnotherLengthToTheScan) {
    // LEFT(s, 2) is never the three units abc; LEFT(s, 5) is abc only for a value abc.
    const Outcome shorter = Run(Cmp(EdgeOf<ENode_Func_Left>(F(s), Int(2)), kPredEqual, Str("abc")));
    EXPECT_THAT(shorter.plan, StartsWith("PNode_Scan"));
    EXPECT_EQ(shorter.found, std::vector<RecID>{});
    const Outcome longer = Run(Cmp(EdgeOf<ENode_Func_Left>(F(s), Int(5)), kPredEqual, Str("abc")));
    EXPECT_THAT(longer.plan, StartsWith("PNode_Scan"));
    EXPECT_EQ(longer.found, std::vector<RecID>{1});
    EXPECT_THAT(Run(Cmp(EdgeOf<ENode_Func_Right>(F(s), Int(0)), kPredEqual, Str(""))).plan, StartsWith("PNode_Scan"));
    // A count read from a field changes from record to record, so it cannot be matched with the
    // length of the text when the plan is made.
    EXPECT_THAT(Run(Cmp(EdgeOf<ENode_Func_Left>(F(s), F(n)), kPredEqual, Str("a"))).plan, StartsWith("PNode_Scan"));
    EXPECT_THAT(
        Run(Cmp(EdgeOf<ENode_Func_Left>(F(s), Int(1)), kPredEqual, make_counted<NullConstant>(kDataString))).plan,
        StartsWith("PNode_Scan"));
}

TEST_F(PatternLeaves, SearchTheWholeTextEvenWhenItIsLongerThanTheField) {
    // s holds at most ten units; cut to ten, this text would find abcdefghij.
    t->put_RecID(7);
    s->get_ValueForChange(kKeepOldValue)->put_String(String("abcdefghij"));
    t->UpdateRecord(7);
    const Outcome longer = Run(Cmp(EdgeOf<ENode_Func_Left>(F(s), Int(12)), kPredEqual, Str("abcdefghijkl")));
    EXPECT_EQ(longer.plan, "PNode_Field_Left");
    EXPECT_EQ(longer.found, std::vector<RecID>{});
    // The same holds for contents: abcdefghijk has eleven units, and its first ten would be found
    // in record 7.
    const Outcome contains = Run(Cmp(make_counted<ENode_Func_Locate>(Str("abcdefghijk"), F(s)), kPredNotEqual, Int(0)));
    EXPECT_EQ(contains.plan, "PNode_Field_Contains");
    EXPECT_EQ(contains.found, std::vector<RecID>{});
}

TEST_F(PatternLeaves, AnswerLocateOtherThanZeroFromTheFieldsContents) {
    const Outcome contains = Run(Cmp(make_counted<ENode_Func_Locate>(Str("bc"), F(w)), kPredNotEqual, Int(0)));
    EXPECT_EQ(contains.plan, "PNode_Field_Contains");
    EXPECT_EQ(contains.action, "FindContains");
    EXPECT_EQ(contains.found, Where([](RecID r) { return !IsNullS(r) && S(r).find("bc") != std::string::npos; }));
    // "Other than 0" asks whether the text occurs at all, which a contains search answers. "Other
    // than 2" asks for the position, which it does not give.
    EXPECT_THAT(Run(Cmp(make_counted<ENode_Func_Locate>(Str("bc"), F(w)), kPredNotEqual, Int(2))).plan,
                StartsWith("PNode_Scan"));
    // Here the field is the text looked for and the constant is the one searched, so there is
    // nothing to look up in the field's contents.
    EXPECT_THAT(Run(Cmp(make_counted<ENode_Func_Locate>(F(w), Str("abc")), kPredNotEqual, Int(0))).plan,
                StartsWith("PNode_Scan"));
}

TEST_F(PatternLeaves, AnswerLikeWithItsEscapeAndNotLikeWithoutNulls) {
    const Outcome like = Run(Like(F(s), "ab%"));
    EXPECT_EQ(like.plan, "PNode_Field_Like");
    EXPECT_EQ(like.action, "FindLike");
    EXPECT_FALSE(like.indexed) << "a pattern leaf's line does not count as an index answer";
    EXPECT_EQ(like.found, Where([](RecID r) { return StartsWithText(r, "ab"); }));
    // With ! as the escape, ab!%c is the text ab%c, as ab\%c is by default.
    EXPECT_EQ(Run(Like(F(w), "ab!%c", Str("!"))).found, std::vector<RecID>{12});
    EXPECT_EQ(Run(Like(F(w), "ab\\%c")).found, std::vector<RecID>{12});
    // A NULL escape leaves the backslash; an empty one is no escape at all.
    const Outcome nullEscape = Run(Like(F(w), "ab\\%c", make_counted<NullConstant>(kDataString)));
    EXPECT_EQ(nullEscape.plan, "PNode_Field_Like");
    EXPECT_EQ(nullEscape.found, std::vector<RecID>{12});
    // The % is a wildcard in this pattern, so it matches abc in record 1 as well as the text ab%c
    // in record 12.
    EXPECT_EQ(Run(Like(F(w), "ab%c", Str(""))).found, (std::vector<RecID>{1, 12}));
    // NOT LIKE is planned as a PNode_Not over the LIKE leaf. LIKE is UNKNOWN on a NULL text, so
    // such a record is in neither answer.
    const Outcome notLike = Run(Like(F(w), "ab%", nullptr, true));
    EXPECT_EQ(notLike.plan, "PNode_Not");
    EXPECT_EQ(notLike.found, Where([](RecID r) { return !IsNullS(r) && !StartsWithText(r, "ab"); }));
    // This escape is computed from w and can differ between records, so no single pattern can be
    // fixed for a leaf.
    EXPECT_THAT(Run(Like(F(s), "ab%", EdgeOf<ENode_Func_Left>(F(w), Int(1)))).plan, StartsWith("PNode_Scan"));
    // A constant escape of two units is refused before any record is read.
    try {
        // The refusal is thrown out of Run, so the line after it is reached only when the escape
        // was accepted.
        Run(Like(F(w), "ab!%c", Str("!?")));
        ADD_FAILURE() << "no refusal";
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), ksql::err::kInvalidParameterValue);
    }
    const Outcome nullPattern =
        Run(make_counted<ENode_Pred_Like>(F(s), make_counted<NullConstant>(kDataString), nullptr, false));
    EXPECT_THAT(nullPattern.plan, StartsWith("PNode_Scan"));
    EXPECT_EQ(nullPattern.found, std::vector<RecID>{});
}

TEST_F(PatternLeaves, AnswerRegExAndLetItsNegationTakeTheNulls) {
    // Gives false for a NULL text, so its plain negation is true there. The expectations below
    // need a NULL test of their own wherever such records must stay out.
    const auto matches = [](RecID r) { return !IsNullS(r) && std::regex_search(S(r), std::regex("^ab")); };
    const Outcome regex = Run(RegEx(F(s), "^ab"));
    EXPECT_EQ(regex.plan, "PNode_Field_RegEx");
    EXPECT_EQ(regex.action, "FindRegEx");
    EXPECT_EQ(regex.found, Where(matches));
    const Outcome notRegex = Run(RegEx(F(w), "^ab", true));
    EXPECT_EQ(notRegex.plan, "PNode_Not");
    EXPECT_EQ(notRegex.found, Where([&](RecID r) { return !IsNullS(r) && !matches(r); }));
    // With a NULL pattern the answer is UNKNOWN on each record, and negating UNKNOWN gives UNKNOWN
    // again, so both forms find nothing.
    for (bool isNot : {false, true}) {
        const Outcome nullPattern =
            Run(make_counted<ENode_Pred_RegEx>(F(s), make_counted<NullConstant>(kDataString), isNot));
        EXPECT_THAT(nullPattern.plan, StartsWith("PNode_Scan"));
        EXPECT_EQ(nullPattern.found, std::vector<RecID>{});
    }
    // REGEX is FALSE on a NULL text, so NOT around it selects that record.
    EXPECT_EQ(Run(Not(RegEx(F(w), "^ab"))).found, Where([&](RecID r) { return !matches(r); }));
}

TEST_F(PatternLeaves, RefuseAPatternThatDoesNotCompileInEitherForm) {
    // The group in (ab is not closed. The negated form must fail as well; if the failure were
    // taken as "no match", the negation would select records.
    for (bool isNot : {false, true}) {
        try {
            Run(RegEx(F(s), "(ab", isNot));
            ADD_FAILURE() << "no refusal, isNot " << isNot;
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), err::kFeatureNotSupported);
        }
    }
}

TEST_F(PatternLeaves, RefuseAFieldThatHoldsNoTextByItsNameAndType) {
    smart_ptr<Plan> plan = make_counted<Plan>(smart_ptr<I_Table>(t));
    // The leaf is built by hand, without the planner choosing it for the field. The constructor
    // accepts n, and the refusal comes from Execute, which is why only that call stands inside the
    // try.
    smart_ptr<PNode> leaf = make_counted<PNode_Field_Left>(plan.get(), n, Str("1")->MakeValue());
    try {
        leaf->Execute(nullptr, new Node_Explain);
        ADD_FAILURE() << "no error";
    } catch (const xFieldError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kFieldTypeRefused);
        // The error's first text is the name of the field and its second is the type.
        EXPECT_EQ(String(e.get_Text(1)).toUTF8(), "n");
        EXPECT_EQ(String(e.get_Text(2)).toUTF8(), n->get_TypeString("en_US").toUTF8());
    }
}

TEST_F(PatternLeaves, SearchAPointedFieldOnItsTableWithTheNegationThere) {
    // parent.name: 1 first, 2 second, 3 NULL; children 1, 2, 5 point at 1, child 3 at 2.
    const Outcome like = Run(Like(Pointed(name), "f%"), child);
    EXPECT_EQ(like.plan, "PNode_Field_Point");
    EXPECT_EQ(like.found, (std::vector<RecID>{1, 2, 5}));
    // The negation is answered on the parent table, where it selects parent 2, and is then carried
    // over to child 3. Negating the children's answer {1, 2, 5} instead would also select a child
    // whose parent has a NULL name.
    EXPECT_EQ(Run(Like(Pointed(name), "f%", nullptr, true), child).found, std::vector<RecID>{3});
    // The count 3 equals the length of sec. Parent 2, named second, matches, and child 3 points at
    // it.
    EXPECT_EQ(Run(Cmp(EdgeOf<ENode_Func_Left>(Pointed(name), Int(3)), kPredEqual, Str("sec")), child).found,
              std::vector<RecID>{3});
}

}  // namespace
}  // namespace kor::test
