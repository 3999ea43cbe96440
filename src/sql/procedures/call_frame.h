#pragma once

#include <vector>

#include "sql/core/sql_environment.h"

namespace kor {
class ENode_Indirect;
}

namespace kor::ksql {

class Node_Block;

// Where the run state of a checked body lives: the value holders of all its parameters and
// variables, and the cursor lists of all its blocks. Gathered once, after the body's check.
class BodyLayout {
public:
    void Gather(Node_Block& body);

    struct Holder {
        smart_ptr<I_ENode> node;
        ENode_Indirect* indirect;  // the node as a holder, or null for an IN parameter's constant
    };
    const std::vector<Holder>& get_Holders() const noexcept { return mHolders; }
    const std::vector<smart_ptr<CursorDefs>>& get_CursorLists() const noexcept { return mCursorLists; }

private:
    std::vector<Holder> mHolders;
    std::vector<smart_ptr<CursorDefs>> mCursorLists;
};

// One run of a body, such as a procedure call or a trigger firing. While it lives, each holder
// of the body's variables and parameters passes every operation on to a value cell of this run
// alone, and the body's cursors start closed; what an outer run of the same body had there is
// set aside and comes back when the frame ends. A recursive call thus neither sees nor changes
// its caller's values, and an OUT or INOUT parameter bound to a variable of some caller stays
// bound to that caller's cell, however the calls between them nest.
class CallFrame {
public:
    explicit CallFrame(const BodyLayout& layout);
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // What a variable of a running body stands for in the innermost run of that body on this
    // thread: its cell there. A node that is no holder of a running body is its own answer.
    // Read the arguments of a call with this before the call's frame exists.
    static smart_ptr<I_ENode> CurrentCell(const smart_ptr<I_ENode>& node);
    // The cell of this run that `holder`, a holder of the body, passes on to; null for a node
    // that is not one.
    ENode_Indirect* CellOf(const I_ENode* holder) const;
    // Whether a body runs on this thread now.
    static bool IsAnyRunning() noexcept;

private:
    std::vector<BodyLayout::Holder> mHolders;
    // For each holder: a holder's state in the outer run, or an IN parameter's value there.
    std::vector<smart_ptr<I_ENode>> mSaved;
    // For each holder: its cell in this run, null for an IN parameter's constant.
    std::vector<smart_ptr<ENode_Indirect>> mCells;
    std::vector<smart_ptr<CursorDefs>> mCursorLists;
    std::vector<smart_ptr<I_Cursor>> mSavedCursors;
    CallFrame* mOuter;
};

}  // namespace kor::ksql
