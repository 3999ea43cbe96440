/*
 * Reads a stored picture whole or by its leading bytes, tells its format, and converts between the
 * stored bytes and a DIB. Conversions out of the field start from ReadPicture and go through a
 * DIB; PutDIB runs the other way and ends in WriteData. No picture is kept between calls, so each
 * call reads the current value again.
 */
#include "fields/blob/picture_field.h"

#include <algorithm>
#include <cstring>

#include "fields/picture/picture_conversions.h"
#include "fields/picture/picture_type.h"

namespace kor {

std::vector<u8> KPicture::ReadPicture() {
    std::vector<u8> data(get_DataSize());
    if (!data.empty()) ReadData(data.data(), u32(data.size()));
    return data;
}

PictType KPicture::get_PictureType() {
    const u32 size = get_DataSize();
    if (size == 0) return kPictUnknown;
    u8 head[kTypeProbeSize];
    // The probe never reads past the value: 300 stored bytes give a count of 300, 5000 give 1024,
    // which is all that `head` holds.
    const u32 count = std::min(size, kTypeProbeSize);
    ReadData(head, count);
    return GetPictureType(head, count);
}

DIBPtr KPicture::get_DIB() {
    const std::vector<u8> data = ReadPicture();
    if (data.empty()) return nullptr;
    return ConvertAny2DIB(data.data(), u32(data.size()));
}

bool KPicture::GetPictureAs(PictType target, u16 quality, std::unique_ptr<u8[]>& out, u32& length) {
    if (target != kPictPICT && target != kPictDIB && target != kPictJPEG && target != kPictTIFF) {
        out = nullptr;
        length = 0;
        return false;
    }
    // An empty value answers kPictUnknown, which is none of the targets let through above, so it
    // ends in false further down.
    const PictType stored = get_PictureType();
    if (stored == target) {
        // The stored format needs no conversion: the bytes are copied out as they are and
        // `quality` plays no part.
        std::vector<u8> data = ReadPicture();
        out = std::make_unique<u8[]>(data.size());
        if (!data.empty()) std::memcpy(out.get(), data.data(), data.size());
        length = u32(data.size());
        return true;
    }
    if (target != kPictJPEG || (stored != kPictDIB && stored != kPictPICT)) return false;
    // A stored DIB or PICT becomes a JPEG through a DIB.
    const std::vector<u8> data = ReadPicture();
    DIBPtr dib = ConvertAny2DIB(data.data(), u32(data.size()));
    if (!dib) return false;
    return ConvertDIB2JPEG(dib.get(), quality, out, length);
}

bool KPicture::PutDIB(const DIBBlock* dib, PictType format, u16 quality, u32) {
    if (dib == nullptr || GetDIBSize(dib) == 0) return false;
    std::unique_ptr<u8[]> bytes;
    u32 count = 0;
    bool converted = false;
    switch (format) {
        case kPictDIB:
            // Stored as given; a failure to write reaches the caller.
            WriteData(GetDIBBytes(dib), GetDIBSize(dib));
            return true;
        // The conversions fill `bytes` first and WriteData runs only after success, so a failed
        // conversion leaves the stored value alone.
        case kPictPICT:
            converted = ConvertDIB2PICT(dib, bytes, count);
            break;
        case kPictJPEG:
            converted = ConvertDIB2JPEG(dib, quality, bytes, count);
            break;
        case kPictTIFF:
            converted = ConvertDIB2TIFF(dib, bytes, count);
            break;
        default:
            return false;
    }
    if (!converted) return false;
    try {
        WriteData(bytes.get(), count);
    } catch (const std::exception&) {
        // The picture was made but could not be stored: the value is as it was.
        return false;
    }
    return true;
}

bool KPicture::GetPictureInfo(u32& width, u32& height, u32& bitsPerPixel, u32& format) {
    const std::vector<u8> data = ReadPicture();
    if (data.empty()) return false;
    const std::optional<PictureInfo> info = ReadPictureInfo(data.data(), u32(data.size()));
    // The four results are assigned only past this point; on false the caller's variables keep
    // what they held.
    if (!info) return false;
    width = info->width;
    height = info->height;
    bitsPerPixel = info->bitsPerPixel;
    format = info->type;
    return true;
}

}  // namespace kor
