/*
 * Lets a variable change its value, and even its kind, under expressions that already hold it, by
 * forwarding to a target that assignments write into or replace. AssignValue asks WritesThrough
 * whether to keep a bound target; if not, EvaluateToConstant makes a private copy that takes its
 * place. BindCallerVariable sets mPassesOn, after which the answer is yes.
 */
#include "expressions/variables/indirect_node.h"

#include <utility>

#include "expressions/constants.h"
#include "expressions/variables/const_from_value.h"
#include "expressions/variables/parameter_def.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

ENode_Indirect::ENode_Indirect() : ENode(kNodeOther), mTarget(new ENode_Null()) {}

i32 ENode_Indirect::get_Long(RecID recID) {
    // Only a text target is parsed here; other kinds do their own conversion.
    if (mTarget->get_DataType() != kDataString) return mTarget->get_Long(recID);
    return static_cast<i32>(ReadNumberOfText(*mTarget, recID).value_or(SpelledNumber{}).integer);
}

i64 ENode_Indirect::get_LLong(RecID recID) {
    if (mTarget->get_DataType() != kDataString) return mTarget->get_LLong(recID);
    return ReadNumberOfText(*mTarget, recID).value_or(SpelledNumber{}).integer;
}

double ENode_Indirect::get_Double(RecID recID) {
    if (mTarget->get_DataType() != kDataString) return mTarget->get_Double(recID);
    return ReadNumberOfText(*mTarget, recID).value_or(SpelledNumber{}).real;
}

void ENode_Indirect::BindCallerVariable(smart_ptr<I_ENode> variable) {
    if (!variable) variable = smart_ptr<I_ENode>(new ENode_Null());
    // A chain of holders that led back here would forward every operation for ever.
    for (I_ENode* step = variable.get(); step != nullptr;) {
        auto* holder = dynamic_cast<ENode_Indirect*>(step);
        if (holder == nullptr) break;
        // Thrown before any member changes, so the old binding survives. With A bound to B,
        // binding B to A walks from A to B, finds itself and throws.
        if (holder == this) throw xMethodError(err::kWrongArgumentKind, "ENode_Indirect", "1");
        step = holder->mTarget.get();
    }
    mTarget = std::move(variable);
    mBound = true;
    mPassesOn = true;
}

void ENode_Indirect::SwapBinding(ENode_Indirect& other) noexcept {
    // The flags must travel with the target, or later assignments would treat it by the other
    // holder's rules.
    std::swap(mTarget, other.mTarget);
    std::swap(mBound, other.mBound);
    std::swap(mPassesOn, other.mPassesOn);
}

bool ENode_Indirect::WritesThrough(I_ENode& source) {
    if (mPassesOn) return true;
    if (dynamic_cast<ENode_ParameterDef*>(mTarget.get()) != nullptr) return true;
    if (mTarget->get_DataType() == source.get_DataType()) return true;
    // A nonzero index means that the source reads this node; the target then keeps its kind
    // although the two kinds differ.
    return source.IndexOfArgument(smart_ptr<I_ENode>(this)) != 0;
}

void ENode_Indirect::AssignValue(smart_ptr<I_ENode> source) {
    if (!source) source = smart_ptr<I_ENode>(new ENode_Null());
    // An unbound holder still has the constructor's NULL literal, which is replaced and not
    // written to.
    if (mBound && WritesThrough(*source)) {
        mTarget->AssignValue(std::move(source));
        return;
    }
    // The copy is made before the old target goes, since the source may read this node.
    smart_ptr<I_ENode> copy = EvaluateToConstant(*source);
    mTarget = std::move(copy);
    mBound = true;
}

smart_ptr<I_ENode> ENode_Indirect::Prepare(Environment* environment) {
    smart_ptr<I_ENode> replacement = mTarget->Prepare(environment);
    if (replacement) mTarget = replacement;
    return replacement;
}

void ENode_Indirect::Dump(I_OStream& stream) { DumpLine(stream, "ENode_Indirect"); }

}  // namespace kor
