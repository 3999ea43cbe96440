/*
 * Keeps number n as bit (n - 1) % 64 of word (n - 1) / 64 and does its searches, range changes and
 * set algebra on those words. Counting, comparing and searching for members rely on the unused
 * high bits of the last word being 0, so operations that could set them end in ClearTail. The
 * iterator holds just a number and a flag and asks the set anew on each move, so it sees changes
 * made in between. The free functions work on a clone of `a`, leaving both operands as they were.
 */
#include "kshared/sets/bit_set.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kshared/sets/array_set.h"

namespace kor {

static_assert(std::endian::native == std::endian::little, "the byte view of a BitSet relies on little-endian words");

namespace {
constexpr u64 kAllOnes = ~u64{0};
}  // namespace

BitSet::BitSet(u32 maxValue) : mMaxValue(maxValue), mWords(WordsFor(maxValue), 0) {}

BitSet::BitSet(u32 maxValue, bool full) : mMaxValue(maxValue), mWords(WordsFor(maxValue), full ? kAllOnes : 0) {
    ClearTail();
}

BitSet::BitSet(u32 maxValue, const ArraySet& items) : BitSet(maxValue) {
    // 0 is tested first because item - 1 would wrap to a huge index. A repeated item sets the same
    // bit again and so counts once.
    for (const RecID item : items.items())
        if (item != 0 && item <= mMaxValue) mWords[(item - 1) / kWordBits] |= u64{1} << ((item - 1) % kWordBits);
}

BitSet::BitSet(const BitSet& other) : Set(other), mMaxValue(other.mMaxValue), mWords(other.mWords) {}

BitSet& BitSet::operator=(const BitSet& other) {
    mMaxValue = other.mMaxValue;
    mWords = other.mWords;
    return *this;
}

u64 BitSet::RangeMask(u32 firstIndex, u32 lastIndex) noexcept {
    // Index 63 is a case of its own because shifting a 64-bit value by 64 is undefined. For
    // indexes 2 to 4, `upTo` is 31 and the low bits 3 are taken out, leaving 28.
    const u64 upTo = lastIndex == kWordBits - 1 ? kAllOnes : (u64{1} << (lastIndex + 1)) - 1;
    return upTo & ~((u64{1} << firstIndex) - 1);
}

void BitSet::ClearTail() noexcept {
    // With a maximum of 70, `used` is 6 and the last word keeps bits 0 to 5, the numbers 65 to 70.
    // A remainder of 0 means that the last word is used in full or, for a maximum of 0, that there
    // is no word for back() to answer.
    const u32 used = mMaxValue % kWordBits;
    if (used != 0) mWords.back() &= (u64{1} << used) - 1;
}

bool BitSet::get_IsEmpty() const {
    return std::all_of(mWords.begin(), mWords.end(), [](u64 w) { return w == 0; });
}

void BitSet::put_MaxValue(u32 maxValue) {
    // When growing, the numbers just above the old maximum start clear because the old last word
    // had a clean tail. When shrinking, the last word kept may hold members above the new maximum;
    // ClearTail drops them and needs mMaxValue set first.
    mWords.resize(WordsFor(maxValue), 0);
    mMaxValue = maxValue;
    ClearTail();
}

u32 BitSet::get_Bits_1_Count() const {
    // Without a popcount instruction in the build every count is a call, so the empty words
    // of a sparse set and the full ones of a dense set are counted without it.
    u32 count = 0;
    for (const u64 w : mWords)
        if (w == kAllOnes)
            count += kWordBits;
        else if (w != 0)
            count += static_cast<u32>(std::popcount(w));
    return count;
}

void BitSet::Append(RecID item) {
    if (item == 0 || item > mMaxValue) return;
    const u32 i = item - 1;
    mWords[i / kWordBits] |= u64{1} << (i % kWordBits);
}

void BitSet::AppendItems(const RecID* items, u32 count, bool) {
    for (u32 k = 0; k < count; ++k) Append(items[k]);
}

void BitSet::Remove(RecID item) {
    if (item == 0 || item > mMaxValue) return;
    const u32 i = item - 1;
    mWords[i / kWordBits] &= ~(u64{1} << (i % kWordBits));
}

bool BitSet::Include(RecID item) const {
    if (item == 0 || item > mMaxValue) return false;
    const u32 i = item - 1;
    return (mWords[i / kWordBits] >> (i % kWordBits)) & 1;
}

template <class Apply>
void BitSet::ForEachWordOfRange(u32 first, u32 last, Apply apply) {
    first = std::max(first, 1u);
    last = std::min(last, mMaxValue);
    // Also catches a set with maximum 0, where `last` was clipped to 0 and last - 1 would wrap.
    if (first > last) return;
    const u32 fi = first - 1, li = last - 1;
    const u32 fw = fi / kWordBits, lw = li / kWordBits;
    // A range within one word needs a single mask bounded on both sides; the two end masks below
    // would reach beyond it. For 60 to 130 in a set of 200, word 0 gets bits 59 to 63, word 1 all
    // bits and word 2 bits 0 and 1.
    if (fw == lw) return apply(mWords[fw], RangeMask(fi % kWordBits, li % kWordBits));
    apply(mWords[fw], RangeMask(fi % kWordBits, kWordBits - 1));
    for (u32 w = fw + 1; w < lw; ++w) apply(mWords[w], kAllOnes);
    apply(mWords[lw], RangeMask(0, li % kWordBits));
}

void BitSet::SetBits(u32 first, u32 last) {
    ForEachWordOfRange(first, last, [](u64& word, u64 mask) { word |= mask; });
}

void BitSet::ClearBits(u32 first, u32 last) {
    ForEachWordOfRange(first, last, [](u64& word, u64 mask) { word &= ~mask; });
}

void BitSet::ClearAll() { std::fill(mWords.begin(), mWords.end(), 0); }

void BitSet::SetAll() {
    std::fill(mWords.begin(), mWords.end(), kAllOnes);
    ClearTail();
}

void BitSet::Invert() {
    for (u64& w : mWords) w = ~w;
    ClearTail();
}

RecID BitSet::FindNth_1_Bit(u32 n) const {
    if (n == 0) return 0;
    for (size_t w = 0; w < mWords.size(); ++w) {
        u64 word = mWords[w];
        if (word == 0) continue;
        const u32 inWord = static_cast<u32>(std::popcount(word));
        // Skips whole words by their counts, then strips the lowest member n - 1 times. With
        // members 3, 64 and 70 and n = 3, word 0 uses up two, n becomes 1, and bit 5 of word 1
        // gives 64 + 5 + 1 = 70.
        if (n > inWord) {
            n -= inWord;
            continue;
        }
        while (--n != 0) word &= word - 1;
        return static_cast<RecID>(w * kWordBits + std::countr_zero(word) + 1);
    }
    return 0;
}

RecID BitSet::FindNext_1_Bit(u32 from) const {
    from = std::max(from, 1u);
    if (from > mMaxValue) return 0;
    const u32 i = from - 1;
    size_t w = i / kWordBits;
    // Hides the members below `from` in the first word only; later words are searched whole.
    u64 word = mWords[w] & (kAllOnes << (i % kWordBits));
    while (word == 0) {
        if (++w == mWords.size()) return 0;
        word = mWords[w];
    }
    return static_cast<RecID>(w * kWordBits + std::countr_zero(word) + 1);
}

RecID BitSet::FindPrev_1_Bit(u32 from) const {
    from = std::min(from, mMaxValue);
    if (from == 0) return 0;
    const u32 i = from - 1;
    size_t w = i / kWordBits;
    u64 word = mWords[w] & RangeMask(0, i % kWordBits);
    while (word == 0) {
        if (w == 0) return 0;
        word = mWords[--w];
    }
    // countl_zero counts down from bit 63, so a highest set bit 5 gives 58 zeros, and 63 - 58 + 1
    // is number 6.
    return static_cast<RecID>(w * kWordBits + (kWordBits - 1 - std::countl_zero(word)) + 1);
}

u32 BitSet::FindNext_0_Bit(u32 from) const {
    from = std::max(from, 1u);
    if (from > mMaxValue) return 0;
    const u32 i = from - 1;
    size_t w = i / kWordBits;
    u64 word = ~mWords[w] & (kAllOnes << (i % kWordBits));
    while (word == 0) {
        if (++w == mWords.size()) return 0;
        word = ~mWords[w];
    }
    const u64 found = w * kWordBits + std::countr_zero(word) + 1;
    // Inverting turns the clear tail into ones, so a hit may lie above the maximum. In a full set
    // of maximum 10 the first hit is 11, answered as 0.
    return found <= mMaxValue ? static_cast<u32>(found) : 0;
}

void BitSet::get_NonZeroBounds(u32& first, u32& last) const {
    first = FindNext_1_Bit(1);
    last = first == 0 ? 0 : FindPrev_1_Bit(mMaxValue);
}

void BitSet::Union(const BitSet& other) {
    const size_t n = std::min(mWords.size(), other.mWords.size());
    for (size_t w = 0; w < n; ++w) mWords[w] |= other.mWords[w];
    // `other` may have a larger maximum and bring members into the tail of a shared last word.
    ClearTail();
}

void BitSet::Intersection(const BitSet& other) {
    const size_t n = std::min(mWords.size(), other.mWords.size());
    for (size_t w = 0; w < n; ++w) mWords[w] &= other.mWords[w];
    // Words that `other` lacks hold none of its members, so nothing there can be common to both.
    std::fill(mWords.begin() + n, mWords.end(), 0);
}

void BitSet::Difference(const BitSet& other) {
    const size_t n = std::min(mWords.size(), other.mWords.size());
    for (size_t w = 0; w < n; ++w) mWords[w] &= ~other.mWords[w];
}

void BitSet::SymmetricDifference(const BitSet& other) {
    const size_t n = std::min(mWords.size(), other.mWords.size());
    for (size_t w = 0; w < n; ++w) mWords[w] ^= other.mWords[w];
    ClearTail();
}

void BitSet::put_Bytes(const u8* bytes, u32 count) {
    count = std::min(count, get_ByteCount());
    if (count != 0 && bytes != nullptr) std::memcpy(get_Bytes(), bytes, count);
    // The last byte copied may carry bits above the maximum: with a maximum of 10, the second byte
    // also covers 11 to 16.
    ClearTail();
}

smart_ptr<BitSet> BitSet::Clone(bool withItems) const {
    return withItems ? make_counted<BitSet>(*this) : make_counted<BitSet>(mMaxValue);
}

smart_ptr<BitSetIterator> BitSet::get_Iterator() const {
    return make_counted<BitSetIterator>(smart_ptr<const BitSet>(this));
}

smart_ptr<Set> BitSet::DoClone(bool withItems) const { return Clone(withItems); }

smart_ptr<SetIterator> BitSet::DoGetIterator() const { return get_Iterator(); }

BitSet_01::BitSet_01(bool value, u32 maxValue) : BitSet(maxValue, value) {}

BitSet_01::BitSet_01(bool value, const BitSet& model) : BitSet_01(value, model.get_MaxValue()) {}

BitSetIterator::BitSetIterator(smart_ptr<const BitSet> set) : mSet(std::move(set)) {}

RecID BitSetIterator::FirstItem() {
    mPosition = mSet->FindNext_1_Bit(1);
    mPastEnd = mPosition == 0;
    return mPosition;
}

RecID BitSetIterator::LastItem() {
    mPosition = mSet->FindPrev_1_Bit(mSet->get_MaxValue());
    mPastEnd = false;
    return mPosition;
}

RecID BitSetIterator::NextItem() {
    if (mPastEnd) return 0;
    // The test against the maximum also keeps mPosition + 1 from wrapping to 0, which would
    // restart the walk at the first member.
    const RecID found = mPosition >= mSet->get_MaxValue() ? 0 : mSet->FindNext_1_Bit(mPosition + 1);
    if (found == 0) {
        mPastEnd = true;
        mPosition = 0;
    } else {
        mPosition = found;
    }
    return found;
}

RecID BitSetIterator::PrevItem() {
    // Position 0 stands for both ends, and mPastEnd tells them apart: stepping back from past the
    // end lands on the last member, while from before the first it stays at 0.
    if (mPastEnd) return LastItem();
    mPosition = mPosition <= 1 ? 0 : mSet->FindPrev_1_Bit(mPosition - 1);
    return mPosition;
}

RecID BitSetIterator::get_Item() const { return mSet->Include(mPosition) ? mPosition : 0; }

bool BitSetIterator::GoToBit(u32 n) {
    if (n > mSet->get_MaxValue()) return false;
    mPosition = n;
    mPastEnd = false;
    return true;
}

u32 BitSetIterator::FirstBit_0() const { return mSet->FindNext_0_Bit(1); }

smart_ptr<BitSet> Union(const BitSet& a, const BitSet& b) {
    smart_ptr<BitSet> result = a.Clone(true);
    // Must come before the union, which drops members above the maximum of `result`.
    result->put_MaxValue(std::max(a.get_MaxValue(), b.get_MaxValue()));
    result->Union(b);
    return result;
}

smart_ptr<BitSet> Intersection(const BitSet& a, const BitSet& b) {
    smart_ptr<BitSet> result = a.Clone(true);
    result->Intersection(b);
    return result;
}

smart_ptr<BitSet> Difference(const BitSet& a, const BitSet& b) {
    smart_ptr<BitSet> result = a.Clone(true);
    result->Difference(b);
    return result;
}

smart_ptr<BitSet> SymmetricDifference(const BitSet& a, const BitSet& b) {
    smart_ptr<BitSet> result = a.Clone(true);
    result->put_MaxValue(std::max(a.get_MaxValue(), b.get_MaxValue()));
    result->SymmetricDifference(b);
    return result;
}

}  // namespace kor
