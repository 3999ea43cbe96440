/*
 * Reads TIFFs that vary in sample size, photometric type and strip or tile storage, and checks
 * that the decoder turns them into the right colours. MakeTiff has libtiff write a picture to a
 * temporary file and returns its bytes; the test decodes these and samples nine pixels by the same
 * formula. The pixels are written and predicted separately, so the two formulas have to stay in
 * step.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fields/picture/picture_conversions.h"
#include "pictures/dib_fixture.h"

namespace kor {
namespace {

// TIFFs in layouts that the engine never writes, made by libtiff in a file and read back
// as bytes. In a 16 x 16 picture, a colour pixel is (10 x, 20 y, 200) in 8-bit terms and a
// grey one 10 x + y.
struct Layout {
    const char* name;
    u16 bitsPerSample;
    u16 photometric;
    bool tiled;
};

std::vector<u8> MakeTiff(const Layout& layout) {
    // The name is the same for every layout, which works because each call removes its file before
    // the next one starts.
    const std::string path = testing::TempDir() + "layout.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    const u32 side = 16;  // tiles are at least 16 x 16
    // Photometric types other than RGB count as grey, with one sample per pixel.
    const u16 samples = layout.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const u32 bytesPerSample = layout.bitsPerSample / 8;
    std::vector<u8> pixels(side * side * samples * bytesPerSample);
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x)
            for (u32 s = 0; s < samples; ++s) {
                const u8 level = samples == 1 ? u8(x * 10 + y) : s == 0 ? u8(10 * x) : s == 1 ? u8(20 * y) : 200;
                // Samples are interleaved, as PLANARCONFIG_CONTIG says: in 16-bit RGB, green of
                // pixel (5, 7) starts at ((7 * 16 + 5) * 3 + 1) * 2 = 704.
                u8* p = pixels.data() + ((y * side + x) * samples + s) * bytesPerSample;
                // Two equal bytes read the same in either byte order, and the high one is the
                // 8-bit level the test expects.
                for (u32 b = 0; b < bytesPerSample; ++b) p[b] = level;  // 16 bits: level * 257
            }
    if (layout.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(t, TIFFTAG_TILELENGTH, side);
        // One tile has the size of the whole picture, so the buffer can be passed as it is.
        TIFFWriteTile(t, pixels.data(), 0, 0, 0, 0);
    } else {
        const u32 rowBytes = side * samples * bytesPerSample;
        for (u32 y = 0; y < side; ++y) TIFFWriteScanline(t, pixels.data() + y * rowBytes, y, 0);
    }
    // Closing writes out what libtiff still holds, including the directory, so the file can't be
    // read back before this.
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

TEST(PictureConversion, ReadsTiffsInLayoutsItDoesNotWrite) {
    const Layout layouts[] = {
        {"8-bit grey strips", 8, PHOTOMETRIC_MINISBLACK, false},
        {"16-bit RGB strips", 16, PHOTOMETRIC_RGB, false},
        {"8-bit RGB tiles", 8, PHOTOMETRIC_RGB, true},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::vector<u8> tiff = MakeTiff(layout);
        const DIBPtr dib = ConvertAny2DIB(tiff.data(), static_cast<u32>(tiff.size()));
        ASSERT_TRUE(dib);
        // The corners, where an error in row or tile order shows, and points between them.
        for (u32 y : {0u, 7u, 15u})
            for (u32 x : {0u, 5u, 15u}) {
                // The casts must match those in MakeTiff: at y = 15, green is 20 * 15 = 300, which
                // wraps to 44 on both sides.
                const test::RGB expected = layout.photometric == PHOTOMETRIC_RGB
                                               ? test::RGB{u8(10 * x), u8(20 * y), 200}
                                               : test::RGB{u8(x * 10 + y), u8(x * 10 + y), u8(x * 10 + y)};
                ASSERT_EQ(test::ColorAt(dib.get(), x, y), expected) << x << ", " << y;
            }
    }
}

}  // namespace
}  // namespace kor
