#pragma once

#include <bit>
#include <vector>

#include "kshared/sets/set.h"

namespace kor {

class ArraySet;
class BitSetIterator;

// One bit for each number from 1 to the set's maximum, kept in 64-bit words.
//
//   number n: byte (n - 1) >> 3, mask 1 << ((n - 1) & 7)
//
// The words are little-endian, so their bytes are exactly that byte array, the layout of
// the engine's bit files; `get_Bytes` hands it out. Bits above the maximum are always 0.
//
// 0 and numbers above the maximum are never members: adding, removing or testing them does
// nothing. A set combined in place with another keeps its own maximum; members of the other
// above it are left out. Every operation works a word at a time.
class KSHARED_API BitSet : public Set {
public:
    explicit BitSet(u32 maxValue = 0);
    // The items of `items` that fit within `maxValue`.
    BitSet(u32 maxValue, const ArraySet& items);
    BitSet(const BitSet& other);
    BitSet& operator=(const BitSet& other);

    u32 get_Count() const override { return get_Bits_1_Count(); }
    bool get_IsEmpty() const override;
    u32 get_MaxValue() const override { return mMaxValue; }
    // Grows with clear bits, or drops the members above the new maximum.
    void put_MaxValue(u32 maxValue);
    u32 get_Bits_1_Count() const;

    void Append(RecID item) override;
    void AppendItems(const RecID* items, u32 count, bool sorted) override;
    void Remove(RecID item) override;
    bool Include(RecID item) const override;
    void MakeEmpty() override { ClearAll(); }

    // Sets or clears the numbers from `first` to `last`, both included; the part beyond
    // the maximum is ignored.
    void SetBits(u32 first, u32 last);
    void ClearBits(u32 first, u32 last);
    void ClearAll();
    void SetAll();
    // Flips every bit from 1 to the maximum.
    void Invert();

    // The n-th member counted from 1 in ascending order, or 0 when there are fewer.
    RecID FindNth_1_Bit(u32 n) const;
    // The first member at or after `from`, or 0.
    RecID FindNext_1_Bit(u32 from) const;
    // The last member at or before `from`, or 0.
    RecID FindPrev_1_Bit(u32 from) const;
    // The first number at or after `from` (from 1 to the maximum) that is not a member, or 0.
    u32 FindNext_0_Bit(u32 from) const;
    // Calls `f` with each member in ascending order.
    template <class F>
    void ForEach_1_Bit(F f) const {
        for (size_t w = 0; w < mWords.size(); ++w)
            for (u64 word = mWords[w]; word != 0; word &= word - 1)
                f(static_cast<RecID>(w * kWordBits + std::countr_zero(word) + 1));
    }
    // The smallest and the largest member; both 0 when the set is empty.
    void get_NonZeroBounds(u32& first, u32& last) const;

    void Union(const BitSet& other);
    void Intersection(const BitSet& other);
    // Leaves the members that `other` does not hold.
    void Difference(const BitSet& other);
    void SymmetricDifference(const BitSet& other);

    // The stored byte array: (maximum + 7) / 8 bytes. A caller that writes through it must
    // leave the bits above the maximum clear, or call `put_Bytes` instead.
    u8* get_Bytes() noexcept { return reinterpret_cast<u8*>(mWords.data()); }
    const u8* get_Bytes() const noexcept { return reinterpret_cast<const u8*>(mWords.data()); }
    u32 get_ByteCount() const noexcept { return (mMaxValue + 7) / 8; }
    // Copies in at most `get_ByteCount` bytes from the start; bits above the maximum are
    // dropped and the bytes not given keep their value.
    void put_Bytes(const u8* bytes, u32 count);

    smart_ptr<BitSet> Clone(bool withItems) const;
    smart_ptr<BitSetIterator> get_Iterator() const;

    friend bool operator==(const BitSet& a, const BitSet& b) noexcept {
        return a.mMaxValue == b.mMaxValue && a.mWords == b.mWords;
    }

protected:
    // Every number from 1 to `maxValue` a member when `full`, none otherwise: the words are
    // written once, with no clearing before.
    BitSet(u32 maxValue, bool full);
    smart_ptr<Set> DoClone(bool withItems) const override;
    smart_ptr<SetIterator> DoGetIterator() const override;

private:
    static constexpr u32 kWordBits = 64;
    static u32 WordsFor(u32 maxValue) noexcept { return static_cast<u32>((u64{maxValue} + kWordBits - 1) / kWordBits); }
    void ClearTail() noexcept;
    // The bits of one word from `firstIndex` to `lastIndex` (0 to 63), both included.
    static u64 RangeMask(u32 firstIndex, u32 lastIndex) noexcept;
    // Calls `apply(word, mask)` for each word that holds bits `first` to `last` (clipped to the
    // set), with the mask of those bits in it.
    template <class Apply>
    void ForEachWordOfRange(u32 first, u32 last, Apply apply);

    u32 mMaxValue;
    std::vector<u64> mWords;
};

// A bit set whose bits all hold one value.
class KSHARED_API BitSet_01 : public BitSet {
public:
    BitSet_01(bool value, u32 maxValue);
    // Of the size of `model`.
    BitSet_01(bool value, const BitSet& model);
};

// Walks a `BitSet` in ascending order. Its position is the number it stands on, 0 before
// the first item and after the last. Removing the current item from the set, or any other,
// does not disturb it.
class KSHARED_API BitSetIterator final : public SetIterator {
public:
    explicit BitSetIterator(smart_ptr<const BitSet> set);

    RecID FirstItem() override;
    RecID LastItem() override;
    RecID NextItem() override;
    RecID PrevItem() override;
    RecID get_Item() const override;
    u32 get_Position() const override { return mPosition; }
    bool GoTo(u32 position) override { return GoToBit(position); }

    // Stands on number n (1 to the maximum), whether or not it is a member, so that the
    // next `NextItem` answers the first member above n; 0 stands before the first item.
    bool GoToBit(u32 n);
    // The lowest number from 1 that is not a member, or 0 when every bit is set.
    u32 FirstBit_0() const;

protected:
    bool get_IsOnItem() const override { return get_Item() != 0; }

private:
    smart_ptr<const BitSet> mSet;
    u32 mPosition = 0;
    bool mPastEnd = false;
};

// New sets made of two. The union and the symmetric difference are as large as the larger
// operand; the intersection and the difference are as large as `a`.
KSHARED_API smart_ptr<BitSet> Union(const BitSet& a, const BitSet& b);
KSHARED_API smart_ptr<BitSet> Intersection(const BitSet& a, const BitSet& b);
KSHARED_API smart_ptr<BitSet> Difference(const BitSet& a, const BitSet& b);
KSHARED_API smart_ptr<BitSet> SymmetricDifference(const BitSet& a, const BitSet& b);

}  // namespace kor
