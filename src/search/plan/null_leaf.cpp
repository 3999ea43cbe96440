#include "search/plan/null_leaf.h"

namespace kor {

void PNode_Field_IsNull::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_Field_IsNull"); }

smart_ptr<BitSet> PNode_Field_IsNull::Find(const smart_ptr<BitSet>& selection, bool notNull) {
    return notNull ? mField->FindNotNulls(selection) : mField->FindNulls(selection);
}

smart_ptr<BitSet> PNode_Field_IsNull::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    if (line) line->indexed = false;
    smart_ptr<BitSet> result = Find(selection, mNegated);
    CloseLine(line, mNegated ? "FindNotNulls" : "FindNulls", result);
    return result;
}

smart_ptr<BitSet> PNode_Field_IsNull::ExecuteFalse(smart_ptr<BitSet> selection) { return Find(selection, !mNegated); }

}  // namespace kor
