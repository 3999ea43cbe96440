#include "search/predicates/enode_pred.h"

namespace kor {

bool ENode_Pred::HasNullLiteral() {
    const u32 count = get_ChildCount();
    for (u32 i = 1; i <= count; ++i) {
        smart_ptr<I_ENode> operand = get_Child(i);
        if (operand && operand->get_SpecialTag() == kTagNullLiteral) return true;
    }
    return false;
}

ENode_Pred* AsPredicate(I_ENode* node) noexcept { return dynamic_cast<ENode_Pred*>(node); }

void DumpPredArray(I_OStream& stream, const ArrayOfSmartPtrs<ENode_Pred>& predicates) {
    for (const smart_ptr<ENode_Pred>& predicate : predicates)
        if (predicate) predicate->Dump(stream);
}

void ENode_Pred_Primary::RebindHeldFieldRefs(smart_ptr<I_Table>) {}

}  // namespace kor
