#pragma once

#include "kor/enode.h"
#include "search/plan/plan_node.h"

namespace kor {

// One search of one table: the records that satisfy a condition. The plan is made on the
// first run and kept until the condition is replaced, so a statement run again searches
// without planning again; a plan that took the values of variables, bound parameters or the
// clock is made again for each run, so that every run searches with the values of its own.
class Query final : public Unknown_Imp<I_Unknown> {
public:
    // `forSelect` is kept for the callers; the search does not read it.
    Query(smart_ptr<I_Table> table, smart_ptr<I_ENode> condition, bool forSelect) noexcept
        : mTable(std::move(table)), mCondition(std::move(condition)), mForSelect(forSelect) {}

    // Replaces the condition and drops the plan of the old one.
    void put_Expression(smart_ptr<I_ENode> condition) noexcept;
    // The matching records, null when none; plans first when no plan is kept. With an explain
    // node the search adds its line ("Table", the table's name) and the plan's lines under it.
    // A condition that is no predicate fails with 0x99513.
    smart_ptr<BitSet> Execute(smart_ptr<Node_Explain> explain);
    // The same records as a set of either kind: an ArraySet in ascending RecID order when the
    // plan finds them without a set of the table's size (one key of an index), a BitSet
    // otherwise; null when none.
    smart_ptr<Set> ExecuteAsSet(smart_ptr<Node_Explain> explain);
    // Plans the condition again, dropping any plan kept before.
    void MakePlan();

    const smart_ptr<I_ENode>& get_Expression() const noexcept { return mCondition; }
    const smart_ptr<Plan>& get_Plan() const noexcept { return mPlan; }
    bool get_ForSelect() const noexcept { return mForSelect; }

private:
    ~Query() override = default;
    // The plan of this run: the kept one, or a new one when there is none or it took the
    // values of one run.
    Plan& PlanForRun();
    // Whether the kept plan, a leaf over the field of `field = constant`, took the constant's
    // value of this run, as planning anew would: the leaf stays when the field takes the value
    // exactly; otherwise the plan is made anew.
    bool TakeRunValue();

    smart_ptr<I_Table> mTable;
    smart_ptr<I_ENode> mCondition;
    smart_ptr<Plan> mPlan;
    bool mForSelect;
};

}  // namespace kor
