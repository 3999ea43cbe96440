#include "search/plan/scan_node.h"

#include "search/plan/explain_line.h"

namespace kor {

void PNode_Scan::DumpSelf(I_OStream& stream) {
    DumpLine(stream, "PNode_Scan");
    DumpIndentGuard indent(stream);
    if (mCondition)
        mCondition->Dump(stream);
    else
        DumpLine(stream, "NUL");
}

smart_ptr<BitSet> PNode_Scan::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenExplainLine(explain, "EXPR", String());
    smart_ptr<BitSet> result = Walk(selection, false);
    CloseExplainLine(
        line,
        mJoinScan ? "Scan of Join Table on condition(s) which could not be resolved before join" : "Scan of column",
        result);
    return result;
}

smart_ptr<BitSet> PNode_Scan::ExecuteFalse(smart_ptr<BitSet> selection) { return Walk(selection, true); }

smart_ptr<BitSet> PNode_Scan::Walk(const smart_ptr<BitSet>& selection, bool falseOnes) {
    const smart_ptr<I_Table>& table = mPlan->get_Table();
    const smart_ptr<BitSet> records = selection ? selection : table->SelectAllRecords();
    if (!records || records->get_IsEmpty()) return nullptr;
    // Without a condition nothing holds and nothing is known to fail.
    if (!mCondition) return nullptr;

    smart_ptr<BitSet> result = new BitSet(records->get_MaxValue());
    ENode_Pred& condition = *mCondition;
    I_Table& walked = *table;
    const bool joinScan = mJoinScan;
    records->ForEach_1_Bit([&](RecID rec) {
        i32 value;
        if (joinScan) {
            walked.put_RecID(rec);
            value = condition.get_Long(0);
        } else {
            value = condition.get_Long(rec);
        }
        const bool keep = falseOnes ? value == 0 && !condition.IsNull() : value != 0;
        if (keep) result->Append(rec);
    });
    return result;
}

}  // namespace kor
