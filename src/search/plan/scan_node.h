#pragma once

#include "search/plan/plan_node.h"
#include "search/predicates/enode_pred.h"

namespace kor {

// The answer of a predicate that no index serves: the predicate is evaluated on each record
// in question, and the records on which it holds are kept.
//
// In a join scan the plan's table is a join table whose rows are the records: the table is
// put on each row in turn and the predicate reads the records the row stands for (RecID 0),
// so the table stays on the last row walked.
class PNode_Scan final : public PNode {
public:
    PNode_Scan(Plan* plan, smart_ptr<ENode_Pred> condition, bool joinScan) noexcept
        : PNode(plan), mCondition(std::move(condition)), mJoinScan(joinScan) {}

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    // The records on which the predicate evaluates FALSE, not UNKNOWN.
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;
    smart_ptr<ArraySet> ExecuteOnArraySet(const ArraySet& records, const smart_ptr<Node_Explain>& explain) override;

    const smart_ptr<ENode_Pred>& get_Condition() const noexcept { return mCondition; }
    bool get_JoinScan() const noexcept { return mJoinScan; }

private:
    ~PNode_Scan() override = default;

    // The records of the selection (null: all) on which the predicate is TRUE, or with
    // `falseOnes` FALSE; null when there is no record to walk.
    smart_ptr<BitSet> Walk(const smart_ptr<BitSet>& selection, bool falseOnes);
    // Whether the predicate holds for `rec`, or with `falseOnes` is FALSE for it.
    bool Keeps(RecID rec, bool falseOnes);
    const char* Action() const {
        return mJoinScan ? "Scan of Join Table on condition(s) which could not be resolved before join"
                         : "Scan of column";
    }

    smart_ptr<ENode_Pred> mCondition;
    bool mJoinScan;
};

}  // namespace kor
