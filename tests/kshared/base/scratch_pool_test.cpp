#include "kshared/base/scratch_pool.h"

#include <gtest/gtest.h>

#include "kshared/base/types.h"

namespace kor::test {
namespace {

// An element type of this test alone, so that no other array of the thread comes into its pool.
struct Cell {
    u32 value;
};
using Pool = ScratchPool<Cell>;
constexpr size_t kLarge = Pool::kLeastBytes / sizeof(Cell);

std::vector<Cell> Array(size_t count) { return std::vector<Cell>(count, Cell{7}); }

TEST(ScratchPool, KeepsLargeArraysWithTheirContentsAndGivesTheSmallestThatFits) {
    Pool::Give(Array(kLarge - 1));  // too small to keep
    Pool::Give(Array(3 * kLarge));
    Pool::Give(Array(2 * kLarge));
    EXPECT_EQ(Pool::Take(kLarge - 1).capacity(), 2 * kLarge);
    const std::vector<Cell> kept = Pool::Take(kLarge);
    EXPECT_EQ(kept.size(), 3 * kLarge);
    EXPECT_EQ(kept.back().value, 7u);
    EXPECT_EQ(Pool::Take(1).capacity(), 0u);
}

TEST(ScratchPool, AFullPoolKeepsTheLargestArraysAndReleaseEmptiesIt) {
    for (size_t i = 1; i <= Pool::kMostKept + 2; ++i) Pool::Give(Array(i * kLarge));
    // The two smallest went; the rest come back from the smallest up.
    for (size_t i = 3; i <= Pool::kMostKept + 2; ++i) EXPECT_EQ(Pool::Take(kLarge).capacity(), i * kLarge);
    EXPECT_EQ(Pool::Take(kLarge).capacity(), 0u);

    Pool::Give(Array(kLarge));
    ReleaseScratchPools();
    EXPECT_EQ(Pool::Take(kLarge).capacity(), 0u);
}

// A holder takes a kept array when it grows, and gives it back when it goes.
TEST(ScratchArray, GrowsIntoAKeptArrayAndGivesItBack) {
    Pool::Give(Array(4 * kLarge));
    {
        ScratchArray<Cell> cells;
        cells.resize(2 * kLarge);
        EXPECT_EQ(cells.vector().capacity(), 4 * kLarge);
        EXPECT_EQ(cells.size(), 2 * kLarge);
        ScratchArray<Cell> moved = std::move(cells);
        EXPECT_TRUE(cells.empty());
        EXPECT_EQ(moved.size(), 2 * kLarge);
    }
    EXPECT_EQ(Pool::Take(kLarge).capacity(), 4 * kLarge);
}

}  // namespace
}  // namespace kor::test
