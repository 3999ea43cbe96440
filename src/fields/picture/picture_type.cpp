/*
 * Recognises a picture format from a few leading bytes, without checking the rest of the data. The
 * tests run from signatures at the very start to the PICT version, which lies behind ten bytes
 * that are not looked at, and the first that fits decides. Each test compares the size before it
 * reads, so short input falls through to kPictUnknown.
 */
#include "fields/picture/picture_type.h"

#include "fields/picture/dib_image.h"

namespace kor {

namespace {

// A picture file begins with 512 bytes that belong to the file, not to the picture.
constexpr u32 kPictFileHeaderSize = 512;
// After the picture's size (2 bytes) and frame (8 bytes) comes the version.
constexpr u32 kPictVersionOffset = 10;

// Asks for four bytes even for the two-byte version 1 mark. The larger offset in use is 522, so
// the furthest byte read is the 526th.
bool IsPictVersionAt(const u8* data, u32 size, u32 offset) noexcept {
    if (size < offset + 4) return false;
    const u8* v = data + offset;
    const bool version2 = v[0] == 0x00 && v[1] == 0x11 && v[2] == 0x02 && v[3] == 0xFF;
    const bool version1 = v[0] == 0x11 && v[1] == 0x01;
    return version2 || version1;
}

bool IsDibHeader(const u8* data, u32 size) noexcept {
    if (size < 16) return false;
    const u32 headerSize = LoadLE32(data);
    // The 12-byte header has 16-bit sides, which puts its plane count at offset 8 instead of 12.
    // Its depth is not tested here.
    if (headerSize == 12) return LoadLE16(data + 8) == 1;
    if (!IsDibHeaderSize(headerSize)) return false;
    const u16 bitCount = LoadLE16(data + 14);
    const bool knownDepth =
        bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    // The width is read as signed, so 0 and values from 0x80000000 up are refused along with a
    // wrong plane count.
    return LoadLE16(data + 12) == 1 && knownDepth && static_cast<i32>(LoadLE32(data + 4)) > 0;
}

}  // namespace

PictType GetPictureType(const u8* data, u32 size) noexcept {
    if (data == nullptr) return kPictUnknown;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return kPictJPEG;
    if (size >= 4) {
        // The first two bytes give the byte order, and the number after them is 42 for classic
        // TIFF or 43 for BigTIFF, stored in that order.
        const bool little = data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
        const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
        if (little || big) return kPictTIFF;
    }
    // A file header takes 14 bytes before the DIB header. Bytes that start with BM but have no
    // valid header behind them go on to the later tests.
    if (size >= 14 && data[0] == 'B' && data[1] == 'M' && IsDibHeader(data + 14, size - 14)) return kPictDIB;
    if (IsDibHeader(data, size)) return kPictDIB;
    if (IsPictVersionAt(data, size, kPictVersionOffset) ||
        IsPictVersionAt(data, size, kPictFileHeaderSize + kPictVersionOffset))
        return kPictPICT;
    return kPictUnknown;
}

}  // namespace kor
