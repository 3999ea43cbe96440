#include "sql/procedures/call_frame.h"

#include "expressions/variables/const_from_value.h"
#include "expressions/variables/indirect_node.h"
#include "expressions/variables/parameter_def.h"
#include "sql/procedures/block_nodes.h"

namespace kor::ksql {

void BodyLayout::Gather(Node_Block& body) {
    mHolders.clear();
    mCursorLists.clear();
    std::vector<Node_Block*> blocks;
    body.CollectBlocks(blocks);
    for (Node_Block* block : blocks) {
        if (const ArrayOfSmartPtrs<ENode_ParameterDef>* variables = block->get_Variables())
            for (const smart_ptr<ENode_ParameterDef>& variable : *variables) {
                smart_ptr<I_ENode> node = variable->get_Value();
                if (!node) continue;
                auto* indirect = dynamic_cast<ENode_Indirect*>(node.get());
                mHolders.push_back({std::move(node), indirect});
            }
        if (block->get_Cursors()) mCursorLists.push_back(block->get_Cursors());
    }
}

CallFrame::CallFrame(const BodyLayout& layout)
    : mHolders(layout.get_Holders()), mCursorLists(layout.get_CursorLists()) {
    mSaved.reserve(mHolders.size());
    for (const BodyLayout::Holder& holder : mHolders) {
        if (holder.indirect != nullptr) {
            smart_ptr<ENode_Indirect> saved(new ENode_Indirect());
            saved->SwapBinding(*holder.indirect);
            mSaved.push_back(std::move(saved));
        } else {
            // An IN parameter's constant: its value is written anew by the binding.
            mSaved.push_back(EvaluateToConstant(*holder.node));
        }
    }
    for (const smart_ptr<CursorDefs>& list : mCursorLists)
        for (CursorDef& record : list->items) mSavedCursors.push_back(std::move(record.cursor));
}

CallFrame::~CallFrame() {
    for (size_t i = 0; i < mHolders.size(); ++i) {
        const BodyLayout::Holder& holder = mHolders[i];
        if (holder.indirect != nullptr)
            holder.indirect->SwapBinding(static_cast<ENode_Indirect&>(*mSaved[i]));
        else
            holder.node->AssignValue(mSaved[i]);
    }
    size_t next = 0;
    for (const smart_ptr<CursorDefs>& list : mCursorLists)
        for (CursorDef& record : list->items) record.cursor = std::move(mSavedCursors[next++]);
}

smart_ptr<I_ENode> CallFrame::CallerNode(const smart_ptr<I_ENode>& node) const {
    for (size_t i = 0; i < mHolders.size(); ++i)
        if (mHolders[i].node.get() == node.get()) return mSaved[i];
    return node;
}

}  // namespace kor::ksql
