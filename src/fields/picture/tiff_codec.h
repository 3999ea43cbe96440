#pragma once

#include <vector>

#include "fields/picture/dib_image.h"
#include "fields/picture/picture_type.h"

namespace kor {

// TIFF through libtiff, in memory. An indexed bitmap keeps its depth and palette, a 24-bit
// one becomes RGB and a 32-bit one RGB with its spare byte as a fourth sample, all written
// without loss; other depths become RGB. Reading gives back those forms and any other
// TIFF that libtiff can read as a 32-bit DIB. Only the first image of a file is read.
std::vector<u8> EncodeTiff(const DibView& dib);
DIBPtr DecodeTiff(const u8* data, u32 size);
PictureInfo ReadTiffInfo(const u8* data, u32 size);

}  // namespace kor
