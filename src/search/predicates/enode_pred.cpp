/*
 * Looks for a NULL literal among a predicate's present operands, gets from a plain node back to
 * its predicate through `QueryInterface`, and dumps predicate lists.
 */
#include "search/predicates/enode_pred.h"

#include <cassert>

namespace kor {

bool ENode_Pred::HasNullLiteral() {
    const u32 count = get_ChildCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_ENode> operand = get_Child(i);
        if (operand && operand->get_SpecialTag() == kTagNullLiteral) return true;
    }
    return false;
}

ENode_Pred* AsPredicate(I_ENode* node) noexcept {
    // `QueryInterface` answers a `void*`, so the cast back is exact only if the answer was made
    // from an `ENode_Pred*`; a pointer to another base would be misread.
    auto* predicate = node != nullptr ? static_cast<ENode_Pred*>(node->QueryInterface(ENode_Pred::kIID)) : nullptr;
    // A predicate class with a `QueryInterface` of its own must answer the predicate's id too.
    assert(predicate == dynamic_cast<ENode_Pred*>(node));
    return predicate;
}

void DumpPredArray(I_OStream& stream, const ArrayOfSmartPtrs<ENode_Pred>& predicates) {
    for (const smart_ptr<ENode_Pred>& predicate : predicates)
        if (predicate) predicate->Dump(stream);
}

void ENode_Pred_Primary::RebindHeldFieldRefs(smart_ptr<I_Table>) {}

}  // namespace kor
