#include "sql/procedures/control_nodes.h"

#include "expressions/constants.h"
#include "expressions/factories/expression_factories.h"
#include "kshared/io/stream.h"
#include "sql/procedures/block_nodes.h"

namespace kor::ksql {

namespace {

constexpr u32 kInitialListRoom = 10;

// A condition holds when it reads as a 32-bit integer other than 0; NULL reads as 0.
bool Holds(I_ENode& condition) { return condition.get_Long(kNoRecord) != 0; }

void PrepareInPlace(smart_ptr<I_ENode>& node, SqlEnvironment* env) {
    RefuseAggregateInStatement(node);
    if (smart_ptr<I_ENode> prepared = node->Prepare(env)) node = prepared;
}

}  // namespace

smart_ptr<I_ENode> MakeElseCondition() { return MakePredExpr(smart_ptr<I_ENode>(new ENode_Int(1))); }

// ---------------------------------------------------------------- Node_If

Node_If::Node_If()
    : mConditions(new ArrayOfSmartPtrs<I_ENode>(kInitialListRoom)),
      mBranches(new ArrayOfSmartPtrs<I_SqlNode>(kInitialListRoom)) {}

Node_If::~Node_If() = default;

void Node_If::AddBranch(smart_ptr<I_SqlNode> branch) { mBranches->AddItem(std::move(branch)); }

void Node_If::Check(SqlEnvironment* env) {
    for (smart_ptr<I_ENode>& condition : *mConditions) PrepareInPlace(condition, env);
    for (const smart_ptr<I_SqlNode>& branch : *mBranches) branch->Check(env);
}

RunSignal Node_If::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) {
    const u32 count = mConditions->get_Count();
    for (u32 i = 1; i <= count; ++i) {
        if (!Holds(*mConditions->get_Item(i))) continue;
        I_SqlNode& branch = *mBranches->get_Item(i);
        ProceduralNode* procedural = AsProcedural(&branch);
        if (procedural == nullptr) {
            branch.Execute(env, explain);
            return {};
        }
        const RunSignal signal = procedural->Run(env, explain);
        if (signal.kind == RunSignal::kLeave && IsNamedBy(signal)) return {};
        return signal;
    }
    return {};
}

void Node_If::CollectBlocks(std::vector<Node_Block*>& blocks) {
    for (const smart_ptr<I_SqlNode>& branch : *mBranches)
        if (ProceduralNode* procedural = AsProcedural(branch.get())) procedural->CollectBlocks(blocks);
}

void Node_If::Dump(I_OStream& stream) {
    DumpLine(stream, "Procedure: IF");
    DumpIndentGuard level(stream);
    const u32 count = mConditions->get_Count();
    for (u32 i = 1; i <= count; ++i) {
        DumpLine(stream, "if");
        {
            DumpIndentGuard deeper(stream);
            DumpNodeAndRelease(stream, query_interface<I_Node>(mConditions->get_Item(i).get()));
        }
        DumpLine(stream, "then");
        DumpIndentGuard deeper(stream);
        if (i <= mBranches->get_Count())
            DumpNodeAndRelease(stream, query_interface<I_Node>(mBranches->get_Item(i).get()));
    }
}

// ---------------------------------------------------------------- loops

template <LoopKind kKind>
Node_LoopOf<kKind>::Node_LoopOf(smart_ptr<I_ENode> condition,
                                smart_ptr<Node_Block> body) requires(kKind == LoopKind::kWhile)
    : mCondition(std::move(condition)), mBody(std::move(body)) {}

template <LoopKind kKind>
Node_LoopOf<kKind>::Node_LoopOf(smart_ptr<Node_Block> body,
                                smart_ptr<I_ENode> condition) requires(kKind == LoopKind::kRepeat)
    : mCondition(std::move(condition)), mBody(std::move(body)) {}

template <LoopKind kKind>
Node_LoopOf<kKind>::Node_LoopOf(smart_ptr<Node_Block> body) requires(kKind == LoopKind::kLoop)
    : mBody(std::move(body)) {}

template <LoopKind kKind>
Node_LoopOf<kKind>::~Node_LoopOf() = default;

template <LoopKind kKind>
void Node_LoopOf<kKind>::Check(SqlEnvironment* env) {
    if (mCondition) PrepareInPlace(mCondition, env);
    mBody->Check(env);
}

template <LoopKind kKind>
RunSignal Node_LoopOf<kKind>::Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) {
    for (;;) {
        if constexpr (kKind == LoopKind::kWhile)
            if (!Holds(*mCondition)) return {};
        const RunSignal signal = mBody->Run(env, explain);
        // A signal without a label is for the innermost loop; one with a label passes on to
        // the statement it names.
        if (signal.IsLabelled() && !IsNamedBy(signal)) return signal;
        if (signal.kind == RunSignal::kLeave) return {};
        if constexpr (kKind == LoopKind::kRepeat)
            if (Holds(*mCondition)) return {};
    }
}

template <LoopKind kKind>
void Node_LoopOf<kKind>::CollectBlocks(std::vector<Node_Block*>& blocks) {
    mBody->CollectBlocks(blocks);
}

template <LoopKind kKind>
void Node_LoopOf<kKind>::Dump(I_OStream& stream) {
    constexpr const char* kLabel = kKind == LoopKind::kWhile    ? "Procedure: While"
                                   : kKind == LoopKind::kRepeat ? "Procedure: Repeat"
                                                                : "Procedure: Loop";
    DumpLine(stream, kLabel);
    DumpIndentGuard level(stream);
    if constexpr (kKind == LoopKind::kWhile) DumpNodeAndRelease(stream, query_interface<I_Node>(mCondition.get()));
    mBody->Dump(stream);
    if constexpr (kKind == LoopKind::kRepeat) DumpNodeAndRelease(stream, query_interface<I_Node>(mCondition.get()));
}

template class Node_LoopOf<LoopKind::kWhile>;
template class Node_LoopOf<LoopKind::kRepeat>;
template class Node_LoopOf<LoopKind::kLoop>;

// ---------------------------------------------------------------- ITERATE and LEAVE

template <RunSignal::Kind kKind>
void Node_SignalOf<kKind>::Dump(I_OStream& stream) {
    DumpLine(stream, kKind == RunSignal::kIterate ? "Procedure: Iterate" : "Procedure: Leave");
    DumpIndentGuard level(stream);
    DumpStringLine(stream, StringFromUTF8(mLabel));
}

template class Node_SignalOf<RunSignal::kIterate>;
template class Node_SignalOf<RunSignal::kLeave>;

}  // namespace kor::ksql
