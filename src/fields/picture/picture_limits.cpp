/*
 * Holds the one size check and the one failure text for pictures. CheckPictureSize reports through
 * ThrowBadPicture, so a refused size reads like any other conversion failure.
 */
#include "fields/picture/picture_limits.h"

#include <string>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

void ThrowBadPicture(const char* format, const char* reason) {
    const std::string text = std::string("The ") + format + " picture cannot be converted: " + reason + ".";
    throw xInternalError(err::kInvalidParameter, text.c_str());
}

u32 CheckPictureSize(const char* format, u64 width, u64 height, u32 bitsPerPixel) {
    if (width == 0 || height == 0) ThrowBadPicture(format, "it has no pixels");
    if (width > kMaxPictureSide || height > kMaxPictureSide) ThrowBadPicture(format, "a side exceeds 65535 pixels");
    // Rounds the row up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32
    // gives 8 units, so 32 bytes. The sides were limited first, which keeps these products within
    // 64 bits.
    const u64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    if (rowBytes * height > kMaxPictureBytes) ThrowBadPicture(format, "its pixels exceed 1 GB");
    return static_cast<u32>(rowBytes);
}

}  // namespace kor
