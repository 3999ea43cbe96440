#include "sql/query/run_binding.h"

#include "expressions/fields/field_desc.h"
#include "sql/core/sql_environment.h"
#include "sql/query/select_list.h"

namespace kor::ksql {

RunBinding::RunBinding(const smart_ptr<I_ENode>& clause, SqlEnvironment& env, bool prepare) : mRoot(clause) {
    if (!mRoot) return;
    Collect(mRoot, 0);
    if (prepare) mBound = mRoot->Prepare(&env);
}

RunBinding::~RunBinding() {
    // Innermost first, so that each operator gets its operands back before its parent gets it.
    for (auto slot = mSlots.rbegin(); slot != mSlots.rend(); ++slot)
        slot->parent->put_Argument(slot->position, slot->written);
}

void RunBinding::Collect(const smart_ptr<I_ENode>& node, u32 depth) {
    // As deep as preparing itself goes; deeper trees are refused there.
    if (depth > 10000) return;
    for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i) {
        const smart_ptr<I_ENode> child = node->get_Child(i);
        if (!child) continue;
        // Every operand is kept, not only the column references: preparing may replace an
        // operator by a typed one that holds the bound operands.
        mSlots.push_back({node, i, child});
        if (!ENode_Field_Desc::CastFrom(child)) Collect(child, depth + 1);
    }
}

SelectListBinding::SelectListBinding(Node_SelectList& list, SqlEnvironment& env) {
    const ArrayOfSmartPtrs<SelectList_Elem>& elements = list.get_Elements();
    for (u32 i = 1; i <= elements.get_Count(); ++i) {
        const smart_ptr<SelectList_Elem>& element = elements.get_Item(i);
        if (auto* expression = dynamic_cast<SelectList_Elem_Expr*>(element.get())) {
            mSaved.push_back({expression, expression->get_Expression()});
            mBindings.push_back(std::make_unique<RunBinding>(expression->get_Expression(), env, false));
        }
        env.selectListPosition = i;
        element->Check(&env);
    }
    list.RecomputeFlags();
}

SelectListBinding::~SelectListBinding() {
    mBindings.clear();
    for (const Saved& saved : mSaved) saved.element->put_Expression(saved.written);
}

}  // namespace kor::ksql
