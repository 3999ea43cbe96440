// The plan's base, its constant and logical nodes, and the plan itself.
//
// AND and OR share two walks over their operands: the conjunction, which narrows the records
// in question with each answer, and the disjunction, which gathers answers and hands each
// later operand only the records no earlier one found. AND runs the conjunction over the
// operands' answers and OR the disjunction; their FALSE sets swap the walks, since a record is
// FALSE for an AND when it is FALSE for any operand, and for an OR when it is FALSE for all.

#include <utility>

#include "search/plan/explain_line.h"
#include "search/plan/plan_node.h"

namespace kor {

// Explain lines.

smart_ptr<Node_Explain> OpenExplainLine(const smart_ptr<Node_Explain>& explain, const char* what, const String& name) {
    if (!explain) return nullptr;
    smart_ptr<Node_Explain> line = explain->AddChild();
    line->what = String(what);
    line->name = name;
    line->startTicks = GetTickCount();
    return line;
}

void CloseExplainLine(const smart_ptr<Node_Explain>& line, const char* action, const Set* result) {
    if (!line) return;
    if (action != nullptr) line->action = String(action);
    line->rows = result != nullptr ? result->get_Count() : 0;
    line->rowsKnown = true;
    line->endTicks = GetTickCount();
}

namespace {

// Adds `other` to `into`, first widening `into` when `other` reaches further.
void UniteInto(BitSet& into, const BitSet& other) {
    if (other.get_MaxValue() > into.get_MaxValue()) into.put_MaxValue(other.get_MaxValue());
    into.Union(other);
}

// What one operand is asked: its answer, or its FALSE set.
using Step = smart_ptr<BitSet> (*)(PNode& node, smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain);

smart_ptr<BitSet> RunAnswer(PNode& node, smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    return node.Execute(std::move(selection), std::move(explain));
}

smart_ptr<BitSet> RunFalse(PNode& node, smart_ptr<BitSet> selection, smart_ptr<Node_Explain>) {
    return node.ExecuteFalse(std::move(selection));
}

// The records of `selection` (null: all) that every operand's step holds. The first
// `indexed` operands run over all records and are intersected; the others then run one after
// the other on what is left, and the walk stops at the first that finds nothing.
smart_ptr<BitSet> Conjoin(std::vector<smart_ptr<PNode>>& operands, u32 indexed, const smart_ptr<BitSet>& selection,
                          const smart_ptr<Node_Explain>& line, Step step) {
    const u32 count = static_cast<u32>(operands.size());
    smart_ptr<BitSet> found;
    if (indexed > 0) {
        const smart_ptr<Node_Explain> part = line ? OpenExplainLine(line, "", String()) : nullptr;
        for (u32 i = 0; i < indexed; ++i) {
            smart_ptr<BitSet> r = step(*operands[i], nullptr, part);
            if (!r) {
                found = nullptr;
                break;
            }
            if (!found)
                found = std::move(r);
            else
                found->Intersection(*r);
        }
        CloseExplainLine(part, "AND Indexed operands", found);
        if (!found) return nullptr;
        if (indexed == count) return selection ? Intersection(*selection, *found) : found;
    }

    smart_ptr<BitSet> current;
    if (indexed > 0)
        current = selection ? Intersection(*selection, *found) : found;
    else if (selection)
        current = selection->Clone(true);
    const smart_ptr<Node_Explain> part = line ? OpenExplainLine(line, "", String()) : nullptr;
    smart_ptr<BitSet> result;
    for (u32 i = indexed; i < count; ++i) {
        result = step(*operands[i], current, part);
        if (!result) break;
        // An answer lies within the records it was given; holding it there costs one pass of
        // words and keeps a stray record of a leaf out of the answer.
        if (current && result.get() != current.get()) result->Intersection(*current);
        current = result;
    }
    CloseExplainLine(part, "AND Non-Indexed operands", result);
    return result;
}

// The records of `selection` (null: all) that any operand's step holds. The first `indexed`
// operands run over all records and are united; each other operand then runs on the records
// that no earlier one has found. Every operand runs.
smart_ptr<BitSet> Disjoin(std::vector<smart_ptr<PNode>>& operands, u32 indexed, const smart_ptr<BitSet>& selection,
                          const smart_ptr<Node_Explain>& line, Step step, const smart_ptr<I_Table>& table) {
    const u32 count = static_cast<u32>(operands.size());
    smart_ptr<BitSet> united;
    if (indexed > 0) {
        const smart_ptr<Node_Explain> part = line ? OpenExplainLine(line, "", String()) : nullptr;
        for (u32 i = 0; i < indexed; ++i) {
            smart_ptr<BitSet> r = step(*operands[i], nullptr, part);
            if (!r) continue;
            if (!united)
                united = std::move(r);
            else
                UniteInto(*united, *r);
        }
        CloseExplainLine(part, "OR Indexed operands", united);
        if (indexed == count) return selection && united ? Intersection(*selection, *united) : united;
    }

    smart_ptr<BitSet> result;
    smart_ptr<BitSet> left;  // the records still in question; null: all
    if (!selection) {
        if (united) {
            result = united;
            left = table->SelectAllRecordsExcept(united);
        }
    } else if (united) {
        result = Intersection(*selection, *united);
        left = Difference(*selection, *united);
    } else {
        left = selection->Clone(true);
    }

    const smart_ptr<Node_Explain> part = line ? OpenExplainLine(line, "", String()) : nullptr;
    for (u32 i = indexed; i < count; ++i) {
        smart_ptr<BitSet> r = step(*operands[i], left, part);
        if (!r) continue;
        // An operand may answer the very set it was given; the result must not share it.
        if (r.get() == left.get())
            r = r->Clone(true);
        else if (left)
            r->Intersection(*left);
        if (!result)
            result = r;
        else
            UniteInto(*result, *r);
        if (i + 1 == count) break;
        if (!left)
            left = table->SelectAllRecordsExcept(r);
        else
            left->Difference(*r);
    }
    CloseExplainLine(part, "OR Non-Indexed operands", result);
    return result;
}

// The conjunction over few records: the first `indexed` operands, at least one of which finds
// its records as an ArraySet, run over all records and are intersected; the others are then
// asked only about the records left. The walk and its explain lines are those of `Conjoin`.
smart_ptr<ArraySet> ConjoinFew(std::vector<smart_ptr<PNode>>& operands, u32 indexed,
                               const smart_ptr<Node_Explain>& line) {
    const u32 count = static_cast<u32>(operands.size());
    smart_ptr<ArraySet> found;
    smart_ptr<BitSet> bits;  // the indexed operands without a list of their own
    bool none = false;
    const smart_ptr<Node_Explain> part = line ? OpenExplainLine(line, "", String()) : nullptr;
    for (u32 i = 0; i < indexed && !none; ++i) {
        PNode& operand = *operands[i];
        if (operand.get_FindsAsArraySet()) {
            smart_ptr<ArraySet> r;
            operand.ExecuteAsArraySet(r, part);
            if (!r)
                none = true;
            else if (!found)
                found = std::move(r);
            else
                found->Intersection(*r);
        } else {
            smart_ptr<BitSet> r = operand.Execute(nullptr, part);
            if (!r)
                none = true;
            else if (!bits)
                bits = std::move(r);
            else
                bits->Intersection(*r);
        }
    }
    if (none)
        found = nullptr;
    else if (found && bits)
        found->Intersection(*bits);
    CloseExplainLine(part, "AND Indexed operands", found.get());
    if (!found || indexed == count) return found;

    const smart_ptr<Node_Explain> rest = line ? OpenExplainLine(line, "", String()) : nullptr;
    smart_ptr<ArraySet> result;
    for (u32 i = indexed; i < count; ++i) {
        result = operands[i]->ExecuteOnArraySet(*found, rest);
        if (!result) break;
        found = result;
    }
    CloseExplainLine(rest, "AND Non-Indexed operands", result.get());
    return result;
}

}  // namespace

// The base.

smart_ptr<BitSet> PNode::Execute(smart_ptr<BitSet>, smart_ptr<Node_Explain>) { return nullptr; }

smart_ptr<BitSet> PNode::ExecuteFalse(smart_ptr<BitSet>) { return nullptr; }

bool PNode::ExecuteAsArraySet(smart_ptr<ArraySet>&, const smart_ptr<Node_Explain>&) { return false; }

smart_ptr<ArraySet> PNode::ExecuteOnArraySet(const ArraySet& records, const smart_ptr<Node_Explain>& explain) {
    smart_ptr<BitSet> selection = mPlan->get_Table()->MakeEmptySelection();
    selection->AppendItems(records.begin(), records.get_Count(), true);
    smart_ptr<BitSet> result = Execute(selection, explain);
    if (!result) return nullptr;
    // An answer lies within the records it was given; holding it there keeps a stray record
    // of a leaf out of the answer.
    if (result.get() != selection.get()) result->Intersection(*selection);
    return make_counted<ArraySet>(*result);
}

// Constants.

void PNode_Select_All::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_Select_All"); }

smart_ptr<BitSet> PNode_Select_All::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain>) {
    return selection ? selection : mPlan->get_Table()->SelectAllRecords();
}

smart_ptr<BitSet> PNode_Select_All::ExecuteFalse(smart_ptr<BitSet>) { return nullptr; }

void PNode_Select_None::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_Select_None"); }

smart_ptr<BitSet> PNode_Select_None::Execute(smart_ptr<BitSet>, smart_ptr<Node_Explain>) { return nullptr; }

smart_ptr<BitSet> PNode_Select_None::ExecuteFalse(smart_ptr<BitSet> selection) {
    if (mUnknown) return nullptr;
    return selection ? selection->Clone(true) : mPlan->get_Table()->SelectAllRecords();
}

// NOT.

void PNode_Not::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_Not"); }

smart_ptr<BitSet> PNode_Not::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    smart_ptr<Node_Explain> line;
    if (explain) {
        if (auto* leaf = dynamic_cast<PNode_Field*>(mOperand.get()))
            line = OpenExplainLine(explain, "Field", leaf->get_Field()->get_Name());
        else
            line = OpenExplainLine(explain, "Table", mPlan->get_Table()->get_Name());
    }
    smart_ptr<BitSet> result = mOperand ? mOperand->ExecuteFalse(std::move(selection)) : nullptr;
    CloseExplainLine(line, "Not", result);
    return result;
}

smart_ptr<BitSet> PNode_Not::ExecuteFalse(smart_ptr<BitSet> selection) {
    return mOperand ? mOperand->Execute(std::move(selection), nullptr) : nullptr;
}

// Operand lists.

void PNode_Pred::Dump(I_OStream& stream) {
    DumpSelf(stream);
    DumpIndentGuard indent(stream);
    for (const smart_ptr<PNode>& operand : mOperands) operand->Dump(stream);
}

void PNode_Pred::AddOperand(smart_ptr<PNode> operand) {
    if (operand) mOperands.push_back(std::move(operand));
}

u32 PNode_Pred::Partition() {
    // Indexed operands to the front, swapping the first unindexed with the last indexed; the
    // order is kept once it holds, so a second run moves nothing.
    size_t i = 0;
    size_t j = mOperands.size();
    for (;;) {
        while (i < j && mOperands[i]->IsIndexed()) ++i;
        while (i < j && !mOperands[j - 1]->IsIndexed()) --j;
        if (i >= j) break;
        std::swap(mOperands[i], mOperands[j - 1]);
    }
    return static_cast<u32>(i);
}

void PNode_Pred_And::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_And"); }

smart_ptr<BitSet> PNode_Pred_And::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenExplainLine(explain, "Predicate", String("AND"));
    const u32 indexed = Partition();
    smart_ptr<BitSet> result = Conjoin(mOperands, indexed, selection, line, RunAnswer);
    CloseExplainLine(line, nullptr, result);
    return result;
}

smart_ptr<BitSet> PNode_Pred_And::ExecuteFalse(smart_ptr<BitSet> selection) {
    const u32 indexed = Partition();
    return Disjoin(mOperands, indexed, selection, nullptr, RunFalse, mPlan->get_Table());
}

bool PNode_Pred_And::ExecuteAsArraySet(smart_ptr<ArraySet>& found, const smart_ptr<Node_Explain>& explain) {
    if (!get_FindsAsArraySet()) return false;
    const smart_ptr<Node_Explain> line = OpenExplainLine(explain, "Predicate", String("AND"));
    found = ConjoinFew(mOperands, Partition(), line);
    CloseExplainLine(line, nullptr, found.get());
    return true;
}

bool PNode_Pred_And::get_FindsAsArraySet() {
    for (const smart_ptr<PNode>& operand : mOperands)
        if (operand->IsIndexed() && operand->get_FindsAsArraySet()) return true;
    return false;
}

void PNode_Pred_Or::DumpSelf(I_OStream& stream) { DumpLine(stream, "PNode_Or"); }

smart_ptr<BitSet> PNode_Pred_Or::Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenExplainLine(explain, "Predicate", String("OR"));
    const u32 indexed = Partition();
    smart_ptr<BitSet> result = Disjoin(mOperands, indexed, selection, line, RunAnswer, mPlan->get_Table());
    CloseExplainLine(line, nullptr, result);
    return result;
}

smart_ptr<BitSet> PNode_Pred_Or::ExecuteFalse(smart_ptr<BitSet> selection) {
    const u32 indexed = Partition();
    // An OR without operands holds for no record, so it is FALSE for all of them.
    if (mOperands.empty()) return selection ? selection->Clone(true) : mPlan->get_Table()->SelectAllRecords();
    return Conjoin(mOperands, indexed, selection, nullptr, RunFalse);
}

// The plan.

smart_ptr<BitSet> Plan::Execute(smart_ptr<Node_Explain> explain) {
    return mRoot ? mRoot->Execute(nullptr, std::move(explain)) : nullptr;
}

smart_ptr<Set> Plan::ExecuteAsSet(smart_ptr<Node_Explain> explain) {
    if (!mRoot) return nullptr;
    smart_ptr<ArraySet> found;
    if (mRoot->ExecuteAsArraySet(found, explain)) return found;
    return mRoot->Execute(nullptr, std::move(explain));
}

}  // namespace kor
