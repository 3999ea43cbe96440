#include "sql/query/outer_conditions.h"

#include <typeinfo>

#include "search/predicates/logical_predicates.h"
#include "search/predicates/set_predicates.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

namespace {

// Whether the tree reads a column of a statement around the query and, beside such columns,
// only constants: no field of its own tables, no aggregate, no subquery of its own (which
// would run for each row it is asked for).
bool ReadsOnlyOuterRows(const smart_ptr<I_ENode>& root) {
    bool outer = false;
    std::vector<smart_ptr<I_ENode>> pending{root};
    while (!pending.empty()) {
        const smart_ptr<I_ENode> node = std::move(pending.back());
        pending.pop_back();
        if (node->get_SpecialTag() == kTagOuterColumn) {
            outer = true;
            continue;
        }
        if (node->get_NodeKind() == kNodeField || node->IsAggregate()) return false;
        auto* sqlNode = static_cast<I_SqlNode*>(node->QueryInterface(I_SqlNode::kIID));
        if (sqlNode != nullptr && sqlNode->get_OwnSubquery() != nullptr) return false;
        const u32 count = node->get_ChildCount();
        if (count == 0 && !node->IsConstant()) return false;
        for (u32 i = 1; i <= count; ++i)
            if (smart_ptr<I_ENode> child = node->get_Child(i)) pending.push_back(std::move(child));
        // IN keeps its tested expression apart from its list.
        if (typeid(*node) == typeid(ENode_Pred_In))
            if (const smart_ptr<I_ENode>& tested = static_cast<ENode_Pred_In&>(*node).get_LeftOperand())
                pending.push_back(tested);
    }
    return outer;
}

}  // namespace

OuterConditions SplitOuterConditions(const smart_ptr<I_ENode>& where) {
    OuterConditions split;
    split.rows = where;
    if (!where) return split;
    std::vector<smart_ptr<I_ENode>> conjuncts;
    std::vector<smart_ptr<I_ENode>> pending{where};
    while (!pending.empty()) {
        const smart_ptr<I_ENode> node = std::move(pending.back());
        pending.pop_back();
        ENode_Pred* predicate = AsPredicate(node.get());
        if (predicate == nullptr || predicate->get_PredKind() != kPredAnd) {
            conjuncts.push_back(node);
            continue;
        }
        // Taken in reverse, so that the conjuncts keep their written order.
        for (u32 i = node->get_ChildCount(); i >= 1; --i)
            if (smart_ptr<I_ENode> child = node->get_Child(i)) pending.push_back(std::move(child));
    }
    const smart_ptr<ArrayOfSmartPtrs<I_ENode>> rest(new ArrayOfSmartPtrs<I_ENode>);
    for (smart_ptr<I_ENode>& conjunct : conjuncts) {
        if (ReadsOnlyOuterRows(conjunct))
            split.outer.push_back(std::move(conjunct));
        else
            rest->AddItem(std::move(conjunct));
    }
    if (split.outer.empty()) return split;
    if (rest->get_Count() == 0)
        split.rows = nullptr;
    else if (rest->get_Count() == 1)
        split.rows = rest->get_Item(1);
    else
        split.rows = make_counted<ENode_Pred_And>(rest);
    return split;
}

bool AllOuterConditionsHold(const std::vector<smart_ptr<I_ENode>>& conditions) {
    for (const smart_ptr<I_ENode>& condition : conditions)
        if (EvaluateTruth(*condition, 0) != ETruth::kTrue) return false;
    return true;
}

}  // namespace kor::ksql
