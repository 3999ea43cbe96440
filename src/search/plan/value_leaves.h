#pragma once

#include "kor/link.h"
#include "search/plan/plan_node.h"

namespace kor {

// field = value, or with `Not` field <> value, where a NULL value of the field differs from
// nothing. The value is the leaf's own: each run hands the field a copy, since field searches
// may change what they are given.
template <bool Not>
class PNode_Field_ValueOf final : public PNode_Field {
public:
    PNode_Field_ValueOf(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value) noexcept
        : PNode_Field(plan, std::move(field)), mValue(std::move(value)) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    // `field = value` over an indexed field answers from the index's list of the key.
    bool ExecuteAsArraySet(smart_ptr<ArraySet>& found, const smart_ptr<Node_Explain>& explain) override;
    bool get_FindsAsArraySet() override { return !Not && mField->get_Indexed(); }
    // Over a field without an index the given records are read one by one.
    smart_ptr<ArraySet> ExecuteOnArraySet(const ArraySet& records, const smart_ptr<Node_Explain>& explain) override;
    const smart_ptr<I_Value>& get_Value() const noexcept { return mValue; }
    // The value of another run of the same plan, in the field's class.
    void put_Value(smart_ptr<I_Value> value) noexcept { mValue = std::move(value); }

private:
    ~PNode_Field_ValueOf() override = default;
    void CloseValueLine(const smart_ptr<Node_Explain>& line, const Set* result) const;
    smart_ptr<I_Value> mValue;
};

using PNode_Field_Value = PNode_Field_ValueOf<false>;
using PNode_Field_NotValue = PNode_Field_ValueOf<true>;

extern template class PNode_Field_ValueOf<false>;
extern template class PNode_Field_ValueOf<true>;

// What a condition answers for a NULL value of its field.
enum class ENullAnswer { kUnknown, kTrue, kFalse };

// A condition on a field of another table reached through a link (`link->field op ...`): the
// inner leaf searches the target table once, and the records found are mapped back through
// the link to the searched table. A searched record that points nowhere reads the field as
// NULL: it is selected where the condition holds for a NULL (IS NULL), by the negation where
// the condition is false for one (IS NOT NULL), and never where it is UNKNOWN.
class PNode_Field_Point final : public PNode_Field {
public:
    PNode_Field_Point(Plan* plan, smart_ptr<I_FieldEx> target, smart_ptr<I_Link> link, smart_ptr<I_Table> searchedTable,
                      smart_ptr<PNode> inner, ENullAnswer onNull);
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) override;
    // The searched records linked to a target record on which the inner condition is FALSE.
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override;

    const smart_ptr<PNode>& get_Inner() const noexcept { return mInner; }

private:
    ~PNode_Field_Point() override = default;

    // The searched records linked to `found`, within `selection` when it is given.
    smart_ptr<BitSet> MapBack(const smart_ptr<BitSet>& found, const smart_ptr<BitSet>& selection);
    // `found` with the records of `selection` (or of the searched table) that point nowhere.
    smart_ptr<BitSet> WithUnlinked(smart_ptr<BitSet> found, const smart_ptr<BitSet>& selection);

    smart_ptr<PNode> mInner;
    smart_ptr<I_Table> mSearchedTable;
    smart_ptr<I_Table> mTargetTable;
    smart_ptr<I_Link> mLink;
    ENullAnswer mOnNull;
};

}  // namespace kor
