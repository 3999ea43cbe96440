/*
 * Checks ArraySet, a list of numbers that keeps append order, repeats and zeros, together with the
 * iterator over it. Positions count from 1, which leaves 0 free to mean not found or before the
 * first item. Literal cases pin down editing, sortedness and the exchange with BitSet, and a
 * seeded random test compares the set operations with a plain model. The last test changes a set
 * while iterators stand on it.
 */
#include "kshared/sets/array_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "kshared/sets/bit_set.h"

namespace kor {
namespace {

using Items = std::vector<u32>;

smart_ptr<ArraySet> MakeArray(const Items& items) {
    auto set = make_counted<ArraySet>();
    for (u32 r : items) set->Append(r);
    return set;
}

TEST(ArraySet, KeepsAppendOrderRepeatsAndZero) {
    auto set = MakeArray({7, 0, 3, 7, 0});
    EXPECT_EQ(set->items(), (Items{7, 0, 3, 7, 0}));
    EXPECT_EQ(set->get_Count(), 5u);
    EXPECT_EQ(set->get_Item(2), 0u);
    EXPECT_EQ(set->FindIndex(7), 1u);
    EXPECT_EQ(set->FindIndex(0), 2u);
    EXPECT_EQ(set->FindIndex(9), 0u);
    EXPECT_EQ(set->get_MaxValue(), 7u);
    EXPECT_FALSE(set->get_IsSorted());

    // Only the first of the two 7s goes; the rest keep their order.
    set->Remove(7);
    EXPECT_EQ(set->items(), (Items{0, 3, 7, 0}));
    // The count of 100 runs past the end, so it takes just the three items from position 2 on.
    set->RemoveAt(2, 100);
    EXPECT_EQ(set->items(), (Items{0}));
}

TEST(ArraySet, GrowsPastItsRoomAndCutsOrPadsOnRequest) {
    ArraySet set(2);
    for (u32 r = 1; r <= 50; ++r) set.Append(r);
    EXPECT_EQ(set.get_Count(), 50u);
    EXPECT_GE(set.get_Room(), 50u);

    // Resize below the count cuts items, but above it only adds room, so the count stays 3 at 500.
    // SetItemsCount is what raises the count, padding with zeros; 1, 2, 3, 0, 0 no longer ascends
    // until the zeros are cut off again.
    set.Resize(3);
    EXPECT_EQ(set.items(), (Items{1, 2, 3}));
    set.Resize(500);
    EXPECT_GE(set.get_Room(), 500u);
    EXPECT_EQ(set.get_Count(), 3u);
    set.SetItemsCount(5);
    EXPECT_EQ(set.items(), (Items{1, 2, 3, 0, 0}));
    EXPECT_FALSE(set.get_IsSorted());
    set.SetItemsCount(2);
    EXPECT_EQ(set.items(), (Items{1, 2}));
    EXPECT_TRUE(set.get_IsSorted());
    set.Resize(0);
    EXPECT_TRUE(set.get_IsEmpty());
}

TEST(ArraySet, TracksWhetherItsItemsAscend) {
    struct Case {
        Items items;
        bool sorted;
    };
    for (const Case& c :
         {Case{{}, true}, Case{{4}, true}, Case{{1, 1, 2, 9}, true}, Case{{1, 3, 2}, false}, Case{{5, 0}, false}}) {
        auto set = MakeArray(c.items);
        EXPECT_EQ(set->get_IsSorted(), c.sorted);
    }

    auto set = MakeArray({1, 5, 9});
    const RecID more[] = {9, 12};
    set->AppendItems(more, 2, true);
    EXPECT_TRUE(set->get_IsSorted());
    const RecID unsortedRun[] = {20, 15};
    set->AppendItems(unsortedRun, 2, false);
    EXPECT_FALSE(set->get_IsSorted());
    // The set is now 1, 5, 9, 9, 12, 20, 15. Putting 30 at position 7 removes the inversion 20,
    // 15, and putting 6 at position 1 makes a new one before the 5.
    set->put_Item(7, 30);
    EXPECT_TRUE(set->get_IsSorted()) << "mending the only inversion sorts the set again";
    set->put_Item(1, 6);
    EXPECT_FALSE(set->get_IsSorted());
    EXPECT_EQ(set->FindIndex(9), 3u);
}

TEST(ArraySet, IsMadeFromABitSetInAscendingOrderUpToALimit) {
    BitSet bits(500);
    for (u32 n : {400u, 3u, 64u, 65u, 129u}) bits.Append(n);
    EXPECT_EQ(ArraySet(bits).items(), (Items{3, 64, 65, 129, 400}));
    EXPECT_EQ(ArraySet(bits, 2).items(), (Items{3, 64}));
    EXPECT_TRUE(ArraySet(bits, 0).get_IsEmpty());
    // Whole words of members, and a limit that ends inside one.
    BitSet dense(300);
    Items all;
    for (u32 n = 60; n <= 200; ++n) {
        dense.Append(n);
        all.push_back(n);
    }
    EXPECT_EQ(ArraySet(dense).items(), all);
    // The first 70 members are 60 to 129, and 129 is the first number of the third group of 64
    // bits.
    EXPECT_EQ(ArraySet(dense, 70).items(), Items(all.begin(), all.begin() + 70));

    auto back = MakeArray({9, 0, 600, 9, 2});
    BitSet fromArray(100, *back);
    // 0 and 600 lie outside 1 to 100 and the two 9s become one member, so two of five items
    // remain.
    EXPECT_EQ(fromArray.get_Count(), 2u);
    EXPECT_TRUE(fromArray.Include(9) && fromArray.Include(2));
}

// The set operations keep this set's order; compared with a model over random data.
TEST(ArraySet, CombinesWithEitherKindInItsOwnOrder) {
    std::mt19937 rng(977);
    for (int round = 0; round < 30; ++round) {
        // Either list may be empty. Zeros occur only in a, so they always belong in drop, and b
        // stays within the 40 numbers that bitsB can hold.
        Items a(rng() % 60), b(rng() % 60);
        for (u32& r : a) r = rng() % 40;
        for (u32& r : b) r = 1 + rng() % 40;
        if (round % 2) std::sort(b.begin(), b.end());
        const std::set<u32> inB(b.begin(), b.end());

        // keep and drop retain the repeats of a. joined is the whole of a followed by the first
        // occurrence of each new number in b.
        Items keep, drop, joined = a;
        for (u32 r : a) (inB.count(r) ? keep : drop).push_back(r);
        std::set<u32> seen(a.begin(), a.end());
        for (u32 r : b)
            if (seen.insert(r).second) joined.push_back(r);

        auto arrayB = MakeArray(b);
        BitSet bitsB(40, *arrayB);
        for (const Set* other : {static_cast<const Set*>(arrayB.get()), static_cast<const Set*>(&bitsB)}) {
            auto left = MakeArray(a);
            EXPECT_EQ(Intersection(*left, *other)->items(), keep);
            EXPECT_EQ(Difference(*left, *other)->items(), drop);
            // joined lists the new items in b's append order, which a BitSet does not keep.
            if (other == arrayB.get()) {
                EXPECT_EQ(Union(*left, *other)->items(), joined);
            }
            left->Intersection(*other);
            EXPECT_EQ(left->items(), keep);
        }
    }
}

TEST(ArraySet, CloneWithoutItemsIsAnEmptyArraySet) {
    auto set = MakeArray({3, 1});
    // Through the base class Clone returns a Set pointer, yet the new object must still be an
    // ArraySet.
    smart_ptr<Set> empty = static_cast<const Set&>(*set).Clone(false);
    ASSERT_TRUE(dynamic_pointer_cast<ArraySet>(empty));
    EXPECT_TRUE(empty->get_IsEmpty());
    EXPECT_EQ(set->Clone(true)->items(), (Items{3, 1}));
}

TEST(ArraySetIterator, WalksBothWaysAndGoesToAPosition) {
    auto set = MakeArray({5, 0, 8});
    auto it = set->get_Iterator();
    Items walked;
    for (bool on = it->First(); on; on = it->Next()) walked.push_back(**it);
    EXPECT_EQ(walked, (Items{5, 0, 8}));
    // The failed Next left the iterator past the end, so one step back gives the last item.
    EXPECT_EQ(it->PrevItem(), 8u);
    EXPECT_EQ(it->PrevItem(), 0u);
    EXPECT_EQ(it->get_Position(), 2u) << "an item 0 is still an item";
    EXPECT_EQ(it->PrevItem(), 5u);
    // PrevItem returns 0 both for an item 0 and for running off the front; only the position, 2 or
    // 0, tells them apart.
    EXPECT_EQ(it->PrevItem(), 0u);
    EXPECT_EQ(it->get_Position(), 0u);
    EXPECT_EQ(it->NextItem(), 5u);

    EXPECT_TRUE(it->GoTo(3));
    EXPECT_EQ(**it, 8u);
    // A refused GoTo leaves the iterator where it was.
    EXPECT_FALSE(it->GoTo(4));
    EXPECT_EQ(it->get_Position(), 3u);
    EXPECT_EQ(it->LastItem(), 8u);
    EXPECT_FALSE(make_counted<ArraySet>()->get_Iterator()->First());
}

TEST(ArraySetIterator, FollowsRemovalsOfItsItemAndOfOthers) {
    auto set = MakeArray({10, 20, 30, 40, 50, 60});
    auto it = set->get_Iterator();
    auto other = set->get_Iterator();
    it->GoTo(3);     // 30
    other->GoTo(6);  // 60

    // The iterator now stands in the gap left by 30: it reads as 0, and its neighbours are 20 and
    // 40. The other one moves down with its 60.
    set->Remove(30);
    EXPECT_EQ(**it, 0u);
    EXPECT_EQ(**other, 60u);
    EXPECT_EQ(it->NextItem(), 40u);
    EXPECT_EQ(it->PrevItem(), 20u);

    set->RemoveAt(1, 2);  // 10 and 20, the second under the iterator
    EXPECT_EQ(it->NextItem(), 40u);
    EXPECT_EQ(other->get_Position(), 3u);

    set->Difference(*MakeArray({40}));
    EXPECT_EQ(it->NextItem(), 50u);
    EXPECT_EQ(other->PrevItem(), 50u);

    Items rest;
    auto walker = set->get_Iterator();
    for (bool on = walker->First(); on; on = walker->Next()) {
        rest.push_back(**walker);
        // The next item slides into the freed position, so Next must stop on it and not step over
        // it.
        set->RemoveAt(walker->get_Position());
    }
    EXPECT_EQ(rest, (Items{50, 60}));
    EXPECT_TRUE(set->get_IsEmpty());
    EXPECT_EQ(it->NextItem(), 0u);
}

}  // namespace
}  // namespace kor
