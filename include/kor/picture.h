#pragma once

#include <memory>

#include "kshared/base/api.h"
#include "kshared/base/types.h"
#include "kshared/base/unknown.h"

namespace kor {

// The picture formats a Picture field tells apart and converts between. The codes are
// stored nowhere but are part of the host's interface.
enum PictType : u32 {
    kPictUnknown = 0,
    kPictPICT = 1,  // a version 2 picture with one bitmap
    kPictDIB = 10,  // a device-independent bitmap, with or without its 14-byte file header
    kPictJPEG = 20,
    kPictTIFF = 21,
};

// A device-independent bitmap travels in a DIB block: a heap block that knows its size.
// A host makes one with `AllocateDIB`, fills its bytes and frees it with `FreeDIB`; a block
// that the engine hands out is the host's to free the same way.
//
// The bytes of a block, all numbers little-endian:
//
//   DibHeader                 40 bytes (a longer header of 108 or 124 bytes, or the old
//                             12-byte form, is read too)
//   three u32 colour masks    only for compression kDibBitFields with the 40-byte header
//   DibColor palette[n]       for 1, 4 and 8 bits per pixel: n = colorsUsed, or 2^bitCount
//                             when colorsUsed is 0
//   rows                      each padded to a multiple of 4 bytes; the bottom row first
//                             when height > 0, the top row first when height < 0
//
// Within a row, pixels of fewer than 8 bits fill each byte from its high bit; 16-bit pixels
// are u16 (5-5-5 unless masks say otherwise), 24-bit pixels are blue, green, red, and 32-bit
// pixels are blue, green, red and one byte that is carried along but not shown.
struct DIBBlock;

// Null when a block of `size` bytes cannot be had. The bytes start zeroed.
KOR_API DIBBlock* AllocateDIB(u32 size) noexcept;
// Takes null too.
KOR_API void FreeDIB(DIBBlock* block) noexcept;
KOR_API u32 GetDIBSize(const DIBBlock* block) noexcept;
KOR_API u8* GetDIBBytes(DIBBlock* block) noexcept;
KOR_API const u8* GetDIBBytes(const DIBBlock* block) noexcept;

struct DIBFree {
    void operator()(DIBBlock* block) const noexcept { FreeDIB(block); }
};
using DIBPtr = std::unique_ptr<DIBBlock, DIBFree>;

enum EDibCompression : u32 {
    kDibRGB = 0,
    kDibBitFields = 3,  // 16 and 32 bits per pixel with explicit colour masks
};

struct DibHeader {
    u32 headerSize;  // 40
    i32 width;
    i32 height;       // negative for a bitmap stored top row first
    u16 planes;       // 1
    u16 bitCount;     // 1, 4, 8, 16, 24 or 32
    u32 compression;  // EDibCompression; run-length forms are not read
    u32 imageSize;    // bytes of the rows; may be 0
    i32 xPixelsPerMeter;
    i32 yPixelsPerMeter;
    u32 colorsUsed;
    u32 colorsImportant;
};
static_assert(sizeof(DibHeader) == 40);

struct DibColor {
    u8 blue;
    u8 green;
    u8 red;
    u8 reserved;
};
static_assert(sizeof(DibColor) == 4);

// The picture side of a Picture field. The picture is the field's current value, read and
// written through its BLOB interface, so a picture put here is stored with the record.
//
// A format outside `PictType` makes an operation answer false; damaged picture data throws.
class I_FldPicture : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 606;

    // A setting kept in memory for the host; 50 for a new field. The operations below take
    // their quality as an argument.
    virtual u16 get_Quality() const = 0;
    virtual void put_Quality(u16 quality) = 0;

    // The format of the stored picture, judged from its first 1024 bytes; kPictUnknown for
    // an empty or NULL value.
    virtual PictType get_PictureType() = 0;
    // The stored picture as a new DIB; null when the value is empty or of no known format.
    virtual DIBPtr get_DIB() = 0;
    // The stored picture in format `target`: the stored bytes when it is in that format
    // already, a JPEG of `quality` (0 to 100) made from a stored DIB or PICT. False, with
    // `out` and `length` untouched, when it cannot be had in that format; a target outside
    // `PictType` also sets them to null and 0.
    virtual bool GetPictureAs(PictType target, u16 quality, std::unique_ptr<u8[]>& out, u32& length) = 0;
    // Stores `dib` converted to `format`: a DIB as given, a JPEG of `quality`, a TIFF or a
    // PICT. False, with the value left as it was, for a null block, an empty one, a format
    // outside `PictType`, or a converted picture that cannot be written; a failure to write
    // a DIB as given reaches the caller.
    virtual bool PutDIB(const DIBBlock* dib, PictType format, u16 quality, u32 reserved) = 0;
    // Takes no picture: the call carries no length, so the bytes behind `data` cannot be
    // bounded. Answers false and leaves the value as it was.
    virtual bool PutPictureData(const void* data, u32 reserved1, u32 reserved2, u32 reserved3, PictType format,
                                u32 reserved4) = 0;
    // The stored picture's width and height in pixels, its bits per pixel and its format;
    // false, with the outputs untouched, for an empty value or one of no known format.
    virtual bool GetPictureInfo(u32& width, u32& height, u32& bitsPerPixel, u32& format) = 0;
};

}  // namespace kor
