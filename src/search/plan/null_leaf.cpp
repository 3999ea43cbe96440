/*
 * Answers IS NULL and IS NOT NULL on a field, and builds the plan leaf that does so. The builder
 * copies the predicate's IS NOT into mNegated, and both the answer and the FALSE set choose
 * between the field's two null searches from that flag. A bit set selection goes to the field in
 * one call, while a list of records is read value by value.
 */
#include "search/plan/null_leaf.h"

#include "search/plan/planer.h"
#include "search/predicates/set_predicates.h"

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

smart_ptr<ArraySet> PNode_Field_IsNull::ExecuteOnArraySet(const ArraySet& records,
                                                          const smart_ptr<Node_Explain>& explain) {
    // No record to read: the field's own search tells a set from none as it does elsewhere.
    const smart_ptr<I_Value> current = mField->get_Value();
    if (records.get_IsEmpty() || !current) return PNode::ExecuteOnArraySet(records, explain);
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    if (line) line->indexed = false;
    // One clone takes the value of each record in turn, so the reads do not go into the field's
    // own current value.
    const smart_ptr<I_Value> value = current->Clone(false);
    smart_ptr<ArraySet> result = make_counted<ArraySet>(records.get_Count());
    for (const RecID rec : records) {
        mField->ReadRecValue(rec, value);
        // With mNegated true, a NULL value gives true != true and is dropped, while a present one
        // gives false != true and is kept.
        if (value->get_IsNull() != mNegated) result->Append(rec);
    }
    // ConjoinFew ends its walk on null; an empty set would still be handed to the remaining
    // operands.
    if (result->get_IsEmpty()) result = nullptr;
    CloseLine(line, mNegated ? "FindNotNulls" : "FindNulls", result.get());
    return result;
}

smart_ptr<BitSet> PNode_Field_IsNull::ExecuteFalse(smart_ptr<BitSet> selection) { return Find(selection, !mNegated); }

smart_ptr<PNode> Planer::MakeIsNullPNode(ENode_Pred& predicate) {
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(predicate.get_Field());
    auto* isNull = dynamic_cast<ENode_Pred_IsNull*>(&predicate);
    const smart_ptr<I_ENode> operand = predicate.get_Child(1);
    if (!field || isNull == nullptr || !operand) return nullptr;
    // A pointed field is told by its tag: its field lives in the table it points to.
    const bool pointed = operand->get_SpecialTag() == kTagPointedField;
    if (!pointed && operand->get_NodeKind() != kNodeField) return nullptr;
    smart_ptr<PNode> leaf = make_counted<PNode_Field_IsNull>(get_Plan(), field, isNull->get_IsNot());
    if (!pointed) return leaf;
    return MakePointPNode(std::move(leaf), field, operand,
                          isNull->get_IsNot() ? ENullAnswer::kFalse : ENullAnswer::kTrue);
}

}  // namespace kor
