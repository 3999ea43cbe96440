/*
 * Checks NOT, AND, OR, the IS truth test and the predicate around a plain expression against
 * three-valued logic. The operands are leaves whose truth value a test can change between two
 * reads and which count their evaluations, so stale state and needless reads both show. Later
 * tests cover Prepare, which may put another node in an operand's place, and Simplify, which
 * returns a replacement or null when the node itself stays.
 */
#include "search/predicates/logical_predicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "expressions/support/expression_doubles.h"
#include "frame/error_codes.h"

namespace kor {
namespace {

using test::Int;
using test::Leaf;
using test::TestLeaf;

constexpr ETruth F = ETruth::kFalse;
constexpr ETruth T = ETruth::kTrue;
constexpr ETruth U = ETruth::kUnknown;
constexpr ETruth kAll[] = {F, T, U};

// A condition with a given truth value: 1, 0, or NULL for UNKNOWN.
smart_ptr<TestLeaf> Condition(ETruth truth, bool constant = false) {
    smart_ptr<TestLeaf> leaf = Leaf();
    leaf->number = truth == T ? 1 : 0;
    // UNKNOWN has the same number as FALSE, 0; the null flag alone tells them apart.
    leaf->null = truth == U;
    leaf->constant = constant;
    return leaf;
}

// Changes a leaf that predicates may already hold, so one tree can be read for several records.
// Whether the leaf counts as constant is left as it was.
void Set(TestLeaf& leaf, ETruth truth) {
    leaf.number = truth == T ? 1 : 0;
    leaf.null = truth == U;
}

// The order FALSE < UNKNOWN < TRUE: AND is the least operand, OR the greatest.
int Rank(ETruth t) { return t == F ? 0 : t == U ? 1 : 2; }
// Least(F, U) compares 0 <= 1 and gives F, the answer of FALSE AND UNKNOWN. Equal ranks mean equal
// values, so it doesn't matter which one a tie returns.
ETruth Least(ETruth a, ETruth b) { return Rank(a) <= Rank(b) ? a : b; }
ETruth Greatest(ETruth a, ETruth b) { return Rank(a) >= Rank(b) ? a : b; }

ETruth Read(I_ENode& predicate) { return EvaluateTruth(predicate, 0); }

smart_ptr<ArrayOfSmartPtrs<I_ENode>> Operands(std::initializer_list<smart_ptr<I_ENode>> nodes) {
    return test::Args(nodes);
}

TEST(NotPredicate, SwapsTrueAndFalseAndKeepsUnknown) {
    smart_ptr<TestLeaf> operand = Condition(U);
    auto negation = make_counted<ENode_Pred_Not>(operand);
    // UNKNOWN comes first and again after known values, so a null state that outlives its record,
    // or isn't set anew, shows up.
    const std::pair<ETruth, ETruth> cases[] = {{U, U}, {T, F}, {F, T}, {U, U}, {F, T}};
    for (auto [in, out] : cases) {
        Set(*operand, in);
        // A failure prints the rank: 0 for FALSE, 1 for UNKNOWN, 2 for TRUE.
        EXPECT_EQ(Read(*negation), out) << Rank(in);
    }
    EXPECT_EQ(negation->get_PredKind(), kPredNot);
    EXPECT_STREQ(negation->get_Name(), "NOT");
}

TEST(JunctionPredicates, FollowThreeValuedLogicInEitherOrder) {
    for (ETruth a : kAll) {
        for (ETruth b : kAll) {
            // Swapping puts a deciding operand first in one round and second in the other, so
            // neither place may be favoured.
            for (bool swapped : {false, true}) {
                auto first = Condition(swapped ? b : a);
                auto second = Condition(swapped ? a : b);
                auto both = make_counted<ENode_Pred_And>(Operands({first, second}));
                auto either = make_counted<ENode_Pred_Or>(Operands({first, second}));
                EXPECT_EQ(Read(*both), Least(a, b)) << Rank(a) << Rank(b) << swapped;
                EXPECT_EQ(Read(*either), Greatest(a, b)) << Rank(a) << Rank(b) << swapped;
            }
        }
    }
}

TEST(JunctionPredicates, RefuseMoreThan65535OperandsUnderTheirOwnNames) {
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> operands(new ArrayOfSmartPtrs<I_ENode>());
    // 65536 is one more than the limit named in the message. The list is built once and handed to
    // both predicates.
    for (u32 i = 0; i < 65536; ++i) operands->AddItem(Condition(T));
    for (bool isOr : {false, true}) {
        // Nothing is prepared or evaluated here, so the refusal has to come from the constructor.
        const xException e = test::CaughtFrom([&] {
            if (isOr)
                make_counted<ENode_Pred_Or>(operands);
            else
                make_counted<ENode_Pred_And>(operands);
        });
        EXPECT_EQ(e.get_ErrorCode(), err::kTooManyArguments);
        // The message carries the name in the same spelling as get_Name gives it, mixed case for
        // "Or" and capitals for "AND".
        EXPECT_EQ(test::TextArg(e, 1), isOr ? "Or" : "AND");
        EXPECT_EQ(test::TextArg(e, 2), "65535");
    }
}

TEST(JunctionPredicates, LookPastUnknownOperandsAndClearAnEarlierUnknown) {
    auto a = Condition(U);
    auto b = Condition(T);
    auto c = Condition(F);
    auto both = make_counted<ENode_Pred_And>(Operands({a, b, c}));
    auto either = make_counted<ENode_Pred_Or>(Operands({a, c, b}));
    // The AND meets UNKNOWN, TRUE, FALSE in this order. The leading UNKNOWN settles nothing,
    // because the FALSE at the end outweighs it; in the OR the last TRUE does the same.
    EXPECT_EQ(Read(*both), F);
    EXPECT_EQ(Read(*either), T);

    // With b TRUE already, all three operands are now TRUE, and the UNKNOWN met in the read before
    // must leave no trace.
    Set(*a, T);
    Set(*c, T);
    EXPECT_EQ(Read(*both), T);
    EXPECT_FALSE(both->IsNull());
}

TEST(JunctionPredicates, StopAtTheDecidingOperand) {
    auto decides = Condition(F);
    auto rest = Condition(T);
    auto both = make_counted<ENode_Pred_And>(Operands({decides, rest}));
    EXPECT_EQ(Read(*both), F);
    // A count of 0 shows that the operand behind the deciding one wasn't read at all, which a
    // right answer alone wouldn't prove.
    EXPECT_EQ(rest->evaluations, 0);

    Set(*decides, T);
    auto either = make_counted<ENode_Pred_Or>(Operands({decides, rest}));
    EXPECT_EQ(Read(*either), T);
    EXPECT_EQ(rest->evaluations, 0);
    EXPECT_STREQ(both->get_Name(), "AND");
    EXPECT_STREQ(either->get_Name(), "Or");
}

// The truth node of "x IS [NOT] v", with `nots` NOTs around the literal.
smart_ptr<I_ENode> TruthNode(ETruth value, int nots) {
    const i32 stored = value == T   ? ENode_Truth_Value::kTrue
                       : value == F ? ENode_Truth_Value::kFalse
                                    : ENode_Truth_Value::kUnknown;
    smart_ptr<I_ENode> node(new ENode_Truth_Value(stored));
    // Wraps from the inside out: two rounds give NOT (NOT value), which asks for the plain value
    // again.
    for (int i = 0; i < nots; ++i) node = smart_ptr<I_ENode>(new ENode_Pred_Not(node));
    return node;
}

TEST(TruthTest, HoldsExactlyWhenTheTruthValueMatchesAndNeverIsUnknown) {
    for (bool prepared : {false, true}) {
        for (ETruth tested : kAll) {
            for (ETruth value : kAll) {
                for (int nots : {0, 1, 2}) {
                    auto x = Condition(tested);
                    auto test = make_counted<ENode_Pred_Test>(x, TruthNode(value, nots));
                    if (prepared) test->Prepare(nullptr);
                    // Each NOT turns the outcome of the test around, not the literal. For UNKNOWN
                    // IS NOT UNKNOWN, (U == U) is true, and true != true gives 0; negating the
                    // literal by three-valued logic would leave it UNKNOWN and give 1.
                    const bool holds = (tested == value) != (nots % 2 == 1);
                    EXPECT_EQ(test->get_Long(0), holds ? 1 : 0) << prepared << Rank(tested) << Rank(value) << nots;
                    EXPECT_FALSE(test->IsNull());
                }
            }
        }
    }
}

TEST(TruthTest, FollowsItsTestedConditionFromRecordToRecord) {
    auto x = Condition(U);
    auto isNotTrue = make_counted<ENode_Pred_Test>(x, TruthNode(T, 1));
    isNotTrue->Prepare(nullptr);
    // For IS NOT TRUE an UNKNOWN operand counts as a hit, so U gives 1 just as F does, and T alone
    // gives 0.
    const std::pair<ETruth, i32> records[] = {{U, 1}, {T, 0}, {F, 1}, {U, 1}};
    for (auto [truth, result] : records) {
        Set(*x, truth);
        EXPECT_EQ(isNotTrue->get_Long(0), result) << Rank(truth);
    }
}

TEST(TruthTest, IsConstantOnlyOncePreparedOverAConstantCondition) {
    auto constant = make_counted<ENode_Pred_Test>(Condition(T, true), TruthNode(F, 0));
    // A constant operand isn't enough by itself: the answer changes from no to yes through
    // Prepare.
    EXPECT_FALSE(constant->IsConstant());
    constant->Prepare(nullptr);
    EXPECT_TRUE(constant->IsConstant());

    auto varying = make_counted<ENode_Pred_Test>(Condition(T), TruthNode(F, 0));
    varying->Prepare(nullptr);
    EXPECT_FALSE(varying->IsConstant());
}

// A node that `Prepare` replaces by another.
class Unresolved final : public ENode {
public:
    explicit Unresolved(smart_ptr<I_ENode> resolved) : ENode(kNodeOther), resolved(std::move(resolved)) {}
    // Whoever prepares this node must keep the returned one in its place; a parent that dropped
    // the result would go on evaluating the placeholder.
    smart_ptr<I_ENode> Prepare(Environment*) override { return resolved; }
    smart_ptr<I_ENode> resolved;
};

TEST(TruthTest, ReachesItsTestedConditionThroughTreeWalksAndEvaluatesThePreparedOne) {
    auto x = Condition(F);
    // The index is put on the resolved leaf and not on the placeholder, so the 3 read from the
    // test further down has to come from the operand in use after Prepare.
    x->put_JoinIndex(3);
    auto test = make_counted<ENode_Pred_Test>(smart_ptr<I_ENode>(new Unresolved(x)), TruthNode(F, 0));
    EXPECT_EQ(test->get_ChildCount(), 2u);
    test->Prepare(nullptr);
    EXPECT_EQ(test->get_Tested(), smart_ptr<I_ENode>(x));
    EXPECT_EQ(test->get_JoinIndex(), 3u);
    EXPECT_EQ(test->get_Long(0), 1);
    // One get_Long reads the operand once, and it reads the prepared leaf.
    EXPECT_EQ(x->evaluations, 1);
}

TEST(ExpressionPredicate, IsTrueForAnyNonZeroValueAndUnknownForNull) {
    struct Case {
        smart_ptr<I_ENode> expression;
        ETruth truth;
    };
    auto null = Leaf();
    null->null = true;
    // 1 << 32 has only zeros in its low 32 bits, so a read narrowed to 32 bits would call it
    // FALSE. In the same way 0.5 would become 0 if it were cut to an integer before the
    // comparison.
    const Case cases[] = {
        {Int(5), T}, {Int(0), F}, {Int(i64{1} << 32), T}, {test::Dbl(0.5), T}, {test::Dbl(0.0), F}, {null, U},
    };
    for (const Case& c : cases) {
        auto predicate = make_counted<ENode_Pred_Expr>(c.expression);
        EXPECT_EQ(Read(*predicate), c.truth) << test::TextOf(*c.expression);
    }
}

TEST(ExpressionPredicate, EvaluatesThePreparedExpressionAndSimplifiesToIt) {
    auto prepared = Condition(T);
    auto predicate = make_counted<ENode_Pred_Expr>(smart_ptr<I_ENode>(new Unresolved(prepared)));
    predicate->Prepare(nullptr);
    EXPECT_EQ(Read(*predicate), T);
    EXPECT_EQ(prepared->evaluations, 1);
    // The wrapper gives way to the node that Prepare supplied, not to the one passed to the
    // constructor.
    EXPECT_EQ(predicate->Simplify(), smart_ptr<I_ENode>(prepared));
}

i64 LiteralValue(const smart_ptr<I_ENode>& node) {
    EXPECT_TRUE(node);
    // EXPECT_TRUE records a failure but runs on, so null must be caught before the calls below.
    // The -1 differs from both 0 and 1, the values the callers expect.
    if (!node) return -1;
    EXPECT_EQ(node->get_NodeKind(), kNodeIntConst);
    return node->get_LLong(0);
}

TEST(JunctionSimplify, FoldsConstantOperands) {
    auto c = Condition(T);
    // A constant TRUE decides the OR whatever c holds, so the whole junction becomes the literal
    // 1; a constant FALSE does the same for the AND, with 0.
    EXPECT_EQ(LiteralValue(make_counted<ENode_Pred_Or>(Operands({Condition(T, true), c}))->Simplify()), 1);
    EXPECT_EQ(LiteralValue(make_counted<ENode_Pred_And>(Operands({c, Condition(F, true)}))->Simplify()), 0);
    // TRUE changes nothing in an AND and is dropped. One operand is left, and it is returned as
    // the same node, without a junction around it.
    EXPECT_EQ(make_counted<ENode_Pred_And>(Operands({Condition(T, true), c}))->Simplify(), smart_ptr<I_ENode>(c));
    EXPECT_EQ(make_counted<ENode_Pred_Or>(Operands({Condition(F, true), c}))->Simplify(), smart_ptr<I_ENode>(c));
    // When every operand drops out, the neutral value remains: 1 for AND, 0 for OR.
    EXPECT_EQ(
        LiteralValue(make_counted<ENode_Pred_And>(Operands({Condition(T, true), Condition(T, true)}))->Simplify()), 1);
    EXPECT_EQ(LiteralValue(make_counted<ENode_Pred_Or>(Operands({Condition(F, true), Condition(F, true)}))->Simplify()),
              0);
}

TEST(JunctionSimplify, KeepsAnUnknownConstantWhichStillDecidesTheResult) {
    auto c = Condition(T);
    auto both = make_counted<ENode_Pred_And>(Operands({Condition(U, true), c}));
    // UNKNOWN can neither be dropped nor decide the AND: with c TRUE the answer is UNKNOWN instead
    // of TRUE, and with c FALSE it is FALSE. So null comes back and both operands stay.
    EXPECT_FALSE(both->Simplify());
    ASSERT_EQ(both->get_ArgumentCount(), 2u);
    EXPECT_EQ(Read(*both), U);
    Set(*c, F);
    EXPECT_EQ(Read(*both), F);
}

TEST(JunctionSimplify, UnpacksNestedJunctionsOfTheSameKindOnly) {
    auto c = Condition(T), d = Condition(T), e = Condition(T), f = Condition(T);
    auto inner = make_counted<ENode_Pred_And>(Operands({e, f}));
    auto middle = make_counted<ENode_Pred_And>(Operands({d, inner}));
    auto both = make_counted<ENode_Pred_And>(Operands({c, middle}));
    // The result isn't needed, because the junction takes the nested operands into its own list in
    // place, through both levels of nesting.
    both->Simplify();
    std::vector<I_ENode*> operands;
    for (u32 i = 1; i <= both->get_ChildCount(); ++i) operands.push_back(both->get_Child(i).get());
    std::vector<I_ENode*> expected{c.get(), d.get(), e.get(), f.get()};
    // Both lists are sorted by address, so the test checks which operands are there and leaves
    // their order open.
    std::sort(operands.begin(), operands.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(operands, expected);

    // Taking d and e out of the inner AND would change the meaning: with c and e FALSE and d TRUE,
    // c OR (d AND e) is FALSE, but c OR d OR e is TRUE.
    auto either = make_counted<ENode_Pred_Or>(Operands({c, make_counted<ENode_Pred_And>(Operands({d, e}))}));
    either->Simplify();
    EXPECT_EQ(either->get_ChildCount(), 2u);
}

}  // namespace
}  // namespace kor
