/*
 * Writes a DIB as a version 2 PICT holding one unpacked bitmap, and reads such pictures back.
 * Encoding appends big-endian fields to a Writer: picture header, clip region, pixmap, colour
 * table, then the rows. For decoding and for the picture's facts, FindBitmap walks the opcodes
 * with a Reader up to the first bitmap and checks it completely; DecodePict then copies rows
 * without further checks. PutPixMap and GetPixMap describe the same sequence of fields, so a
 * change to one needs the same change in the other.
 */
#include "fields/picture/pict_codec.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "fields/picture/picture_limits.h"

namespace kor {

namespace {

constexpr const char* kFormat = "PICT";
// A PICT file may have this many bytes before the picture itself; FindBitmap tries both places.
constexpr u32 kFileHeaderSize = 512;
// Frames store their sides as signed 16-bit numbers.
constexpr u32 kMaxSide = 32767;
// The largest even number that fits in the 14 bits GetPixMap keeps of the row length.
constexpr u32 kMaxRowBytes = 0x3FFE;
// Shares a 16-bit word with the row length and tells a pixmap from an old one-colour bitmap.
constexpr u16 kPixMapFlag = 0x8000;
// 72 as a fixed-point number with 16 bits after the point.
constexpr u32 kFixed72Dpi = 72u << 16;

enum PictOpcode : u16 {
    kOpNop = 0x0000,
    kOpClip = 0x0001,
    kOpVersion = 0x0011,
    kOpDefHilite = 0x001E,
    kOpBitsRect = 0x0090,
    kOpPackBitsRect = 0x0098,
    kOpDirectBitsRect = 0x009A,
    kOpEnd = 0x00FF,
    kOpHeader = 0x0C00,
};
constexpr u16 kVersion2 = 0x02FF;
constexpr u16 kExtendedHeaderVersion = 0xFFFE;
constexpr u16 kPixelTypeIndexed = 0;
constexpr u16 kPixelTypeDirect = 16;
constexpr u16 kPackNone = 1;
constexpr u32 kDirectBaseAddress = 0xFF;
constexpr u32 kUnpackedBelowRowBytes = 8;  // narrower rows are never packed

struct Rect {
    i16 top = 0, left = 0, bottom = 0, right = 0;
};

class Writer {
public:
    // Stores the low 16 bits, high byte first, and drops anything above them.
    void Put16(u32 v) {
        mBytes.push_back(static_cast<u8>(v >> 8));
        mBytes.push_back(static_cast<u8>(v));
    }
    void Put32(u32 v) {
        Put16(v >> 16);
        Put16(v);
    }
    void Put(const Rect& r) {
        Put16(static_cast<u16>(r.top));
        Put16(static_cast<u16>(r.left));
        Put16(static_cast<u16>(r.bottom));
        Put16(static_cast<u16>(r.right));
    }
    void Put(const u8* p, std::size_t n) { mBytes.insert(mBytes.end(), p, p + n); }
    void PutZeros(std::size_t n) { mBytes.insert(mBytes.end(), n, 0); }
    std::vector<u8>& Bytes() { return mBytes; }

private:
    std::vector<u8> mBytes;
};

// Every read is checked against the end, so a cut picture fails instead of reading on.
class Reader {
public:
    Reader(const u8* data, u64 size, u64 start) : mData(data), mSize(size), mPos(start), mStart(start) {}

    const u8* Take(u64 n) {
        // Comparing with what is left, rather than adding `n` to the position, cannot overflow. It
        // relies on `mPos` never passing `mSize`, which holds as long as `start` lies within the
        // data.
        if (n > mSize - mPos) ThrowBadPicture(kFormat, "the data ends before the picture does");
        // The result points into the caller's data; nothing is copied.
        const u8* p = mData + mPos;
        mPos += n;
        return p;
    }
    u16 Get16() {
        const u8* p = Take(2);
        return static_cast<u16>(p[0] << 8 | p[1]);
    }
    u32 Get32() {
        // Read in a statement of its own so that the high half is surely taken first.
        const u32 high = Get16();
        return high << 16 | Get16();
    }
    Rect GetRect() {
        Rect r;
        r.top = static_cast<i16>(Get16());
        r.left = static_cast<i16>(Get16());
        r.bottom = static_cast<i16>(Get16());
        r.right = static_cast<i16>(Get16());
        return r;
    }
    // Opcodes of a version 2 picture start at even offsets from its beginning.
    void AlignToWord() {
        // The distance is measured from `mStart`, not from the start of the data. A clip region of
        // odd length, for example, leaves one filler byte to skip.
        if ((mPos - mStart) % 2 != 0) Take(1);
    }

private:
    const u8* mData;
    u64 mSize;
    u64 mPos;
    u64 mStart;
};

struct PixMap {
    u32 rowBytes = 0;
    Rect bounds;
    u16 packType = 0;
    u16 pixelType = 0;
    u16 pixelSize = 0;
    u32 width = 0;
    u32 height = 0;
};

void PutPixMap(Writer& w, u32 rowBytes, const Rect& bounds, u16 packType, u16 pixelType, u16 pixelSize, u16 components,
               u16 componentSize) {
    w.Put16(rowBytes | kPixMapFlag);
    w.Put(bounds);
    w.Put16(0);  // version
    w.Put16(packType);
    w.Put32(0);  // packed size
    w.Put32(kFixed72Dpi);
    w.Put32(kFixed72Dpi);
    w.Put16(pixelType);
    w.Put16(pixelSize);
    w.Put16(components);
    w.Put16(componentSize);
    w.Put32(0);  // offset to the next plane
    w.Put32(0);  // colour table handle
    w.Put32(0);  // reserved
}

PixMap GetPixMap(Reader& r) {
    PixMap m;
    const u16 rowBytes = r.Get16();
    if ((rowBytes & kPixMapFlag) == 0) ThrowBadPicture(kFormat, "bitmaps without colours are not read");
    // Clears the flag and the bit below it, leaving at most 16383 bytes a row.
    m.rowBytes = rowBytes & 0x3FFF;
    m.bounds = r.GetRect();
    // Fields that are not used still have to be read, to keep the position right for the next one.
    r.Get16();  // version
    m.packType = r.Get16();
    r.Get32();  // packed size
    r.Get32();  // resolutions
    r.Get32();
    m.pixelType = r.Get16();
    m.pixelSize = r.Get16();
    r.Get16();  // components
    r.Get16();  // component size
    r.Get32();  // plane offset, colour table handle, reserved
    r.Get32();
    r.Get32();
    if (m.bounds.bottom <= m.bounds.top || m.bounds.right <= m.bounds.left)
        ThrowBadPicture(kFormat, "the bitmap's frame is empty");
    // The subtraction is done in int, so even a frame from -32768 to 32767 gives a correct width
    // of 65535.
    m.width = static_cast<u32>(m.bounds.right - m.bounds.left);
    m.height = static_cast<u32>(m.bounds.bottom - m.bounds.top);
    // Checked at 32 bits, the widest pixel read here, because `pixelSize` has not been vetted yet.
    CheckPictureSize(kFormat, m.width, m.height, 32);
    // Bits are rounded up to whole bytes: 9 pixels of 1 bit need (9 + 7) / 8 = 2. DecodePict
    // depends on this to copy a row without running past it.
    if (m.rowBytes < (u64{m.width} * m.pixelSize + 7) / 8)
        ThrowBadPicture(kFormat, "the rows are shorter than the frame");
    return m;
}

// The bitmap of a picture: its pixmap, its palette for indexed pixels, and its rows, which
// are known to lie within the data.
struct Bitmap {
    PixMap map;
    bool direct = false;
    std::vector<DibColor> palette;
    // Points into the data given to FindBitmap, so a Bitmap must not outlive it.
    const u8* rows = nullptr;
};

Bitmap FindBitmap(const u8* data, u32 size) {
    if (data == nullptr || size == 0) ThrowBadPicture(kFormat, "there are no bytes");
    auto versionAt = [&](u64 offset) {
        // The version opcode follows the 2-byte size and the 8-byte frame, hence offset 10. The
        // length test comes first so that the bytes are read only if they are there, and it also
        // guarantees the 14 bytes skipped below.
        return size >= offset + 14 && data[offset + 10] == 0x00 && data[offset + 11] == kOpVersion &&
               data[offset + 12] == 0x02 && data[offset + 13] == 0xFF;
    };
    u64 start = 0;
    if (!versionAt(0)) {
        if (!versionAt(kFileHeaderSize)) ThrowBadPicture(kFormat, "only version 2 pictures are read");
        start = kFileHeaderSize;
    }
    Reader r(data, size, start);
    r.Take(14);
    for (;;) {
        r.AlignToWord();
        const u16 op = r.Get16();
        switch (op) {
            case kOpNop:
            case kOpDefHilite:
                // `continue` goes on to the next opcode; the `break` of the bitmap opcodes leaves
                // the switch for the code below it.
                continue;
            case kOpHeader:
                r.Take(24);
                continue;
            case kOpClip: {
                const u16 regionSize = r.Get16();
                // The region's length counts its own 2 bytes; a smaller value would make the
                // subtraction below negative.
                if (regionSize < 2) ThrowBadPicture(kFormat, "a clip region is shorter than its size");
                r.Take(regionSize - 2);
                continue;
            }
            case kOpEnd:
                ThrowBadPicture(kFormat, "it holds no bitmap");
            case kOpBitsRect:
            case kOpPackBitsRect:
            case kOpDirectBitsRect:
                break;
            default: {
                char reason[64];
                std::snprintf(reason, sizeof reason, "opcode 0x%04X is not read", op);
                ThrowBadPicture(kFormat, reason);
            }
        }
        Bitmap b;
        b.direct = op == kOpDirectBitsRect;
        // Direct pixmaps have 4 more bytes in front of the fields GetPixMap reads.
        if (b.direct) r.Get32();  // base address
        b.map = GetPixMap(r);
        const PixMap& m = b.map;
        if (b.direct) {
            if (m.pixelType != kPixelTypeDirect || m.pixelSize != 32)
                ThrowBadPicture(kFormat, "only 32-bit direct pixels are read");
            // Rows under 8 bytes are unpacked whatever the pack type says, so a one-pixel row of 4
            // bytes is accepted with any of them.
            if (m.packType != kPackNone && m.rowBytes >= kUnpackedBelowRowBytes)
                ThrowBadPicture(kFormat, "packed pixels are not read");
        } else {
            if (m.pixelType != kPixelTypeIndexed || (m.pixelSize != 1 && m.pixelSize != 4 && m.pixelSize != 8))
                ThrowBadPicture(kFormat, "only indexed pixels of 1, 4 or 8 bits are read");
            if (op == kOpPackBitsRect && m.rowBytes >= kUnpackedBelowRowBytes)
                ThrowBadPicture(kFormat, "packed pixels are not read");
            r.Get32();  // seed
            const u16 flags = r.Get16();
            // The table stores its count less one. Widening first keeps 0xFFFF from wrapping to 0:
            // it becomes 65536 and is refused.
            const u32 count = u32{r.Get16()} + 1;
            if (count > 256) ThrowBadPicture(kFormat, "the colour table has more than 256 colours");
            // Sized by the pixel depth, not by the table: 4-bit pixels get 16 entries, those the
            // table leaves out stay black, and each pixel value has an entry.
            b.palette.resize(u32{1} << m.pixelSize);
            const bool byPosition = (flags & 0x8000) != 0;
            for (u32 i = 0; i < count; ++i) {
                // The value is read even when entries go by position, since it takes up space in
                // the table either way.
                const u16 value = r.Get16();
                const u16 red = r.Get16(), green = r.Get16(), blue = r.Get16();
                const u32 index = byPosition ? i : value;
                // Entries beyond the pixel depth are dropped; if an index comes twice, the later
                // colour wins.
                if (index < b.palette.size())
                    b.palette[index] = DibColor{u8(blue >> 8), u8(green >> 8), u8(red >> 8), 0};
            }
        }
        // These are skipped, so a picture that scales or crops its bitmap still yields the bitmap
        // at its own size.
        r.GetRect();  // source and destination frames, mode
        r.GetRect();
        r.Get16();
        // Taking all rows at once proves that they are there. Whatever follows them is not looked
        // at.
        b.rows = r.Take(u64{m.rowBytes} * m.height);
        return b;
    }
}

}  // namespace

std::vector<u8> EncodePict(const DibView& dib) {
    const u32 width = dib.get_Width();
    const u32 height = dib.get_Height();
    if (width > kMaxSide || height > kMaxSide) ThrowBadPicture(kFormat, "a side exceeds 32767 pixels");
    const bool indexed = dib.get_BitCount() <= 8;
    const u16 pixelSize = indexed ? dib.get_BitCount() : 32;
    // Rounds up to whole 16-bit words: 17 pixels of 1 bit take (17 + 15) / 16 * 2 = 4 bytes.
    const u32 rowBytes = static_cast<u32>((u64{width} * pixelSize + 15) / 16 * 2);
    // Pixels of 32 bits reach this limit long before the one on the sides: 4095 of them take 16380
    // bytes, 4096 are too many.
    if (rowBytes > kMaxRowBytes) ThrowBadPicture(kFormat, "its rows exceed 16382 bytes");
    const Rect frame{0, 0, static_cast<i16>(height), static_cast<i16>(width)};

    Writer w;
    w.Put16(0);  // size, filled in at the end
    w.Put(frame);
    w.Put16(kOpVersion);
    w.Put16(kVersion2);
    w.Put16(kOpHeader);
    // From here to the zero after the frame are the 24 bytes that FindBitmap skips for this
    // opcode.
    w.Put16(kExtendedHeaderVersion);
    w.Put16(0);
    w.Put32(kFixed72Dpi);
    w.Put32(kFixed72Dpi);
    w.Put(frame);
    w.Put32(0);
    w.Put16(kOpDefHilite);
    w.Put16(kOpClip);
    // The region's length: 2 bytes for itself and 8 for its rectangle.
    w.Put16(10);
    w.Put(frame);

    // Two buffers in one: the finished PICT row comes first, and the 3-byte RGB pixels from
    // ReadRowRGB are unpacked behind it.
    std::vector<u8> row(static_cast<std::size_t>(rowBytes) + 3 * u64{width});
    if (indexed) {
        w.Put16(kOpBitsRect);
        PutPixMap(w, rowBytes, frame, 0, kPixelTypeIndexed, pixelSize, 1, pixelSize);
        const std::vector<DibColor>& palette = dib.get_Palette();
        w.Put32(0);  // seed
        w.Put16(0);  // flags: entries carry their index
        // The count is stored less one. It cannot go below 0, as DibView gives an indexed bitmap
        // at least one colour.
        w.Put16(static_cast<u32>(palette.size()) - 1);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            w.Put16(static_cast<u32>(i));
            // Multiplying by 257 repeats the byte, 0xAB becoming 0xABAB, so 255 reaches 65535 and
            // the high byte read back is the same colour.
            w.Put16(palette[i].red * 257u);
            w.Put16(palette[i].green * 257u);
            w.Put16(palette[i].blue * 257u);
        }
    } else {
        w.Put16(kOpDirectBitsRect);
        w.Put32(kDirectBaseAddress);
        PutPixMap(w, rowBytes, frame, kPackNone, kPixelTypeDirect, 32, 3, 8);
    }
    w.Put(frame);
    w.Put(frame);
    w.Put16(0);  // copy mode
    // The bytes that hold pixels, without the DIB's padding. At 8 bits a width of 3 gives 3 bytes
    // here and 4 in `rowBytes`, so one zero is added.
    const u32 dibRowBytes = static_cast<u32>((u64{width} * dib.get_BitCount() + 7) / 8);
    // Only with the plain layout is the fourth byte known to be outside the colours. It is then
    // carried over, and DecodePict puts it back in the same place.
    const bool spare = dib.HasPlainPixels32();
    for (u32 y = 0; y < height; ++y) {
        if (indexed) {
            std::memcpy(row.data(), dib.Row(y), dibRowBytes);
            std::memset(row.data() + dibRowBytes, 0, rowBytes - dibRowBytes);
        } else {
            u8* rgb = row.data() + rowBytes;
            dib.ReadRowRGB(y, rgb);
            const u8* in = dib.Row(y);
            for (u32 x = 0; x < width; ++x) {
                u8* out = row.data() + u64{x} * 4;
                out[0] = spare ? in[u64{x} * 4 + 3] : 0;
                out[1] = rgb[u64{x} * 3];
                out[2] = rgb[u64{x} * 3 + 1];
                out[3] = rgb[u64{x} * 3 + 2];
            }
        }
        w.Put(row.data(), rowBytes);
    }
    if (w.Bytes().size() % 2 != 0) w.PutZeros(1);
    w.Put16(kOpEnd);
    std::vector<u8>& bytes = w.Bytes();
    // The field takes the low 16 bits of the total, so 70000 bytes are stored as 4464. FindBitmap
    // does not use it.
    bytes[0] = static_cast<u8>(bytes.size() >> 8);
    bytes[1] = static_cast<u8>(bytes.size());
    // `bytes` is a reference to the Writer's vector, so without the move the whole picture would
    // be copied.
    return std::move(bytes);
}

DIBPtr DecodePict(const u8* data, u32 size) {
    const Bitmap b = FindBitmap(data, size);
    const PixMap& m = b.map;
    const u16 bitCount = b.direct ? 32 : m.pixelSize;
    // Direct pixels have an empty palette, so the count is 0 and the rows follow the header at
    // once.
    DibWriter dib(kFormat, m.width, m.height, bitCount, static_cast<u32>(b.palette.size()));
    std::copy(b.palette.begin(), b.palette.end(), dib.Palette());
    const u32 dibRowBytes = static_cast<u32>((u64{m.width} * bitCount + 7) / 8);
    for (u32 y = 0; y < m.height; ++y) {
        const u8* in = b.rows + u64{y} * m.rowBytes;
        u8* out = dib.Row(y);
        if (!b.direct) {
            // Copies just the pixel bytes: PICT rows are padded differently from DIB rows, and the
            // rest of the DIB row is already zero.
            std::memcpy(out, in, dibRowBytes);
            continue;
        }
        for (u32 x = 0; x < m.width; ++x, in += 4, out += 4) {
            // A PICT pixel is spare, red, green, blue; the DIB wants the reverse order.
            out[0] = in[3];
            out[1] = in[2];
            out[2] = in[1];
            out[3] = in[0];
        }
    }
    return dib.Finish();
}

PictureInfo ReadPictInfo(const u8* data, u32 size) {
    // Goes through the same checks as decoding, so a picture whose bitmap cannot be read throws
    // here too.
    const Bitmap b = FindBitmap(data, size);
    return PictureInfo{b.map.width, b.map.height, b.map.pixelSize, kPictPICT};
}

}  // namespace kor
