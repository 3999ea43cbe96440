#pragma once

#include <memory>
#include <optional>

#include "fields/picture/picture_type.h"
#include "kor/picture.h"

namespace kor {

// The conversions between the picture formats. Each reads a whole picture from memory;
// damaged or cut input throws `xInternalError` with a text that names the format and what
// is wrong, and sizes beyond the limits of picture_limits.h are refused before anything
// is allocated for them.

// The picture as a DIB block: a DIB as it is, a DIB file without its file header, the
// others decoded. Null for bytes of no known format.
DIBPtr ConvertAny2DIB(const u8* data, u32 size);

// `dib` in another format, into a new buffer of `length` bytes; false for a null or empty
// block. JPEG takes a quality from 0 to 100 (more counts as 100); TIFF is written without
// loss and takes none.
bool ConvertDIB2JPEG(const DIBBlock* dib, u16 quality, std::unique_ptr<u8[]>& out, u32& length);
bool ConvertDIB2TIFF(const DIBBlock* dib, std::unique_ptr<u8[]>& out, u32& length);
bool ConvertDIB2PICT(const DIBBlock* dib, std::unique_ptr<u8[]>& out, u32& length);

// The size and depth of a picture from its header; nothing for bytes of no known format.
std::optional<PictureInfo> ReadPictureInfo(const u8* data, u32 size);

}  // namespace kor
