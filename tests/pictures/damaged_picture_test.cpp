/*
 * Makes valid pictures with the converters, spoils a copy of each at one place and expects the
 * reader to throw an exception whose text names the format. Small helpers shorten the bytes or
 * overwrite a number at a given offset, and they take their input by value, so one good picture
 * serves many cases. A shared loop runs the cases through a converter or the info reader and goes
 * on after a failed one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "fields/picture/picture_conversions.h"
#include "kshared/base/exception.h"
#include "pictures/dib_fixture.h"

namespace kor {
namespace {

using Bytes = std::vector<u8>;

// The bytes are copied out because the converter's buffer is freed on return.
Bytes Encoded(bool (*convert)(const DIBBlock*, std::unique_ptr<u8[]>&, u32&), const test::TestDib& shape) {
    std::unique_ptr<u8[]> out;
    u32 length = 0;
    EXPECT_TRUE(convert(test::MakeDib(shape).get(), out, length));
    return Bytes(out.get(), out.get() + length);
}

// The JPEG converter also takes a quality, so a lambda fixes it at 75 to fit the function type
// that Encoded expects.
Bytes Jpeg(const test::TestDib& shape) {
    return Encoded([](const DIBBlock* d, std::unique_ptr<u8[]>& o, u32& n) { return ConvertDIB2JPEG(d, 75, o, n); },
                   shape);
}

// Resizing can also lengthen: the 24-bit DIB below has 88 bytes, and keeping 100 adds twelve
// zeros.
Bytes Cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// The four bytes from the offset on must lie inside the picture.
Bytes WithLE32(Bytes bytes, std::size_t at, u32 value) {
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
}

// The high byte goes first, so 0x00A1 is written as 00 A1; bits above the low 16 are dropped.
Bytes WithBE16(Bytes bytes, std::size_t at, u32 value) {
    bytes[at] = u8(value >> 8);
    bytes[at + 1] = u8(value);
    return bytes;
}

// Sets the width and height of a baseline JPEG's frame.
Bytes WithJpegSize(Bytes jpeg, u32 width, u32 height) {
    // The search starts after the two-byte start marker. Behind FF C0 come a two-byte length and
    // one byte of precision, so the height is at i + 5 and the width at i + 7. The loop bound
    // keeps both inside the bytes.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return WithBE16(WithBE16(jpeg, i + 5, height), i + 7, width);
    ADD_FAILURE() << "no frame marker";
    return jpeg;
}

// Sets a numeric tag of a little-endian TIFF's first directory, as a 32-bit number.
Bytes WithTiffTag(Bytes tiff, u16 tag, u32 value) {
    // Byte 4 of the header holds the directory's offset. The directory starts with a two-byte
    // count, followed by entries of 12 bytes each: tag, type, value count and value.
    u32 ifd = 0;
    std::memcpy(&ifd, tiff.data() + 4, 4);
    u16 count = 0;
    std::memcpy(&count, tiff.data() + ifd, 2);
    for (u32 i = 0; i < count; ++i) {
        u8* entry = tiff.data() + ifd + 2 + i * 12;
        u16 entryTag = 0;
        std::memcpy(&entryTag, entry, 2);
        if (entryTag != tag) continue;
        // The type is rewritten too, because an entry stored as 16 bits would lose the upper half
        // of a value such as 100000.
        const u16 kLong = 4;
        std::memcpy(entry + 2, &kLong, 2);
        std::memcpy(entry + 8, &value, 4);
        return tiff;
    }
    ADD_FAILURE() << "no tag " << tag;
    return tiff;
}

constexpr u16 kTiffImageWidth = 256;
constexpr u16 kTiffStripOffsets = 273;

struct Damage {
    const char* name;
    Bytes bytes;
    const char* format;  // named in the failure's text
};

// Both a read that returns normally and a message without the format's name count as failures.
// Only xException is caught, so another exception leaves the loop.
void ExpectEachFails(const std::vector<Damage>& cases, const std::function<void(const Bytes&)>& read) {
    for (const Damage& c : cases) {
        try {
            read(c.bytes);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const xException& e) {
            EXPECT_NE(std::string(e.what()).find(c.format), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(DamagedPicture, DibsThatWouldLeadOutsideTheirBytesAreRefused) {
    const Bytes good = test::MakeDibBytes({5, 3, 8});  // 40 + 1024 palette + 3 rows of 8
    const Bytes rgb = test::MakeDibBytes({5, 3, 24});
    // A 14-byte file header whose offset to the rows, at byte 10, is 20. The DIB header fills
    // bytes 14 to 53, so the rows would start inside it.
    Bytes file{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0};
    file.insert(file.end(), good.begin(), good.end());
    const Bytes fileInsideHeader = file;
    // The rows really start at 14 + 40 + 1024 = 1078; one byte further, the last row ends one byte
    // past the file.
    const Bytes filePastEnd = WithLE32(file, 10, 14 + 40 + 1024 + 1);
    // Offsets in the DIB header: 0 size, 4 width, 8 height, 12 planes with the bit count in the
    // upper half, 16 compression, 32 colours used. At 60000 x 60000 and 24 bits the rows need
    // 10,800,000,000 bytes, which does not fit in 32 bits.
    const std::vector<Damage> cases = {
        {"three bytes", Cut(good, 3), "DIB"},
        {"header cut", Cut(good, 30), "DIB"},
        {"header size 41", WithLE32(good, 0, 41), "DIB"},
        {"header size 4000000000", WithLE32(good, 0, 4000000000u), "DIB"},
        {"width 0", WithLE32(good, 4, 0), "DIB"},
        {"negative width", WithLE32(good, 4, u32(-5)), "DIB"},
        {"height of INT_MIN", WithLE32(good, 8, u32(INT_MIN)), "DIB"},
        {"two planes", WithLE32(good, 12, 2 | 8 << 16), "DIB"},
        {"7 bits per pixel", WithLE32(good, 12, 1 | 7 << 16), "DIB"},
        {"run-length compression", WithLE32(good, 16, 1), "DIB"},
        {"masks on 8-bit pixels", WithLE32(good, 16, kDibBitFields), "DIB"},
        {"masks cut", WithLE32(Cut(test::MakeDibBytes({5, 3, 32}), 44), 16, kDibBitFields), "DIB"},
        {"300 colours for 8 bits", WithLE32(good, 32, 300), "DIB"},
        {"palette cut", Cut(good, 40 + 1000), "DIB"},
        {"last row one byte short", Cut(good, good.size() - 1), "DIB"},
        {"width past the side limit", WithLE32(good, 4, 70000), "DIB"},
        {"60000 x 60000 at 24 bits in 100 bytes", WithLE32(WithLE32(Cut(rgb, 100), 4, 60000), 8, 60000), "DIB"},
        {"2^31-1 rows", WithLE32(rgb, 8, INT_MAX), "DIB"},
        {"file whose rows start inside the palette", fileInsideHeader, "DIB"},
        {"file whose rows run past its end", filePastEnd, "DIB"},
    };
    ExpectEachFails(cases, [](const Bytes& bytes) {
        std::unique_ptr<u8[]> out;
        u32 length = 0;
        ConvertDIB2TIFF(test::ToBlock(bytes).get(), out, length);
    });
}

TEST(DamagedPicture, DamagedJpegTiffAndPictAreRefused) {
    const Bytes jpeg = Jpeg({40, 40, 24});
    const Bytes tiff = Encoded(ConvertDIB2TIFF, {40, 40, 24});
    const Bytes pict = Encoded(ConvertDIB2PICT, {40, 40, 24});
    const Bytes pictIndexed = Encoded(ConvertDIB2PICT, {4, 2, 8});
    // After size, frame, version, header, highlight and clip comes the bitmap opcode.
    const std::size_t bitmapOp = 2 + 8 + 4 + 2 + 24 + 2 + 2 + 10;
    // Then the base address, the row length and the frame, the pixmap's version and packing.
    const std::size_t frameBottom = bitmapOp + 2 + 4 + 2 + 4;
    // The frame holds top, left, bottom and right in two bytes each, so its bottom is 4 bytes in,
    // while the packing follows the whole frame and the version.
    const std::size_t packType = bitmapOp + 2 + 4 + 2 + 8 + 2;
    Bytes junk{0xFF, 0xD8, 0xFF};
    junk.insert(junk.end(), 200, 0x5A);
    // The colour table cut keeps the 46-byte pixmap, the 8-byte table header and 100 bytes of
    // 8-byte entries, so it ends inside the thirteenth entry.
    const std::vector<Damage> cases = {
        {"JPEG signature only", Cut(jpeg, 3), "JPEG"},
        {"JPEG header cut", Cut(jpeg, 100), "JPEG"},
        {"JPEG cut inside its pixels", Cut(jpeg, jpeg.size() / 2), "JPEG"},
        {"JPEG of 65000 x 65000", WithJpegSize(jpeg, 65000, 65000), "JPEG"},
        {"JPEG of width 0", WithJpegSize(jpeg, 0, 40), "JPEG"},
        {"JPEG signature before junk", junk, "JPEG"},
        {"TIFF header only", Cut(tiff, 8), "TIFF"},
        {"TIFF directory cut", Cut(tiff, tiff.size() - 20), "TIFF"},
        {"TIFF of width 100000", WithTiffTag(tiff, kTiffImageWidth, 100000), "TIFF"},
        {"TIFF strips past the end", WithTiffTag(tiff, kTiffStripOffsets, 0x7FFFFFF0), "TIFF"},
        {"PICT header only", Cut(pict, 14), "PICT"},
        {"PICT rows cut", Cut(pict, pict.size() - 100), "PICT"},
        {"PICT colour table cut", Cut(pictIndexed, bitmapOp + 2 + 46 + 8 + 100), "PICT"},
        {"PICT unknown opcode", WithBE16(pict, bitmapOp, 0x00A1), "PICT"},
        {"PICT packed bitmap", WithBE16(pict, packType, 0), "PICT"},
        {"PICT empty bitmap frame", WithBE16(pict, frameBottom, 0), "PICT"},
        {"PICT without a bitmap", WithBE16(pict, bitmapOp, 0x00FF), "PICT"},
        {"PICT version 1", Bytes{0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0x11, 0x01, 0xFF, 0}, "PICT"},
    };
    ExpectEachFails(cases, [](const Bytes& b) { ConvertAny2DIB(b.data(), static_cast<u32>(b.size())); });
}

TEST(DamagedPicture, HeadersCutShortGiveNoInfo) {
    // The DIB keeps its whole 40-byte header and loses most of its 192 bytes of rows, so a
    // complete header alone does not yield info.
    const std::vector<Damage> cases = {
        {"JPEG", Cut(Jpeg({8, 8, 24}), 100), "JPEG"},
        {"TIFF", Cut(Encoded(ConvertDIB2TIFF, {8, 8, 24}), 8), "TIFF"},
        {"PICT", Cut(Encoded(ConvertDIB2PICT, {8, 8, 24}), 60), "PICT"},
        {"DIB", Cut(test::MakeDibBytes({8, 8, 24}), 50), "DIB"},
    };
    ExpectEachFails(cases, [](const Bytes& b) { ReadPictureInfo(b.data(), static_cast<u32>(b.size())); });
}

}  // namespace
}  // namespace kor
