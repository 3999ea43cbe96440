#include "search/predicates/logical_predicates.h"

#include "expressions/constants.h"

namespace kor {

ETruth EvaluateTruth(I_ENode& condition, RecID recID) {
    if (condition.get_Long(recID) != 0) return ETruth::kTrue;
    return condition.IsNull() ? ETruth::kUnknown : ETruth::kFalse;
}

// NOT

i32 ENode_Pred_Not::get_Long(RecID recID) {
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
    I_ENode& expression = Argument(1);
    // Read at the expression's own width, so that a fraction or a 64-bit value whose low
    // word is zero still counts as not zero.
    const bool nonZero = expression.get_DataType() == kDataDouble ? expression.get_Double(recID) != 0.0
                                                                  : expression.get_LLong(recID) != 0;
    mIsNull = expression.IsNull();
    return nonZero && !mIsNull ? 1 : 0;
}

}  // namespace kor
