/*
 * Checks that GetPictureType recognises a picture by its leading bytes alone. A single table test
 * builds small byte strings by hand, wraps a fixture DIB as a file, and runs them through the
 * function with the type each should give. Near misses, cut input and empty input must come out as
 * unknown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/picture/picture_type.h"
#include "pictures/dib_fixture.h"

namespace kor {
namespace {

std::vector<u8> Bytes(std::initializer_list<int> values) { return std::vector<u8>(values.begin(), values.end()); }

// A version 2 picture's first 14 bytes: size, frame, version opcode and version.
std::vector<u8> PictStart() { return Bytes({0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0x00, 0x11, 0x02, 0xFF}); }

TEST(GetPictureType, TellsTheFormatsBySignature) {
    const std::vector<u8> dib = test::MakeDibBytes({3, 2, 24});
    // The file header takes 14 bytes, and its last field is the offset of the pixels: 54 = 14 +
    // the 40-byte DIB header, since 24-bit pixels need no palette.
    std::vector<u8> dibFile = Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0});
    dibFile.insert(dibFile.end(), dib.begin(), dib.end());
    std::vector<u8> pictFile(512, 0);
    const std::vector<u8> pict = PictStart();
    pictFile.insert(pictFile.end(), pict.begin(), pict.end());
    // Header size 12, then 16-bit width 4, height 4, one plane and 24 bits; four more bytes bring
    // the block to 16.
    std::vector<u8> coreDib = Bytes({12, 0, 0, 0, 4, 0, 4, 0, 1, 0, 24, 0, 0, 0, 0, 0});
    std::vector<u8> notDib = dib;
    // The plane count follows the size, width and height, four bytes each, so it starts at byte
    // 12.
    notDib[12] = 2;  // two planes

    const struct {
        const char* name;
        std::vector<u8> bytes;
        PictType type;
    } cases[] = {
        {"JPEG", Bytes({0xFF, 0xD8, 0xFF, 0xE0}), kPictJPEG},
        {"TIFF, little-endian", Bytes({'I', 'I', 42, 0, 8, 0, 0, 0}), kPictTIFF},
        {"TIFF, big-endian", Bytes({'M', 'M', 0, 42, 0, 0, 0, 8}), kPictTIFF},
        {"DIB block", dib, kPictDIB},
        {"DIB with the old 12-byte header", coreDib, kPictDIB},
        {"DIB file", dibFile, kPictDIB},
        {"PICT", pict, kPictPICT},
        {"PICT file with its 512-byte header", pictFile, kPictPICT},
        {"PICT version 1", Bytes({0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0x11, 0x01, 0, 0}), kPictPICT},
        {"a DIB header with two planes", notDib, kPictUnknown},
        {"JPEG signature cut", Bytes({0xFF, 0xD8}), kPictUnknown},
        {"text", Bytes({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'}), kPictUnknown},
        {"nothing", {}, kPictUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPictureType(c.bytes.data(), static_cast<u32>(c.bytes.size())), c.type) << c.name;
    // The length claims ten bytes, so the null pointer itself has to be noticed before anything is
    // read.
    EXPECT_EQ(GetPictureType(nullptr, 10), kPictUnknown);
}

}  // namespace
}  // namespace kor
