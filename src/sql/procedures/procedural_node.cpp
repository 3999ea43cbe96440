/*
 * Bridges the two ways of running a procedural statement: `Execute` calls `Run` and turns a
 * returned signal into an exception.
 */
#include "sql/procedures/procedural_node.h"

#include "sql/core/sql_errors.h"

namespace kor::ksql {

void ProceduralNode::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    const RunSignal signal = Run(env, explain);
    // A signal without a label may carry null, which becomes an empty string.
    const std::string label = signal.label != nullptr ? *signal.label : std::string();
    if (signal.kind == RunSignal::kLeave) throw xLeaveIssued{label};
    if (signal.kind == RunSignal::kIterate) throw xIterateIssued{label};
}

void ProceduralNode::CollectBlocks(std::vector<Node_Block*>&) {}

ProceduralNode* AsProcedural(I_SqlNode* statement) noexcept { return dynamic_cast<ProceduralNode*>(statement); }

}  // namespace kor::ksql
