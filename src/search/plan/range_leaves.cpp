/*
 * Answers comparisons, BETWEEN, IN and merged ORs over one field, and builds the plan nodes for
 * them. The Planer builders at the end check the operands, turn the constants into values of the
 * field and wrap the leaf where NOT or a pointed field asks for it; a null answer sends the
 * predicate to a scan. At run time the range and list leaves pass their ranges and values to the
 * field's own searches, while the RecID leaf works on the table alone. Leaves may be run
 * repeatedly, so the list searches work on copies.
 */
#include "search/plan/range_leaves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "expressions/enode_base.h"
#include "fields/search_keys.h"
#include "search/plan/leaf_operands.h"
#include "search/plan/planer.h"
#include "search/plan/two_valued_node.h"
#include "search/predicates/set_predicates.h"
#include "search/range_predicates.h"

namespace kor {

namespace {

// The searches convert the items of the lists they are given in place.
template <class T>
smart_ptr<ArrayOfSmartPtrs<T>> CopyOf(const smart_ptr<ArrayOfSmartPtrs<T>>& list) {
    // A missing list stays null and does not turn into an empty one.
    if (!list) return nullptr;
    smart_ptr<ArrayOfSmartPtrs<T>> copy = new ArrayOfSmartPtrs<T>(list->get_Count());
    for (const smart_ptr<T>& item : *list) copy->AddItem(item);
    return copy;
}

// Declared without a body, so a search kind that has no specialisation below fails to compile.
template <EListSearch Search>
struct ListTraits;
template <>
struct ListTraits<EListSearch::kValues> {
    static constexpr const char* kName = "PNode_Field_AV";
    static constexpr const char* kAction = "FindValues";
};
template <>
struct ListTraits<EListSearch::kRanges> {
    static constexpr const char* kName = "PNode_Field_AR";
    static constexpr const char* kAction = "FindRanges";
};
template <>
struct ListTraits<EListSearch::kValuesAndRanges> {
    static constexpr const char* kName = "PNode_Field_AVR";
    static constexpr const char* kAction = "FindValuesAndRanges";
};

// The RecID a listed value names: a whole number from 1 to the largest RecID; 0 for any
// other, which names no record.
RecID RecIDOf(const I_Value& value) {
    constexpr u64 kMaxRecID = 0xFFFFFFFF;
    switch (value.get_Category()) {
        case kCategorySigned: {
            const i64 n = value.get_LLong();
            // The range is checked at full width before the cast: -3 and 4294967296 both answer 0.
            return n > 0 && u64(n) <= kMaxRecID ? RecID(n) : 0;
        }
        case kCategoryUnsigned: {
            const u64 n = value.get_ULLong();
            return n <= kMaxRecID ? RecID(n) : 0;
        }
        default: {
            const double d = value.get_Double();
            // The bounds are checked before the cast, because converting a double that the integer
            // type cannot hold is undefined. 7.0 gives 7, 7.5 gives 0, and NaN fails the first
            // comparison.
            return d >= 1 && d <= double(kMaxRecID) && std::floor(d) == d ? RecID(d) : 0;
        }
    }
}

}  // namespace

// PNode_Field_Range

void PNode_Field_Range::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_Field_Range"); }

smart_ptr<BitSet> PNode_Field_Range::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    smart_ptr<BitSet> found = mField->FindRange(mRange, selection, false);
    if (line) {
        CloseLine(line, "FindRange ", found);
        // Appended after CloseLine, so that the range's text follows the action word.
        line->action += mRange->get_String();
    }
    return found;
}

smart_ptr<ArraySet> PNode_Field_Range::ExecuteOnArraySet(const ArraySet& records,
                                                         const smart_ptr<Node_Explain>& explain) {
    if (mField->get_Indexed()) return PNode::ExecuteOnArraySet(records, explain);
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    // The range is taken into the field's type as the field's own search takes it.
    const smart_ptr<Range> fitted = MatchingRange(*mField, mRange);
    // When no range fits the field's type, no record is tested and the answer stays null, but the
    // explain line is still closed.
    smart_ptr<ArraySet> found;
    if (fitted) {
        // The smart pointer holds the predicate while KeepPassing works with the bare pointer.
        const smart_ptr<Predicate_Field> test(MakeRangePredicate(fitted));
        found = KeepPassing(records, test.get());
    }
    if (line) {
        CloseLine(line, "FindRange ", found.get());
        line->action += mRange->get_String();
    }
    return found;
}

// PNode_Field_List

template <EListSearch Search>
void PNode_Field_List<Search>::DumpSelf(I_OStream& stream) {
    DumpLine(stream, ListTraits<Search>::kName);
}

template <EListSearch Search>
smart_ptr<BitSet> PNode_Field_List<Search>::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    // The search is chosen at compile time, so each kind contains one field call and never reads
    // the list its constructor left null.
    smart_ptr<BitSet> found;
    if constexpr (Search == EListSearch::kValues)
        found = mField->FindValues(CopyOf(mValues), selection, false);
    else if constexpr (Search == EListSearch::kRanges)
        found = mField->FindRanges(CopyOf(mRanges), selection, false);
    else
        found = mField->FindValuesAndRanges(CopyOf(mValues), CopyOf(mRanges), selection, false);
    if (line) CloseLine(line, ListTraits<Search>::kAction, found);
    return found;
}

// Entries are counted as listed, repeated ones included: 16 over an indexed field answer true, 17
// answer false and are left to Execute.
template <EListSearch Search>
bool PNode_Field_List<Search>::get_FindsAsArraySet() {
    return Search == EListSearch::kValues && mValues && mValues->get_Count() <= kKeysLookedUpOneByOne &&
           mField->get_Indexed();
}

// False means that this way does not apply and `found` was not touched, so the caller has to
// search otherwise. True with a null `found` means that the search ran and no record matched.
template <EListSearch Search>
bool PNode_Field_List<Search>::ExecuteAsArraySet(smart_ptr<ArraySet>& found, const smart_ptr<Node_Explain>& explain) {
    if constexpr (Search != EListSearch::kValues) {
        return false;
    } else {
        // Besides choosing the way, this check guarantees that mValues exists for the loop below.
        if (!get_FindsAsArraySet()) return false;
        const smart_ptr<Node_Explain> line = OpenLine(explain);
        // Each key's list ascends: merged one after the other, the lists ascend together, and
        // a record that two values of one collation key both find is kept once.
        std::vector<RecID> records;
        for (const smart_ptr<I_Value>& value : *mValues) {
            if (!value) continue;
            // The search gets a clone, so that the leaf's own value is unchanged for the next run.
            const smart_ptr<ArraySet> one =
                mField->FindValueAsArraySet(value->Clone(true), nullptr, ArraySet::kNoLimit, false);
            if (!one || one->get_IsEmpty()) continue;
            // An index and not an iterator, since the insert may move the vector's storage. With
            // {2,5,9} gathered and {3,5} found, `before` is 3, the insert gives {2,5,9,3,5} and
            // the merge {2,3,5,5,9}.
            const size_t before = records.size();
            records.insert(records.end(), one->begin(), one->end());
            std::inplace_merge(records.begin(), records.begin() + before, records.end());
        }
        // std::unique drops only neighbouring repeats, which is enough because the merges left
        // equal RecIDs side by side: {2,3,5,5,9} becomes {2,3,5,9}.
        records.erase(std::unique(records.begin(), records.end()), records.end());
        // Cleared first, so that a set the caller passed in does not survive an empty answer.
        found = nullptr;
        if (!records.empty()) {
            found = new ArraySet(static_cast<u32>(records.size()));
            found->AppendItems(records.data(), static_cast<u32>(records.size()), true);
        }
        CloseLine(line, ListTraits<Search>::kAction, found.get());
        return true;
    }
}

// The member bodies are in this source file, so other sources link to these three instantiations,
// which the header declares extern. A further search kind needs a line in both places.
template class PNode_Field_List<EListSearch::kValues>;
template class PNode_Field_List<EListSearch::kRanges>;
template class PNode_Field_List<EListSearch::kValuesAndRanges>;

// PNode_RecIDField_In

PNode_RecIDField_In::PNode_RecIDField_In(Plan* plan, smart_ptr<I_FieldEx> field, smart_ptr<LeafValueList> values,
                                         bool negated)
    : PNode_Field(plan, std::move(field)), mValues(std::move(values)), mNegated(negated) {
    // Without a list no RecID is kept: IN then finds nothing and NOT IN finds every record.
    if (!mValues) return;
    mRecIDs.reserve(mValues->get_Count());
    // Entries that cannot be a RecID are left out here, so Execute loops over possible ones only:
    // (3, 0, 2.5, 8) keeps 3 and 8.
    for (const smart_ptr<I_Value>& value : *mValues)
        if (value && !value->get_IsNull())
            if (const RecID rec = RecIDOf(*value)) mRecIDs.push_back(rec);
}

void PNode_RecIDField_In::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_RecIDField_In"); }

smart_ptr<BitSet> PNode_RecIDField_In::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenLine(explain);
    // The field's index plays no part.
    if (line) line->indexed = false;
    const smart_ptr<I_Table> table = mField->get_Table();
    smart_ptr<BitSet> found;
    if (table) {
        // In a table with the records 1, 2 and 4, NOT IN (2, 3) starts from all three and removes
        // 2, leaving {1,4}. IN (2, 3) starts empty and has to ask whether each record exists,
        // which gives {2}.
        if (mNegated) {
            found = table->SelectAllRecords();
            if (found)
                for (const RecID rec : mRecIDs) found->Remove(rec);
        } else {
            found = table->MakeEmptySelection();
            for (const RecID rec : mRecIDs)
                if (table->IsRecordExists(rec)) found->Append(rec);
        }
    }
    // Both branches worked on the whole table, so the selection is applied last; a null selection
    // leaves the answer as it is.
    if (found && selection) found->Intersection(*selection);
    if (line) CloseLine(line, "RecID IN (...)", found);
    return found;
}

// The builders.

smart_ptr<PNode> Planer::MakeRangePNode(ENode_Pred& predicate) {
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(predicate.get_Field());
    const smart_ptr<I_ENode> left = predicate.get_Child(1);
    const smart_ptr<I_ENode> right = predicate.get_Child(2);
    // The constant is only tested here; the bounds that the leaf searches with come from
    // GetFirstRange.
    if (!field || !IsFieldOperand(left.get()) || !right || !LeafConstant(*field, *right)) return nullptr;
    // A comparison without a range (a binary field's, one with a CURRENT_* marker) is scanned.
    const smart_ptr<Range> range = GetFirstRange(predicate);
    if (!range || !FieldTakesExactly(*field, *range)) return nullptr;
    smart_ptr<PNode> leaf = new PNode_Field_Range(get_Plan(), field, range);
    // The leaf searches the table that the pointed field belongs to, so its answer has to be led
    // back to the searched table by the point node.
    if (left->get_SpecialTag() == kTagPointedField) return MakePointPNode(leaf, field, left);
    return leaf;
}

smart_ptr<PNode> Planer::MakeBetweenPNode(ENode_Pred& predicate) {
    // The concrete type is needed for get_IsNot, which tells NOT BETWEEN from BETWEEN.
    auto* between = dynamic_cast<ENode_Pred_Between*>(&predicate);
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(predicate.get_Field());
    const smart_ptr<I_ENode> tested = predicate.get_Child(1);
    const smart_ptr<I_ENode> lowNode = predicate.get_Child(2);
    const smart_ptr<I_ENode> highNode = predicate.get_Child(3);
    if (!between || !field || !IsFieldOperand(tested.get()) || !lowNode || !highNode) return nullptr;
    smart_ptr<I_Value> low = LeafConstant(*field, *lowNode);
    smart_ptr<I_Value> high = LeafConstant(*field, *highNode);
    if (!low || !high) return nullptr;
    // Bounds in the wrong order stay as written: such a range holds nothing, as the predicate.
    smart_ptr<PNode> node = new PNode_Field_Range(get_Plan(), field, new Range(true, low, high, true));
    // The order of wrapping matters: NOT goes directly around the range, so the complement is
    // taken among the pointed field's own records, and only then does the point node lead back.
    // NOT BETWEEN over a pointed field becomes two-valued(point(not(range))).
    if (between->get_IsNot()) node = new PNode_Not(get_Plan(), node);
    if (tested->get_SpecialTag() == kTagPointedField) node = MakePointPNode(node, field, tested);
    // MakePointPNode may have answered null, which is passed on and not wrapped.
    return node ? new PNode_TwoValued(get_Plan(), field, node) : nullptr;
}

smart_ptr<PNode> Planer::MakeInPNode(ENode_Pred& predicate) {
    auto* in = dynamic_cast<ENode_Pred_In*>(&predicate);
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(predicate.get_Field());
    if (!in || !field) return nullptr;
    const smart_ptr<I_ENode> tested = in->get_LeftOperand();
    if (!IsFieldOperand(tested.get())) return nullptr;
    const u32 count = predicate.get_ChildCount();
    smart_ptr<LeafValueList> values = new LeafValueList(count);
    // Children 1 to count are the listed items; the tested operand comes from get_LeftOperand,
    // whereas in BETWEEN it is child 1.
    for (u32 i = 1; i <= count; ++i) {
        const smart_ptr<I_ENode> item = predicate.get_Child(i);
        smart_ptr<I_Value> value = item ? LeafConstant(*field, *item) : nullptr;
        // One item that cannot be used gives up the whole leaf. Leaving it out would lose records
        // from IN and add records to NOT IN.
        if (!value) return nullptr;
        values->AddItem(std::move(value));
    }
    smart_ptr<PNode> node;
    // The RecID leaf takes the negation itself, so it gets no PNode_Not; with both, NOT IN would
    // be negated twice.
    if (field->get_Type() == kTypeRecID) {
        node = new PNode_RecIDField_In(get_Plan(), field, values, in->get_IsNot());
    } else {
        node = new PNode_Field_AV(get_Plan(), field, values);
        if (in->get_IsNot()) node = new PNode_Not(get_Plan(), node);
    }
    if (tested->get_SpecialTag() == kTagPointedField) node = MakePointPNode(node, field, tested);
    return node ? new PNode_TwoValued(get_Plan(), field, node) : nullptr;
}

// Each operand ends in one place. For `f = 3 OR f < 1`, the value 3 goes to the values and the
// range below 1 to the ranges, provided the field takes both exactly; anything else goes to the
// rest node.
void Planer::CollectOrOperand(ENode_Pred& operand, OrAccumulators& gathered) {
    const EPredKind kind = operand.get_PredKind();
    // This relies on the order of EPredKind: the kinds from kPredLess to kPredEqual must stay
    // together and be comparisons.
    const bool comparison = kind >= kPredLess && kind <= kPredEqual;
    const smart_ptr<I_FieldEx> field =
        comparison && operand.get_ChildCount() == 2 ? query_interface<I_FieldEx>(operand.get_Field()) : nullptr;
    const smart_ptr<I_ENode> left = field ? operand.get_Child(1) : nullptr;
    const smart_ptr<I_ENode> right = field ? operand.get_Child(2) : nullptr;
    // Only a field of the searched table compared with a constant joins the merged leaf; a
    // pointed field, a field node too, searches another table.
    if (left && left->get_NodeKind() == kNodeField && left->get_SpecialTag() != kTagPointedField && right) {
        if (kind == kPredEqual) {
            // When the field does not take the constant, control falls through to the rest node at
            // the end.
            if (smart_ptr<I_Value> value = LeafConstant(*field, *right)) {
                if (!gathered.values) gathered.values = new LeafValueList();
                gathered.values->AddItem(std::move(value));
                return;
            }
        } else if (LeafConstant(*field, *right)) {
            const smart_ptr<RangeList> ranges = operand.BuildRanges();
            // All ranges of the operand are checked before the first one is added, so an operand
            // is never split between the merged leaf and the rest node.
            bool exact = ranges && !ranges->get_IsEmpty();
            for (u32 i = 1; exact && i <= ranges->get_Count(); ++i)
                exact = ranges->get_Item(i) && FieldTakesExactly(*field, *ranges->get_Item(i));
            if (exact) {
                if (!gathered.ranges) gathered.ranges = new RangeList();
                for (const smart_ptr<Range>& range : *ranges) gathered.ranges->AddItem(range);
                return;
            }
        }
    }
    // Whatever has not returned by now is planned as a node of its own, so no operand is lost from
    // the OR.
    if (!gathered.rest) gathered.rest = new PNode_Pred_Or(get_Plan());
    gathered.rest->AddOperand(MakePNode(smart_ptr<I_ENode>(&operand)));
}

}  // namespace kor
