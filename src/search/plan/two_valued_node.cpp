/*
 * Finds the FALSE records by taking the TRUE ones out of a copy of the selection, or of all
 * records.
 */
#include "search/plan/two_valued_node.h"

namespace kor {

smart_ptr<BitSet> PNode_TwoValued::ExecuteFalse(smart_ptr<BitSet> selection) {
    const smart_ptr<BitSet> found = mInner->Execute(selection, nullptr);
    smart_ptr<BitSet> rest = selection ? selection->Clone(true) : mPlan->get_Table()->SelectAllRecords();
    if (rest && found) rest->Difference(*found);
    return rest;
}

}  // namespace kor
