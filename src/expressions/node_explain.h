#pragma once

#include "expressions/node.h"

namespace kor {

// Milliseconds of a monotonic clock, wrapping around modulo 2^32; only differences of two
// readings mean anything.
u32 GetTickCount() noexcept;

// What one step of a query run with explanation did and how long it took: the search of a
// table, the resolution of a WHERE clause, an index lookup, the build of a join table. Each
// step asks its caller's record for a child, so the tree of records mirrors the calls. The
// owning step fills the members directly: the start ticks right after `AddChild`, the texts,
// and at its end the rows and the end ticks.
//
// A record dumps as one line, its children one level deeper:
//   FOR <what> [<name>]  DO <action> : TIME = <end - start> : ROWS = <rows>
// where each part whose text is empty, and ROWS while no count is known, is left out.
class Node_Explain final : public Node {
public:
    Node_Explain() = default;

    // A new empty record, appended to the children and answered.
    smart_ptr<Node_Explain> AddChild();
    void AppendChild(smart_ptr<Node_Explain> child);
    // Empty until the first child.
    const ArrayOfSmartPtrs<Node_Explain>* get_Children() const noexcept { return mChildren.get(); }

    void Dump(I_OStream& stream) override;

    String what;    // the kind of object, such as "Table", "Field" or "Joins"
    String name;    // that object's name
    String action;  // what the step does, such as "resolve WHERE statement"
    u32 startTicks = 0;
    u32 endTicks = 0;
    u32 rows = 0;
    bool rowsKnown = false;
    bool indexed = false;  // the step was answered from an index; not dumped

private:
    static constexpr u32 kFirstRoom = 10;

    smart_ptr<ArrayOfSmartPtrs<Node_Explain>> mChildren;
};

}  // namespace kor
