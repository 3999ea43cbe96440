#pragma once

#include <array>
#include <vector>

#include "kor/picture.h"

namespace kor {

// A checked look at the pixels of a DIB, given as a block's bytes or as a file with its
// 14-byte header. Construction throws for anything that would lead a reader outside the
// bytes: a header or palette cut short, rows that the bytes do not hold, absurd sizes, and
// forms that are not read (run-length compression).
class DibView {
public:
    DibView(const u8* data, u32 size);

    u32 get_Width() const noexcept { return mWidth; }
    u32 get_Height() const noexcept { return mHeight; }
    u16 get_BitCount() const noexcept { return mBitCount; }
    // The colours of an indexed bitmap (1, 4 or 8 bits); empty for the others.
    const std::vector<DibColor>& get_Palette() const noexcept { return mPalette; }
    // True for an indexed bitmap whose colours are all grey.
    bool IsGrey() const noexcept;
    // True for 32-bit pixels in the common order blue, green, red and a spare byte.
    bool HasPlainPixels32() const noexcept {
        return mBitCount == 32 && mMasks == std::array<u32, 3>{0xFF0000, 0xFF00, 0xFF};
    }

    // The header, colour masks and palette, which the rows follow in a block; the rows as
    // they are stored.
    const u8* get_Head() const noexcept { return mHead; }
    u32 get_HeadSize() const noexcept { return mHeadSize; }
    const u8* get_Rows() const noexcept { return mBits; }
    u64 get_RowsSize() const noexcept { return u64{mStride} * mHeight; }

    // The stored bytes of row `y`, counted from the top.
    const u8* Row(u32 y) const noexcept { return mBits + static_cast<u64>(mTopDown ? y : mHeight - 1 - y) * mStride; }
    // Row `y` as red, green, blue: 3 bytes a pixel. An index beyond the palette is black.
    void ReadRowRGB(u32 y, u8* rgb) const noexcept;
    // Row `y` as one grey byte a pixel, taken from the palette's red; for grey bitmaps only.
    void ReadRowGrey(u32 y, u8* grey) const noexcept;

private:
    u32 mWidth = 0;
    u32 mHeight = 0;
    bool mTopDown = false;
    u16 mBitCount = 0;
    std::array<u32, 3> mMasks{};  // red, green, blue of 16- and 32-bit pixels
    std::vector<DibColor> mPalette;
    const u8* mHead = nullptr;
    u32 mHeadSize = 0;
    const u8* mBits = nullptr;
    u32 mStride = 0;
};

// A new DIB with the 40-byte header, a palette of `paletteCount` colours and zeroed rows,
// stored bottom row first. Throws when the size is beyond the limits or the memory cannot
// be had.
class DibWriter {
public:
    DibWriter(const char* format, u32 width, u32 height, u16 bitCount, u32 paletteCount);

    DibColor* Palette() noexcept { return mPalette; }
    // Row `y` counted from the top.
    u8* Row(u32 y) noexcept { return mBits + static_cast<u64>(mHeight - 1 - y) * mStride; }
    u32 get_Stride() const noexcept { return mStride; }
    DIBPtr Finish() noexcept { return std::move(mBlock); }

private:
    DIBPtr mBlock;
    DibColor* mPalette = nullptr;
    u8* mBits = nullptr;
    u32 mHeight = 0;
    u32 mStride = 0;
};

// The header lengths a DIB may have: the old form, the common one and its longer kin.
inline bool IsDibHeaderSize(u32 size) noexcept {
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// Little-endian numbers in picture bytes, at any alignment.
inline u16 LoadLE16(const u8* p) noexcept { return static_cast<u16>(p[0] | p[1] << 8); }
inline u32 LoadLE32(const u8* p) noexcept {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

}  // namespace kor
