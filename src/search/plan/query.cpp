#include "search/plan/query.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "search/plan/explain_line.h"
#include "search/plan/planer.h"

namespace kor {

void Query::put_Expression(smart_ptr<I_ENode> condition) noexcept {
    mCondition = std::move(condition);
    mPlan = nullptr;
}

Plan& Query::PlanForRun() {
    if (!mPlan || mPlan->get_ReadsRunValues()) {
        // Fills the single-field cache of every function node, which the planner reads.
        const smart_ptr<I_Field> field = mCondition ? mCondition->FindField() : nullptr;
        MakePlan();
    }
    if (!mPlan || !mPlan->get_Root()) {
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

void Query::MakePlan() {
    mPlan = nullptr;
    Planer planer(mTable, mCondition);
    mPlan = planer.MakePlan();
}

}  // namespace kor
