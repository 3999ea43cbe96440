/*
 * Checks BitSet, which keeps the numbers from 1 to a maximum as one bit each, along with its
 * iterator, BitSet_01 and the set operations. Number n has bit n - 1, so 0 is never a member and
 * can stand for none or the end of a walk. Literal cases cover the byte layout, ranges, resizing
 * and ranks. The random test fills a BitSet and a std::set with the same draws through RandomSet,
 * applies each operation to both and compares them through Members.
 */
#include "kshared/sets/bit_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "kshared/sets/array_set.h"

namespace kor {
namespace {

using Model = std::set<u32>;

// Asks Include for each number, so the result depends on neither the iterator nor the count. It
// looks no further than the maximum, so stray bits above it show up only where a test also
// compares get_Count.
Model Members(const BitSet& bits) {
    Model out;
    for (u32 n = 1; n <= bits.get_MaxValue(); ++n)
        if (bits.Include(n)) out.insert(n);
    return out;
}

// Draws from 0 to maxValue + 3, so Append also gets numbers it must ignore, while the model takes
// only those from 1 to maxValue. Draws may repeat. The model is added to and not cleared, so the
// caller passes an empty one.
smart_ptr<BitSet> RandomSet(std::mt19937& rng, u32 maxValue, Model& model) {
    auto bits = make_counted<BitSet>(maxValue);
    std::uniform_int_distribution<u32> pick(0, maxValue + 3);
    const u32 draws = maxValue / 3 + 1;
    for (u32 k = 0; k < draws; ++k) {
        const u32 n = pick(rng);
        bits->Append(n);
        if (n >= 1 && n <= maxValue) model.insert(n);
    }
    return bits;
}

TEST(BitSet, KeepsNumberNAtTheByteAndMaskOfTheBitFiles) {
    // Byte (n - 1) / 8 and bit (n - 1) % 8 hold number n: for 12 that is 11 / 8 = 1 and bit 3,
    // mask 0x08. Twenty numbers therefore need three bytes.
    BitSet bits(20);
    for (u32 n : {1u, 8u, 9u, 12u, 20u}) bits.Append(n);
    ASSERT_EQ(bits.get_ByteCount(), 3u);
    // 1 and 8: byte 0 masks 0x01 and 0x80; 9 and 12: byte 1 masks 0x01 and 0x08; 20: byte 2 mask 0x08.
    EXPECT_EQ(bits.get_Bytes()[0], 0x81);
    EXPECT_EQ(bits.get_Bytes()[1], 0x09);
    EXPECT_EQ(bits.get_Bytes()[2], 0x08);

    BitSet loaded(20);
    const u8 stored[] = {0x81, 0x09, 0xF8};  // the last byte also holds bits above 20
    // In 0xF8 bit 3 is the number 20 and bits 4 to 7 would be 21 to 24. They must neither become
    // members nor make the two sets unequal.
    loaded.put_Bytes(stored, sizeof stored);
    EXPECT_EQ(Members(loaded), (Model{1, 8, 9, 12, 20}));
    EXPECT_EQ(loaded, bits);
}

TEST(BitSet, IgnoresZeroAndNumbersAboveItsMaximum) {
    BitSet bits(70);
    for (u32 n : {0u, 71u, 0xFFFFFFFFu}) bits.Append(n);
    EXPECT_TRUE(bits.get_IsEmpty());
    // The range is cut to 1 to 70 at both ends.
    bits.SetBits(0, 1000);
    EXPECT_EQ(bits.get_Count(), 70u);
    EXPECT_FALSE(bits.Include(0));
    EXPECT_FALSE(bits.Include(71));
    bits.Remove(0);
    bits.Remove(71);
    EXPECT_EQ(bits.get_Count(), 70u);

    // The set is full here, so these two change nothing. After ClearAll the same pair must count
    // as one member, which shows that neither the old count nor the repeat is carried along.
    bits.Append(5);
    bits.Append(5);
    bits.ClearAll();
    bits.Append(5);
    bits.Append(5);
    EXPECT_EQ(bits.get_Count(), 1u);
}

TEST(BitSet, SetsAndClearsInclusiveRangesAcrossWords) {
    struct Case {
        u32 max, first, last;
    };
    // The ranges lie within one group of 64 bits, end exactly on its edge or cross it. 130 to 500
    // is cut at 200, and 9 to 8 is empty and must change nothing.
    for (const Case c : {Case{200, 3, 3}, Case{200, 1, 64}, Case{200, 64, 65}, Case{200, 60, 190}, Case{200, 130, 500},
                         Case{200, 9, 8}, Case{64, 1, 64}, Case{1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.max << " " << c.first << ".." << c.last);
        BitSet bits(c.max);
        bits.SetBits(c.first, c.last);
        Model model;
        for (u32 n = std::max(c.first, 1u); n <= std::min(c.last, c.max); ++n) model.insert(n);
        EXPECT_EQ(Members(bits), model);
        EXPECT_EQ(bits.get_Count(), model.size());

        // Clearing the same range from a full set is the mirror case; the count of max less the
        // model's size shows that no number outside the range was lost.
        bits.SetAll();
        bits.ClearBits(c.first, c.last);
        EXPECT_EQ(bits.get_Count(), c.max - model.size());
        for (u32 n : model) EXPECT_FALSE(bits.Include(n));
    }
}

TEST(BitSet, InvertsOnlyWithinItsMaximumAndGrowsWithClearBits) {
    BitSet bits(70);
    bits.Append(3);
    // 70 numbers less the 3 give 69. Searching back from the largest u32 must find 70, so
    // inverting has set nothing above the maximum.
    bits.Invert();
    EXPECT_EQ(bits.get_Count(), 69u);
    EXPECT_EQ(bits.FindPrev_1_Bit(0xFFFFFFFF), 70u);

    bits.put_MaxValue(130);
    EXPECT_EQ(bits.get_Count(), 69u);
    EXPECT_FALSE(bits.Include(71));
    // Of 1 to 10 only 3 is absent, hence 9 members.
    bits.put_MaxValue(10);
    EXPECT_EQ(bits.get_Count(), 9u);
    bits.put_MaxValue(70);
    EXPECT_EQ(bits.get_Count(), 9u) << "bits above a shrunk maximum are gone for good";
}

TEST(BitSet, FindsMembersAndGapsByRank) {
    BitSet bits(300);
    for (u32 n : {2u, 64u, 65u, 200u, 300u}) bits.Append(n);
    // Ranks count from 1, so rank 0 and rank 6 of five members both give 0.
    EXPECT_EQ(bits.FindNth_1_Bit(0), 0u);
    EXPECT_EQ(bits.FindNth_1_Bit(1), 2u);
    EXPECT_EQ(bits.FindNth_1_Bit(3), 65u);
    EXPECT_EQ(bits.FindNth_1_Bit(5), 300u);
    EXPECT_EQ(bits.FindNth_1_Bit(6), 0u);

    // The starting 9s are no valid answer here, so they would show if a bound were not written.
    // For an empty set both bounds must be overwritten with 0.
    u32 first = 9, last = 9;
    bits.get_NonZeroBounds(first, last);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(last, 300u);
    BitSet(300).get_NonZeroBounds(first, last);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 0u);

    // 128 fills two groups of 64 bits exactly, so there is no unused bit that could pass for a
    // gap, and the answer is 0 until 77 is removed.
    auto full = make_counted<BitSet>(128);
    full->SetAll();
    EXPECT_EQ(full->get_Iterator()->FirstBit_0(), 0u);
    full->Remove(77);
    EXPECT_EQ(full->get_Iterator()->FirstBit_0(), 77u);
    BitSet_01 ones(true, 100);
    EXPECT_EQ(ones.get_Count(), 100u);
    EXPECT_EQ(BitSet_01(false, ones).get_MaxValue(), 100u);
}

// The set operations against std::set over random sets of unequal sizes.
TEST(BitSet, CombinesSetsOfDifferentSizesLikeAModel) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 40; ++round) {
        Model ma, mb;
        const u32 maxA = 1 + rng() % 300, maxB = 1 + rng() % 300;
        auto a = RandomSet(rng, maxA, ma);
        auto b = RandomSet(rng, maxB, mb);
        SCOPED_TRACE(testing::Message() << "sizes " << maxA << " and " << maxB);
        ASSERT_EQ(Members(*a), ma);

        Model uni, inter, diff, sym;
        std::set_union(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(uni, uni.end()));
        std::set_intersection(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(inter, inter.end()));
        std::set_difference(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(diff, diff.end()));
        std::set_symmetric_difference(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(sym, sym.end()));
        // An operation in place keeps the maximum of a, so members of b above it are lost, whereas
        // the free functions grow to the larger maximum. With maxA 10 and 15 in b, Union(*a, *b)
        // holds 15 and a->Union(*b) does not. Intersection and difference cannot exceed a and need
        // no trimming.
        const auto within = [&](const Model& m) {
            Model out;
            for (u32 n : m)
                if (n <= maxA) out.insert(n);
            return out;
        };

        EXPECT_EQ(Members(*Union(*a, *b)), uni);
        EXPECT_EQ(Members(*Intersection(*a, *b)), inter);
        EXPECT_EQ(Members(*Difference(*a, *b)), diff);
        EXPECT_EQ(Members(*SymmetricDifference(*a, *b)), sym);
        EXPECT_EQ(Union(*a, *b)->get_MaxValue(), std::max(maxA, maxB));

        auto inPlace = a->Clone(true);
        inPlace->Union(*b);
        EXPECT_EQ(Members(*inPlace), within(uni));
        EXPECT_EQ(inPlace->get_Count(), within(uni).size()) << "no member may hide above the maximum";
        EXPECT_EQ(inPlace->get_MaxValue(), maxA);
        // Each operation changes its set, so each one starts from a fresh clone of a.
        inPlace = a->Clone(true);
        inPlace->Intersection(*b);
        EXPECT_EQ(Members(*inPlace), inter);
        inPlace = a->Clone(true);
        inPlace->Difference(*b);
        EXPECT_EQ(Members(*inPlace), diff);
        inPlace = a->Clone(true);
        inPlace->SymmetricDifference(*b);
        EXPECT_EQ(Members(*inPlace), within(sym));
        EXPECT_EQ(inPlace->get_Count(), within(sym).size());

        // Walking and ranking agree with the model.
        std::vector<u32> walked;
        auto it = a->get_Iterator();
        for (RecID r = it->FirstItem(); r != 0; r = it->NextItem()) walked.push_back(r);
        EXPECT_EQ(walked, std::vector<u32>(ma.begin(), ma.end()));
        std::vector<u32> back;
        for (RecID r = it->LastItem(); r != 0; r = it->PrevItem()) back.push_back(r);
        EXPECT_EQ(back, std::vector<u32>(ma.rbegin(), ma.rend()));
        u32 rank = 0;
        for (u32 n : ma) EXPECT_EQ(a->FindNth_1_Bit(++rank), n);
    }
}

TEST(BitSet, CloneWithoutItemsIsEmptyWithTheSameSize) {
    auto bits = make_counted<BitSet>(40);
    bits->SetBits(3, 9);
    smart_ptr<Set> copy = static_cast<const Set&>(*bits).Clone(true);
    smart_ptr<Set> empty = static_cast<const Set&>(*bits).Clone(false);
    ASSERT_TRUE(dynamic_pointer_cast<BitSet>(empty));
    EXPECT_EQ(copy->get_Count(), 7u);
    EXPECT_TRUE(empty->get_IsEmpty());
    EXPECT_EQ(empty->get_MaxValue(), 40u);
    // The copy must have bits of its own, so emptying the original leaves its 7 members, 3 to 9,
    // in place.
    bits->ClearAll();
    EXPECT_EQ(copy->get_Count(), 7u);
}

TEST(BitSetIterator, StandsOnAClearBitAndGoesOnFromThere) {
    auto bits = make_counted<BitSet>(100);
    for (u32 n : {10u, 20u, 30u}) bits->Append(n);
    auto it = bits->get_Iterator();
    // Any number up to the maximum is a valid place to stand, member or not. 15 reads as 0, and
    // the walk goes on to 20; 101 is refused and the iterator stays on 30.
    EXPECT_TRUE(it->GoToBit(15));
    EXPECT_EQ(**it, 0u);
    EXPECT_EQ(it->NextItem(), 20u);
    EXPECT_EQ(it->NextItem(), 30u);
    EXPECT_EQ(it->NextItem(), 0u);
    EXPECT_EQ(it->NextItem(), 0u);
    EXPECT_EQ(it->PrevItem(), 30u) << "stepping back from the end finds the last item";
    EXPECT_FALSE(it->GoToBit(101));
    EXPECT_EQ(it->get_Position(), 30u);
    EXPECT_TRUE(it->GoToBit(100));
    EXPECT_EQ(it->NextItem(), 0u);
}

TEST(BitSetIterator, IsNotDisturbedWhenItsItemIsRemoved) {
    auto bits = make_counted<BitSet>(200);
    for (u32 n = 1; n <= 200; n += 7) bits->Append(n);
    std::vector<u32> seen;
    auto it = bits->get_Iterator();
    for (bool on = it->First(); on; on = it->Next()) {
        seen.push_back(**it);
        // The bit under the iterator is cleared, but the position remains, so Next goes on from
        // there through all 29 members, 1 to 197 in steps of 7.
        bits->Remove(**it);
    }
    EXPECT_EQ(seen.size(), 29u);
    EXPECT_EQ(seen.back(), 197u);
    EXPECT_TRUE(bits->get_IsEmpty());
}

}  // namespace
}  // namespace kor
