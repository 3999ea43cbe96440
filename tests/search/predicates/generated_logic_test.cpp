// Random trees of NOT, AND, OR and IS tests over conditions with changing truth values, against
// a model of three-valued logic written from its tables.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "expressions/support/expression_doubles.h"
#include "search/predicates/logical_predicates.h"

namespace kor {
namespace {

using test::TestLeaf;

constexpr ETruth F = ETruth::kFalse;
constexpr ETruth T = ETruth::kTrue;
constexpr ETruth U = ETruth::kUnknown;

ETruth Not(ETruth a) { return a == U ? U : a == T ? F : T; }
// FALSE is asked for before UNKNOWN, because it decides an AND alone: And(U, F) is F. With the two
// checks swapped it would come out as U.
ETruth And(ETruth a, ETruth b) { return a == F || b == F ? F : a == U || b == U ? U : T; }
// By De Morgan's law, so only And needs its own table: Or(U, T) is Not(And(U, F)), that is Not(F),
// which is T.
ETruth Or(ETruth a, ETruth b) { return Not(And(Not(a), Not(b))); }

// A condition and its model side by side.
struct Generated {
    smart_ptr<I_ENode> node;
    // Takes the truth values in the order of Generator::leaves, as Assign returns them, and
    // computes the answer without touching the nodes.
    std::function<ETruth(const std::vector<ETruth>&)> model;
};

// The leaves must be filled in before Make runs, because Pick needs at least one to choose from.
// All choices come from one random stream, so the same seed with the same number of leaves and the
// same calls gives the same tree and the same records.
class Generator {
public:
    explicit Generator(u32 seed) : mRandom(seed) {}

    std::vector<smart_ptr<TestLeaf>> leaves;

    Generated Make(int depth) {
        // At depth 0 just the cases 0 to 2 remain, which are leaves, so the recursion ends. Above
        // that, 3 is NOT, 4 an IS test, 5 falls to the default as AND, and 6 and 7 give OR.
        const int choice = depth == 0 ? Pick(3) : Pick(8);
        switch (choice) {
            case 0:
            case 1: {
                // The same leaf may be picked at several places of a tree. The model then reads
                // the same index at each of them, so both sides still agree.
                const size_t index = Pick(static_cast<int>(leaves.size()));
                return {leaves[index], [index](const std::vector<ETruth>& values) { return values[index]; }};
            }
            case 2: {
                const ETruth value = kTruths[Pick(3)];
                auto leaf = test::Leaf();
                // This leaf isn't added to `leaves`, so Assign leaves it alone and its value can
                // be fixed in the model. Being marked constant, it gives Simplify something to
                // fold.
                leaf->constant = true;
                leaf->number = value == T ? 1 : 0;
                leaf->null = value == U;
                return {leaf, [value](const std::vector<ETruth>&) { return value; }};
            }
            case 3: {
                Generated operand = Make(depth - 1);
                return {smart_ptr<I_ENode>(new ENode_Pred_Not(operand.node)),
                        [m = operand.model](const std::vector<ETruth>& v) { return Not(m(v)); }};
            }
            case 4: {
                Generated tested = Make(depth - 1);
                const ETruth value = kTruths[Pick(3)];
                const bool negated = Pick(2) == 1;
                smart_ptr<I_ENode> truth(new ENode_Truth_Value(value == T   ? ENode_Truth_Value::kTrue
                                                               : value == F ? ENode_Truth_Value::kFalse
                                                                            : ENode_Truth_Value::kUnknown));
                if (negated) truth = smart_ptr<I_ENode>(new ENode_Pred_Not(truth));
                return {smart_ptr<I_ENode>(new ENode_Pred_Test(tested.node, truth)),
                        [m = tested.model, value, negated](const std::vector<ETruth>& v) {
                            // Comparing gives a plain yes or no, so the answer is never UNKNOWN.
                            // For IS NOT TRUE over an UNKNOWN operand, (U == T) is false, and
                            // false != true gives T.
                            return (m(v) == value) != negated ? T : F;
                        }};
            }
            default: {
                const bool isOr = choice >= 6;
                // Two or three operands, so models[0] below exists in every junction.
                const int count = 2 + Pick(2);
                smart_ptr<ArrayOfSmartPtrs<I_ENode>> operands(new ArrayOfSmartPtrs<I_ENode>());
                std::vector<std::function<ETruth(const std::vector<ETruth>&)>> models;
                for (int i = 0; i < count; ++i) {
                    Generated operand = Make(depth - 1);
                    operands->AddItem(operand.node);
                    models.push_back(operand.model);
                }
                smart_ptr<I_ENode> node = isOr ? smart_ptr<I_ENode>(new ENode_Pred_Or(operands))
                                               : smart_ptr<I_ENode>(new ENode_Pred_And(operands));
                return {node, [models, isOr](const std::vector<ETruth>& v) {
                            // The model goes through all operands without stopping early, so a
                            // short cut taken by the predicate is checked against the full
                            // computation.
                            ETruth result = models[0](v);
                            for (size_t i = 1; i < models.size(); ++i)
                                result = isOr ? Or(result, models[i](v)) : And(result, models[i](v));
                            return result;
                        }};
            }
        }
    }

    // Changes the leaves in place, so a tree built earlier sees the next record without being
    // rebuilt. UNKNOWN is stored as number 0 with the null flag set.
    std::vector<ETruth> Assign() {
        std::vector<ETruth> values;
        for (const smart_ptr<TestLeaf>& leaf : leaves) {
            const ETruth value = kTruths[Pick(3)];
            leaf->number = value == T ? 1 : 0;
            leaf->null = value == U;
            values.push_back(value);
        }
        return values;
    }

private:
    static constexpr ETruth kTruths[] = {F, T, U};
    // Both bounds of the distribution are inclusive: Pick(3) gives 0, 1 or 2.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
    std::mt19937 mRandom;
};

TEST(GeneratedLogic, EvaluationFollowsThreeValuedLogicFromRecordToRecord) {
    for (u32 seed = 1; seed <= 300; ++seed) {
        Generator generator(seed);
        for (int i = 0; i < 4; ++i) generator.leaves.push_back(test::Leaf());
        const Generated condition = generator.Make(4);
        // Trees of even seeds are evaluated after Prepare, those of odd seeds without it; both
        // have to give the model's answer.
        if (seed % 2 == 0) condition.node->Prepare(nullptr);
        // Twelve records run over the same tree, so an answer or null state left over from an
        // earlier record would show.
        for (int record = 0; record < 12; ++record) {
            const std::vector<ETruth> values = generator.Assign();
            ASSERT_EQ(EvaluateTruth(*condition.node, 0), condition.model(values)) << "seed " << seed;
        }
    }
}

TEST(GeneratedLogic, SimplifyingKeepsEveryAnswer) {
    for (u32 seed = 1; seed <= 300; ++seed) {
        // The same tree twice: one as written, one simplified.
        Generator first(seed), second(seed);
        for (int i = 0; i < 4; ++i) {
            first.leaves.push_back(test::Leaf());
            second.leaves.push_back(test::Leaf());
        }
        const Generated written = first.Make(4);
        smart_ptr<I_ENode> simplified = second.Make(4).node;
        // A null result means that the root stays, though its operands may have changed in place,
        // so the old root is evaluated then.
        if (smart_ptr<I_ENode> replacement = simplified->Simplify()) simplified = replacement;
        for (int record = 0; record < 12; ++record) {
            const std::vector<ETruth> values = first.Assign();
            // Both generators have made the same draws so far, so this gives the second set of
            // leaves the values just given to the first. Without it the simplified tree would be
            // read with other values than the model.
            second.Assign();
            ASSERT_EQ(EvaluateTruth(*simplified, 0), written.model(values)) << "seed " << seed;
        }
    }
}

}  // namespace
}  // namespace kor
