#pragma once

#include <vector>

#include "fields/picture/dib_image.h"
#include "fields/picture/picture_type.h"

namespace kor {

// JPEG through libjpeg. An indexed bitmap with only grey colours becomes a greyscale JPEG,
// every other bitmap a colour one; a greyscale JPEG becomes an 8-bit grey DIB, a colour
// one a 24-bit DIB. Damaged or cut data throws.
std::vector<u8> EncodeJpeg(const DibView& dib, u16 quality);
DIBPtr DecodeJpeg(const u8* data, u32 size);
PictureInfo ReadJpegInfo(const u8* data, u32 size);

}  // namespace kor
