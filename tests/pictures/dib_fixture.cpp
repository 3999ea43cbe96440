/*
 * Builds DIBs whose pixels follow from their coordinates, and reads pixels back from a DIB for
 * comparison. The writer and the expected colours share the same formulas, so a test can check a
 * picture without stored images. Reading goes by the DIB's own header, so it also works on
 * converted blocks with another row order or palette size.
 */
#include "pictures/dib_fixture.h"

#include <cstdlib>
#include <cstring>

namespace kor::test {

namespace {

// Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
u32 StrideOf(u32 width, u16 bitCount) { return (width * bitCount + 31) / 32 * 4; }

u32 PaletteCount(u16 bitCount) { return bitCount <= 8 ? 1u << bitCount : 0; }

DibColor PaletteEntry(u32 i) { return DibColor{u8(i * 37), u8(255 - i), u8(i * 11 + 5), 0}; }

// The remainder keeps the index inside the palette at every depth up to 8 bits.
u32 IndexOf(const TestDib& s, u32 x, u32 y) { return (x * 3 + y * 5) % PaletteCount(s.bitCount); }

}  // namespace

RGB ExpectedColor(const TestDib& s, u32 x, u32 y) {
    if (s.bitCount <= 8) {
        const DibColor c = PaletteEntry(IndexOf(s, x, y));
        return {c.red, c.green, c.blue};
    }
    return {u8(x * 40 + y), u8(y * 30 + x), u8((x ^ y) * 17)};
}

u8 ExpectedSpare(u32 x, u32 y) { return u8(x + y * 2 + 1); }

std::vector<u8> MakeDibBytes(const TestDib& s) {
    const u32 stride = StrideOf(s.width, s.bitCount);
    const u32 colors = PaletteCount(s.bitCount);
    DibHeader h{};
    h.headerSize = sizeof(DibHeader);
    h.width = static_cast<i32>(s.width);
    h.height = s.topDown ? -static_cast<i32>(s.height) : static_cast<i32>(s.height);
    h.planes = 1;
    h.bitCount = s.bitCount;
    h.imageSize = stride * s.height;
    h.colorsUsed = colors;
    std::vector<u8> bytes(sizeof h + colors * sizeof(DibColor) + stride * s.height);
    std::memcpy(bytes.data(), &h, sizeof h);
    for (u32 i = 0; i < colors; ++i) {
        const DibColor c = PaletteEntry(i);
        std::memcpy(bytes.data() + sizeof h + i * sizeof c, &c, sizeof c);
    }
    u8* rows = bytes.data() + sizeof h + colors * sizeof(DibColor);
    for (u32 y = 0; y < s.height; ++y) {
        // A positive height means that the bottom row is stored first, so y = 0 goes to the last
        // row.
        u8* row = rows + (s.topDown ? y : s.height - 1 - y) * stride;
        for (u32 x = 0; x < s.width; ++x) {
            if (s.bitCount <= 8) {
                const u32 perByte = 8 / s.bitCount;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. The bytes start at zero, so OR is enough.
                row[x / perByte] |= u8(IndexOf(s, x, y) << (8 - s.bitCount * (x % perByte + 1)));
                continue;
            }
            const RGB c = ExpectedColor(s, x, y);
            u8* p = row + x * (s.bitCount / 8);
            // DIB pixels are stored as blue, green, red.
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
            if (s.bitCount == 32) p[3] = ExpectedSpare(x, y);
        }
    }
    return bytes;
}

DIBPtr ToBlock(const std::vector<u8>& bytes) {
    DIBPtr block(AllocateDIB(static_cast<u32>(bytes.size())));
    if (!block) std::abort();
    std::memcpy(GetDIBBytes(block.get()), bytes.data(), bytes.size());
    return block;
}

DIBPtr MakeDib(const TestDib& shape) { return ToBlock(MakeDibBytes(shape)); }

DibHeader HeaderOf(const DIBBlock* dib) {
    DibHeader h{};
    std::memcpy(&h, GetDIBBytes(dib), sizeof h);
    return h;
}

namespace {

const u8* PixelAt(const DIBBlock* dib, u32 x, u32 y) {
    const DibHeader h = HeaderOf(dib);
    const u32 height = static_cast<u32>(h.height < 0 ? -h.height : h.height);
    // A colour count of 0 stands for the full palette, 256 entries at 8 bits.
    const u32 colors = h.bitCount <= 8 ? (h.colorsUsed ? h.colorsUsed : 1u << h.bitCount) : 0;
    const u8* rows = GetDIBBytes(dib) + h.headerSize + colors * sizeof(DibColor);
    const u32 row = h.height < 0 ? y : height - 1 - y;
    // For packed pixels this is the byte that holds the pixel: at 1 bit, x = 11 lies in byte 1.
    return rows + row * StrideOf(static_cast<u32>(h.width), h.bitCount) + x * h.bitCount / 8;
}

}  // namespace

RGB ColorAt(const DIBBlock* dib, u32 x, u32 y) {
    const DibHeader h = HeaderOf(dib);
    const u8* p = PixelAt(dib, x, y);
    if (h.bitCount <= 8) {
        const u32 perByte = 8 / h.bitCount;
        const u32 index = (*p >> (8 - h.bitCount * (x % perByte + 1))) & ((1u << h.bitCount) - 1);
        DibColor c;
        std::memcpy(&c, GetDIBBytes(dib) + h.headerSize + index * sizeof c, sizeof c);
        return {c.red, c.green, c.blue};
    }
    return {p[2], p[1], p[0]};
}

// Meant for 32-bit pixels, which have a fourth byte; at other depths this reads beyond the pixel.
u8 SpareAt(const DIBBlock* dib, u32 x, u32 y) { return PixelAt(dib, x, y)[3]; }

}  // namespace kor::test
