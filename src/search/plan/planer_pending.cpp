// The range, list and pattern builders until their leaves are built: each answers no leaf,
// so the dispatch scans the predicate, and an operand of an OR over one field is planned on
// its own into the rest of the OR. This file goes away with those leaves.

#include "search/plan/planer.h"

namespace kor {

smart_ptr<PNode> Planer::MakeRangePNode(ENode_Pred&) { return nullptr; }
smart_ptr<PNode> Planer::MakeBetweenPNode(ENode_Pred&) { return nullptr; }
smart_ptr<PNode> Planer::MakeInPNode(ENode_Pred&) { return nullptr; }
smart_ptr<PNode> Planer::MakeLikePNode(ENode_Pred&) { return nullptr; }
smart_ptr<PNode> Planer::MakeRegExPNode(ENode_Pred&) { return nullptr; }
smart_ptr<PNode> Planer::MakeStartsWithPNode(ENode_Pred&, smart_ptr<I_Field>, smart_ptr<I_ENode>, smart_ptr<I_ENode>) {
    return nullptr;
}
smart_ptr<PNode> Planer::MakeEndsWithPNode(ENode_Pred&, smart_ptr<I_Field>, smart_ptr<I_ENode>, smart_ptr<I_ENode>) {
    return nullptr;
}
smart_ptr<PNode> Planer::MakeContainsPNode(ENode_Pred&, smart_ptr<I_Field>, smart_ptr<I_ENode>, smart_ptr<I_ENode>) {
    return nullptr;
}

void Planer::CollectOrOperand(ENode_Pred& operand, OrAccumulators& gathered) {
    if (!gathered.rest) gathered.rest = make_counted<PNode_Pred_Or>(get_Plan());
    gathered.rest->AddOperand(MakePNode(smart_ptr<I_ENode>(&operand)));
}

}  // namespace kor
