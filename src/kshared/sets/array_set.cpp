/*
 * Keeps record numbers in a vector in the order given, with positions counted from 1 and 0 meaning
 * none. mOrder remembers what is known of the sorting, so lookups can choose binary search, and
 * changes to the items must keep it true. Live iterators are listed in mIterators; RemoveAt and
 * KeepItems shift them when items go. An iterator holds a reference to its set, so the set
 * outlives it. Set operations change the set in place, while the free functions work on a clone.
 */
#include "kshared/sets/array_set.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <unordered_set>

#include "kshared/base/scratch_pool.h"
#include "kshared/sets/bit_set.h"

namespace kor {

namespace {

// Calls `f` with every item of `set`, in the set's order.
template <class F>
void ForEachItem(const Set& set, F f) {
    if (const auto* bits = dynamic_cast<const BitSet*>(&set)) {
        bits->ForEach_1_Bit(f);
    } else if (const auto* array = dynamic_cast<const ArraySet*>(&set)) {
        for (const RecID r : array->items()) f(r);
    } else {
        assert(false && "a set of an unknown kind");
    }
}

// Answers membership in a set in constant or logarithmic time: a bit set is asked
// directly, the items of an unsorted array set are sorted once.
class Membership {
public:
    // Points into the given set when that is a bit set or a sorted array, so the set must outlive
    // this object and stay unchanged. The cast to a reference throws for any other kind of set.
    explicit Membership(const Set& set) : mBits(dynamic_cast<const BitSet*>(&set)) {
        if (mBits != nullptr) return;
        const auto& array = dynamic_cast<const ArraySet&>(set);
        if (array.get_IsSorted()) {
            mSorted = &array.items();
        } else {
            mCopy = array.items();
            std::sort(mCopy.begin(), mCopy.end());
            // Points at this object's own member, so a Membership must not be copied or moved.
            mSorted = &mCopy;
        }
    }
    bool Includes(RecID item) const {
        if (mBits != nullptr) return mBits->Include(item);
        return std::binary_search(mSorted->begin(), mSorted->end(), item);
    }

private:
    const BitSet* mBits;
    const std::vector<RecID>* mSorted = nullptr;
    std::vector<RecID> mCopy;
};

}  // namespace

namespace {

// A large list starts in a kept array, mapped already.
std::vector<RecID> RoomFor(u32 count) {
    std::vector<RecID> items;
    if (size_t(count) * sizeof(RecID) >= ScratchPool<RecID>::kLeastBytes) {
        items = ScratchPool<RecID>::Take(count);
        // Clearing drops the items but keeps the memory, so the reserve below allocates only if
        // the capacity falls short of count.
        items.clear();
    }
    items.reserve(count);
    return items;
}

}  // namespace

ArraySet::ArraySet(u32 room) : mItems(RoomFor(room)) {}

// Takes the lowest record numbers of the bit set, at most limit of them, in ascending order. Bit b
// of word w stands for the number w * 64 + 1 + b, so bits 0 and 2 of word 1 give 65 and 67.
ArraySet::ArraySet(const BitSet& bits, u32 limit) {
    const u32 count = std::min(bits.get_Count(), limit);
    mItems = RoomFor(count);
    // A word at a time, a full one without looking at its bits.
    const u64* words = reinterpret_cast<const u64*>(bits.get_Bytes());
    // Rounds up to whole words, 100 giving 2, so the bytes must be readable up to a multiple of
    // eight.
    const u32 wordCount = (bits.get_MaxValue() + 63) / 64;
    for (u32 w = 0; w < wordCount && mItems.size() < count; ++w) {
        const RecID base = w * 64 + 1;
        u64 word = words[w];
        // The shortcut needs room for all 64 numbers; near the limit the loop below adds them one
        // by one.
        if (word == ~u64(0) && count - mItems.size() >= 64) {
            for (u32 i = 0; i < 64; ++i) mItems.push_back(base + i);
            continue;
        }
        // word & (word - 1) clears the lowest set bit, so the loop runs once for each number
        // added.
        for (; word != 0 && mItems.size() < count; word &= word - 1)
            mItems.push_back(base + static_cast<RecID>(std::countr_zero(word)));
    }
}

ArraySet::ArraySet(const ArraySet& other) : Set(other), mItems(other.mItems), mOrder(other.mOrder) {
    // Copying a vector does not carry over its spare capacity, so the room is reserved again. The
    // copy starts without the other set's iterators.
    mItems.reserve(other.mItems.capacity());
}

ArraySet::~ArraySet() {
    // Iterators hold a reference to the set, so none can be left when the last reference goes.
    assert(mIterators.empty());
    ScratchPool<RecID>::Give(std::move(mItems));
}

// Scans the items only while the order is unknown and keeps the answer in mOrder, although the
// method is const. Equal neighbours count as sorted.
bool ArraySet::get_IsSorted() const {
    if (mOrder == Order::kUnknown)
        mOrder = std::is_sorted(mItems.begin(), mItems.end()) ? Order::kSorted : Order::kUnsorted;
    return mOrder == Order::kSorted;
}

u32 ArraySet::get_MaxValue() const {
    if (mItems.empty()) return 0;
    if (mOrder == Order::kSorted) return mItems.back();
    // An unknown order is not settled here, since finding the maximum takes one pass anyway.
    return *std::max_element(mItems.begin(), mItems.end());
}

// Must run before the items are added, because it compares first with the present last item. An
// unsorted or unknown list stays so, as appending cannot sort it.
void ArraySet::NoteAppended(RecID first, bool runSorted) {
    if (mOrder != Order::kSorted) return;
    if (!runSorted || (!mItems.empty() && mItems.back() > first)) mOrder = Order::kUnsorted;
}

void ArraySet::Append(RecID item) {
    NoteAppended(item, true);
    mItems.push_back(item);
}

// With sorted set, the caller vouches for the run and no scan is made; a wrong claim would make
// binary searches miss items. The items must not lie in this set's own vector, which may move as
// it grows.
void ArraySet::AppendItems(const RecID* items, u32 count, bool sorted) {
    if (count == 0) return;
    if (mOrder == Order::kSorted) NoteAppended(items[0], sorted || std::is_sorted(items, items + count));
    mItems.insert(mItems.end(), items, items + count);
}

void ArraySet::Remove(RecID item) {
    const u32 position = FindIndex(item);
    if (position != 0) RemoveAt(position, 1);
}

RecID ArraySet::get_Item(u32 position) const {
    assert(position >= 1 && position <= get_Count());
    return mItems[position - 1];
}

void ArraySet::put_Item(u32 position, RecID item) {
    assert(position >= 1 && position <= get_Count());
    mItems[position - 1] = item;
    if (mOrder == Order::kSorted) {
        // Only the two neighbours can break a sorted list: in 3, 5, 9 the 5 may become any number
        // from 3 to 9.
        const bool fitsBefore = position == 1 || mItems[position - 2] <= item;
        const bool fitsAfter = position == get_Count() || item <= mItems[position];
        if (!(fitsBefore && fitsAfter)) mOrder = Order::kUnsorted;
    } else {
        // The new item may have repaired the order, so the next question has to scan again.
        mOrder = Order::kUnknown;
    }
}

// Returns the 1-based position of the first match, or 0. In 4, 7, 7, 9 the answer for 7 is 2 by
// either search.
u32 ArraySet::FindIndex(RecID item) const {
    if (get_IsSorted()) {
        const auto it = std::lower_bound(mItems.begin(), mItems.end(), item);
        return it != mItems.end() && *it == item ? static_cast<u32>(it - mItems.begin()) + 1 : 0;
    }
    const auto it = std::find(mItems.begin(), mItems.end(), item);
    return it == mItems.end() ? 0 : static_cast<u32>(it - mItems.begin()) + 1;
}

void ArraySet::RemoveAt(u32 position, u32 count) {
    if (position == 0 || position > get_Count() || count == 0) return;
    // Cuts the run at the end of the list: with 10 items, position 8 and count 100 remove 3.
    count = std::min(count, get_Count() - position + 1);
    mItems.erase(mItems.begin() + (position - 1), mItems.begin() + (position - 1 + count));
    // Removing items keeps a sorted list sorted, but may also make an unsorted one sorted.
    if (mOrder == Order::kUnsorted) mOrder = Order::kUnknown;
    OnRemoved(position, count);
}

// Drops the items beyond room, or reserves more capacity without adding items.
void ArraySet::Resize(u32 room) {
    if (room < get_Count()) RemoveAt(room + 1, get_Count() - room);
    if (room > mItems.capacity()) mItems.reserve(room);
}

void ArraySet::SetItemsCount(u32 count) {
    if (count < get_Count()) {
        RemoveAt(count + 1, get_Count() - count);
    } else if (count > get_Count()) {
        // The new items are zeros, so a sorted list that ends in a number above 0 becomes
        // unsorted.
        NoteAppended(0, true);
        mItems.resize(count, 0);
    }
}

// Expects the items to be gone already. After removing positions 2 and 3, an iterator on 4 moves
// to 2 with its item, and one on 3 waits in the gap before position 2, so its next item is the one
// that followed the removed run.
void ArraySet::OnRemoved(u32 position, u32 count) {
    for (ArraySetIterator* it : mIterators) {
        if (it->mPosition < position) continue;
        if (it->mPosition >= position + count) {
            it->mPosition -= count;
        } else {
            it->mPosition = position;
            it->mInGap = true;
        }
    }
}

// Filters the list in one pass, asking keep once per item, and packs the kept items to the front
// in their old order. Iterators are shifted as in OnRemoved: if 5 and 11 stay of 5, 7, 9, 11, an
// iterator on 9 ends in the gap before position 2, where 11 now stands.
template <class Keep>
void ArraySet::KeepItems(Keep keep) {
    const u32 n = get_Count();
    struct Move {
        u32 position;
        bool inGap;
    };
    // New positions are collected apart, because changing mPosition during the pass could make a
    // later i match the same iterator again. The starting 0 is always replaced, as a position lies
    // either within 1 to n or beyond n.
    std::vector<Move> moves(mIterators.size(), Move{0, true});
    u32 kept = 0;
    for (u32 i = 0; i < n; ++i) {
        const RecID item = mItems[i];
        const bool keepIt = keep(item);
        for (size_t j = 0; j < mIterators.size(); ++j)
            if (mIterators[j]->mPosition == i + 1) moves[j] = {kept + 1, mIterators[j]->mInGap || !keepIt};
        if (keepIt) mItems[kept++] = item;
    }
    for (size_t j = 0; j < mIterators.size(); ++j) {
        if (mIterators[j]->mPosition > n) moves[j] = {kept + 1, true};
        mIterators[j]->mPosition = moves[j].position;
        mIterators[j]->mInGap = moves[j].inGap;
    }
    mItems.resize(kept);
    if (mOrder == Order::kUnsorted) mOrder = Order::kUnknown;
}

void ArraySet::Union(const Set& other) {
    if (&other == this) return;
    // Grows with each number added, so duplicates within the other set are added once too.
    // Duplicates already in this set stay.
    std::unordered_set<RecID> present(mItems.begin(), mItems.end());
    ForEachItem(other, [&](RecID r) {
        if (present.insert(r).second) Append(r);
    });
}

void ArraySet::Intersection(const Set& other) {
    if (&other == this) return;
    const Membership in(other);
    KeepItems([&](RecID r) { return in.Includes(r); });
}

void ArraySet::Difference(const Set& other) {
    if (&other == this) {
        MakeEmpty();
        return;
    }
    const Membership in(other);
    KeepItems([&](RecID r) { return !in.Includes(r); });
}

// Without items, the clone is empty but has the same room.
smart_ptr<ArraySet> ArraySet::Clone(bool withItems) const {
    return withItems ? make_counted<ArraySet>(*this) : make_counted<ArraySet>(get_Room());
}

smart_ptr<ArraySetIterator> ArraySet::get_Iterator() const {
    return make_counted<ArraySetIterator>(smart_ptr<const ArraySet>(this));
}

smart_ptr<Set> ArraySet::DoClone(bool withItems) const { return Clone(withItems); }

smart_ptr<SetIterator> ArraySet::DoGetIterator() const { return get_Iterator(); }

ArraySetIterator::ArraySetIterator(smart_ptr<const ArraySet> set) : mSet(std::move(set)) {
    mSet->mIterators.push_back(this);
    // Starts in the gap before the first item, so the first NextItem returns item 1.
    mPosition = 1;
    mInGap = true;
}

ArraySetIterator::~ArraySetIterator() {
    // mSet is released after this body, so the list is still there to be edited.
    auto& list = mSet->mIterators;
    list.erase(std::find(list.begin(), list.end(), this));
}

// Moves to a position and returns its item. Outside the list it returns 0 and waits in a gap:
// before item 1 for position 0, after the last item otherwise. mPosition therefore never falls
// below 1, which PrevItem relies on when it subtracts.
RecID ArraySetIterator::StandOn(u32 position) {
    const u32 count = mSet->get_Count();
    if (position == 0 || position > count) {
        mPosition = position == 0 ? 1 : count + 1;
        mInGap = true;
        return 0;
    }
    mPosition = position;
    mInGap = false;
    return mSet->mItems[position - 1];
}

RecID ArraySetIterator::FirstItem() { return StandOn(1); }

RecID ArraySetIterator::LastItem() {
    const u32 count = mSet->get_Count();
    return StandOn(count == 0 ? 0 : count);
}

// In a gap, mPosition already names the item that follows. After the end of 3 items it is 4, so an
// item appended later is found by the next call.
RecID ArraySetIterator::NextItem() { return StandOn(mInGap ? mPosition : mPosition + 1); }

RecID ArraySetIterator::PrevItem() { return StandOn(mPosition - 1); }

// Position 0 is accepted and puts the iterator before the first item; a position past the end
// leaves it where it was.
bool ArraySetIterator::GoTo(u32 position) {
    if (position > mSet->get_Count()) return false;
    StandOn(position);
    return true;
}

// Leaves a unchanged; the result keeps a's order, with the new items of b after it.
smart_ptr<ArraySet> Union(const ArraySet& a, const Set& b) {
    smart_ptr<ArraySet> result = a.Clone(true);
    result->Union(b);
    return result;
}

smart_ptr<ArraySet> Intersection(const ArraySet& a, const Set& b) {
    smart_ptr<ArraySet> result = a.Clone(true);
    result->Intersection(b);
    return result;
}

smart_ptr<ArraySet> Difference(const ArraySet& a, const Set& b) {
    smart_ptr<ArraySet> result = a.Clone(true);
    result->Difference(b);
    return result;
}

}  // namespace kor
