#pragma once

#include <vector>

#include "kshared/sets/set.h"

namespace kor {

class ArraySetIterator;
class BitSet;

// Numbers in the order they were given, read by 1-based position in constant time.
// Repeats and 0 are allowed, since a join keeps its rows of record ids here, tuple after
// tuple. The set knows whether its items ascend (repeats allowed), and then finds an item
// by binary search.
//
// `Remove`, `Include` and `FindIndex` concern the first occurrence of an item. The set
// operations keep this set's order and its repeats: `Intersection` and `Difference` keep
// the items that the other set holds or lacks, and `Union` appends the other's items that
// this set lacks, in the other's order, each once.
//
// Iterators over the set follow removals: an iterator whose item is removed stands between
// the neighbours of the gap, so that `NextItem` and `PrevItem` answer them.
class KSHARED_API ArraySet final : public Set {
public:
    static constexpr u32 kInitialRoom = 10;
    static constexpr u32 kNoLimit = 0xFFFFFFFF;

    explicit ArraySet(u32 room = kInitialRoom);
    // The members of `bits` in ascending order, at most `limit` of them.
    explicit ArraySet(const BitSet& bits, u32 limit = kNoLimit);
    ArraySet(const ArraySet& other);
    ArraySet& operator=(const ArraySet&) = delete;
    ~ArraySet() override;

    u32 get_Count() const override { return static_cast<u32>(mItems.size()); }
    bool get_IsEmpty() const override { return mItems.empty(); }
    // The largest item, 0 when empty.
    u32 get_MaxValue() const override;
    u32 get_Room() const { return static_cast<u32>(mItems.capacity()); }
    bool get_IsSorted() const;

    void Append(RecID item) override;
    void AppendItems(const RecID* items, u32 count, bool sorted) override;
    void Remove(RecID item) override;
    bool Include(RecID item) const override { return FindIndex(item) != 0; }
    void MakeEmpty() override { Resize(0); }

    // `position` counts from 1 and must be within the set.
    RecID get_Item(u32 position) const;
    void put_Item(u32 position, RecID item);
    RecID operator[](u32 position) const { return get_Item(position); }
    // The position of the first occurrence of `item`, or 0.
    u32 FindIndex(RecID item) const;
    // Removes `count` items from `position` on; the part beyond the end is ignored.
    void RemoveAt(u32 position, u32 count = 1);
    // Makes room for `room` items; items beyond it are dropped.
    void Resize(u32 room);
    // Makes the set hold `count` items; new ones are 0.
    void SetItemsCount(u32 count);

    void Union(const Set& other);
    void Intersection(const Set& other);
    void Difference(const Set& other);

    const std::vector<RecID>& items() const noexcept { return mItems; }
    const RecID* begin() const noexcept { return mItems.data(); }
    const RecID* end() const noexcept { return mItems.data() + mItems.size(); }

    smart_ptr<ArraySet> Clone(bool withItems) const;
    smart_ptr<ArraySetIterator> get_Iterator() const;

protected:
    smart_ptr<Set> DoClone(bool withItems) const override;
    smart_ptr<SetIterator> DoGetIterator() const override;

private:
    friend class ArraySetIterator;

    // Whether the items ascend, kept up to date where that is cheap and found out on demand
    // after changes that may have sorted them.
    enum class Order : u8 { kSorted, kUnsorted, kUnknown };
    void NoteAppended(RecID first, bool runSorted);
    // Keeps the items for which `keep` answers true, in order, and moves the iterators along.
    template <class Keep>
    void KeepItems(Keep keep);
    // Tells the iterators that `count` items at `position` are gone.
    void OnRemoved(u32 position, u32 count);

    std::vector<RecID> mItems;
    mutable Order mOrder = Order::kSorted;
    // The live iterators over this set; each holds a reference to the set and leaves this
    // list when it dies.
    mutable std::vector<ArraySetIterator*> mIterators;
};

// Walks an `ArraySet` in its order. Its position is the 1-based place of its item.
class KSHARED_API ArraySetIterator final : public SetIterator {
public:
    explicit ArraySetIterator(smart_ptr<const ArraySet> set);
    ~ArraySetIterator() override;

    RecID FirstItem() override;
    RecID LastItem() override;
    RecID NextItem() override;
    RecID PrevItem() override;
    RecID get_Item() const override { return get_IsOnItem() ? mSet->mItems[mPosition - 1] : 0; }
    u32 get_Position() const override { return get_IsOnItem() ? mPosition : 0; }
    // 0 stands before the first item.
    bool GoTo(u32 position) override;

protected:
    bool get_IsOnItem() const override { return !mInGap && mPosition != 0; }

private:
    friend class ArraySet;

    RecID StandOn(u32 position);

    smart_ptr<const ArraySet> mSet;
    // With `mInGap`, the iterator stands just before the item at `mPosition` (which may be
    // one past the end); otherwise on it, and 0 is before the first item.
    u32 mPosition = 0;
    bool mInGap = false;
};

// New sets made of two, in the order of `a`, as the operations of the same names.
KSHARED_API smart_ptr<ArraySet> Union(const ArraySet& a, const Set& b);
KSHARED_API smart_ptr<ArraySet> Intersection(const ArraySet& a, const Set& b);
KSHARED_API smart_ptr<ArraySet> Difference(const ArraySet& a, const Set& b);

}  // namespace kor
