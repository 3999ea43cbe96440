#pragma once

#include "search/predicates/enode_pred.h"

namespace kor {

// The three truth values of a condition, as a predicate's `get_Long` and NULL flag carry them.
enum class ETruth : u8 { kFalse, kTrue, kUnknown };

// Evaluates `condition` on a record and reads its truth value: any non-zero result is TRUE,
// a zero with the NULL flag set UNKNOWN.
ETruth EvaluateTruth(I_ENode& condition, RecID recID);

// The truth value back in a predicate's form: the result, with `isNull` set for UNKNOWN.
inline i32 TruthResult(ETruth truth, bool& isNull) noexcept {
    isNull = truth == ETruth::kUnknown;
    return truth == ETruth::kTrue ? 1 : 0;
}

// NOT: TRUE and FALSE change places, UNKNOWN stays UNKNOWN.
class ENode_Pred_Not final : public ENode_Pred {
public:
    // Without its operand, which the function registry adds for "not".
    ENode_Pred_Not() noexcept { Setup(); }
    explicit ENode_Pred_Not(smart_ptr<I_ENode> operand) : ENode_Pred(std::move(operand)) { Setup(); }

    i32 get_Long(RecID recID) override;
    EPredKind get_PredKind() override { return kPredNot; }

private:
    ~ENode_Pred_Not() override = default;
    void Setup() noexcept {
        put_Name("NOT");
        put_Limits(1, 1);
    }
};

// AND and OR over their operands in three-valued logic. One operand with the deciding value
// (FALSE for AND, TRUE for OR) decides; otherwise any UNKNOWN operand makes the result
// UNKNOWN. Evaluation stops only at the deciding value, so the answer never depends on the
// order of the operands.
class ENode_Pred_Junction : public ENode_Pred {
public:
    i32 get_Long(RecID recID) override;
    // Folds constant operands and takes the operands of nested junctions of the same kind
    // into this one.
    smart_ptr<I_ENode> Simplify() override;
    MergeRule get_MergeRule() override;

    bool get_IsOr() const noexcept { return mIsOr; }

protected:
    explicit ENode_Pred_Junction(bool isOr) noexcept : mIsOr(isOr) { Setup(); }
    ENode_Pred_Junction(bool isOr, smart_ptr<ArrayOfSmartPtrs<I_ENode>> operands)
        : ENode_Pred(std::move(operands), NameOf(isOr)), mIsOr(isOr) {
        Setup();
    }
    ~ENode_Pred_Junction() override = default;

private:
    // AND only: the operands that compare one field leaf with constants become the
    // comparisons of the intersection of their value ranges. Answers what is to stand in this
    // node's place, or null.
    smart_ptr<I_ENode> MergeRanges();

    static constexpr const char* NameOf(bool isOr) noexcept { return isOr ? "Or" : "AND"; }
    void Setup() noexcept {
        put_Name(NameOf(mIsOr));
        put_Limits(2, kAnyCount);
    }
    const bool mIsOr;
};

template <EPredKind Kind>
class ENode_Pred_JunctionOf final : public ENode_Pred_Junction {
    static_assert(Kind == kPredAnd || Kind == kPredOr);

public:
    ENode_Pred_JunctionOf() noexcept : ENode_Pred_Junction(Kind == kPredOr) {}
    explicit ENode_Pred_JunctionOf(smart_ptr<ArrayOfSmartPtrs<I_ENode>> operands)
        : ENode_Pred_Junction(Kind == kPredOr, std::move(operands)) {}

    EPredKind get_PredKind() override { return Kind; }

private:
    ~ENode_Pred_JunctionOf() override = default;
};

using ENode_Pred_And = ENode_Pred_JunctionOf<kPredAnd>;
using ENode_Pred_Or = ENode_Pred_JunctionOf<kPredOr>;

// x IS [NOT] TRUE, FALSE or UNKNOWN: whether the tested condition has the truth value that
// the truth node names. The answer is TRUE or FALSE, never UNKNOWN, so an UNKNOWN x passes
// IS UNKNOWN, IS NOT TRUE and IS NOT FALSE. Each NOT wrapped around the truth node negates
// the test.
//
// Operand 1 is the tested condition, operand 2 the truth node; both are ordinary operands,
// so that preparing, rebinding and every walk over the tree reach them.
class ENode_Pred_Test final : public ENode_Pred {
public:
    ENode_Pred_Test(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> truth);

    // Constant once `Prepare` has found a constant truth node and the tested condition is
    // constant too.
    bool IsConstant() override;
    i32 get_Long(RecID recID) override;
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    void RemoveArgument(u32 position) override;
    void put_Argument(u32 position, smart_ptr<I_ENode> argument) override;
    void AddArgument(smart_ptr<I_ENode> argument) override;

    smart_ptr<I_ENode> get_Tested() { return get_Child(1); }
    smart_ptr<I_ENode> get_Truth() { return get_Child(2); }

private:
    ~ENode_Pred_Test() override = default;
    // Strips the NOTs off the truth node; with `fix`, a constant truth value is read once.
    void ResolveTruth(bool fix);

    smart_ptr<I_ENode> mTruthValue;  // the truth node without its NOTs
    bool mResolved = false;
    bool mNegated = false;  // an odd number of NOTs
    bool mTruthFixed = false;
    ETruth mFixedTruth = ETruth::kTrue;
};

// Any expression used as a condition: TRUE when its value is not zero, UNKNOWN when it is
// NULL, FALSE otherwise.
class ENode_Pred_Expr final : public ENode_Pred {
public:
    explicit ENode_Pred_Expr(smart_ptr<I_ENode> expression) : ENode_Pred(std::move(expression)) {
        put_Name("Pred_Expr");
        put_Limits(1, 1);
    }

    i32 get_Long(RecID recID) override;
    // The wrapper goes; the expression stands in its place.
    smart_ptr<I_ENode> Simplify() override { return get_Child(1); }

    smart_ptr<I_ENode> get_Expression() { return get_Child(1); }

private:
    ~ENode_Pred_Expr() override = default;
};

}  // namespace kor
