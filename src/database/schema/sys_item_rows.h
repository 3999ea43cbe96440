#pragma once

#include <unordered_map>
#include <vector>

#include "kshared/base/types.h"

namespace kor {

// The rows of "sysItem" under each parent row, each with its description row.
//
// The rows present when the index is built stand in one array grouped by parent, each parent's
// in ascending order of rows, found through an offset for each parent:
//
//   parent p: mChildren[mFirst[p] .. mFirst[p + 1]), a deleted row left as a row of 0
//
// Rows added since, and rows whose parent lies beyond the last row of the build, stand in a
// map of each parent's rows, in the order they came.
class SysItemRows final {
public:
    struct Child {
        RecID description;
        RecID row;
    };
    struct Entry {
        RecID parent;
        Child child;
    };

    // Replaces the index with `entries`, in ascending order of rows, whose parents that stand
    // in the array are those up to `last`.
    void Build(const std::vector<Entry>& entries, RecID last);
    void Clear();
    void Add(RecID parent, RecID description, RecID row);
    // Takes `row` out from under `parent`; nothing when it is not there.
    void Remove(RecID parent, RecID row);

    // Every row under `parent`: `f(const Child&)`.
    template <class F>
    void ForEachChild(RecID parent, F f) const {
        if (size_t(parent) + 1 < mFirst.size())
            for (u32 i = mFirst[parent]; i < mFirst[parent + 1]; ++i)
                if (mChildren[i].row != 0) f(mChildren[i]);
        if (mAdded.empty()) return;
        const auto found = mAdded.find(parent);
        if (found != mAdded.end())
            for (const Child& child : found->second) f(child);
    }
    // Every row: `f(parent, const Child&)`.
    template <class F>
    void ForEach(F f) const {
        for (RecID parent = 0; size_t(parent) + 1 < mFirst.size(); ++parent)
            for (u32 i = mFirst[parent]; i < mFirst[parent + 1]; ++i)
                if (mChildren[i].row != 0) f(parent, mChildren[i]);
        for (const auto& [parent, children] : mAdded)
            for (const Child& child : children) f(parent, child);
    }
    size_t get_Count() const { return mCount; }

private:
    std::vector<u32> mFirst;
    std::vector<Child> mChildren;
    std::unordered_map<RecID, std::vector<Child>> mAdded;
    size_t mCount = 0;
};

}  // namespace kor
