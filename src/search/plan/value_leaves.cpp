/*
 * Runs the plan leaves that compare a field with one value, directly or on a field reached through
 * a link. A leaf answers with a set of records, where a null set means none, and brackets its work
 * between opening and closing an explain line. Equality and inequality share one template: the
 * field's own search does the work for a selection, while a short list of records over an
 * unindexed field is read record by record. The pointed leaf searches the target table first and
 * only then carries the result back to the searched table and applies the selection.
 */
#include "search/plan/value_leaves.h"

#include "fields/search_keys.h"
#include "search/plan/explain_line.h"
#include "search/predicate_field.h"

namespace kor {

// The leaf base.

smart_ptr<Node_Explain> PNode_Field::OpenLine(const smart_ptr<Node_Explain>& explain) const {
    smart_ptr<Node_Explain> line = OpenExplainLine(explain, "Field", mField->get_Name());
    if (line) line->indexed = mField->get_Indexed();
    return line;
}

void PNode_Field::CloseLine(const smart_ptr<Node_Explain>& line, const char* action, const Set* result) {
    CloseExplainLine(line, action, result);
}

// The search for the remaining non-NULL records is not given the selection, so its answer is cut
// down to the selection afterwards.
smart_ptr<BitSet> PNode_Field::ExecuteFalse(smart_ptr<BitSet> selection) {
    const smart_ptr<BitSet> found = Execute(selection, nullptr);
    smart_ptr<BitSet> result = mField->FindNotNullsInTable(found);
    if (result && selection) result->Intersection(*selection);
    return result;
}

// Reads the field for each given record into one reused value and keeps those that pass. NULLs are
// dropped before the test is asked, and a null test keeps every non-NULL: records 3, 5 and 9
// holding 7, NULL and 8 give 3 and 9.
smart_ptr<ArraySet> PNode_Field::KeepPassing(const ArraySet& records, Predicate_Field* test) const {
    if (records.get_IsEmpty()) return nullptr;
    const smart_ptr<I_Value> current = mField->get_Value();
    if (!current) return nullptr;
    // ReadRecValue writes into this copy, which has the field's own value class, so the field's
    // current value stays untouched.
    const smart_ptr<I_Value> value = current->Clone(false);
    smart_ptr<ArraySet> result = make_counted<ArraySet>(records.get_Count());
    for (const RecID rec : records) {
        mField->ReadRecValue(rec, value);
        if (!value->get_IsNull() && (test == nullptr || test->Test(*value))) result->Append(rec);
    }
    // An empty result becomes null, the form callers use for no records.
    return result->get_IsEmpty() ? nullptr : result;
}

// Values.

template <bool Not>
void PNode_Field_ValueOf<Not>::DumpSelf(I_OStream& stream) {
    DumpLine(stream, Not ? "PNode_Field_NotValue" : "PNode_Field_Value");
}

template <bool Not>
void PNode_Field_ValueOf<Not>::CloseValueLine(const smart_ptr<Node_Explain>& line, const Set* result) const {
    // Explaining is optional; without a line the value is not turned into text at all.
    if (!line) return;
    const std::string text = Not ? std::string("FindNotValue") : "FindValue(" + mValue->get_String(-1).toUTF8() + ")";
    CloseLine(line, text.c_str(), result);
}

template <bool Not>
smart_ptr<BitSet> PNode_Field_ValueOf<Not>::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    smart_ptr<I_Value> value = mValue->Clone(true);
    smart_ptr<BitSet> result =
        Not ? mField->FindNotValue(value, selection, false) : mField->FindValue(value, selection, false);
    CloseValueLine(line, result.get());
    return result;
}

// False means that this way of answering does not apply, and neither the explain line nor `found`
// has been touched. True means the answer is complete, even if `found` is null.
template <bool Not>
bool PNode_Field_ValueOf<Not>::ExecuteAsArraySet(smart_ptr<ArraySet>& found, const smart_ptr<Node_Explain>& explain) {
    // The index holds the records of one key in a list of their own; the other values are the
    // table's to tell, record by record or range by range.
    if (Not || !mField->get_Indexed()) return false;
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    found = mField->FindValueAsArraySet(mValue->Clone(true), nullptr, ArraySet::kNoLimit, false);
    CloseValueLine(line, found.get());
    return true;
}

template <bool Not>
smart_ptr<ArraySet> PNode_Field_ValueOf<Not>::ExecuteOnArraySet(const ArraySet& records,
                                                                const smart_ptr<Node_Explain>& explain) {
    if (mField->get_Indexed()) return PNode::ExecuteOnArraySet(records, explain);
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    // The key is taken into the field's type as the field's own search takes it: NULL differs
    // from nothing, and every value differs from a key that no value of the field can equal.
    smart_ptr<ArraySet> result;
    if (!Not || (mValue && !mValue->get_IsNull())) {
        const smart_ptr<I_Value> key = MatchingKey(*mField, mValue->Clone(true));
        if (key) {
            smart_ptr<Predicate_Field> test;
            if constexpr (Not)
                test = make_counted<Predicate_Field_Not_Equal_Value>(key);
            else
                test = make_counted<Predicate_Field_Equal_Value>(key);
            // For equality without a key nothing is run and the result stays null; only the
            // inequality goes on to the branch below.
            result = KeepPassing(records, test.get());
        } else if (Not) {
            result = KeepPassing(records, nullptr);
        }
    }
    CloseValueLine(line, result.get());
    return result;
}

template class PNode_Field_ValueOf<false>;
template class PNode_Field_ValueOf<true>;

// Pointed fields.

PNode_Field_Point::PNode_Field_Point(Plan* plan, smart_ptr<I_FieldEx> target, smart_ptr<I_Link> link,
                                     smart_ptr<I_Table> searchedTable, smart_ptr<PNode> inner, ENullAnswer onNull)
    : PNode_Field(plan, std::move(target)),
      mInner(std::move(inner)),
      mSearchedTable(std::move(searchedTable)),
      mTargetTable(mField->get_Table()),
      mLink(std::move(link)),
      mOnNull(onNull) {}

void PNode_Field_Point::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_Field_Point"); }

// `found` holds records of the target table and `selection` records of the searched one, so the
// two may be intersected only after the link has translated the first.
smart_ptr<BitSet> PNode_Field_Point::MapBack(const smart_ptr<BitSet>& found, const smart_ptr<BitSet>& selection) {
    if (!found) return nullptr;
    smart_ptr<BitSet> result = mLink->FindLinkedForSet(found, mTargetTable, mSearchedTable, false);
    if (result && selection) result->Intersection(*selection);
    return result;
}

// With selection 1 to 4, linked records 1 and 2, and `found` holding 2, the unlinked ones are 3
// and 4 and the answer is 2, 3 and 4.
smart_ptr<BitSet> PNode_Field_Point::WithUnlinked(smart_ptr<BitSet> found, const smart_ptr<BitSet>& selection) {
    // Difference and Union change the set in place, so the caller's selection is copied first.
    smart_ptr<BitSet> unlinked = selection ? selection->Clone(true) : mSearchedTable->SelectAllRecords();
    if (!unlinked) return found;
    if (const smart_ptr<BitSet> targets = mTargetTable->SelectAllRecords())
        if (const smart_ptr<BitSet> linked = mLink->FindLinkedForSet(targets, mTargetTable, mSearchedTable, false))
            unlinked->Difference(*linked);
    if (found) unlinked->Union(*found);
    return unlinked->get_IsEmpty() ? nullptr : unlinked;
}

smart_ptr<BitSet> PNode_Field_Point::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    // OpenLine copied the flag of the target field; the line of a pointed search reports no index
    // whatever that field has.
    if (line) line->indexed = false;
    // The inner search covers the whole target table: the selection is of the searched one.
    smart_ptr<BitSet> result = MapBack(mInner->Execute(nullptr, nullptr), selection);
    if (mOnNull == ENullAnswer::kTrue) result = WithUnlinked(std::move(result), selection);
    CloseLine(line, "FindRanges", result);
    return result;
}

// Mirrors Execute with the inner leaf's FALSE records. Under kUnknown neither method adds the
// unlinked records, so they are missing from both answers.
smart_ptr<BitSet> PNode_Field_Point::ExecuteFalse(smart_ptr<BitSet> selection) {
    smart_ptr<BitSet> result = MapBack(mInner->ExecuteFalse(nullptr), selection);
    if (mOnNull == ENullAnswer::kFalse) result = WithUnlinked(std::move(result), selection);
    return result;
}

}  // namespace kor
