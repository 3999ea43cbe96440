#pragma once

#include "kshared/values/range.h"
#include "search/plan/plan_node.h"
#include "search/plan/value_leaves.h"
#include "search/predicates/enode_pred.h"

namespace kor {

// What one OR gathers while its operands over one field are planned: the constants that an
// equality compares with, the ranges of the other comparisons, and the operands planned on
// their own. Each is made when the first item goes into it.
struct OrAccumulators {
    smart_ptr<ArrayOfSmartPtrs<I_Value>> values;
    smart_ptr<ArrayOfSmartPtrs<Range>> ranges;
    smart_ptr<PNode_Pred_Or> rest;
};

// Builds the plan of one search condition over one table, node by node from the root. It
// lives only while one plan is made. Planning never changes the condition: the same tree can
// be planned any number of times (a cached statement, a view, a procedure or a trigger runs
// it again). A builder that finds no leaf for its predicate answers null, and the dispatch
// then scans the predicate, so that no predicate is ever dropped.
class Planer {
public:
    Planer(smart_ptr<I_Table> table, smart_ptr<I_ENode> condition) noexcept
        : mTable(std::move(table)), mCondition(std::move(condition)) {}
    virtual ~Planer() = default;
    Planer(const Planer&) = delete;
    Planer& operator=(const Planer&) = delete;

    // The plan of the condition; null when there is no condition.
    smart_ptr<Plan> MakePlan();
    // The plan node of one condition node; null when the node is not a predicate.
    smart_ptr<PNode> MakePNode(const smart_ptr<I_ENode>& node);

    // Constant, logical and OR planning.
    smart_ptr<PNode> MakeConstantPNode(ENode_Pred& predicate);
    smart_ptr<PNode> MakeAndPNode(ENode_Pred& predicate);
    smart_ptr<PNode> MakeNotPNode(ENode_Pred& predicate);
    smart_ptr<PNode> MakeOrPNode(ENode_Pred& predicate);
    smart_ptr<PNode> MakeOneFieldOrPNode(ENode_Pred& predicate, smart_ptr<I_Field> field);
    smart_ptr<PNode> MakeOrByFieldsPNode(ENode_Pred& predicate);
    // The merged leaf of the gathered values and ranges, appended to `rest` when that exists;
    // null when nothing was gathered.
    smart_ptr<PNode> MakeOrLeaf(OrAccumulators& gathered, smart_ptr<I_FieldEx> field);

    // Value leaves and pointed fields.
    smart_ptr<PNode> MakeEqualPNode(ENode_Pred& predicate);
    smart_ptr<PNode> MakeNotEqualPNode(ENode_Pred& predicate);
    smart_ptr<PNode> MakeValuePNode(smart_ptr<I_FieldEx> field, smart_ptr<I_ENode> constant);
    smart_ptr<PNode> MakeNotValuePNode(smart_ptr<I_FieldEx> field, smart_ptr<I_ENode> constant);
    smart_ptr<PNode> MakePointPNode(smart_ptr<PNode> inner, smart_ptr<I_FieldEx> target,
                                    smart_ptr<I_ENode> pointedField, ENullAnswer onNull = ENullAnswer::kUnknown);

    // The null leaf.
    smart_ptr<PNode> MakeIsNullPNode(ENode_Pred& predicate);

    // Range and list leaves.
    smart_ptr<PNode> MakeRangePNode(ENode_Pred& predicate);
    smart_ptr<PNode> MakeBetweenPNode(ENode_Pred& predicate);
    smart_ptr<PNode> MakeInPNode(ENode_Pred& predicate);
    // Puts one operand of an OR over one field into the values, the ranges or, planned on
    // its own, the rest node.
    void CollectOrOperand(ENode_Pred& operand, OrAccumulators& gathered);

    // Pattern leaves. The first three serve a comparison whose left operand is LEFT, RIGHT
    // or LOCATE over a string field: LEFT(f, n) = c, RIGHT(f, n) = c and LOCATE(c, f) <> 0.
    smart_ptr<PNode> MakeStartsWithPNode(ENode_Pred& predicate, smart_ptr<I_Field> field, smart_ptr<I_ENode> left,
                                         smart_ptr<I_ENode> right);
    smart_ptr<PNode> MakeEndsWithPNode(ENode_Pred& predicate, smart_ptr<I_Field> field, smart_ptr<I_ENode> left,
                                       smart_ptr<I_ENode> right);
    smart_ptr<PNode> MakeContainsPNode(ENode_Pred& predicate, smart_ptr<I_Field> field, smart_ptr<I_ENode> left,
                                       smart_ptr<I_ENode> right);
    smart_ptr<PNode> MakeLikePNode(ENode_Pred& predicate);
    smart_ptr<PNode> MakeRegExPNode(ENode_Pred& predicate);

    const smart_ptr<I_Table>& get_Table() const noexcept { return mTable; }
    // The plan under construction; every node made receives it.
    Plan* get_Plan() const noexcept { return mPlan.get(); }

private:
    smart_ptr<I_Table> mTable;
    smart_ptr<I_ENode> mCondition;
    smart_ptr<Plan> mPlan;
};

}  // namespace kor
