/*
 * Groups rows by parent in one packed array at build time and keeps later additions in a map
 * beside it. Removal looks in the array first, then in the map, and the count covers both.
 */
#include "database/schema/sys_item_rows.h"

#include <algorithm>

namespace kor {

void SysItemRows::Build(const std::vector<Entry>& entries, RecID last) {
    Clear();
    // Counts are stored one place up, so that the running sum turns them into start offsets. With
    // last 3 and parents 0, 1, 1 the offsets become 0, 1, 3, 3, 3, and parent 1 owns places 1 and
    // 2.
    mFirst.assign(size_t(last) + 2, 0);
    for (const Entry& entry : entries)
        if (entry.parent <= last) ++mFirst[entry.parent + 1];
    for (size_t p = 1; p < mFirst.size(); ++p) mFirst[p] += mFirst[p - 1];
    mChildren.resize(mFirst.back());
    // Each parent's next free place; the rows arrive in ascending order, and so stay.
    std::vector<u32> next(mFirst.begin(), mFirst.end() - 1);
    for (const Entry& entry : entries)
        if (entry.parent <= last)
            mChildren[next[entry.parent]++] = entry.child;
        else
            mAdded[entry.parent].push_back(entry.child);
    mCount = entries.size();
}

void SysItemRows::Clear() {
    std::vector<u32>().swap(mFirst);
    std::vector<Child>().swap(mChildren);
    mAdded.clear();
    mCount = 0;
}

void SysItemRows::Add(RecID parent, RecID description, RecID row) {
    mAdded[parent].push_back({description, row});
    ++mCount;
}

void SysItemRows::Remove(RecID parent, RecID row) {
    if (size_t(parent) + 1 < mFirst.size())
        for (u32 i = mFirst[parent]; i < mFirst[parent + 1]; ++i)
            if (mChildren[i].row == row) {
                // Zeroed rather than erased, since erasing would shift the places that later
                // offsets point to.
                mChildren[i].row = 0;
                --mCount;
                return;
            }
    const auto found = mAdded.find(parent);
    if (found == mAdded.end()) return;
    std::vector<Child>& children = found->second;
    const auto child = std::find_if(children.begin(), children.end(), [row](const Child& c) { return c.row == row; });
    if (child == children.end()) return;
    children.erase(child);
    --mCount;
    if (children.empty()) mAdded.erase(found);
}

}  // namespace kor
