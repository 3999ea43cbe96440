/*
 * Puts small generated bitmaps into a picture column and checks what comes back, both as stored
 * bytes and converted to other formats. `PictureColumn` supplies a one-record table with the
 * field, `MakeDIB` the input, and `Picture` the picture face of the field. Where a call must be
 * refused, the tests also look at the output arguments and at the stored blob, because callers may
 * go on using both after a false answer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fields/blob/blob_support.h"
#include "fields/picture/picture_type.h"
#include "kor/picture.h"

namespace kor::test {
namespace {

I_FldPicture& Picture(const smart_ptr<I_FieldEx>& field) {
    return *static_cast<I_FldPicture*>(field->QueryInterface(I_FldPicture::kIID));
}

// A 24-bit bitmap of `width` × `height` pixels in a gradient, bottom row first.
DIBPtr MakeDIB(i32 width, i32 height) {
    // Rows of a bitmap are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 +
    // 3) & ~3 gives 16. The 8 and 16 pixel rows used here need no padding.
    const u32 row = (u32(width) * 3 + 3) & ~3u;
    DIBPtr dib(AllocateDIB(u32(sizeof(DibHeader)) + row * u32(height)));
    DibHeader header{};
    header.headerSize = sizeof header;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = 24;
    header.imageSize = row * u32(height);
    u8* bytes = GetDIBBytes(dib.get());
    std::memcpy(bytes, &header, sizeof header);
    for (i32 y = 0; y < height; ++y)
        for (i32 x = 0; x < width; ++x) {
            u8* pixel = bytes + sizeof header + u32(y) * row + u32(x) * 3;
            // The products wrap at 256, so the gradient rises without a jump for up to 16 pixels a
            // side: 15 * 16 is 240.
            pixel[0] = u8(x * 16), pixel[1] = u8(y * 16), pixel[2] = u8(128);
        }
    return dib;
}

struct PictureColumn {
    smart_ptr<TestTable> table = TestTable::Make(7);
    smart_ptr<I_FieldEx> field;
    PictureColumn() {
        table->AddSlots(1);
        field = AddColumn(table, "p", kTypePicture);
        table->get_TestRecord()->put_RecID(1);
    }
};

TEST(PictureField, StoresADibAsGivenAndConvertsItToJpeg) {
    PictureColumn column;
    smart_ptr<I_FieldEx>& field = column.field;
    EXPECT_EQ(field->get_Type(), kTypePicture);
    EXPECT_EQ(field->get_TypeString("en_US"), String("Picture"));
    EXPECT_EQ(Picture(field).get_Quality(), 50);
    EXPECT_EQ(Picture(field).get_PictureType(), kPictUnknown) << "NULL";

    DIBPtr dib = MakeDIB(16, 8);
    ASSERT_TRUE(Picture(field).PutDIB(dib.get(), kPictDIB, 50, 0));
    field->WriteRecord(1);
    field->ReadRecord(1);
    EXPECT_EQ(Picture(field).get_PictureType(), kPictDIB);
    std::unique_ptr<u8[]> out;
    u32 length = 0;
    ASSERT_TRUE(Picture(field).GetPictureAs(kPictDIB, 50, out, length));
    // Asked for in the format it was stored in, the picture must come back byte for byte, header
    // included.
    ASSERT_EQ(length, GetDIBSize(dib.get()));
    EXPECT_EQ(std::memcmp(out.get(), GetDIBBytes(dib.get()), length), 0);
    u32 width = 0, height = 0, bits = 0, format = 0;
    EXPECT_TRUE(Picture(field).GetPictureInfo(width, height, bits, format));
    EXPECT_EQ((std::vector<u32>{width, height, bits, format}), (std::vector<u32>{16, 8, 24, kPictDIB}));

    ASSERT_TRUE(Picture(field).GetPictureAs(kPictJPEG, 80, out, length));
    EXPECT_EQ(GetPictureType(out.get(), length), kPictJPEG);
    DIBPtr back = Picture(field).get_DIB();
    ASSERT_TRUE(back);
    EXPECT_EQ(GetDIBSize(back.get()), GetDIBSize(dib.get()));
}

TEST(PictureField, ConvertsOnTheWayInAndAnswersFalseForWhatItCannotGive) {
    PictureColumn column;
    smart_ptr<I_FieldEx>& field = column.field;
    DIBPtr dib = MakeDIB(8, 8);
    const std::pair<PictType, PictType> stored[] = {
        {kPictJPEG, kPictJPEG}, {kPictTIFF, kPictTIFF}, {kPictPICT, kPictPICT}};
    for (const auto& [format, type] : stored) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(Picture(field).PutDIB(dib.get(), format, 70, 0));
        EXPECT_EQ(Picture(field).get_PictureType(), type);
        DIBPtr back = Picture(field).get_DIB();
        ASSERT_TRUE(back);
        EXPECT_EQ(reinterpret_cast<const DibHeader*>(GetDIBBytes(back.get()))->width, 8);
    }
    // A stored PICT converts to JPEG and says so.
    std::unique_ptr<u8[]> out;
    u32 length = 0;
    EXPECT_TRUE(Picture(field).GetPictureAs(kPictJPEG, 50, out, length));
    EXPECT_EQ(GetPictureType(out.get(), length), kPictJPEG);

    ASSERT_TRUE(Picture(field).PutDIB(dib.get(), kPictJPEG, 70, 0));
    std::unique_ptr<u8[]> untouched(new u8[1]{7});
    u32 kept = 3;
    // The two refusals differ. A stored JPEG that cannot become a TIFF leaves the caller's buffer
    // and length alone, while a format that does not exist clears both, which is why the second
    // check expects a null buffer and 0.
    EXPECT_FALSE(Picture(field).GetPictureAs(kPictTIFF, 50, untouched, kept));
    EXPECT_EQ(kept, 3u);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_FALSE(Picture(field).GetPictureAs(PictType(99), 50, untouched, kept));
    EXPECT_FALSE(untouched);
    EXPECT_EQ(kept, 0u);

    // The first segment identifies the blob on the volume. If a refused put had written a new
    // value before failing, this number could show it even where the type stayed JPEG.
    const u32 first = Blob(field).get_FirstSegment();
    EXPECT_FALSE(Picture(field).PutDIB(nullptr, kPictDIB, 50, 0));
    EXPECT_FALSE(Picture(field).PutDIB(dib.get(), PictType(99), 50, 0));
    const u8 jpegHead[] = {0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_FALSE(Picture(field).PutPictureData(jpegHead, 0, 0, 0, kPictJPEG, 0));
    EXPECT_EQ(Blob(field).get_FirstSegment(), first) << "the value is left alone";
    EXPECT_EQ(Picture(field).get_PictureType(), kPictJPEG);
}

TEST(PictureField, TellsTheFormatFromTheFirstBytesOnly) {
    PictureColumn column;
    smart_ptr<I_FieldEx>& field = column.field;
    Blob(field).WriteData(nullptr, 0);
    EXPECT_EQ(Picture(field).get_PictureType(), kPictUnknown) << "empty";
    // Only the four leading bytes make this a JPEG; the filler holds no frame header. The type is
    // therefore known, but the dimensions cannot be found, and `GetPictureInfo` raises an error
    // before it touches `width`.
    std::vector<u8> jpeg(5000, 0x11);
    jpeg[0] = 0xFF, jpeg[1] = 0xD8, jpeg[2] = 0xFF, jpeg[3] = 0xE0;
    Blob(field).WriteData(jpeg.data(), u32(jpeg.size()));
    EXPECT_EQ(Picture(field).get_PictureType(), kPictJPEG);
    u32 width = 1;
    u32 unused = 0;
    EXPECT_NE(CodeOf([&] { Picture(field).GetPictureInfo(width, unused, unused, unused); }), 0u)
        << "a JPEG without its frame is damaged";
    EXPECT_EQ(width, 1u);
}

}  // namespace
}  // namespace kor::test
