/*
 * Orders a selection of records by one or more value maps, working on a single array of pairs.
 * `FillRecIDs` loads the records, `FillKeys` and `SortByKey` order them by the first map, and
 * `Refine` then reorders only within runs of equal keys for a further map. `ToArraySet` and
 * `get_GroupStarts` read out the result. Runs are found by comparing neighbours, so the pairs must
 * be sorted by key before anything that works on runs. Two flags, for possible equal keys and for
 * ties already in RecID order, let later steps skip work.
 */
#include "index/maps/map_set.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/values/value.h"

namespace kor {

// `StoredKeyOf` takes its choice from this list, so moving a type across it changes that type's
// keys. Types not listed, Boolean and Date among them, are biased, which shifts all their keys
// alike and keeps their order.
bool IsUnsignedKeyType(VALUE_TYPE type) noexcept {
    switch (type) {
        case kTypeByte:
        case kTypeUShort:
        case kTypeUMedium:
        case kTypeULong:
        case kTypeULLong:
        case kTypeTime:
        case kTypeRecID:
        case kTypeObjectPtr:
            return true;
        default:
            return false;
    }
}

bool IsUnsignedKeyType(const I_Value& value) noexcept { return IsUnsignedKeyType(value.get_Type()); }

namespace {

// Keys are sorted a digit at a time, lowest digit first: three passes of 11 bits cover 32.
constexpr u32 kDigitBits = 11;
constexpr u32 kDigits = 1u << kDigitBits;
// Rounded up: (32 + 10) / 11 is 3, and the last pass sees only the 10 bits that remain.
constexpr u32 kPasses = (32 + kDigitBits - 1) / kDigitBits;

}  // namespace

// Each pass is stable, so pairs of equal keys keep the order they came in, and a pass whose
// digit is the same in every key moves nothing and is skipped. Descending sorts by the
// complement of the key.
void MapSet::RadixSortByKey(Pair* pairs, u32 count, bool descending) {
    const u32 flip = descending ? ~0u : 0u;
    // One scan counts the digits for all passes, which holds because moving pairs does not change
    // how often a digit occurs.
    std::vector<u32> counts(kPasses * kDigits, 0);
    for (u32 i = 0; i < count; ++i) {
        const u32 key = pairs[i].key ^ flip;
        for (u32 pass = 0; pass < kPasses; ++pass)
            ++counts[pass * kDigits + ((key >> (pass * kDigitBits)) & (kDigits - 1))];
    }
    ScratchArray<Pair> spare;
    Pair* from = pairs;
    Pair* to = nullptr;
    for (u32 pass = 0; pass < kPasses; ++pass) {
        u32* starts = counts.data() + pass * kDigits;
        // A digit counted `count` times is the digit of every key, so this pass would change
        // nothing. With no pairs every pass is skipped here.
        if (std::find(starts, starts + kDigits, count) != starts + kDigits) continue;
        // The second array is taken only when a pass really moves pairs.
        if (spare.empty()) {
            spare.resize(count);
            to = spare.data();
        }
        u32 start = 0;
        // Turns the counts into first positions: counts 2, 0, 3 become 0, 2, 2.
        for (u32 digit = 0; digit < kDigits; ++digit) start += std::exchange(starts[digit], start);
        const u32 shift = pass * kDigitBits;
        for (u32 i = 0; i < count; ++i) to[starts[((from[i].key ^ flip) >> shift) & (kDigits - 1)]++] = from[i];
        std::swap(from, to);
    }
    // After an odd number of moving passes the result lies in the spare array and must go back to
    // the caller's.
    if (from != pairs) std::copy(from, from + count, pairs);
}

// At least one pair is allocated, even for an empty selection.
MapSet::MapSet(u32 count) : mPairs(count == 0 ? 1 : count), mCount(count) {}

// A null map leaves the keys as they are.
void MapSet::FillKeys(I_SM* map, u32 tablePosition) {
    if (mCount != 0 && map != nullptr) FillKeysInRange(0, mCount, map, tablePosition);
}

// The table position is ignored because the pairs' RecIDs address the map directly; `MapSetOnJoin`
// overrides this and uses it.
void MapSet::FillKeysInRange(u32 first, u32 end, I_SM* map, u32) {
    if (first < end) map->ReadKeys(mPairs.data() + first, end - first);
}

// Leaves the keys untouched, so they must be filled afterwards. The order set up here is what lets
// later stable sorts leave ties in ascending RecID order.
void MapSet::FillRecIDs(const Set& set) {
    if (mCount == 0) return;
    mTiesInRecIDOrder = true;
    if (set.get_Count() != mCount)
        throw xInternalError(err::kInvalidParameter, "Selection does not match the sort array");
    u32 at = 0;
    if (const auto* bits = dynamic_cast<const BitSet*>(&set)) {
        bits->ForEach_1_Bit([&](RecID rec) { mPairs[at++].recID = rec; });
        return;
    }
    bool sorted = true;
    if (const auto* array = dynamic_cast<const ArraySet*>(&set)) {
        for (RecID rec : *array) mPairs[at++].recID = rec;
        sorted = array->get_IsSorted();
    } else {
        smart_ptr<SetIterator> it = set.get_Iterator();
        for (bool on = it->First(); on && at < mCount; on = it->Next()) mPairs[at++].recID = it->get_Item();
        // Nothing is assumed about the order of an iterator, so its RecIDs are sorted below.
        sorted = false;
    }
    if (!sorted) {
        std::sort(mPairs.data(), mPairs.data() + mCount,
                  [](const Pair& a, const Pair& b) { return a.recID < b.recID; });
    }
}

// Both methods are stable, which `mTiesInRecIDOrder` depends on. Descending compares with
// greater-than instead of reversing an ascending result, since reversal would also turn the ties
// round.
void MapSet::SortRangeByKey(u32 first, u32 end, u32 direction) {
    Pair* begin = mPairs.data() + first;
    const u32 count = end - first;
    if (count >= kRadixSortFrom) {
        RadixSortByKey(begin, count, direction != kSortAscending);
    } else if (direction == kSortAscending) {
        std::stable_sort(begin, begin + count, [](const Pair& a, const Pair& b) { return a.key < b.key; });
    } else {
        std::stable_sort(begin, begin + count, [](const Pair& a, const Pair& b) { return a.key > b.key; });
    }
}

void MapSet::SortByKey(u32 direction) {
    if (mCount == 0) return;
    mDirection = direction;
    SortRangeByKey(0, mCount, direction);
}

// Needs sorted keys and stops at the first equal neighbours. Without this call the flag stays at
// its cautious value of true, which costs later steps time but does not change their result.
void MapSet::MarkEqualKeys() {
    if (mCount == 0) return;
    mHasEqualKeys = false;
    for (u32 i = 1; i < mCount && !mHasEqualKeys; ++i) mHasEqualKeys = mPairs[i].key == mPairs[i - 1].key;
}

// `first` must be below the count, as its key is read at once.
u32 MapSet::RunEnd(u32 first) const noexcept {
    const u32 key = mPairs[first].key;
    u32 end = first + 1;
    while (end < mCount && mPairs[end].key == key) ++end;
    return end;
}

// The subtraction wraps 0 to the top: keys 0, 1, 5 become 0xFFFFFFFF, 0, 4. Apply it once after
// each fill, as a second pass would raise the former key 1 as well.
void MapSet::RaiseNullKeys(u32 first, u32 end) noexcept {
    // Ranks and the keys of a map that keeps 0 for NULL stay below 0xFFFFFFFF.
    for (u32 i = first; i < end; ++i) --mPairs[i].key;
}

// Keys 4, 4, 7 form a run of two and a single. If the map gives 9 and 3 for the run, ascending,
// its pairs swap and the ranks become 1, 2, 3. If it gives 5 twice, the ranks are 1, 1, 2 and
// equal keys remain.
void MapSet::Refine(I_SM* map, u32 direction, u32 tablePosition, bool nullsHigh) {
    if (mCount == 0) return;
    mDirection = direction;
    u32 rank = 1;
    u32 lastRank = 0;
    for (u32 first = 0; first < mCount;) {
        // Ranks are written only before `end`, so the next search still compares the old keys.
        const u32 end = RunEnd(first);
        if (end - first == 1) {
            mPairs[first].key = rank;
            lastRank = rank;
        } else {
            if (map == nullptr) throw xInternalError(err::kInvalidParameter, "Refinement without a value map");
            FillKeysInRange(first, end, map, tablePosition);
            if (nullsHigh) RaiseNullKeys(first, end);
            SortRangeByKey(first, end, direction);
            // Kept aside because the neighbour's key has already been replaced by its rank when
            // the next pair is compared.
            u32 previous = mPairs[first].key;
            mPairs[first].key = rank;
            for (u32 i = first + 1; i < end; ++i) {
                const u32 key = mPairs[i].key;
                if (key != previous) ++rank;
                previous = key;
                mPairs[i].key = rank;
            }
            lastRank = rank;
        }
        ++rank;
        first = end;
    }
    // Ranks rise by one for each distinct key, so the last equals the count only when no two pairs
    // share one.
    mHasEqualKeys = lastRank != mCount;
}

void MapSet::SortEqualKeysByRecID() {
    if (!mHasEqualKeys || mTiesInRecIDOrder) return;
    for (u32 first = 0; first < mCount;) {
        const u32 end = RunEnd(first);
        if (end - first > 1) {
            std::sort(mPairs.data() + first, mPairs.data() + end,
                      [](const Pair& a, const Pair& b) { return a.recID < b.recID; });
        }
        first = end;
    }
}

// Needs sorted keys. Keys 1, 1, 2 give positions 1 and 3.
smart_ptr<BitSet> MapSet::get_GroupStarts() const {
    smart_ptr<BitSet> starts = new BitSet(mCount);
    if (mCount == 0) return starts;
    if (!mHasEqualKeys) {
        starts->SetAll();
        return starts;
    }
    starts->Append(1);
    for (u32 i = 1; i < mCount; ++i) {
        if (mPairs[i].key != mPairs[i - 1].key) starts->Append(i + 1);
    }
    return starts;
}

// May reorder the pairs themselves within runs of equal keys, but not the runs.
smart_ptr<ArraySet> MapSet::ToArraySet() {
    SortEqualKeysByRecID();
    smart_ptr<ArraySet> result = new ArraySet(mCount);
    // A chunk at a time through a buffer that the nearer caches hold, so that each RecID is
    // written to memory once.
    constexpr u32 kChunk = 4096;
    std::array<RecID, kChunk> chunk;
    for (u32 first = 0; first < mCount; first += kChunk) {
        const u32 n = std::min(kChunk, mCount - first);
        for (u32 i = 0; i < n; ++i) chunk[i] = mPairs[first + i].recID;
        result->AppendItems(chunk.data(), n, false);
    }
    return result;
}

}  // namespace kor
