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

// One run of a body, such as a procedure call or a trigger firing. While it lives, the body's
// variables and parameters start unassigned and its cursors closed; what an outer run of the
// same body had there is set aside and comes back when the frame ends, so that a recursive call
// neither sees nor changes its caller's values, and every call binds its own arguments.
class CallFrame {
public:
    explicit CallFrame(const BodyLayout& layout);
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // What an argument of the call stands for: when `node` is a holder of this body, the caller's
    // state of it, set aside by this frame; otherwise `node` itself.
    smart_ptr<I_ENode> CallerNode(const smart_ptr<I_ENode>& node) const;

private:
    std::vector<BodyLayout::Holder> mHolders;
    std::vector<smart_ptr<I_ENode>> mSaved;
    std::vector<smart_ptr<CursorDefs>> mCursorLists;
    std::vector<smart_ptr<I_Cursor>> mSavedCursors;
};

}  // namespace kor::ksql
