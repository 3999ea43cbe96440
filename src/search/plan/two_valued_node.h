#pragma once

#include "search/plan/plan_node.h"

namespace kor {

// The plan of a predicate that is never UNKNOWN. IN, BETWEEN and REGEX, in both their forms,
// are FALSE when an operand is NULL, so a record whose field is NULL is one on which they are
// FALSE, and NOT around them selects it. The planned leaf answers the TRUE records; this node
// makes every other record of the selection FALSE. It adds no line of its own to dumps or
// explanations: it shows as the node it plans, and as a leaf over the predicate's field, whose
// name a NOT around it reports.
class PNode_TwoValued final : public PNode_Field {
public:
    PNode_TwoValued(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<PNode> inner) noexcept
        : PNode_Field(plan, std::move(field)), mInner(std::move(inner)) {}

    void Dump(I_OStream& stream) override { mInner->Dump(stream); }
    void DumpSelf(I_OStream& stream) override { mInner->DumpSelf(stream); }
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override {
        return mInner->Execute(std::move(selection), std::move(explain));
    }
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;
    bool ExecuteAsArraySet(smart_ptr<ArraySet>& found, const smart_ptr<Node_Explain>& explain) override {
        return mInner->ExecuteAsArraySet(found, explain);
    }
    bool get_FindsAsArraySet() override { return mInner->get_FindsAsArraySet(); }
    smart_ptr<ArraySet> ExecuteOnArraySet(const ArraySet& records, const smart_ptr<Node_Explain>& explain) override {
        return mInner->ExecuteOnArraySet(records, explain);
    }
    bool IsIndexed() override { return mInner->IsIndexed(); }

    const smart_ptr<PNode>& get_Inner() const noexcept { return mInner; }

private:
    ~PNode_TwoValued() override = default;

    smart_ptr<PNode> mInner;
};

}  // namespace kor
