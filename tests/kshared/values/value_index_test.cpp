/*
 * Checks the images that values write into index pages: their bytes, reading them back, and the
 * order of a value against an image and of two images. CheckImages does this for a fixed-size
 * value class with random bit patterns, using ModelImage as the expected bytes. The binary test
 * uses fixed examples, because those images carry a length before the data. The swap flag given
 * when an image is written must also be given when it is read or compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "kshared/values/value_binary.h"
#include "kshared/values/value_numeric.h"

namespace kor {
namespace {

// The expected image is the native bytes of the value, reversed as a whole when swap is set.
template <class T>
std::vector<u8> ModelImage(T value, bool swap) {
    std::vector<u8> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    if (swap) std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

int Sign(int x) { return (x > 0) - (x < 0); }

// Writes random values as images in both byte orders and checks the bytes against a model,
// the read-back, and both comparisons against the values' own order.
template <class V>
void CheckImages(std::mt19937_64& random) {
    using T = typename V::value_type;
    // One object reads the images of all rounds, so CopyFromIndex must fully replace what the
    // previous round left in it.
    V key;
    ASSERT_EQ(key.get_Allocated(), sizeof(T));
    ASSERT_EQ(key.get_ByteLength(), key.get_Allocated()) << "the page swappers step by it";
    for (int round = 0; round < 200; ++round) {
        // Every fifth round uses the same bits twice, as two random 64-bit patterns would almost
        // never be equal.
        const u64 bits1 = random(), bits2 = round % 5 == 0 ? bits1 : random();
        T a, b;
        std::memcpy(&a, &bits1, sizeof(T));
        std::memcpy(&b, &bits2, sizeof(T));
        if constexpr (std::is_floating_point_v<T>) {
            // Only a NaN differs from itself. It has no place in the order and could not equal its
            // own read-back.
            if (a != a || b != b) continue;  // no NaN keys
        }
        for (bool swap : {false, true}) {
            V va(a), vb(b);
            std::vector<u8> ia(sizeof(T)), ib(sizeof(T));
            va.CopyToIndex(ia.data(), swap);
            vb.CopyToIndex(ib.data(), swap);
            ASSERT_EQ(ia, ModelImage(a, swap));
            const int order = (a > b) - (a < b);
            EXPECT_EQ(Sign(va.CompareToIndexValue(ib.data(), 0, swap)), order);
            // Here key only lends its type's ordering; the value it holds must not affect the
            // result.
            EXPECT_EQ(Sign(key.CompareIndexValues(ia.data(), ib.data(), swap)), order);
            key.CopyFromIndex(ib.data(), swap);
            EXPECT_EQ(key.get_Value(), b);
            V swapped(a);
            // SwapBytes reverses the value's own bytes in place, whatever the swap flag of this
            // pass, so the model is always the reversed one.
            swapped.SwapBytes();
            EXPECT_EQ(std::memcmp(swapped.begin(), ModelImage(a, true).data(), sizeof(T)), 0);
        }
    }
}

TEST(ValueIndex, FixedSizeImagesMatchAModelInBothByteOrders) {
    // The fixed seed repeats the same values on each run. The generator is passed by reference, so
    // each call continues the sequence, and a call added in the middle changes the values of the
    // later ones.
    std::mt19937_64 random(20070315);
    CheckImages<Value_byte>(random);
    CheckImages<Value_short>(random);
    CheckImages<Value_ushort>(random);
    // A nullable class must have an image of the same size as its number, with no room for a NULL
    // mark.
    CheckImages<Value_long_null>(random);
    CheckImages<Value_ulong>(random);
    CheckImages<Value_llong>(random);
    CheckImages<Value_ullong>(random);
    CheckImages<Value_float>(random);
    CheckImages<Value_double_null>(random);
    CheckImages<Value_date>(random);
    CheckImages<Value_time>(random);
    CheckImages<Value_datetime>(random);
}

TEST(ValueIndex, BinaryImagesCarryTheirLength) {
    Value_Raw value(kTypeFixedBinary, 6, false);
    // The zero in the middle shows that the length, not a terminator, decides where the data ends.
    const u8 data[] = {0xAB, 0x00, 0xCD};
    value.put_Data(data, 3);
    // Two length bytes and the maximum of six data bytes make 8, although only three bytes are in
    // use.
    ASSERT_EQ(value.get_Allocated(), 8u);
    ASSERT_EQ(value.get_StorageSize(), 8u);
    // The 0xEE filling makes unwritten bytes visible: the unused tail must come out as zeros.
    std::vector<u8> image(8, 0xEE);
    value.CopyToIndex(image.data(), false);
    EXPECT_EQ(image, (std::vector<u8>{3, 0, 0xAB, 0x00, 0xCD, 0, 0, 0}));
    // Swapping turns only the length, from 3, 0 to 0, 3. The data bytes keep their order.
    value.CopyToIndex(image.data(), true);
    EXPECT_EQ(image, (std::vector<u8>{0, 3, 0xAB, 0x00, 0xCD, 0, 0, 0}));

    Value_Raw back(kTypeFixedBinary, 6, false);
    back.CopyFromIndex(image.data(), true);
    EXPECT_EQ(back.get_DataLength(), 3u);
    EXPECT_EQ(back.Compare(value, kCompareExact), 0);

    // Order: bytes first, then the shorter run before its extensions.
    Value_Raw shorter(kTypeFixedBinary, 6, false);
    // AB 00 is a prefix of AB 00 CD and must sort before it, although its length field comes first
    // in the image.
    shorter.put_Data(data, 2);
    std::vector<u8> shortImage(8);
    shorter.CopyToIndex(shortImage.data(), true);
    EXPECT_LT(shorter.CompareToIndexValue(image.data(), 0, true), 0);
    EXPECT_GT(value.CompareToIndexValue(shortImage.data(), 0, true), 0);
    // Both operands are images, so the answer is about shortImage and image, not about the
    // contents of value.
    EXPECT_LT(value.CompareIndexValues(shortImage.data(), image.data(), true), 0);

    const u8 tooLong[] = {1, 2, 3, 4, 5, 6, 7, 8};
    value.put_Data(tooLong, 8);
    EXPECT_EQ(value.get_DataLength(), 6u) << "a FixedBinary value cuts at its maximum";
    Value_Raw blob(kTypeBLOB, 0, true);
    blob.put_Data(tooLong, 8);
    EXPECT_EQ(blob.get_DataLength(), 8u) << "a BLOB grows";
    // The storage size stays 4 while the BLOB holds 8 bytes, so it does not measure the data.
    EXPECT_EQ(blob.get_StorageSize(), 4u);
    EXPECT_EQ(blob.get_Category(), kCategoryLargeObject);
    EXPECT_EQ(value.get_Category(), kCategoryBinary);
}

}  // namespace
}  // namespace kor
