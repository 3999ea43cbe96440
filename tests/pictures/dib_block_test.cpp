/*
 * Checks that a new DIB block is zeroed, aligned for any standard type and reports the size asked
 * for, and that null acts as an empty block.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "kor/picture.h"

namespace kor {
namespace {

TEST(DIBBlock, StartsZeroedAlignedAndKnowsItsSize) {
    DIBPtr block(AllocateDIB(37));
    ASSERT_TRUE(block);
    EXPECT_EQ(GetDIBSize(block.get()), 37u);
    const u8* bytes = GetDIBBytes(block.get());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % alignof(std::max_align_t), 0u);
    for (u32 i = 0; i < 37; ++i) EXPECT_EQ(bytes[i], 0) << i;
    GetDIBBytes(block.get())[36] = 0xAB;
    EXPECT_EQ(GetDIBBytes(static_cast<const DIBBlock*>(block.get()))[36], 0xAB);
}

TEST(DIBBlock, NullIsAnEmptyBlockThatFreeTakes) {
    EXPECT_EQ(GetDIBSize(nullptr), 0u);
    EXPECT_EQ(GetDIBBytes(static_cast<DIBBlock*>(nullptr)), nullptr);
    FreeDIB(nullptr);
    // A request for zero bytes still gives a real block, unlike null, though both report size 0.
    DIBPtr empty(AllocateDIB(0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(GetDIBSize(empty.get()), 0u);
}

}  // namespace
}  // namespace kor
