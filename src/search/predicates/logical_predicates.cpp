#include "search/predicates/logical_predicates.h"

#include <map>
#include <tuple>
#include <vector>

#include "expressions/constants.h"
#include "expressions/fields/field_node.h"
#include "expressions/variables/const_from_value.h"
#include "kor/field.h"
#include "kshared/values/range.h"
#include "search/predicates/comparisons.h"

namespace kor {

ETruth EvaluateTruth(I_ENode& condition, RecID recID) {
    if (condition.get_Long(recID) != 0) return ETruth::kTrue;
    return condition.IsNull() ? ETruth::kUnknown : ETruth::kFalse;
}

// NOT

i32 ENode_Pred_Not::get_Long(RecID recID) {
    // Made empty by the function registry, a NOT has its operand once it is handed one.
    if (get_ArgumentCount() == 0) return NullResult<i32>();
    ETruth truth = EvaluateTruth(Argument(1), recID);
    if (truth != ETruth::kUnknown) truth = truth == ETruth::kTrue ? ETruth::kFalse : ETruth::kTrue;
    return TruthResult(truth, mIsNull);
}

// AND, OR

i32 ENode_Pred_Junction::get_Long(RecID recID) {
    const ETruth deciding = mIsOr ? ETruth::kTrue : ETruth::kFalse;
    bool unknown = false;
    const u32 count = get_ArgumentCount();
    for (u32 i = 1; i <= count; ++i) {
        const ETruth truth = EvaluateTruth(Argument(i), recID);
        if (truth == deciding) return TruthResult(deciding, mIsNull);
        unknown = unknown || truth == ETruth::kUnknown;
    }
    return TruthResult(unknown ? ETruth::kUnknown : (mIsOr ? ETruth::kFalse : ETruth::kTrue), mIsNull);
}

MergeRule ENode_Pred_Junction::get_MergeRule() {
    return {EMergeFamily::kPredicate, static_cast<u32>(mIsOr ? kPredOr : kPredAnd), EMergePlaces::kAnywhere};
}

smart_ptr<I_ENode> ENode_Pred_Junction::Simplify() {
    for (u32 i = 1; i <= get_ArgumentCount(); ++i)
        if (smart_ptr<I_ENode> replacement = Argument(i).Simplify()) put_Argument(i, std::move(replacement));

    // A constant operand with the deciding value decides the whole; one with the other known
    // value changes nothing and goes. An UNKNOWN constant stays: it still decides between
    // UNKNOWN and the other value.
    const ETruth deciding = mIsOr ? ETruth::kTrue : ETruth::kFalse;
    for (u32 i = 1; i <= get_ArgumentCount();) {
        I_ENode& operand = Argument(i);
        if (!operand.IsConstant()) {
            ++i;
            continue;
        }
        const ETruth truth = EvaluateTruth(operand, 0);
        if (truth == deciding) return smart_ptr<I_ENode>(new ENode_Int(mIsOr ? 1 : 0));
        if (truth == ETruth::kUnknown) {
            ++i;
            continue;
        }
        RemoveArgument(i);
    }
    if (get_ArgumentCount() == 0) return smart_ptr<I_ENode>(new ENode_Int(mIsOr ? 0 : 1));
    if (get_ArgumentCount() == 1) return get_Child(1);
    FlattenNested();
    return mIsOr ? nullptr : MergeRanges();
}

namespace {

// The field leaf among the operands of `comparison` that reads `field`, or null.
ENode_Field* LeafOf(I_ENode& comparison, const I_Field* field) {
    const u32 count = comparison.get_ChildCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_ENode> operand = comparison.get_Child(i);
        auto* leaf = dynamic_cast<ENode_Field*>(operand.get());
        if (leaf != nullptr && leaf->get_Field().get() == field) return leaf;
    }
    return nullptr;
}

// The condition that `leaf` lies in `range`: one comparison, or an AND of the two bounds.
// Null when a bound has no constant.
smart_ptr<I_ENode> RangeCondition(const smart_ptr<I_ENode>& leaf, const Range& range) {
    const smart_ptr<I_Value>& low = range.get_LeftValue();
    const smart_ptr<I_Value>& high = range.get_RightValue();
    const smart_ptr<I_ENode> lowNode = low ? MakeConstFromValue2(low) : nullptr;
    const smart_ptr<I_ENode> highNode = high ? MakeConstFromValue2(high) : nullptr;
    if ((low && !lowNode) || (high && !highNode) || (!low && !high)) return nullptr;
    const i32 lowCode = range.get_IsLeftInclusive() ? kPredGreaterEqual : kPredGreater;
    const i32 highCode = range.get_IsRightInclusive() ? kPredLessEqual : kPredLess;
    if (low && high) {
        if (low->Compare(*high) == 0) return MakeComparison(leaf, lowNode, kPredEqual);
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> bounds(new ArrayOfSmartPtrs<I_ENode>(2));
        bounds->AddItem(MakeComparison(leaf, lowNode, lowCode));
        bounds->AddItem(MakeComparison(leaf, highNode, highCode));
        return smart_ptr<I_ENode>(new ENode_Pred_And(bounds));
    }
    return low ? MakeComparison(leaf, lowNode, lowCode) : MakeComparison(leaf, highNode, highCode);
}

}  // namespace

smart_ptr<I_ENode> ENode_Pred_Junction::MergeRanges() {
    // Operands over one leaf: the same field, the same table of the FROM list and the same
    // trigger alias; two leaves of one field in a self-join are different columns.
    using LeafKey = std::tuple<const I_Field*, u32, u32>;
    struct Group {
        smart_ptr<I_ENode> leaf;
        std::vector<u32> positions;
        smart_ptr<RangeList> ranges;
        bool disjoint = false;  // no value satisfies all: left as written, for the NULLs
    };
    std::map<LeafKey, Group> groups;
    const u32 count = get_ArgumentCount();
    for (u32 i = 1; i <= count; ++i) {
        I_ENode& operand = Argument(i);
        const smart_ptr<I_Field> field = operand.FindField();
        if (!field) continue;
        ENode_Field* leaf = LeafOf(operand, field.get());
        if (leaf == nullptr) continue;
        smart_ptr<RangeList> ranges = operand.BuildRanges();
        if (!ranges) continue;
        Group& group = groups[{field.get(), leaf->get_JoinIndex(), leaf->get_TriggerAlias()}];
        if (group.disjoint) continue;
        if (!group.leaf) group.leaf = smart_ptr<I_ENode>(leaf);
        group.positions.push_back(i);
        group.ranges = group.ranges ? DoIntersection(*group.ranges, *ranges) : ranges;
        if (group.ranges) continue;
        // No value lies in every range: FALSE, unless a NULL makes every operand UNKNOWN.
        const smart_ptr<I_FieldEx> fieldEx = query_interface<I_FieldEx>(field);
        if (fieldEx && !fieldEx->get_Nullable()) return smart_ptr<I_ENode>(new ENode_Int(0));
        group.disjoint = true;
    }
    std::vector<bool> merged(count + 1, false);
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> fresh(new ArrayOfSmartPtrs<I_ENode>());
    for (auto& [key, group] : groups) {
        if (group.positions.size() < 2 || group.disjoint) continue;
        // Several ranges (from <>) are alternatives: an OR of their conditions.
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> alternatives(new ArrayOfSmartPtrs<I_ENode>());
        for (const smart_ptr<Range>& range : *group.ranges) {
            if (range->get_IsEmpty()) continue;
            smart_ptr<I_ENode> condition = RangeCondition(group.leaf, *range);
            if (!condition) {
                alternatives = nullptr;
                break;
            }
            alternatives->AddItem(condition);
        }
        if (!alternatives || alternatives->get_Count() == 0) continue;
        fresh->AddItem(alternatives->get_Count() == 1 ? alternatives->get_Item(1)
                                                      : smart_ptr<I_ENode>(new ENode_Pred_Or(alternatives)));
        for (u32 position : group.positions) merged[position] = true;
    }
    if (fresh->get_Count() == 0) return nullptr;
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> kept(new ArrayOfSmartPtrs<I_ENode>());
    for (u32 i = 1; i <= count; ++i)
        if (!merged[i]) kept->AddItem(get_Child(i));
    for (const smart_ptr<I_ENode>& condition : *fresh) kept->AddItem(condition);
    if (kept->get_Count() == 1) return kept->get_Item(1);
    put_Arguments(kept);
    return nullptr;
}

// IS tests

ENode_Pred_Test::ENode_Pred_Test(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> truth)
    : ENode_Pred(std::move(tested), std::move(truth)) {
    put_Name("IS");
    put_Limits(2, 2);
}

void ENode_Pred_Test::ResolveTruth(bool fix) {
    mNegated = false;
    smart_ptr<I_ENode> truth = get_Child(2);
    while (truth) {
        auto* negation = dynamic_cast<ENode_Pred_Not*>(truth.get());
        if (negation == nullptr || negation->get_ArgumentCount() != 1) break;
        mNegated = !mNegated;
        truth = negation->get_Child(1);
    }
    mTruthValue = std::move(truth);
    mTruthFixed = fix && mTruthValue && mTruthValue->IsConstant();
    if (mTruthFixed) mFixedTruth = EvaluateTruth(*mTruthValue, 0);
    mResolved = mTruthValue != nullptr;
}

bool ENode_Pred_Test::IsConstant() { return mTruthFixed && Argument(1).IsConstant(); }

i32 ENode_Pred_Test::get_Long(RecID recID) {
    if (!mResolved) ResolveTruth(false);
    if (!mResolved || get_ArgumentCount() != 2) return NullResult<i32>();
    const ETruth tested = EvaluateTruth(Argument(1), recID);
    const ETruth wanted = mTruthFixed ? mFixedTruth : EvaluateTruth(*mTruthValue, recID);
    mIsNull = false;
    return (tested == wanted) != mNegated ? 1 : 0;
}

smart_ptr<I_ENode> ENode_Pred_Test::Prepare(Environment* environment) {
    mResolved = false;
    mTruthFixed = false;
    smart_ptr<I_ENode> replacement = ENode_Pred::Prepare(environment);
    ResolveTruth(true);
    return replacement;
}

void ENode_Pred_Test::RemoveArgument(u32 position) {
    ENode_Pred::RemoveArgument(position);
    mResolved = mTruthFixed = false;
}

void ENode_Pred_Test::put_Argument(u32 position, smart_ptr<I_ENode> argument) {
    ENode_Pred::put_Argument(position, std::move(argument));
    mResolved = mTruthFixed = false;
}

void ENode_Pred_Test::AddArgument(smart_ptr<I_ENode> argument) {
    ENode_Pred::AddArgument(std::move(argument));
    mResolved = mTruthFixed = false;
}

// Expression as a condition

i32 ENode_Pred_Expr::get_Long(RecID recID) {
    if (get_ArgumentCount() == 0) return NullResult<i32>();
    I_ENode& expression = Argument(1);
    // Read at the expression's own width, so that a fraction or a 64-bit value whose low
    // word is zero still counts as not zero.
    const bool nonZero = expression.get_DataType() == kDataDouble ? expression.get_Double(recID) != 0.0
                                                                  : expression.get_LLong(recID) != 0;
    mIsNull = expression.IsNull();
    return nonZero && !mIsNull ? 1 : 0;
}

}  // namespace kor
