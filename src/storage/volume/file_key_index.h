#pragma once

#include <vector>

#include "kshared/base/types.h"

namespace kor {

// The record index of each file key in the files table: open addressing over a power of two
// of slots, at most half of them taken, probed in order; a key of 0, which no file has, marks
// a free slot. Removal moves the entries behind a freed slot back, so that no probe passes a
// hole.
class FileKeyIndex final {
public:
    static constexpr u32 kNone = 0xFFFFFFFF;

    void Clear();
    void Reserve(size_t count);
    // The index of `key`, or kNone.
    u32 Find(u64 key) const;
    // Enters `key` with `index` when it is not there; answers the index it holds, which the
    // caller may change.
    u32& Insert(u64 key, u32 index);
    void Erase(u64 key);
    size_t get_Count() const { return mCount; }

private:
    struct Slot {
        u64 key;
        u32 index;
    };
    size_t SlotOf(u64 key) const {
        key ^= key >> 29;
        return size_t((key * 0x9E3779B97F4A7C15ull) >> mShift);
    }
    size_t Mask() const { return mSlots.size() - 1; }
    // Room for `count` entries at most half full.
    void Rehash(size_t count);

    std::vector<Slot> mSlots;
    size_t mCount = 0;
    u32 mShift = 64;
};

}  // namespace kor
