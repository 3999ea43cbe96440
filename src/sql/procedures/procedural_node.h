#pragma once

#include <string>
#include <vector>

#include "expressions/node_explain.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

class Node_Block;

// What a procedural statement hands back to the statement list that ran it: nothing, or a LEAVE
// or ITERATE on its way to the loop or block that takes it. The label points into the checked
// tree, which outlives every run of it.
struct RunSignal {
    enum Kind : u8 { kNone, kLeave, kIterate };

    Kind kind = kNone;
    const std::string* label = nullptr;

    explicit operator bool() const noexcept { return kind != kNone; }
    // A labelled signal is for the statement of its label alone; the others let it pass.
    bool IsLabelled() const noexcept { return label != nullptr && !label->empty(); }
};

// The base of the statements of the procedural language. Blocks and loops run them through
// `Run`, which returns LEAVE and ITERATE instead of throwing them, so a loop pays nothing for
// them. Run from anywhere else (the statement road, another task's node), `Execute` throws a
// signal that no statement took as `xLeaveIssued` or `xIterateIssued`.
class ProceduralNode : public SqlNode {
public:
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) final;
    virtual RunSignal Run(SqlEnvironment* env, const smart_ptr<Node_Explain>& explain) = 0;
    // Appends the blocks nested in this statement, each followed by the blocks nested in it.
    virtual void CollectBlocks(std::vector<Node_Block*>& blocks);

    // The label written before the statement; empty when it has none.
    void put_Label(std::string label) { mLabel = std::move(label); }
    const std::string& get_Label() const noexcept { return mLabel; }

protected:
    ~ProceduralNode() override = default;

    // Whether `signal` names this statement by its label.
    bool IsNamedBy(const RunSignal& signal) const noexcept { return signal.IsLabelled() && *signal.label == mLabel; }

private:
    std::string mLabel;
};

// The procedural face of a statement node, or null for an SQL statement.
ProceduralNode* AsProcedural(I_SqlNode* statement) noexcept;

}  // namespace kor::ksql
