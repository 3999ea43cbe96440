#pragma once

#include <memory>
#include <vector>

#include "kor/enode.h"
#include "kshared/base/smart_ptr.h"

namespace kor::ksql {

class Node_SelectList;
class SelectList_Elem_Expr;
class SqlEnvironment;

// Binds a clause of a checked statement to the tables one run made (a materialised subquery or
// view, a grouped table), and puts every column reference back as it was written when the run
// ends, so that the next run binds the same clause to tables of its own. Preparing binds the
// tree in place, replacing operands; every operand slot is put back.
class RunBinding {
public:
    // `clause` may be null; then nothing is bound. Without `prepare` the caller prepares the
    // clause itself after this is made.
    RunBinding(const smart_ptr<I_ENode>& clause, SqlEnvironment& env, bool prepare = true);
    RunBinding(const RunBinding&) = delete;
    RunBinding& operator=(const RunBinding&) = delete;
    ~RunBinding();

    // The clause as this run reads it.
    const smart_ptr<I_ENode>& get() const noexcept { return mBound ? mBound : mRoot; }

private:
    struct Slot {
        smart_ptr<I_ENode> parent;
        u32 position;
        smart_ptr<I_ENode> written;
    };
    void Collect(const smart_ptr<I_ENode>& node, u32 depth);

    smart_ptr<I_ENode> mRoot;
    smart_ptr<I_ENode> mBound;
    std::vector<Slot> mSlots;
};

// The select list's elements checked against the tables of one run, and restored to their
// written form when the run ends.
class SelectListBinding {
public:
    SelectListBinding(Node_SelectList& list, SqlEnvironment& env);
    SelectListBinding(const SelectListBinding&) = delete;
    SelectListBinding& operator=(const SelectListBinding&) = delete;
    ~SelectListBinding();

private:
    struct Saved {
        SelectList_Elem_Expr* element;
        smart_ptr<I_ENode> written;
    };
    std::vector<Saved> mSaved;
    std::vector<std::unique_ptr<RunBinding>> mBindings;
};

}  // namespace kor::ksql
