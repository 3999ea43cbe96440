#pragma once

#include <vector>

#include "fields/picture/dib_image.h"
#include "fields/picture/picture_type.h"

namespace kor {

// A version 2 picture holding one uncompressed bitmap, all numbers big-endian:
//
//   u16 size (low 16 bits), frame            a frame is top, left, bottom, right as i16
//   0x0011 0x02FF                            version 2
//   0x0C00 + 24 bytes                        header: -2, 0, 72 dpi twice, frame, 0
//   0x001E                                   default highlight
//   0x0001 u16 10, frame                     clip region
//   0x0090 pixmap, colour table, source and  an indexed bitmap of 1, 4 or 8 bits, or
//     destination frames, mode 0, rows
//   0x009A u32 0xFF, pixmap, source and      32-bit pixels: spare, red, green, blue
//     destination frames, mode 0, rows
//   0x00FF                                   end, at an even offset
//
// An indexed DIB keeps its depth and palette; any other becomes 32-bit pixels and comes
// back as a 32-bit DIB, with the spare byte of a 32-bit DIB in the common pixel order. Rows are at most 16382 bytes, so
// 32-bit pictures are at most 4095 pixels wide. A picture with the 512-byte file header in front is read too; one that
// holds anything else before its bitmap, or a packed bitmap, is refused.
std::vector<u8> EncodePict(const DibView& dib);
DIBPtr DecodePict(const u8* data, u32 size);
PictureInfo ReadPictInfo(const u8* data, u32 size);

}  // namespace kor
