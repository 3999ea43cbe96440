#pragma once

#include "kshared/base/types.h"

namespace kor {

// Pictures larger than this are refused before anything is allocated for them, whatever
// their headers claim: a side of at most 65535 pixels and at most 1 GB of pixel rows.
inline constexpr u32 kMaxPictureSide = 65535;
inline constexpr u64 kMaxPictureBytes = u64{1} << 30;

// Throws the failure of a picture that cannot be read or written: `format` names the
// format ("JPEG"), `reason` says what is wrong with it.
[[noreturn]] void ThrowBadPicture(const char* format, const char* reason);

// Throws unless a picture of `width` x `height` pixels at `bitsPerPixel`, in rows padded
// to 4 bytes, stays within the limits above. Answers the bytes of one row.
u32 CheckPictureSize(const char* format, u64 width, u64 height, u32 bitsPerPixel);

}  // namespace kor
