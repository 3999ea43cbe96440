#pragma once

#include <string>
#include <vector>

#include "sql/procedures/procedural_node.h"

namespace kor::ksql {

class Node_Block;

// IF ... ELSEIF ... ELSE ... END IF, and the CASE statement in both forms: the branch of the
// first condition that holds runs. An ELSE is a last condition that always holds.
class Node_If final : public ProceduralNode {
public:
    Node_If();

    void AddCondition(smart_ptr<I_ENode> condition) { mConditions->AddItem(std::move(condition)); }
    void AddBranch(smart_ptr<I_SqlNode> branch);
    u32 get_BranchCount() const noexcept { return mBranches->get_Count(); }

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void CollectBlocks(std::vector<Node_Block*>& blocks) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_If() override;

    smart_ptr<ArrayOfSmartPtrs<I_ENode>> mConditions;
    smart_ptr<ArrayOfSmartPtrs<I_SqlNode>> mBranches;
};

// The three loops share their handling of LEAVE and ITERATE: a loop takes both when they name
// its label or no label at all, and passes on those that name another statement.
enum class LoopKind : u8 { kWhile, kRepeat, kLoop };

template <LoopKind kKind>
class Node_LoopOf final : public ProceduralNode {
public:
    // WHILE takes the condition first, REPEAT the body first, LOOP has no condition.
    Node_LoopOf(smart_ptr<I_ENode> condition, smart_ptr<Node_Block> body) requires(kKind == LoopKind::kWhile);
    Node_LoopOf(smart_ptr<Node_Block> body, smart_ptr<I_ENode> condition) requires(kKind == LoopKind::kRepeat);
    explicit Node_LoopOf(smart_ptr<Node_Block> body) requires(kKind == LoopKind::kLoop);

    void Check(SqlEnvironment* env) override;
    RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) override;
    void CollectBlocks(std::vector<Node_Block*>& blocks) override;
    void Dump(I_OStream& stream) override;

private:
    ~Node_LoopOf() override;

    smart_ptr<I_ENode> mCondition;
    smart_ptr<Node_Block> mBody;
};

using Node_While = Node_LoopOf<LoopKind::kWhile>;
using Node_Repeat = Node_LoopOf<LoopKind::kRepeat>;
using Node_Loop = Node_LoopOf<LoopKind::kLoop>;

// ITERATE [label] and LEAVE [label]: they signal the statements around them.
template <RunSignal::Kind kKind>
class Node_SignalOf final : public ProceduralNode {
public:
    explicit Node_SignalOf(std::string label) : mLabel(std::move(label)) {}

    const std::string& get_Label() const noexcept { return mLabel; }
    RunSignal Run(SqlEnvironment*, const smart_ptr<Node_Explain>&) override { return {kKind, &mLabel}; }
    void Dump(I_OStream& stream) override;

private:
    ~Node_SignalOf() override = default;

    std::string mLabel;
};

using Node_Iterate = Node_SignalOf<RunSignal::kIterate>;
using Node_Leave = Node_SignalOf<RunSignal::kLeave>;

// The condition of the ELSE branch, which always holds.
smart_ptr<I_ENode> MakeElseCondition();

}  // namespace kor::ksql
