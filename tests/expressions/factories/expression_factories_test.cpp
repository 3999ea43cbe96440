/*
 * Checks that the expression factories build a working node for an operator code, keep the
 * arguments in order and return null for codes they do not handle. Operator nodes are prepared and
 * then evaluated, while the predicate nodes are read straight after they are made. Truth values
 * are read as the numbers 1 and 0. The last test pins down which error comes first when parts of
 * an IN predicate are missing.
 */
#include "expressions/factories/expression_factories.h"

#include <gtest/gtest.h>

#include "expressions/support/expression_doubles.h"
#include "frame/error_codes.h"
#include "search/predicates/logical_predicates.h"

namespace kor::test {
namespace {

// AddRef returns the count with the new reference in it, so one is taken off again. An object held
// by a single pointer gives 2 from AddRef and therefore 1 here.
u32 RefCount(I_Unknown& object) {
    const u32 count = object.AddRef();
    object.Release();
    return count - 1;
}

// The answer of an operator on its arguments, read as the caller would read it.
std::string Answer(I_ENode& node) {
    // Text nodes give their text and other nodes a 64-bit integer written out, so one column of
    // strings can hold the expected answers of both kinds.
    if (node.get_DataType() == kDataString) return TextOf(node);
    return std::to_string(node.get_LLong(0));
}

TEST(OperatorFactories, BuildEachOperatorWithItsArgumentsInOrder) {
    // The order of the operands differs by operator: position takes the text looked for first, so
    // "c" and "abcd" give 3, while the trims take the source first and the character to strip
    // second.
    const struct {
        u32 code;
        const char* a;
        const char* b;
        const char* answer;
    } binary[] = {
        {kOperatorShiftLeft, "3", "2", "12"},
        {kOperatorShiftRight, "12", "2", "3"},
        {kOperatorPlus, "3", "2", "5"},
        {kOperatorMinus, "3", "2", "1"},
        {kOperatorConcat, "ab", "cd", "abcd"},
        {kOperatorMult, "3", "2", "6"},
        {kOperatorDiv, "7", "2", "3"},
        {kOperatorMod, "7", "2", "1"},
        {kOperatorPosition, "c", "abcd", "3"},
        {kOperatorTrimBoth, "xxaxx", "x", "a"},
        {kOperatorTrimLeading, "xxaxx", "x", "axx"},
        {kOperatorTrimTrailing, "xxaxx", "x", "xxa"},
    };
    for (const auto& c : binary) {
        // Relies on the order of the operator codes: those from kOperatorPosition up get text
        // operands, and concat is tested by itself. A new row with a numeric operator in that
        // upper range would need a change here.
        const bool textual = c.code == kOperatorConcat || c.code >= kOperatorPosition;
        auto a = textual ? Str(c.a) : Int(std::stoll(c.a));
        auto b = textual ? Str(c.b) : Int(std::stoll(c.b));
        smart_ptr<I_ENode> node = MakeBinaryFunc(c.code, a, b);
        ASSERT_TRUE(node) << c.code;
        node->Prepare(nullptr);
        EXPECT_EQ(Answer(*node), c.answer) << c.code;
        // Arguments are found by identity and count from 1, so this fails if a factory swaps the
        // two or wraps one in another node.
        EXPECT_EQ(node->IndexOfArgument(a), 1u) << c.code;
        EXPECT_EQ(node->IndexOfArgument(b), 2u) << c.code;
    }

    // Lengths are those of UTF-16 text: "abc" has 3 characters, 3 * 2 = 6 octets and 6 * 8 = 48
    // bits. Upper case may lengthen a text, as "straße" with 6 letters becomes "STRASSE" with 7.
    const struct {
        u32 code;
        const char* a;
        const char* answer;
    } unary[] = {
        {kOperatorNegate, "5", "-5"},      {kOperatorCharLength, "abc", "3"},     {kOperatorOctetLength, "abc", "6"},
        {kOperatorBitLength, "abc", "48"}, {kOperatorUpper, "straße", "STRASSE"}, {kOperatorLower, "AbC", "abc"},
    };
    for (const auto& c : unary) {
        // The operand of negate is fixed at 5 and not parsed from the row, so a second negate row
        // would need its number passed here.
        auto a = c.code == kOperatorNegate ? Int(5) : Str(c.a);
        smart_ptr<I_ENode> node = MakeUnaryFunc(c.code, a);
        ASSERT_TRUE(node) << c.code;
        node->Prepare(nullptr);
        EXPECT_EQ(Answer(*node), c.answer) << c.code;
    }
}

TEST(OperatorFactories, EachBuildsOnlyItsOwnCodes) {
    for (u32 code : {0u, 9u, 11u, 12u, 13u, 14u, 15u, 16u, 20u}) {
        // The arguments have names so that their counts can still be read after the refusal; 1 is
        // the local pointer alone.
        auto a = Int(1);
        auto b = Int(2);
        EXPECT_FALSE(MakeBinaryFunc(code, a, b)) << code;
        EXPECT_EQ(RefCount(*a), 1u) << code;  // nothing kept
    }
    for (u32 code : {0u, 1u, 3u, 10u, 14u, 17u, 20u}) EXPECT_FALSE(MakeUnaryFunc(code, Int(1))) << code;
    for (u32 code : {0u, 13u, 15u}) {
        auto s = Str("abc");
        EXPECT_FALSE(MakeSubStr(code, s, Int(1), Int(1))) << code;
        EXPECT_EQ(RefCount(*s), 1u) << code;
    }
}

TEST(OperatorFactories, SubstringWithoutForGivesTheRestOfTheText) {
    smart_ptr<I_ENode> rest = MakeSubStr(kOperatorSubstring, Str("abcdef"), Int(3), nullptr);
    rest->Prepare(nullptr);
    // The missing length is left out of the children instead of being kept as a null one.
    // Positions count from 1, so start 3 in "abcdef" gives "cdef", and a length of 2 cuts that to
    // "cd".
    EXPECT_EQ(rest->get_ChildCount(), 2u);
    EXPECT_EQ(TextOf(*rest), "cdef");

    smart_ptr<I_ENode> part = MakeSubStr(kOperatorSubstring, Str("abcdef"), Int(3), Int(2));
    part->Prepare(nullptr);
    EXPECT_EQ(TextOf(*part), "cd");
}

TEST(PredicateFactories, WrapAnExpressionAsACondition) {
    smart_ptr<I_ENode> condition = MakePredExpr(Int(5));
    ASSERT_NE(dynamic_cast<ENode_Pred_Expr*>(condition.get()), nullptr);
    // The condition turns the non-zero 5 into 1, while its child still gives the 5.
    EXPECT_EQ(condition->get_Long(0), 1);
    EXPECT_EQ(condition->get_Child(1)->get_LLong(0), 5);
}

TEST(PredicateFactories, BuildComparisonsAndTheSetPredicates) {
    smart_ptr<I_ENode> left = Int(5);
    smart_ptr<I_ENode> equal = MakeCompare(left, kCompareEqual, Int(5));
    ASSERT_NE(AsPredicate(equal.get()), nullptr);
    EXPECT_EQ(AsPredicate(equal.get())->get_PredKind(), kPredEqual);
    // The left operand is child 1, and it is the very object passed in.
    EXPECT_EQ(equal->get_Child(1), left);
    EXPECT_EQ(equal->get_Long(0), 1);
    EXPECT_EQ(MakeCompare(Int(5), kCompareLess, Int(5))->get_Long(0), 0);

    // The last flag of each factory call negates the result but not the kind: 5 between 1 and 5
    // gives 1, its negation 0, and both report kPredBetween. The first of these also shows that
    // the upper bound belongs to the range.
    const struct {
        smart_ptr<I_ENode> node;
        EPredKind kind;
        i32 result;
    } cases[] = {
        {MakeIsNull(Null(), false), kPredIsNull, 1},
        {MakeIsNull(Null(), true), kPredIsNull, 0},
        {MakeIsNull(Int(1), true), kPredIsNull, 1},
        {MakeBetween(Int(5), Int(1), Int(5), false), kPredBetween, 1},
        {MakeBetween(Int(5), Int(1), Int(5), true), kPredBetween, 0},
        {MakeIn(Int(3), Args({Int(1), Int(3)}), false), kPredIn, 1},
        {MakeIn(Int(3), Args({Int(1), Int(3)}), true), kPredIn, 0},
        {MakeIn(Int(2), Args({Int(1), Int(3)}), false), kPredIn, 0},
    };
    for (const auto& c : cases) {
        ENode_Pred* predicate = AsPredicate(c.node.get());
        ASSERT_NE(predicate, nullptr);
        EXPECT_EQ(predicate->get_PredKind(), c.kind);
        EXPECT_EQ(predicate->get_Long(0), c.result) << predicate->get_Name();
    }
}

TEST(PredicateFactories, InChecksItsOperandThenItsList) {
    // With both parts missing, the operand's error is the one thrown, so the operand is checked
    // before the list.
    const xException both = CaughtFrom([] { MakeIn(nullptr, nullptr, false); });
    EXPECT_EQ(both.get_ErrorCode(), err::kInOperandMissing);
    EXPECT_EQ(TextArg(both, 1), "In");
    // The error names the predicate "In" for the negated form too.
    const xException list = CaughtFrom([] { MakeIn(Int(1), nullptr, true); });
    EXPECT_EQ(list.get_ErrorCode(), err::kInListMissing);
    EXPECT_EQ(TextArg(list, 1), "In");
    // An object that is not a list is refused with the same code as a null one.
    const xException other = CaughtFrom([] { MakeIn(Int(1), smart_ptr<I_Unknown>(Int(2)), false); });
    EXPECT_EQ(other.get_ErrorCode(), err::kInListMissing);
}

}  // namespace
}  // namespace kor::test
