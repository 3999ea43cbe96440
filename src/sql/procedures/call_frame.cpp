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

namespace {

// The innermost frame of this thread; each frame links to the one it was made in.
thread_local CallFrame* tInnermostFrame = nullptr;

}  // namespace

bool CallFrame::IsAnyRunning() noexcept { return tInnermostFrame != nullptr; }

CallFrame::CallFrame(const BodyLayout& layout)
    : mHolders(layout.get_Holders()), mCursorLists(layout.get_CursorLists()), mOuter(tInnermostFrame) {
    mSaved.reserve(mHolders.size());
    mCells.reserve(mHolders.size());
    for (const BodyLayout::Holder& holder : mHolders) {
        if (holder.indirect != nullptr) {
            smart_ptr<ENode_Indirect> saved(new ENode_Indirect());
            saved->SwapBinding(*holder.indirect);
            smart_ptr<ENode_Indirect> cell(new ENode_Indirect());
            holder.indirect->BindCallerVariable(cell);
            mSaved.push_back(std::move(saved));
            mCells.push_back(std::move(cell));
        } else {
            // An IN parameter's constant: its value is written anew by the binding.
            mSaved.push_back(EvaluateToConstant(*holder.node));
            mCells.emplace_back();
        }
    }
    for (const smart_ptr<CursorDefs>& list : mCursorLists)
        for (CursorDef& record : list->items) mSavedCursors.push_back(std::move(record.cursor));
    tInnermostFrame = this;
}

CallFrame::~CallFrame() {
    tInnermostFrame = mOuter;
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

smart_ptr<I_ENode> CallFrame::CurrentCell(const smart_ptr<I_ENode>& node) {
    for (const CallFrame* frame = tInnermostFrame; frame != nullptr; frame = frame->mOuter)
        if (ENode_Indirect* cell = frame->CellOf(node.get())) return smart_ptr<I_ENode>(cell);
    return node;
}

ENode_Indirect* CallFrame::CellOf(const I_ENode* holder) const {
    for (size_t i = 0; i < mHolders.size(); ++i)
        if (mHolders[i].node.get() == holder) return mCells[i].get();
    return nullptr;
}

}  // namespace kor::ksql
