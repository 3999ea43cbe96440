/*
 * Runs one condition against one table through a plan that is kept between runs. Both search
 * methods open an explain line, take the plan from PlanForRun, run it and close the line.
 * PlanForRun decides what happens to the kept plan: it is used as it stands, gets a new constant
 * through TakeRunValue, or is replaced by MakePlan.
 */
#include "search/plan/query.h"

#include "frame/error_codes.h"
#include "kshared/base/exact_cast.h"
#include "kshared/base/exception.h"
#include "search/plan/explain_line.h"
#include "search/plan/leaf_operands.h"
#include "search/plan/planer.h"
#include "search/plan/value_leaves.h"
#include "search/predicates/enode_pred.h"

namespace kor {

void Query::put_Expression(smart_ptr<I_ENode> condition) noexcept {
    mCondition = std::move(condition);
    mPlan = nullptr;
}

Plan& Query::PlanForRun() {
    if (!mPlan || mPlan->get_ReadsRunValues()) {
        // Fills the single-field cache of every function node, which the planner reads.
        const smart_ptr<I_Field> field = mCondition ? mCondition->FindField() : nullptr;
        // TakeRunValue reads the kept plan, so the test for a missing one has to come first.
        if (!mPlan || !TakeRunValue()) MakePlan();
    }
    if (!mPlan || !mPlan->get_Root()) {
        // The plan without a root is dropped before the throw, so the next run starts from
        // planning.
        mPlan = nullptr;
        throw xInternalError(err::kNullArgument, String("Query::Execute"));
    }
    return *mPlan;
}

smart_ptr<BitSet> Query::Execute(smart_ptr<Node_Explain> explain) {
    // The line's time covers the planning as well as the run.
    const smart_ptr<Node_Explain> line = OpenExplainLine(explain, "Table", mTable->get_Name());
    smart_ptr<BitSet> result = PlanForRun().Execute(line);
    CloseExplainLine(line, "resolve WHERE statement", result);
    return result;
}

smart_ptr<Set> Query::ExecuteAsSet(smart_ptr<Node_Explain> explain) {
    const smart_ptr<Node_Explain> line = OpenExplainLine(explain, "Table", mTable->get_Name());
    smart_ptr<Set> result = PlanForRun().ExecuteAsSet(line);
    CloseExplainLine(line, "resolve WHERE statement", result.get());
    return result;
}

// With `f = ?` run for 5 and then for 7, the leaf made for 5 receives 7 and the plan around it
// stays. Every check comes before put_Value, so a false answer leaves the leaf unchanged.
bool Query::TakeRunValue() {
    ENode_Pred* predicate = AsPredicate(mCondition.get());
    if (predicate == nullptr || predicate->get_PredKind() != kPredEqual || predicate->IsConstant()) return false;
    auto* leaf = ExactCast<PNode_Field_Value>(mPlan->get_Root().get());
    const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(predicate->get_Field());
    if (leaf == nullptr || !field || leaf->get_Field() != field) return false;
    const smart_ptr<I_ENode> left = predicate->get_Child(1);
    const smart_ptr<I_ENode> right = predicate->get_Child(2);
    if (!left || !right || left->get_NodeKind() != kNodeField || left->get_SpecialTag() == kTagPointedField ||
        !right->IsConstant())
        return false;
    smart_ptr<I_Value> value = LeafConstant(*field, *right);
    if (!value) return false;
    leaf->put_Value(std::move(value));
    return true;
}

void Query::MakePlan() {
    // Dropped first, so that no outdated plan is left if planning throws.
    mPlan = nullptr;
    Planer planer(mTable, mCondition);
    mPlan = planer.MakePlan();
}

}  // namespace kor
