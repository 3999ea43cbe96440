#pragma once

#include <vector>

#include "kshared/base/arrays.h"
#include "kshared/base/string.h"

namespace kor {

// The hash of a run of bytes: SuperFastHash, with its final mixing
//   h ^= h << 3; h += h >> 5; h ^= h << 2; h += h >> 15; h ^= h << 10.
// Nothing, or no bytes, hash to 0.
u32 SuperFastHash(const void* data, i32 length) noexcept;

// The hash of a name without regard to case: of its lower-cased UTF-16 units, little-endian.
// Lower-cases into one process-wide scratch string, so it is not safe from two threads.
u32 HashName(const UChar* name, i32 length);

struct hash_item {
    const String* name = nullptr;  // the object's own name; not owned
    u32 hash = 0;
    void* object = nullptr;  // not owned
};

// Finds named objects by name without regard to case. The items lie in one array, in the order
// they came but that a removed item's place goes to the last one; chains through them, one for
// each group of hashes, start in a table of heads as large as the array's room, rounded up to a
// power of two. Adding, finding and removing so cost the same in a map of any size. Each chain
// runs from the item added last to the first, so that of two items of one name the one added
// last is found.
//
// The map points at the name string that each object keeps: an object's name must not change
// but through `Rename`.
class HashMap {
public:
    static constexpr u32 kInitialRoom = 10;

    HashMap();

    // The object of that name, or null.
    void* Find(const String& name) const;
    // `length` -1: up to the terminating zero.
    void* FindChars(const UChar* name, i32 length) const;
    // Adds the object under `name`, which it keeps alive as long as the item; a name that is
    // present already is added again.
    hash_item& Add(const String& name, void* object);
    // Removes the item of that name and object; false when there is none.
    bool Remove(const String& name, void* object);
    // Moves the object to its new name; false, with nothing changed, when it is not in the map
    // under the old one.
    bool Rename(const String& oldName, const String& newName, void* object);

    u32 get_Count() const noexcept { return mItems.get_Count(); }
    u32 get_Room() const noexcept { return mItems.get_Room(); }
    // A number that every change of the map replaces, and that no other map of the process
    // shows at any time: a reader that keeps what it found may trust it while the number stays.
    u64 get_Stamp() const noexcept { return mStamp; }
    // A new stamp without a change of the items: what the objects are has changed, and readers
    // that kept one must look again.
    void Renew() noexcept;

private:
    // Ends a chain.
    static constexpr u32 kEnd = 0xFFFFFFFF;

    // The head of the chain of `hash`.
    u32& HeadOf(u32 hash) noexcept { return mHeads[hash & (mHeads.size() - 1)]; }
    u32 HeadOf(u32 hash) const noexcept { return mHeads[hash & (mHeads.size() - 1)]; }
    // Spreads the chains over heads as many as the room, each chain keeping its order.
    void Rechain();

    Array<hash_item> mItems;
    std::vector<u32> mNext;   // by item, from 0: the item after it in its chain, or kEnd
    std::vector<u32> mHeads;  // the first item of each chain, or kEnd
    u64 mStamp;
};

}  // namespace kor
