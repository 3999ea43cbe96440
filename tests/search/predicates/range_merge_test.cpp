/*
 * Checks how an AND simplifies several comparisons of one field with constants into a single
 * range. The helpers build fields from a list of values, comparisons on them and the AND itself.
 * One test compares the truth of the simplified and the untouched tree on each record, another
 * inspects the shape of the merged tree, and the last covers ranges that cannot be met. `Simplify`
 * may rewrite the AND in place, so a tree that serves as reference must be built separately.
 */
#include <gtest/gtest.h>

#include <vector>

#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/expression_doubles.h"
#include "kshared/values/value_factory.h"
#include "search/predicates/comparisons.h"
#include "search/predicates/logical_predicates.h"
#include "search/support/field_double.h"

namespace kor {
namespace {

using test::Int;
using test::ModelField;

// Because this number marks NULL, -1 cannot be used as a real value in a list given to `FieldOf`.
constexpr i64 kNull = -1;  // how the value table below writes NULL

// One 64-bit integer field whose records 1, 2, ... hold the given values. Field leaves
// borrow their field, so a test keeps it.
smart_ptr<ModelField> FieldOf(const std::vector<i64>& values, bool nullable = true) {
    smart_ptr<ModelField> field(new ModelField(internal::CreateValue(kTypeLLong, kValueNullable), 100));
    // The fold to false in the last test depends on this flag: the value object is created as
    // nullable in either case.
    field->nullable = nullable;
    // Record numbers start at 1, so `values[0]` belongs to record 1. An entry equal to `kNull` is
    // skipped, and its record is never written.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != kNull) field->Put(static_cast<RecID>(i + 1), values[i]);
    return field;
}

// Each call makes a new leaf, so two comparisons on one field share the field but not the node.
smart_ptr<I_ENode> Leaf(const smart_ptr<ModelField>& field) { return MakeTypedFieldNode(field, kAliasNone); }

// The field becomes child 1 and the constant child 2, which is where the tests below read the
// bound.
smart_ptr<I_ENode> Cmp(const smart_ptr<ModelField>& field, EPredKind kind, i64 bound) {
    return MakeComparison(Leaf(field), Int(bound), kind);
}

smart_ptr<ENode_Pred_And> And(std::initializer_list<smart_ptr<I_ENode>> operands) {
    return make_counted<ENode_Pred_And>(test::Args(operands));
}

// The tree that `Simplify` leaves standing.
smart_ptr<I_ENode> Simplified(const smart_ptr<ENode_Pred_And>& condition) {
    // An empty result means that the AND itself stays, not that it is unchanged: its operands may
    // have been merged already.
    smart_ptr<I_ENode> replacement = condition->Simplify();
    return replacement ? replacement : smart_ptr<I_ENode>(condition);
}

// Holds values on and beside the bounds used below. The large ones have 32 zero low bits, or just
// a 1 there, so a merge that cut 2^33 to 32 bits would treat it as 0 and give other results.
const std::vector<i64> kValues = {kNull, 0, 2, 3, 5, 6, 7, 10, 11, i64{1} << 33, (i64{1} << 33) + 1, i64{1} << 34};

TEST(AndRangeMerge, GivesTheSameTruthOnEveryRecordNullsIncluded) {
    // Both fields hold equal values on each record, so f and g are NULL together on record 1.
    const smart_ptr<ModelField> fields[] = {FieldOf(kValues), FieldOf(kValues)};
    struct Term {
        int field;  // 0 is f, 1 is g
        EPredKind kind;
        i64 bound;
    };
    constexpr i64 k33 = i64{1} << 33;
    const struct {
        const char* text;
        std::vector<Term> terms;
    } cases[] = {
        {"f > 5 AND f <= 10", {{0, kPredGreater, 5}, {0, kPredLessEqual, 10}}},
        {"f <> 5 AND f > 0", {{0, kPredNotEqual, 5}, {0, kPredGreater, 0}}},
        {"f > 5 AND f < 3", {{0, kPredGreater, 5}, {0, kPredLess, 3}}},
        {"f >= 3 AND f <= 3", {{0, kPredGreaterEqual, 3}, {0, kPredLessEqual, 3}}},
        {"f > 2 AND f > 7 AND g < 6", {{0, kPredGreater, 2}, {0, kPredGreater, 7}, {1, kPredLess, 6}}},
        {"f > 2^33 AND f < 2^34", {{0, kPredGreater, k33}, {0, kPredLess, 2 * k33}}},
    };
    for (const auto& c : cases) {
        // Called twice per case, since simplifying changes the tree and the written form must
        // remain as a reference.
        const auto build = [&] {
            auto condition = make_counted<ENode_Pred_And>();
            for (const Term& t : c.terms) condition->AddArgument(Cmp(fields[t.field], t.kind, t.bound));
            return condition;
        };
        const smart_ptr<I_ENode> written = build();
        const smart_ptr<I_ENode> simplified = Simplified(build());
        for (RecID rec = 1; rec <= kValues.size(); ++rec)
            EXPECT_EQ(EvaluateTruth(*simplified, rec), EvaluateTruth(*written, rec))
                << c.text << " on " << kValues[rec - 1];
    }
}

TEST(AndRangeMerge, MakesTheComparisonsOfTheMergedRange) {
    const smart_ptr<ModelField> f = FieldOf(kValues);
    const smart_ptr<ModelField> other = FieldOf(kValues);
    const smart_ptr<I_ENode> g = Cmp(other, kPredEqual, 1);
    // Four operands become two. Of the lower bounds 5 and 2 the tighter 5 survives, `g` moves to
    // the front as the same node, and the range f > 5 AND f <= 10 follows as a nested AND.
    auto condition = And({Cmp(f, kPredGreater, 5), g, Cmp(f, kPredLessEqual, 10), Cmp(f, kPredGreater, 2)});
    EXPECT_FALSE(condition->Simplify());
    ASSERT_EQ(condition->get_ChildCount(), 2u);
    EXPECT_EQ(condition->get_Child(1), g);
    ENode_Pred* range = AsPredicate(condition->get_Child(2).get());
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->get_PredKind(), kPredAnd);
    ENode_Pred* low = AsPredicate(range->get_Child(1).get());
    ENode_Pred* high = AsPredicate(range->get_Child(2).get());
    ASSERT_TRUE(low && high);
    EXPECT_EQ(low->get_PredKind(), kPredGreater);
    EXPECT_EQ(low->get_Child(2)->get_LLong(0), 5);
    EXPECT_EQ(high->get_PredKind(), kPredLessEqual);
    EXPECT_EQ(high->get_Child(2)->get_LLong(0), 10);

    // Two lower bounds leave one comparison, f > 7. An AND around a single operand is pointless,
    // so that comparison is returned as the replacement.
    auto single = And({Cmp(f, kPredGreater, 2), Cmp(f, kPredGreater, 7)});
    const smart_ptr<I_ENode> alone = single->Simplify();
    ASSERT_TRUE(alone);
    EXPECT_EQ(AsPredicate(alone.get())->get_PredKind(), kPredGreater);
    EXPECT_EQ(alone->get_Child(2)->get_LLong(0), 7);
}

TEST(AndRangeMerge, FoldsDisjointRangesToFalseOnlyWhereNoNullCanOccur) {
    const smart_ptr<ModelField> required = FieldOf({1, 2}, false);
    // No number is both above 5 and below 3, and without NULLs the answer is a plain false,
    // returned as the integer constant 0.
    const smart_ptr<I_ENode> folded = And({Cmp(required, kPredGreater, 5), Cmp(required, kPredLess, 3)})->Simplify();
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->get_NodeKind(), kNodeIntConst);
    EXPECT_EQ(folded->get_LLong(0), 0);

    const smart_ptr<ModelField> nullable = FieldOf({kNull});
    auto kept = And({Cmp(nullable, kPredGreater, 5), Cmp(nullable, kPredLess, 3)});
    // For a NULL the two comparisons are UNKNOWN rather than false, so the contradiction has to
    // stay as it was written.
    EXPECT_FALSE(kept->Simplify());
    EXPECT_EQ(kept->get_ChildCount(), 2u);
}

}  // namespace
}  // namespace kor
