#pragma once

#include "kor/picture.h"

namespace kor {

// The format of picture bytes, judged from their signature; kPictUnknown when none fits.
// It reads at most the first 526 bytes.
PictType GetPictureType(const u8* data, u32 size) noexcept;

// What the header of a picture says about it.
struct PictureInfo {
    u32 width = 0;
    u32 height = 0;
    u32 bitsPerPixel = 0;
    PictType type = kPictUnknown;
};

}  // namespace kor
