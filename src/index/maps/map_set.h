#pragma once

#include "index/maps/value_map.h"
#include "kshared/base/scratch_pool.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"

namespace kor {

class I_Value;

// Whether values of this type give their sort key directly as an unsigned number; those of the
// other integer types are biased by 0x80000000 to sort as unsigned.
bool IsUnsignedKeyType(VALUE_TYPE type) noexcept;
bool IsUnsignedKeyType(const I_Value& value) noexcept;

// The direction of a sort: 1 ascends, any other number descends.
inline constexpr u32 kSortAscending = 1;

// The working array of a sort: one (key, RecID) pair for each record of a selection. It sorts
// the pairs by key, then refines each run of equal keys by the keys of a further value map,
// replacing all keys by dense ranks so that the runs keep their order. After the last
// refinement equal keys mean equal values for every sort item, and ties are read out in
// ascending RecID order whatever the direction.
class MapSet : public Unknown_Imp<I_Unknown> {
public:
    using Pair = SortPair;

    // The pairs hold no particular values.
    explicit MapSet(u32 count);

    u32 get_Count() const noexcept { return mCount; }
    u32 get_Direction() const noexcept { return mDirection; }
    // Adjacent pairs may share a key.
    bool get_HasEqualKeys() const noexcept { return mHasEqualKeys; }
    const Pair* get_Pairs() const noexcept { return mPairs.data(); }
    // Pairs written from outside may stand in any order: ties are sorted by RecID again.
    Pair* get_Pairs() noexcept {
        mTiesInRecIDOrder = false;
        return mPairs.data();
    }

    // key = the map's value of each pair's record.
    virtual void FillKeys(I_SM* map, u32 tablePosition);
    // The same over pairs first .. end - 1 (0-based).
    virtual void FillKeysInRange(u32 first, u32 end, I_SM* map, u32 tablePosition);

    // Writes the set's RecIDs in ascending order into the pairs; the set must hold as many as
    // there are pairs. The set is not changed.
    void FillRecIDs(const Set& set);
    // Pairs of equal keys keep their order, so ties of pairs filled by FillRecIDs stay in
    // ascending RecID order.
    void SortByKey(u32 direction);
    void MarkEqualKeys();
    // Makes the key 0, a NULL's, the highest key of pairs first .. end - 1 (0-based), the other
    // keys keeping their order. Only for keys of which 0 is NULL's alone.
    void RaiseNullKeys(u32 first, u32 end) noexcept;
    // Replaces the keys by dense ranks that order each run of equal keys by the map's values;
    // with `nullsHigh` the map's NULLs rank above its values.
    void Refine(I_SM* map, u32 direction, u32 tablePosition, bool nullsHigh = false);
    void SortEqualKeysByRecID();
    // The 1-based positions where a new key begins; every position without equal keys.
    smart_ptr<BitSet> get_GroupStarts() const;
    // The RecIDs in pair order, ties by ascending RecID.
    smart_ptr<ArraySet> ToArraySet();

protected:
    ~MapSet() override = default;

private:
    // The end of the run of equal keys that starts at `first`.
    u32 RunEnd(u32 first) const noexcept;
    // Sorts pairs first .. end - 1 by key; pairs of equal keys keep their order.
    void SortRangeByKey(u32 first, u32 end, u32 direction);
    // The same over `count` pairs, in time linear in the count.
    static void RadixSortByKey(Pair* pairs, u32 count, bool descending);

    // Below this many pairs a comparison sort beats the passes of a radix sort.
    static constexpr u32 kRadixSortFrom = 2048;

    ScratchArray<Pair> mPairs;
    u32 mCount;
    u32 mDirection = kSortAscending;
    bool mHasEqualKeys = true;
    // The pairs came in RecID order from FillRecIDs, and every sort since kept the order of
    // equal keys: each run of equal keys is in RecID order already.
    bool mTiesInRecIDOrder = false;
};

}  // namespace kor
