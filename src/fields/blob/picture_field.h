#pragma once

#include "fields/blob/blob_field.h"
#include "kor/picture.h"

namespace kor {

// A column of pictures: a BLOB field whose values are pictures in one of the formats of
// `PictType`, with the conversions between them. Every read and write goes through the BLOB
// interface, so a picture put here is the current value and is stored with the record.
class KPicture : public KBlob, public I_FldPicture {
public:
    static constexpr u16 kDefaultQuality = 50;
    // The format is told from at most this many leading bytes.
    static constexpr u32 kTypeProbeSize = 1024;

    using KBlob::KBlob;

    VALUE_TYPE get_Type() const override { return kTypePicture; }

    u16 get_Quality() const override { return mQuality; }
    void put_Quality(u16 quality) override { mQuality = quality; }
    PictType get_PictureType() override;
    DIBPtr get_DIB() override;
    bool GetPictureAs(PictType target, u16 quality, std::unique_ptr<u8[]>& out, u32& length) override;
    bool PutDIB(const DIBBlock* dib, PictType format, u16 quality, u32 reserved) override;
    bool PutPictureData(const void*, u32, u32, u32, PictType, u32) override { return false; }
    bool GetPictureInfo(u32& width, u32& height, u32& bitsPerPixel, u32& format) override;

protected:
    ~KPicture() override = default;

private:
    // The whole stored picture; empty for NULL and for an empty value.
    std::vector<u8> ReadPicture();

    u16 mQuality = kDefaultQuality;
};

}  // namespace kor
