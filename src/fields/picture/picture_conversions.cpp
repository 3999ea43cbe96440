/*
 * Routes picture bytes to the right codec and carries the results between two kinds of memory. On
 * the way in, the signature from GetPictureType picks the reader, and a DIB is copied rather than
 * decoded. On the way out, a DIB block is wrapped in a DibView, encoded into a vector, and copied
 * into the caller's array by Hand. Nothing is kept between calls, and failures inside the codecs
 * leave as exceptions.
 */
#include "fields/picture/picture_conversions.h"

#include <cstring>
#include <vector>

#include "fields/picture/dib_image.h"
#include "fields/picture/jpeg_codec.h"
#include "fields/picture/pict_codec.h"
#include "fields/picture/picture_limits.h"
#include "fields/picture/tiff_codec.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

namespace {

// The view's head lies past the file header when there is one, so comparing it with `data` tells a
// DIB file from a bare block.
DIBPtr CopyDib(const u8* data, u32 size) {
    const DibView view(data, size);  // checks the bytes before any is copied
    // A DIB file may leave a gap between its palette and its rows; the block has none.
    const bool isFile = view.get_Head() != data;
    // For a file with a 104-byte head, a gap of 20 bytes and 800 bytes of rows, the block takes
    // 904 bytes. A bare block keeps its full `size`, with whatever follows its rows.
    const u64 blockSize = isFile ? view.get_HeadSize() + view.get_RowsSize() : size;
    DIBPtr block(AllocateDIB(static_cast<u32>(blockSize)));
    if (!block) throw xInsufficientError(err::kOutOfResources, "DIB");
    u8* bytes = GetDIBBytes(block.get());
    if (isFile) {
        std::memcpy(bytes, view.get_Head(), view.get_HeadSize());
        std::memcpy(bytes + view.get_HeadSize(), view.get_Rows(), view.get_RowsSize());
    } else {
        std::memcpy(bytes, data, size);
    }
    return block;
}

// Sets `out` and `length` only after the size check and the allocation, so an exception leaves the
// caller's values as they were. It answers true so that the converters can return its result
// directly.
bool Hand(std::vector<u8>&& bytes, std::unique_ptr<u8[]>& out, u32& length) {
    if (bytes.size() > UINT32_MAX) ThrowBadPicture("converted", "it exceeds 4 GB");
    auto buffer = std::make_unique_for_overwrite<u8[]>(bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    out = std::move(buffer);
    length = static_cast<u32>(bytes.size());
    return true;
}

// The null test has to come first, as it keeps GetDIBSize from being called without a block.
bool IsEmpty(const DIBBlock* dib) { return dib == nullptr || GetDIBSize(dib) == 0; }

}  // namespace

DIBPtr ConvertAny2DIB(const u8* data, u32 size) {
    switch (GetPictureType(data, size)) {
        case kPictDIB:
            return CopyDib(data, size);
        case kPictJPEG:
            return DecodeJpeg(data, size);
        case kPictTIFF:
            return DecodeTiff(data, size);
        case kPictPICT:
            return DecodePict(data, size);
        case kPictUnknown:
            break;
    }
    return nullptr;
}

// For an empty block `out` and `length` stay untouched, so a caller must look at the answer before
// using them.
bool ConvertDIB2JPEG(const DIBBlock* dib, u16 quality, std::unique_ptr<u8[]>& out, u32& length) {
    if (IsEmpty(dib)) return false;
    return Hand(EncodeJpeg(DibView(GetDIBBytes(dib), GetDIBSize(dib)), quality), out, length);
}

bool ConvertDIB2TIFF(const DIBBlock* dib, std::unique_ptr<u8[]>& out, u32& length) {
    if (IsEmpty(dib)) return false;
    return Hand(EncodeTiff(DibView(GetDIBBytes(dib), GetDIBSize(dib))), out, length);
}

bool ConvertDIB2PICT(const DIBBlock* dib, std::unique_ptr<u8[]>& out, u32& length) {
    if (IsEmpty(dib)) return false;
    return Hand(EncodePict(DibView(GetDIBBytes(dib), GetDIBSize(dib))), out, length);
}

std::optional<PictureInfo> ReadPictureInfo(const u8* data, u32 size) {
    switch (GetPictureType(data, size)) {
        case kPictDIB: {
            // Builds the same view as CopyDib, so a DIB whose bytes fail the view's checks throws
            // here too instead of giving a size.
            const DibView view(data, size);
            return PictureInfo{view.get_Width(), view.get_Height(), view.get_BitCount(), kPictDIB};
        }
        case kPictJPEG:
            return ReadJpegInfo(data, size);
        case kPictTIFF:
            return ReadTiffInfo(data, size);
        case kPictPICT:
            return ReadPictInfo(data, size);
        case kPictUnknown:
            break;
    }
    return std::nullopt;
}

}  // namespace kor
