#include "storage/page_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kor {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;

// Small and large blocks alike come zeroed, hold what is written at both ends, and a large
// one starts on a large-page boundary so that all of it can be backed by large pages.
TEST(PageBufferTest, BlocksAreZeroedWritableAndLargeOnesAligned) {
    for (const size_t size : {size_t{4096}, kLargePage - 4096, kLargePage, 3 * kLargePage + 4096}) {
        SCOPED_TRACE(size);
        PageBuffer buffer(size);
        u8* bytes = buffer.get();
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(buffer.get_Size(), size);
        for (size_t at = 0; at < size; at += 4096) ASSERT_EQ(bytes[at] | bytes[at + 4095], 0) << at;
        bytes[0] = 0x5A;
        bytes[size - 1] = 0xA5;
        EXPECT_EQ(bytes[0], 0x5A);
        EXPECT_EQ(bytes[size - 1], 0xA5);
        if (size >= kLargePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % kLargePage, 0u);
        }
    }
}

}  // namespace
}  // namespace kor
