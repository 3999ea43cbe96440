/*
 * Evaluates a predicate record by record and gathers the records on which it is TRUE, or on
 * request those on which it is FALSE. Execute and ExecuteFalse share Walk, which goes over a
 * BitSet, while ExecuteOnArraySet loops over a given list. Both loops leave the decision on a
 * record to Keeps.
 */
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
    CloseExplainLine(line, Action(), result);
    return result;
}

smart_ptr<ArraySet> PNode_Scan::ExecuteOnArraySet(const ArraySet& records, const smart_ptr<Node_Explain>& explain) {
    const smart_ptr<Node_Explain> line = OpenExplainLine(explain, "EXPR", String());
    smart_ptr<ArraySet> result;
    // As over a BitSet, an empty answer is a set, and only no record to walk answers null.
    if (mCondition && !records.get_IsEmpty()) {
        // Sized for the case that every given record passes.
        result = make_counted<ArraySet>(records.get_Count());
        for (const RecID rec : records)
            if (Keeps(rec, false)) result->Append(rec);
    }
    CloseExplainLine(line, Action(), result.get());
    return result;
}

smart_ptr<BitSet> PNode_Scan::ExecuteFalse(smart_ptr<BitSet> selection) { return Walk(selection, true); }

smart_ptr<BitSet> PNode_Scan::Walk(const smart_ptr<BitSet>& selection, bool falseOnes) {
    const smart_ptr<I_Table>& table = mPlan->get_Table();
    const smart_ptr<BitSet> records = selection ? selection : table->SelectAllRecords();
    if (!records || records->get_IsEmpty()) return nullptr;
    // Without a condition nothing holds and nothing is known to fail.
    if (!mCondition) return nullptr;

    // No RecID above the highest one walked can be appended, so that one sets the size.
    smart_ptr<BitSet> result = new BitSet(records->get_MaxValue());
    records->ForEach_1_Bit([&](RecID rec) {
        if (Keeps(rec, falseOnes)) result->Append(rec);
    });
    return result;
}

bool PNode_Scan::Keeps(RecID rec, bool falseOnes) {
    ENode_Pred& condition = *mCondition;
    i32 value;
    if (mJoinScan) {
        // The row has to be set before the predicate is evaluated, since RecID 0 makes it read the
        // current row.
        mPlan->get_Table()->put_RecID(rec);
        value = condition.get_Long(0);
    } else {
        value = condition.get_Long(rec);
    }
    // A value of 0 stands for UNKNOWN as well as FALSE, and IsNull, asked after the evaluation,
    // tells them apart. An UNKNOWN record is kept in neither mode.
    return falseOnes ? value == 0 && !condition.IsNull() : value != 0;
}

}  // namespace kor
