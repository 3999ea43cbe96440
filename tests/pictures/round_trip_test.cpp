/*
 * Converts DIBs to JPEG, TIFF and PICT and back, and compares size, depth and pixels with what the
 * fixture's rule predicts. The lossless formats share one path: ForEachShape picks a shape,
 * RoundTrip encodes and decodes it, and ExpectSamePixels checks the result. JPEG is lossy, so it
 * gets flat squares and a tolerance instead. The remaining tests cover 16-bit masks, DIB input
 * taken as it is, refused input and the information read from headers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "fields/picture/picture_conversions.h"
#include "pictures/dib_fixture.h"

namespace kor {
namespace {

using test::ColorAt;
using test::ExpectedColor;
using test::HeaderOf;
using test::TestDib;

using Encoder = std::function<bool(const DIBBlock*, std::unique_ptr<u8[]>&, u32&)>;

// Encodes the fixture's DIB, checks that the result carries the signature of the expected format,
// and decodes it through the general entry point, which has to find the format by itself.
DIBPtr RoundTrip(const TestDib& shape, const Encoder& encode, PictType expectedType) {
    const DIBPtr dib = test::MakeDib(shape);
    std::unique_ptr<u8[]> bytes;
    u32 length = 0;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
    // so don't compile in a function that returns one.
    EXPECT_TRUE(encode(dib.get(), bytes, length));
    EXPECT_EQ(GetPictureType(bytes.get(), length), expectedType);
    return ConvertAny2DIB(bytes.get(), length);
}

// Compares by position from the top left, so the decoded block may store its rows in either
// direction. The spare byte is compared on request, since it exists at 32 bits alone.
void ExpectSamePixels(const TestDib& shape, const DIBBlock* dib, bool withSpare) {
    ASSERT_NE(dib, nullptr);
    const DibHeader h = HeaderOf(dib);
    ASSERT_EQ(h.width, static_cast<i32>(shape.width));
    // A negative height marks rows stored from the top down; its size is still the number of rows.
    ASSERT_EQ(h.height < 0 ? -h.height : h.height, static_cast<i32>(shape.height));
    for (u32 y = 0; y < shape.height; ++y)
        for (u32 x = 0; x < shape.width; ++x) {
            ASSERT_EQ(ColorAt(dib, x, y), ExpectedColor(shape, x, y)) << "pixel " << x << ", " << y;
            if (withSpare) {
                ASSERT_EQ(test::SpareAt(dib, x, y), test::ExpectedSpare(x, y)) << x << ", " << y;
            }
        }
}

// Widths 1, 3 and 13 leave every kind of row padding at each depth.
template <class Check>
void ForEachShape(Check check) {
    for (u16 bits : {1, 4, 8, 24, 32})
        for (u32 width : {1u, 3u, 13u})
            for (u32 height : {1u, 4u}) {
                // topDown keeps its default of false here; top-down rows have a test of their own.
                const TestDib shape{width, height, bits};
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(width) + " x " + std::to_string(height));
                check(shape);
            }
}

TEST(PictureConversion, TiffKeepsEveryPixelTheDepthAndTheSpareByte) {
    ForEachShape([](const TestDib& shape) {
        const DIBPtr back = RoundTrip(shape, ConvertDIB2TIFF, kPictTIFF);
        ExpectSamePixels(shape, back.get(), shape.bitCount == 32);
        EXPECT_EQ(HeaderOf(back.get()).bitCount, shape.bitCount);
    });
}

TEST(PictureConversion, PictKeepsEveryPixelAndIndexedDepths) {
    ForEachShape([](const TestDib& shape) {
        const DIBPtr back = RoundTrip(shape, ConvertDIB2PICT, kPictPICT);
        ExpectSamePixels(shape, back.get(), shape.bitCount == 32);
        // PICT has no 24-bit result here: 1, 4 and 8 bits come back unchanged, while 24 and 32
        // both come back as 32.
        EXPECT_EQ(HeaderOf(back.get()).bitCount, shape.bitCount <= 8 ? shape.bitCount : 32);
    });
}

// Three rows that differ make a flipped picture show up, and five 24-bit pixels take 15 bytes, so
// each row also has a padding byte to skip.
TEST(PictureConversion, ReadsTopDownRowsInTheirOrder) {
    const TestDib shape{5, 3, 24, true};
    ExpectSamePixels(shape, RoundTrip(shape, ConvertDIB2TIFF, kPictTIFF).get(), false);
    ExpectSamePixels(shape, RoundTrip(shape, ConvertDIB2PICT, kPictPICT).get(), false);
}

TEST(PictureConversion, ReadsSixteenBitPixelsThroughTheirMasks) {
    // 5-6-5 masks after the header; red, green, blue and white pixels.
    DibHeader h{40, 4, 1, 1, 16, kDibBitFields, 8, 0, 0, 0, 0};
    // Header, three 4-byte masks, and four 2-byte pixels. The row is 8 bytes long, already a
    // multiple of four, so it needs no padding.
    std::vector<u8> bytes(40 + 12 + 8);
    std::memcpy(bytes.data(), &h, sizeof h);
    const u32 masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(bytes.data() + 40, masks, sizeof masks);
    const u16 pixels[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::memcpy(bytes.data() + 52, pixels, sizeof pixels);
    std::unique_ptr<u8[]> tiff;
    u32 length = 0;
    // The temporary block lives until the end of this full expression, so the raw pointer stays
    // valid during the call.
    ASSERT_TRUE(ConvertDIB2TIFF(test::ToBlock(bytes).get(), tiff, length));
    const DIBPtr back = ConvertAny2DIB(tiff.get(), length);
    // Full channels must reach 255, so the 5- and 6-bit values have to be scaled and not just
    // shifted: 31 << 3 would give 248, and 63 << 2 would give 252.
    EXPECT_EQ(ColorAt(back.get(), 0, 0), (test::RGB{255, 0, 0}));
    EXPECT_EQ(ColorAt(back.get(), 1, 0), (test::RGB{0, 255, 0}));
    EXPECT_EQ(ColorAt(back.get(), 2, 0), (test::RGB{0, 0, 255}));
    EXPECT_EQ(ColorAt(back.get(), 3, 0), (test::RGB{255, 255, 255}));
}

// A picture of four flat 8 x 8 squares, which JPEG keeps nearly exact.
DIBPtr Squares(u16 bitCount) {
    const u32 side = 16;
    // 16 or 48 bytes, both multiples of four, so the rows have no padding and the offsets below
    // stay simple.
    const u32 stride = bitCount == 8 ? side : side * 3;
    const u32 colors = bitCount == 8 ? 256 : 0;
    DibHeader h{40, side, side, 1, bitCount, kDibRGB, stride * side, 0, 0, colors, 0};
    std::vector<u8> bytes(40 + colors * 4 + stride * side);
    std::memcpy(bytes.data(), &h, sizeof h);
    // A grey ramp: entry i is the colour (i, i, i), so a pixel's index is also its grey level.
    for (u32 i = 0; i < colors; ++i) {
        const DibColor grey{u8(i), u8(i), u8(i), 0};
        std::memcpy(bytes.data() + 40 + i * 4, &grey, 4);
    }
    u8* rows = bytes.data() + 40 + colors * 4;
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x) {
            // Numbers the squares 0 and 1 across the top, 2 and 3 below: pixel (12, 3) gives 0 * 2
            // + 1 = 1, and (3, 12) gives 1 * 2 + 0 = 2.
            const u32 square = (y / 8) * 2 + x / 8;
            // The positive height in the header means that the bottom row comes first, so y = 0
            // goes to stored row 15.
            u8* p = rows + (side - 1 - y) * stride + x * (bitCount / 8);
            if (bitCount == 8) {
                // Levels 40, 100, 160 and 220 for squares 0 to 3.
                p[0] = u8(40 + square * 60);
            } else {
                const test::RGB colors4[4] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}};
                // DIB pixels hold blue, green, red, the reverse of the RGB array.
                p[0] = colors4[square][2];
                p[1] = colors4[square][1];
                p[2] = colors4[square][0];
            }
        }
    return test::ToBlock(bytes);
}

void ExpectNear(const test::RGB& actual, const test::RGB& expected, int tolerance) {
    // The u8 operands are promoted to int before the subtraction, so a lower actual value gives a
    // negative difference and not a wrapped one.
    for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(actual[i] - expected[i]), tolerance) << "channel " << i;
}

// A coloured source must come back with 24 bits and a grey palette with 8, so the encoder has to
// tell the two apart. The sampled pixels lie well inside their squares, away from the edges where
// JPEG blurs colours.
TEST(PictureConversion, JpegKeepsFlatColoursAndGreyness) {
    std::unique_ptr<u8[]> jpeg;
    u32 length = 0;
    ASSERT_TRUE(ConvertDIB2JPEG(Squares(24).get(), 95, jpeg, length));
    const DIBPtr colour = ConvertAny2DIB(jpeg.get(), length);
    EXPECT_EQ(HeaderOf(colour.get()).bitCount, 24);
    ExpectNear(ColorAt(colour.get(), 3, 3), {200, 30, 30}, 8);
    ExpectNear(ColorAt(colour.get(), 12, 3), {30, 200, 30}, 8);
    ExpectNear(ColorAt(colour.get(), 3, 12), {30, 30, 200}, 8);
    ExpectNear(ColorAt(colour.get(), 12, 12), {220, 220, 40}, 8);

    ASSERT_TRUE(ConvertDIB2JPEG(Squares(8).get(), 95, jpeg, length));
    const DIBPtr grey = ConvertAny2DIB(jpeg.get(), length);
    EXPECT_EQ(HeaderOf(grey.get()).bitCount, 8);
    // Pixel (12, 12) is in square 3, whose level is 40 + 3 * 60 = 220.
    ExpectNear(ColorAt(grey.get(), 12, 12), {220, 220, 220}, 3);
    EXPECT_EQ(ReadPictureInfo(jpeg.get(), length)->bitsPerPixel, 8u);
}

TEST(PictureConversion, JpegQualityDecidesHowMuchDetailIsKept) {
    // Channels that vary with x and y give the encoder detail to discard, which flat squares would
    // not.
    const DIBPtr detailed = test::MakeDib({64, 64, 24});
    std::unique_ptr<u8[]> low, high;
    u32 lowLength = 0, highLength = 0;
    ASSERT_TRUE(ConvertDIB2JPEG(detailed.get(), 10, low, lowLength));
    ASSERT_TRUE(ConvertDIB2JPEG(detailed.get(), 95, high, highLength));
    // Asks for less than half the size, so a quality argument that is ignored or has little effect
    // fails.
    EXPECT_LT(lowLength * 2, highLength);
}

TEST(PictureConversion, TakesADibAsItIsAndADibFileWithoutItsHeaderOrGap) {
    const std::vector<u8> dib = test::MakeDibBytes({5, 3, 8});
    const DIBPtr same = ConvertAny2DIB(dib.data(), static_cast<u32>(dib.size()));
    ASSERT_EQ(GetDIBSize(same.get()), dib.size());
    EXPECT_EQ(std::memcmp(GetDIBBytes(same.get()), dib.data(), dib.size()), 0);

    // The file's rows start 6 bytes after its palette.
    const u32 head = 40 + 256 * 4;
    // 14 + 1064 + 6 = 1084, or 0x043C, which the header below stores low byte first as 0x3C, 0x04.
    const u32 offset = 14 + head + 6;
    std::vector<u8> file{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, u8(offset), u8(offset >> 8), 0, 0};
    file.insert(file.end(), dib.begin(), dib.begin() + head);
    // A filler other than zero, so that gap bytes taken for pixels would break the comparison.
    file.insert(file.end(), 6, 0xEE);
    file.insert(file.end(), dib.begin() + head, dib.end());
    const DIBPtr fromFile = ConvertAny2DIB(file.data(), static_cast<u32>(file.size()));
    ASSERT_EQ(GetDIBSize(fromFile.get()), dib.size());
    EXPECT_EQ(std::memcmp(GetDIBBytes(fromFile.get()), dib.data(), dib.size()), 0);
}

TEST(PictureConversion, GivesNothingForAnUnknownFormatOrAnEmptyBlock) {
    const u8 text[] = "not a picture at all";
    EXPECT_EQ(ConvertAny2DIB(text, sizeof text), nullptr);
    EXPECT_EQ(ReadPictureInfo(text, sizeof text), std::nullopt);
    std::unique_ptr<u8[]> out;
    // A value that no call here would produce by chance; together with the null pointer it shows
    // that a failed conversion leaves both outputs untouched.
    u32 length = 7;
    // A block of no bytes is a different case from a null pointer, and both must be refused.
    const DIBPtr empty(AllocateDIB(0));
    EXPECT_FALSE(ConvertDIB2JPEG(nullptr, 50, out, length));
    EXPECT_FALSE(ConvertDIB2TIFF(empty.get(), out, length));
    EXPECT_FALSE(ConvertDIB2PICT(nullptr, out, length));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 7u);
}

TEST(PictureConversion, ReadsSizeAndDepthFromEachHeader) {
    const DIBPtr dib = test::MakeDib({13, 4, 8});
    std::unique_ptr<u8[]> bytes;
    u32 length = 0;
    const auto info = ReadPictureInfo(GetDIBBytes(dib.get()), GetDIBSize(dib.get()));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, kPictDIB);
    // JPEG needs a lambda because its encoder also takes a quality. It reports 24 bits for this
    // 8-bit source, unlike the grey ramp above, while TIFF and PICT keep the palette depth.
    const struct {
        Encoder encode;
        PictType type;
        u32 bits;
    } cases[] = {
        {[](const DIBBlock* d, auto& o, u32& n) { return ConvertDIB2JPEG(d, 50, o, n); }, kPictJPEG, 24},
        {ConvertDIB2TIFF, kPictTIFF, 8},
        {ConvertDIB2PICT, kPictPICT, 8},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.encode(dib.get(), bytes, length));
        const auto read = ReadPictureInfo(bytes.get(), length);
        ASSERT_TRUE(read) << c.type;
        EXPECT_EQ(read->width, 13u) << c.type;
        EXPECT_EQ(read->height, 4u) << c.type;
        EXPECT_EQ(read->bitsPerPixel, c.bits) << c.type;
        EXPECT_EQ(read->type, c.type);
    }
}

}  // namespace
}  // namespace kor
