#pragma once

#include "search/plan/plan_node.h"

namespace kor {

// field IS NULL, or with `negated` field IS NOT NULL: one call of the field's null search.
// Neither form is ever UNKNOWN, so the negation of the leaf is its plain complement.
class PNode_Field_IsNull final : public PNode_Field {
public:
    PNode_Field_IsNull(Plan* plan, smart_ptr<I_FieldEx> field, bool negated) noexcept
        : PNode_Field(plan, std::move(field)), mNegated(negated) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;
    // The given records are read one by one, not the field's NULLs of the whole table.
    smart_ptr<ArraySet> ExecuteOnArraySet(const ArraySet& records, const smart_ptr<Node_Explain>& explain) override;
    bool get_Negated() const noexcept { return mNegated; }

private:
    ~PNode_Field_IsNull() override = default;

    // The records of the selection whose value is NULL, or with `notNull` is not.
    smart_ptr<BitSet> Find(const smart_ptr<BitSet>& selection, bool notNull);

    bool mNegated;
};

}  // namespace kor
