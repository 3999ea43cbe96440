#pragma once

// Plans over the engine tables of the linked-table fixture (child: v Long unindexed, pid Long
// indexed, ptr ObjectPtr onto parent), and plan leaves whose answers a test sets.

#include <set>
#include <vector>

#include "expressions/constants.h"
#include "expressions/fields/pointed_field.h"
#include "expressions/fields/typed_field_nodes.h"
#include "expressions/support/linked_tables.h"
#include "expressions/support/memory_stream.h"
#include "search/plan/planer.h"
#include "search/plan/query.h"
#include "search/predicates/comparisons.h"
#include "search/predicates/enode_pred.h"
#include "search/predicates/logical_predicates.h"

namespace kor::test {

using RecIDs = std::vector<RecID>;

inline RecIDs ItemsOf(const smart_ptr<BitSet>& set) { return Items(smart_ptr<Set>(set)); }

inline smart_ptr<BitSet> SetOf(u32 size, const RecIDs& records) {
    smart_ptr<BitSet> set = new BitSet(size);
    for (RecID rec : records) set->Append(rec);
    return set;
}

// A leaf with a fixed answer and a fixed FALSE set, both cut to the selection it is given; it
// notes the selections it was run on (null as "all").
class FixedLeaf final : public PNode {
public:
    FixedLeaf(Plan* plan, RecIDs answer, bool indexed, RecIDs falseOnes = {}, std::vector<std::string>* log = nullptr,
              std::string name = {})
        : PNode(plan),
          mAnswer(std::move(answer)),
          mFalse(std::move(falseOnes)),
          mIndexed(indexed),
          mLog(log),
          mName(std::move(name)) {}

    void DumpSelf(I_OStream& stream) override { DumpLine(stream, "FixedLeaf"); }
    bool IsIndexed() override { return mIndexed; }
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> selection, smart_ptr<Node_Explain>) override {
        return Answer(mAnswer, selection);
    }
    smart_ptr<BitSet> ExecuteFalse(smart_ptr<BitSet> selection) override { return Answer(mFalse, selection); }

    std::vector<std::optional<RecIDs>> seen;

private:
    smart_ptr<BitSet> Answer(const RecIDs& records, const smart_ptr<BitSet>& selection) {
        seen.push_back(selection ? std::optional<RecIDs>(ItemsOf(selection)) : std::nullopt);
        if (mLog != nullptr) mLog->push_back(mName);
        if (records.empty()) return nullptr;
        smart_ptr<BitSet> result = SetOf(64, records);
        if (selection) result->Intersection(*selection);
        return result;
    }

    RecIDs mAnswer, mFalse;
    bool mIndexed;
    std::vector<std::string>* mLog;
    std::string mName;
};

class PlanTest : public LinkedTablesTest {
protected:
    static smart_ptr<I_ENode> Field(const smart_ptr<I_FieldEx>& field) {
        return MakeTypedFieldNode(smart_ptr<I_Field>(field), kAliasNone);
    }
    static smart_ptr<I_ENode> Int(i64 n) { return make_counted<ENode_Int>(n); }
    static smart_ptr<I_ENode> Cmp(EPredKind kind, smart_ptr<I_ENode> left, smart_ptr<I_ENode> right) {
        return MakeComparison(std::move(left), std::move(right), kind);
    }
    static smart_ptr<I_ENode> Logic(EPredKind kind, std::initializer_list<smart_ptr<I_ENode>> operands) {
        if (kind == kPredNot) return make_counted<ENode_Pred_Not>(*operands.begin());
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> list = new ArrayOfSmartPtrs<I_ENode>();
        for (const auto& operand : operands) list->AddItem(operand);
        if (kind == kPredAnd) return make_counted<ENode_Pred_And>(list);
        return make_counted<ENode_Pred_Or>(list);
    }
    // `ptr->id` from child to parent.
    smart_ptr<I_ENode> PointedId() { return ResolvePointed(smart_ptr<I_Field>(ptr), "id", kAliasNone); }

    // The plan of a condition over child, with the field caches filled as a search fills them.
    smart_ptr<Plan> PlanOf(const smart_ptr<I_ENode>& condition) {
        condition->FindField();
        Planer planer(smart_ptr<I_Table>(child), condition);
        return planer.MakePlan();
    }
    static std::string Shape(const smart_ptr<Plan>& plan) { return DumpOf(*plan->get_Root()); }

    // The records of child on which the condition evaluates TRUE, one by one.
    RecIDs Evaluated(const smart_ptr<I_ENode>& condition) {
        RecIDs out;
        for (RecID rec : ItemsOf(child->SelectAllRecords()))
            if (condition->get_Long(rec) != 0) out.push_back(rec);
        return out;
    }
    RecIDs Searched(const smart_ptr<I_ENode>& condition) {
        smart_ptr<Query> query = make_counted<Query>(smart_ptr<I_Table>(child), condition, false);
        return ItemsOf(query->Execute(nullptr));
    }
};

}  // namespace kor::test
