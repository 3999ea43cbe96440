// The pattern builders until their leaves are built: each answers no leaf, so the dispatch
// scans the predicate. This file goes away with those leaves.

#include "search/plan/planer.h"

namespace kor {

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

}  // namespace kor
