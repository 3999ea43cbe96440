/*
 * Maps 64-bit keys to record indexes in a hash table with linear probing. Insert grows the slot
 * array before it probes, so a search ends at the key or at a free slot. Erase closes the gap it
 * leaves, because Find stops at the first free slot.
 */
#include "storage/volume/file_key_index.h"

namespace kor {

void FileKeyIndex::Clear() {
    std::vector<Slot>().swap(mSlots);
    mCount = 0;
    // A shift by 64 would be undefined, so Find and Erase test mCount before they compute a slot.
    mShift = 64;
}

void FileKeyIndex::Reserve(size_t count) {
    if (2 * count > mSlots.size()) Rehash(count);
}

void FileKeyIndex::Rehash(size_t count) {
    u32 bits = 4;
    while ((size_t(1) << bits) < 2 * count) ++bits;
    std::vector<Slot> old = std::move(mSlots);
    mSlots.assign(size_t(1) << bits, Slot{0, 0});
    mShift = 64 - bits;
    for (const Slot& slot : old)
        if (slot.key != 0) {
            size_t at = SlotOf(slot.key);
            while (mSlots[at].key != 0) at = (at + 1) & Mask();
            mSlots[at] = slot;
        }
}

u32 FileKeyIndex::Find(u64 key) const {
    if (mCount == 0 || key == 0) return kNone;
    for (size_t at = SlotOf(key);; at = (at + 1) & Mask()) {
        if (mSlots[at].key == key) return mSlots[at].index;
        if (mSlots[at].key == 0) return kNone;
    }
}

// The reference holds until the index next changes, as a rehash or an erase moves entries.
u32& FileKeyIndex::Insert(u64 key, u32 index) {
    if (2 * (mCount + 1) > mSlots.size()) Rehash(mCount + 1);
    size_t at = SlotOf(key);
    while (mSlots[at].key != 0 && mSlots[at].key != key) at = (at + 1) & Mask();
    if (mSlots[at].key == 0) {
        mSlots[at] = {key, index};
        ++mCount;
    }
    return mSlots[at].index;
}

void FileKeyIndex::Erase(u64 key) {
    if (mCount == 0 || key == 0) return;
    size_t hole = SlotOf(key);
    while (mSlots[hole].key != key) {
        if (mSlots[hole].key == 0) return;
        hole = (hole + 1) & Mask();
    }
    // An entry behind the hole moves into it unless its own slot lies after the hole, within
    // the run up to the entry.
    for (size_t at = (hole + 1) & Mask(); mSlots[at].key != 0; at = (at + 1) & Mask()) {
        const size_t home = SlotOf(mSlots[at].key);
        // The second case is a run that wraps: with 16 slots, hole 14 and at 1, homes 15, 0 and 1
        // stay and home 14 moves.
        const bool stays = hole <= at ? hole < home && home <= at : hole < home || home <= at;
        if (stays) continue;
        mSlots[hole] = mSlots[at];
        hole = at;
    }
    mSlots[hole] = {0, 0};
    --mCount;
}

}  // namespace kor
