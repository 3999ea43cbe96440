/*
 * Reads and writes TIFF through libtiff, with a MemoryFile standing in for the file on disk. Open
 * hands libtiff the callbacks and the MemoryFile's address, so that object must outlive the
 * handle; the functions here declare it first and so destroy it last. Decoding reads the Shape,
 * then copies rows directly for the simple layouts or lets libtiff render 32-bit pixels for the
 * others. Encoding sets the tags, writes rows from the top down, and closes the handle before it
 * returns the bytes. Errors reported by libtiff are kept in the MemoryFile and thrown only after
 * control is back in this code.
 */
#include "fields/picture/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "fields/picture/picture_limits.h"

namespace kor {

namespace {

constexpr const char* kFormat = "TIFF";
constexpr float kDotsPerInch = 72.0f;

// The bytes libtiff reads from or writes to. libtiff is C: nothing may throw through it,
// so a failed allocation is reported as a failed write.
struct MemoryFile {
    // Set for reading and null for writing; `output` is the reverse. The callbacks use the null
    // one to refuse the wrong direction.
    const u8* input = nullptr;
    std::vector<u8>* output = nullptr;
    u64 size = 0;
    // May lie past `size` after a seek: a read there gives 0 bytes, and a write fills the gap with
    // zeros through the vector's resize.
    u64 position = 0;
    // The first error libtiff reported, or an empty text if there was none.
    char message[256] = {};
};

MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
    MemoryFile& file = FileOf(handle);
    if (file.input == nullptr || count < 0) return -1;
    if (file.position >= file.size) return 0;
    // Cuts the request to what is left: 100 bytes asked for at position 950 of 1000 give 50.
    const u64 n = std::min<u64>(static_cast<u64>(count), file.size - file.position);
    std::memcpy(buffer, file.input + file.position, n);
    file.position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count) {
    MemoryFile& file = FileOf(handle);
    if (file.output == nullptr || count < 0) return -1;
    const u64 end = file.position + static_cast<u64>(count);
    // Limits the output to 2 GB, which also keeps the resize below from being asked for an absurd
    // length.
    if (end > kMaxPictureBytes * 2) return -1;
    try {
        if (end > file.output->size()) file.output->resize(end);
    } catch (const std::bad_alloc&) {
        return -1;  // libtiff turns this into its own failure
    }
    std::memcpy(file.output->data() + file.position, buffer, static_cast<std::size_t>(count));
    file.position = end;
    // Writes may go back to patch earlier offsets, so the size follows the furthest end reached
    // and not the last position.
    file.size = std::max(file.size, end);
    return count;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = FileOf(handle);
    // SEEK_SET leaves the base at 0, which makes the offset absolute.
    u64 base = 0;
    if (whence == SEEK_CUR) base = file.position;
    if (whence == SEEK_END) base = file.size;
    const u64 target = base + offset;
    // A sum that wraps past 64 bits comes out below its base and is refused together with one
    // beyond 2 GB. The position is then left as it was.
    if (target < base || target > kMaxPictureBytes * 2) return static_cast<toff_t>(-1);
    file.position = target;
    return target;
}

// The bytes belong to the caller or to the output vector, so closing and unmapping have nothing to
// release.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return FileOf(handle).size; }
// Input is read in place; libtiff checks every offset against the size.
int MapProc(thandle_t handle, void** base, toff_t* size) {
    MemoryFile& file = FileOf(handle);
    // Answering 0 for a file being written tells libtiff that it cannot be mapped, and it uses the
    // read, write and seek callbacks instead.
    if (file.input == nullptr) return 0;
    *base = const_cast<u8*>(file.input);
    *size = file.size;
    return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* file = static_cast<MemoryFile*>(user);
    // Keeps the first message only, since later ones tend to be consequences of it. The text is
    // cut to the buffer, and the arguments are formatted only if the module name left room.
    if (file->message[0] == 0) {
        const int n = std::snprintf(file->message, sizeof file->message, "%s: ", module ? module : "libtiff");
        if (n > 0 && static_cast<std::size_t>(n) < sizeof file->message)
            std::vsnprintf(file->message + n, sizeof file->message - n, format, args);
    }
    // A nonzero answer marks the error as handled, so libtiff does not pass it on to its global
    // handlers, which print to stderr.
    return 1;
}

// Warnings are dropped, as libtiff goes on reading after them.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
    void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

TiffPtr Open(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) throw std::bad_alloc();
    // Limits any single allocation libtiff makes to 1 GB, so that a header with huge counts fails
    // inside libtiff instead of taking the memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxPictureBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, &OnError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &OnWarning, &file);
    TIFF* tiff = TIFFClientOpenExt("picture", mode, &file, &ReadProc, &WriteProc, &SeekProc, &CloseProc, &SizeProc,
                                   &MapProc, &UnmapProc, options);
    // libtiff has copied the options by now, so they are freed whether or not the open succeeded.
    // The result may be a null pointer, which the callers turn into a failure.
    TIFFOpenOptionsFree(options);
    return TiffPtr(tiff);
}

// Prefers libtiff's own message and uses `otherwise` when none was recorded.
[[noreturn]] void Fail(const MemoryFile& file, const char* otherwise) {
    ThrowBadPicture(kFormat, file.message[0] != 0 ? file.message : otherwise);
}

TiffPtr OpenForReading(MemoryFile& file, const u8* data, u32 size) {
    if (data == nullptr || size == 0) ThrowBadPicture(kFormat, "there are no bytes");
    file.input = data;
    file.size = size;
    TiffPtr tiff = Open(file, "r");
    if (!tiff) Fail(file, "its header cannot be read");
    return tiff;
}

struct Shape {
    u32 width = 0;
    u32 height = 0;
    u16 bitsPerSample = 1;
    u16 samplesPerPixel = 1;
    // TIFF defines no default for this tag, so this value stands when the file leaves it out.
    u16 photometric = PHOTOMETRIC_MINISWHITE;
    u16 planar = PLANARCONFIG_CONTIG;
};

Shape ReadShape(TIFF* tiff, const MemoryFile& file) {
    Shape s;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &s.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &s.height))
        Fail(file, "it has no width or height");
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &s.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &s.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &s.planar);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &s.photometric);
    // Measured at 32 bits whatever depth the file has, because that is the most either decoding
    // path stores per pixel. It has to run before a DibWriter or a row buffer is sized from these
    // numbers.
    CheckPictureSize(kFormat, s.width, s.height, 32);
    return s;
}

// Rows copied as they are: indexed and grey pictures of 1, 4 or 8 bits, and 8-bit RGB.
DIBPtr DecodeDirect(TIFF* tiff, const MemoryFile& file, const Shape& s, u16 bitCount, const DibColor* palette,
                    u32 paletteCount) {
    DibWriter dib(kFormat, s.width, s.height, bitCount, paletteCount);
    std::copy(palette, palette + paletteCount, dib.Palette());
    // The bytes that hold pixels, without padding: 10 pixels of 1 bit give 17 / 8 = 2, and of 24
    // bits 30.
    const u64 rowBytes = (u64{s.width} * bitCount + 7) / 8;
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    // The copy below takes `rowBytes` from a buffer of `scanline` bytes, so a shorter scanline
    // would be read past its end. A longer one is fine, and its tail is ignored.
    if (scanline <= 0 || static_cast<u64>(scanline) < rowBytes) Fail(file, "its rows are shorter than its width");
    std::vector<u8> row(static_cast<std::size_t>(scanline));
    for (u32 y = 0; y < s.height; ++y) {
        // Rows are asked for in rising order, since libtiff can't step back freely inside a
        // compressed strip.
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) Fail(file, "a row cannot be read");
        u8* out = dib.Row(y);
        if (bitCount <= 8) {
            std::memcpy(out, row.data(), rowBytes);
            continue;
        }
        const u32 step = bitCount / 8;
        for (u32 x = 0; x < s.width; ++x, out += step) {
            const u8* in = row.data() + u64{x} * step;
            // TIFF stores red, green, blue and a DIB blue, green, red, so the outer two change
            // places. A fourth sample is carried over unchanged.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (step == 4) out[3] = in[3];
        }
    }
    return dib.Finish();
}

// Anything else libtiff reads, as 32-bit pixels. Its raster has the DIB's row order and
// stride, so it is read into the DIB's rows and reordered in place.
DIBPtr DecodeThroughRGBA(TIFF* tiff, const MemoryFile& file, const Shape& s) {
    char reason[1024] = {};
    // Tells beforehand whether libtiff can render this kind of picture, and fills `reason` if it
    // can't.
    if (!TIFFRGBAImageOK(tiff, reason)) ThrowBadPicture(kFormat, reason);
    DibWriter dib(kFormat, s.width, s.height, 32, 0);
    // The DIB's last row comes first in memory, so it is where a raster with a bottom-left origin
    // starts. Rows of 32-bit pixels need no padding, which lets the whole picture be treated as
    // one array.
    auto* raster = reinterpret_cast<uint32_t*>(dib.Row(s.height - 1));
    if (!TIFFReadRGBAImageOriented(tiff, s.width, s.height, raster, ORIENTATION_BOTLEFT, 1))
        Fail(file, "its pixels cannot be read");
    u8* bytes = reinterpret_cast<u8*>(raster);
    for (u64 i = 0, n = u64{s.width} * s.height; i < n; ++i, bytes += 4) {
        // The pixel is read whole before its four bytes are overwritten. An opaque red pixel,
        // 0xFF0000FF in libtiff's order, becomes the bytes 00 00 FF FF.
        const uint32_t pixel = raster[i];
        bytes[0] = static_cast<u8>(TIFFGetB(pixel));
        bytes[1] = static_cast<u8>(TIFFGetG(pixel));
        bytes[2] = static_cast<u8>(TIFFGetR(pixel));
        bytes[3] = static_cast<u8>(TIFFGetA(pixel));
    }
    return dib.Finish();
}

}  // namespace

std::vector<u8> EncodeTiff(const DibView& dib) {
    std::vector<u8> output;
    MemoryFile file;
    file.output = &output;
    TiffPtr tiff = Open(file, "w");
    if (!tiff) Fail(file, "libtiff cannot start a file");
    TIFF* t = tiff.get();
    const u32 width = dib.get_Width();
    const u16 bitCount = dib.get_BitCount();
    const bool indexed = bitCount <= 8;
    // Only 32-bit pixels in the common order keep their fourth byte. Other pictures above 8 bits
    // are written as three samples through ReadRowRGB.
    const bool withSpare = dib.HasPlainPixels32();
    const u16 samples = indexed ? 1 : withSpare ? 4 : 3;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, dib.get_Height());
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Deflate depends on how libtiff was built, so its presence is asked for, and rows go out
    // uncompressed without it.
    TIFFSetField(t, TIFFTAG_COMPRESSION,
                 TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, indexed ? bitCount : 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, indexed ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, kDotsPerInch);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, kDotsPerInch);
    if (withSpare) {
        // RGB with four samples needs the extra one declared. Unspecified keeps readers from
        // taking the spare byte for transparency.
        const uint16_t kinds[1] = {EXTRASAMPLE_UNSPECIFIED};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    if (indexed) {
        // A colour map has an entry for every index the pixels can hold.
        const std::size_t count = std::size_t{1} << bitCount;
        // The vectors start at zero, so indexes beyond a short palette become black.
        std::vector<uint16_t> red(count), green(count), blue(count);
        const std::vector<DibColor>& palette = dib.get_Palette();
        for (std::size_t i = 0; i < palette.size() && i < count; ++i) {
            // Multiplying by 257 spreads 0 to 255 over the full 16 bits: 255 gives 65535 and 128
            // gives 32896, which DecodeTiff shifts back to 128.
            red[i] = static_cast<uint16_t>(palette[i].red * 257);
            green[i] = static_cast<uint16_t>(palette[i].green * 257);
            blue[i] = static_cast<uint16_t>(palette[i].blue * 257);
        }
        // libtiff takes the length of the three arrays from the bits per sample, so that tag must
        // be set before this one.
        TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    // The default strip size is worked out from the row size, so width, depth and samples have to
    // be set by now.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    // Four bytes a pixel cover the widest form written below, so one buffer serves all rows.
    std::vector<u8> row(static_cast<std::size_t>(width) * 4 + 4);
    for (u32 y = 0; y < dib.get_Height(); ++y) {
        const u8* in = dib.Row(y);
        if (indexed) {
            // Copies the pixel bytes without the DIB's padding to 4 bytes, which TIFF rows do not
            // have.
            std::memcpy(row.data(), in, (u64{width} * bitCount + 7) / 8);
        } else if (withSpare) {
            for (u32 x = 0; x < width; ++x, in += 4) {
                u8* out = row.data() + u64{x} * 4;
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        } else {
            dib.ReadRowRGB(y, row.data());
        }
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0) Fail(file, "a row cannot be written");
    }
    if (!TIFFWriteDirectory(t)) Fail(file, "its directory cannot be written");
    // Closing can still write through the callbacks, so it comes before the output is measured and
    // returned.
    tiff.reset();
    output.resize(file.size);
    return output;
}

DIBPtr DecodeTiff(const u8* data, u32 size) {
    MemoryFile file;
    TiffPtr tiff = OpenForReading(file, data, size);
    const Shape s = ReadShape(tiff.get(), file);
    // The scanline calls used by DecodeDirect can't read tiles, and separate planes would give one
    // colour at a time instead of whole pixels.
    const bool direct = !TIFFIsTiled(tiff.get()) && s.planar == PLANARCONFIG_CONTIG;
    const bool indexedDepth =
        s.samplesPerPixel == 1 && (s.bitsPerSample == 1 || s.bitsPerSample == 4 || s.bitsPerSample == 8);
    if (direct && indexedDepth && s.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        // The three arrays belong to libtiff and go away with the handle, so their colours are
        // copied into a palette of our own.
        if (!TIFFGetField(tiff.get(), TIFFTAG_COLORMAP, &red, &green, &blue)) Fail(file, "its colour map is missing");
        const u32 count = 1u << s.bitsPerSample;
        // Some writers store 8-bit colours where 16-bit ones belong.
        bool wide = false;
        // A single value above 255 shows that the map is 16 bits wide. A map written by EncodeTiff
        // passes this test as soon as one colour part is not 0, since 1 is already stored as 257.
        for (u32 i = 0; i < count; ++i) wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
        const int shift = wide ? 8 : 0;
        std::vector<DibColor> palette(count);
        for (u32 i = 0; i < count; ++i)
            palette[i] = DibColor{u8(blue[i] >> shift), u8(green[i] >> shift), u8(red[i] >> shift), 0};
        return DecodeDirect(tiff.get(), file, s, s.bitsPerSample, palette.data(), count);
    }
    if (direct && indexedDepth &&
        (s.photometric == PHOTOMETRIC_MINISBLACK || s.photometric == PHOTOMETRIC_MINISWHITE)) {
        const u32 count = 1u << s.bitsPerSample;
        std::vector<DibColor> palette(count);
        for (u32 i = 0; i < count; ++i) {
            // Spreads the levels evenly from 0 to 255: with 4 bits, index 5 gives 5 * 255 / 15 =
            // 85, or 170 when 0 means white. The pixels stay as they are, and only the palette
            // carries the difference.
            u8 level = static_cast<u8>(i * 255 / (count - 1));
            if (s.photometric == PHOTOMETRIC_MINISWHITE) level = static_cast<u8>(255 - level);
            palette[i] = DibColor{level, level, level, 0};
        }
        return DecodeDirect(tiff.get(), file, s, s.bitsPerSample, palette.data(), count);
    }
    if (direct && s.photometric == PHOTOMETRIC_RGB && s.bitsPerSample == 8 &&
        (s.samplesPerPixel == 3 || s.samplesPerPixel == 4))
        return DecodeDirect(tiff.get(), file, s, s.samplesPerPixel == 4 ? 32 : 24, nullptr, 0);
    // Takes what is left, such as tiles, separate planes, 2-bit or 16-bit samples, and other
    // colour models.
    return DecodeThroughRGBA(tiff.get(), file, s);
}

PictureInfo ReadTiffInfo(const u8* data, u32 size) {
    MemoryFile file;
    TiffPtr tiff = OpenForReading(file, data, size);
    const Shape s = ReadShape(tiff.get(), file);
    // This is the depth stored in the file, so three 16-bit samples answer 48 although DecodeTiff
    // would make a 32-bit DIB of them.
    return PictureInfo{s.width, s.height, u32{s.bitsPerSample} * s.samplesPerPixel, kPictTIFF};
}

}  // namespace kor
