/*
 * Parses the bytes of a DIB into rows that can be read by number, and builds new DIBs to be filled
 * row by row. The DibView constructor does all the checking: it works through header, masks,
 * palette and rows in stored order and throws at the first thing that does not fit. The row
 * readers afterwards trust its stride, masks and row pointer and check nothing themselves, so `y`
 * must be below the height. A view copies the palette but points into the caller's bytes for the
 * rest, so those bytes must outlive it. DibWriter goes the other way: it lays out header, palette
 * and zeroed rows in one block, hands out pointers into it, and gives the block away in Finish.
 */
#include "fields/picture/dib_image.h"

#include <bit>
#include <climits>
#include <cstring>
#include <string>

#include "fields/picture/picture_limits.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

constexpr const char* kFormat = "DIB";
constexpr u32 kFileHeaderSize = 14;
constexpr u32 kCoreHeaderSize = 12;
constexpr u32 kInfoHeaderSize = 40;
constexpr u32 kHeaderWithMasksSize = 52;  // the masks sit inside headers this long and longer
// The two run-length codes are known here just so that they can be refused with a reason of their
// own.
constexpr u32 kDibRunLength8 = 1;
constexpr u32 kDibRunLength4 = 2;
// 72 dots per inch / 0.0254 metres per inch = 2834.6, rounded up.
constexpr i32 kPixelsPerMeterAt72Dpi = 2835;

[[noreturn]] void Fail(const char* reason) { ThrowBadPicture(kFormat, reason); }

[[noreturn]] void Fail(const std::string& reason) { ThrowBadPicture(kFormat, reason.c_str()); }

// One colour of a 16- or 32-bit pixel, scaled to 8 bits. A mask with holes counts as the
// span from its lowest to its highest bit.
struct Channel {
    u32 mask = 0;
    int shift = 0;
    int bits = 0;

    // For the mask 0x7C00 the shift is 10 and the width 5 bits. A zero mask gets 0 bits, since
    // shifting by its 32 trailing zeros would be undefined.
    explicit Channel(u32 m = 0)
        : mask(m), shift(m ? std::countr_zero(m) : 0), bits(m ? 32 - std::countl_zero(m >> shift) : 0) {}

    u8 From(u32 pixel) const noexcept {
        if (bits == 0) return 0;
        const u32 v = (pixel & mask) >> shift;
        // Wide channels keep their top 8 bits: 1023 of a 10-bit channel gives 1023 >> 2 = 255.
        if (bits >= 8) return static_cast<u8>(v >> (bits - 8));
        // Narrow channels are stretched so that the largest value reaches 255: with 5 bits, 31
        // gives 255 and 16 gives 16 * 255 / 31 = 131.
        return static_cast<u8>(v * 255 / ((u32{1} << bits) - 1));
    }
};

void StoreLE16(u8* p, u32 v) noexcept {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

void StoreLE32(u8* p, u32 v) noexcept {
    // StoreLE16 drops everything above the low 16 bits, so `v` needs no masking here.
    StoreLE16(p, v);
    StoreLE16(p + 2, v >> 16);
}

}  // namespace

DibView::DibView(const u8* data, u32 size) {
    if (data == nullptr || size == 0) Fail("there are no bytes");
    const u8* header = data;
    u64 available = size;
    bool isFile = false;
    u64 bitsOffset = 0;
    // The letters cannot be mistaken for the start of a bare header: read as a length they end in
    // 0x4D42, which no accepted header length does.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        // The 4 extra bytes are the header length read next, so a file needs at least 18 bytes.
        if (size < kFileHeaderSize + 4) Fail("the file header is cut short");
        isFile = true;
        bitsOffset = LoadLE32(data + 10);
        // From here on `header` and `available` are relative to the DIB header, while `bitsOffset`
        // still counts from the start of the file.
        header += kFileHeaderSize;
        available -= kFileHeaderSize;
    }
    if (available < 4) Fail("the header is cut short");
    const u32 headerSize = LoadLE32(header);
    if (!IsDibHeaderSize(headerSize)) Fail("a header of " + std::to_string(headerSize) + " bytes is not one of a DIB");
    if (headerSize > available) Fail("the header is cut short");

    u64 width = 0;
    u64 height = 0;
    u32 planes = 0;
    u32 compression = kDibRGB;
    u64 colorsUsed = 0;
    u32 paletteEntrySize = sizeof(DibColor);
    if (headerSize == kCoreHeaderSize) {
        // The 12-byte form has unsigned 16-bit sides and 3-byte palette entries, and holds neither
        // a compression nor a colour count, so the defaults above stay in force.
        width = LoadLE16(header + 4);
        height = LoadLE16(header + 6);
        planes = LoadLE16(header + 8);
        mBitCount = LoadLE16(header + 10);
        paletteEntrySize = 3;
    } else {
        const i32 w = static_cast<i32>(LoadLE32(header + 4));
        const i32 h = static_cast<i32>(LoadLE32(header + 8));
        if (w <= 0) Fail("its width is not positive");
        // INT_MIN is refused because it has no positive counterpart in 32 bits.
        if (h == 0 || h == INT_MIN) Fail("its height is 0 or out of range");
        width = static_cast<u64>(w);
        // A negative height means the top row is stored first; Row() uses the flag to turn a row
        // number into a position.
        mTopDown = h < 0;
        height = mTopDown ? static_cast<u64>(-static_cast<i64>(h)) : static_cast<u64>(h);
        planes = LoadLE16(header + 12);
        mBitCount = LoadLE16(header + 14);
        compression = LoadLE32(header + 16);
        colorsUsed = LoadLE32(header + 32);
    }
    if (planes != 1) Fail("it has " + std::to_string(planes) + " planes instead of 1");
    switch (mBitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            Fail(std::to_string(mBitCount) + " bits per pixel are not read");
    }
    if (compression == kDibRunLength8 || compression == kDibRunLength4) Fail("run-length compression is not read");
    if (compression != kDibRGB && compression != kDibBitFields)
        Fail("compression " + std::to_string(compression) + " is not read");
    if (compression == kDibBitFields && mBitCount != 16 && mBitCount != 32)
        Fail("colour masks need 16 or 32 bits per pixel");
    // The stride returned here is what Row() and both row size checks multiply by, so it has to be
    // set before the rows are measured.
    mStride = CheckPictureSize(kFormat, width, height, mBitCount);
    mWidth = static_cast<u32>(width);
    mHeight = static_cast<u32>(height);

    u64 pos = headerSize;
    if (compression == kDibBitFields) {
        // With a 40-byte header the masks follow it and count as extra bytes; with a longer one
        // they are its own fields. Either way they start 40 bytes in, so one pointer serves both.
        const u8* masks = header + kInfoHeaderSize;
        if (headerSize == kInfoHeaderSize) {
            if (pos + 12 > available) Fail("the colour masks are cut short");
            pos += 12;
        } else if (headerSize < kHeaderWithMasksSize) {
            Fail("the header is too short to hold its colour masks");
        }
        mMasks = {LoadLE32(masks), LoadLE32(masks + 4), LoadLE32(masks + 8)};
    } else if (mBitCount == 16) {
        // Without explicit masks, 16-bit pixels have 5 bits a colour with red on top and the
        // highest bit unused.
        mMasks = {0x7C00, 0x03E0, 0x001F};
    } else if (mBitCount == 32) {
        mMasks = {0xFF0000, 0xFF00, 0xFF};
    }

    // Pixels of 16 bits and more may still come with a colour table. It is not kept, but its
    // length must be counted or the rows of a block would be looked for too early.
    u64 paletteCount = colorsUsed;
    if (mBitCount <= 8) {
        const u64 most = u64{1} << mBitCount;
        if (colorsUsed > most) Fail("the palette has more colours than the pixels can name");
        // A count of 0 stands for the full palette, such as 256 colours at 8 bits.
        if (colorsUsed == 0) paletteCount = most;
    }
    // The product is taken in 64 bits, so a huge colour count cannot wrap round and pass the
    // check.
    if (pos + paletteCount * paletteEntrySize > available) Fail("the palette is cut short");
    if (mBitCount <= 8) {
        mPalette.resize(paletteCount);
        for (u64 i = 0; i < paletteCount; ++i) {
            const u8* p = header + pos + i * paletteEntrySize;
            mPalette[i] = DibColor{p[0], p[1], p[2], 0};
        }
    }
    pos += paletteCount * paletteEntrySize;
    mHead = header;
    mHeadSize = static_cast<u32>(pos);

    const u64 rowsSize = static_cast<u64>(mStride) * mHeight;
    if (isFile) {
        // The offset includes the file header. With a 40-byte header and 256 colours the rows can
        // start no earlier than 14 + 40 + 1024 = 1078; a gap before them is allowed.
        if (bitsOffset < kFileHeaderSize + pos) Fail("the pixels are said to start inside the header");
        if (bitsOffset + rowsSize > size) Fail("the rows are cut short");
        mBits = data + bitsOffset;
    } else {
        if (pos + rowsSize > available) Fail("the rows are cut short");
        mBits = header + pos;
    }
}

bool DibView::IsGrey() const noexcept {
    // Bitmaps without a palette are never grey here, which keeps them away from ReadRowGrey.
    if (mPalette.empty()) return false;
    for (const DibColor& c : mPalette)
        if (c.red != c.green || c.red != c.blue) return false;
    return true;
}

void DibView::ReadRowRGB(u32 y, u8* rgb) const noexcept {
    const u8* row = Row(y);
    if (mBitCount <= 8) {
        const u32 perByte = 8 / mBitCount;
        const u32 valueMask = (1u << mBitCount) - 1;
        for (u32 x = 0; x < mWidth; ++x, rgb += 3) {
            // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 is in byte 1 with
            // shift (2 - 1 - 1) * 4 = 0, the low half.
            const u32 shift = (perByte - 1 - x % perByte) * mBitCount;
            const u32 index = (row[x / perByte] >> shift) & valueMask;
            // The palette may be shorter than the index range, so the index is checked for each
            // pixel.
            const DibColor c = index < mPalette.size() ? mPalette[index] : DibColor{};
            rgb[0] = c.red;
            rgb[1] = c.green;
            rgb[2] = c.blue;
        }
        return;
    }
    if (mBitCount == 24) {
        for (u32 x = 0; x < mWidth; ++x, rgb += 3, row += 3) {
            rgb[0] = row[2];
            rgb[1] = row[1];
            rgb[2] = row[0];
        }
        return;
    }
    const Channel red(mMasks[0]), green(mMasks[1]), blue(mMasks[2]);
    const u32 step = mBitCount / 8;
    for (u32 x = 0; x < mWidth; ++x, rgb += 3, row += step) {
        const u32 pixel = step == 2 ? LoadLE16(row) : LoadLE32(row);
        rgb[0] = red.From(pixel);
        rgb[1] = green.From(pixel);
        rgb[2] = blue.From(pixel);
    }
}

void DibView::ReadRowGrey(u32 y, u8* grey) const noexcept {
    const u8* row = Row(y);
    // Needs 1, 4 or 8 bits a pixel: above 8 this would be 0 and the divisions by it undefined.
    // Callers ask IsGrey first.
    const u32 perByte = 8 / mBitCount;
    const u32 valueMask = (1u << mBitCount) - 1;
    for (u32 x = 0; x < mWidth; ++x) {
        const u32 index = (row[x / perByte] >> (perByte - 1 - x % perByte) * mBitCount) & valueMask;
        grey[x] = index < mPalette.size() ? mPalette[index].red : 0;
    }
}

DibWriter::DibWriter(const char* format, u32 width, u32 height, u16 bitCount, u32 paletteCount) : mHeight(height) {
    mStride = CheckPictureSize(format, width, height, bitCount);
    const u64 size = kInfoHeaderSize + u64{paletteCount} * sizeof(DibColor) + u64{mStride} * height;
    mBlock.reset(AllocateDIB(static_cast<u32>(size)));
    if (!mBlock) throw xInsufficientError(err::kOutOfResources, "DIB");
    u8* bytes = GetDIBBytes(mBlock.get());
    StoreLE32(bytes, kInfoHeaderSize);
    // AllocateDIB has zeroed the block, so header fields not stored here are 0.
    StoreLE32(bytes + 4, width);
    // The positive height marks the bottom row as stored first, which DibWriter::Row relies on.
    StoreLE32(bytes + 8, height);
    StoreLE16(bytes + 12, 1);
    StoreLE16(bytes + 14, bitCount);
    StoreLE32(bytes + 16, kDibRGB);
    StoreLE32(bytes + 20, mStride * height);
    StoreLE32(bytes + 24, kPixelsPerMeterAt72Dpi);
    StoreLE32(bytes + 28, kPixelsPerMeterAt72Dpi);
    StoreLE32(bytes + 32, paletteCount);
    // The palette starts at byte 40 of an aligned block. This pointer and `mBits` point into the
    // block and do not own it, so after Finish they are good only as long as the new owner keeps
    // it.
    mPalette = reinterpret_cast<DibColor*>(bytes + kInfoHeaderSize);
    mBits = bytes + kInfoHeaderSize + paletteCount * sizeof(DibColor);
}

}  // namespace kor
