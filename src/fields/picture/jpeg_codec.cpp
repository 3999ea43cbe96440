/*
 * Converts between DIBs and JPEG streams with libjpeg, one row at a time. Each public function
 * creates an Encoder or Decoder, arms its jump buffer with setjmp and only then drives the
 * library. A libjpeg failure jumps back to that point, where it becomes a C++ exception whose
 * unwinding destroys the library object. The steps between follow libjpeg's fixed order:
 * parameters before start, every row, then finish.
 */
#include "fields/picture/jpeg_codec.h"

// libjpeg's headers need FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <jerror.h>
#include <jpeglib.h>

#include "fields/picture/picture_limits.h"

namespace kor {

namespace {

constexpr const char* kFormat = "JPEG";
constexpr u16 kBestQuality = 100;
constexpr UINT16 kDotsPerInch = 72;

// libjpeg reports a failure by calling `error_exit`, which must not return; it jumps back
// to the call that armed `jump`. Only libjpeg's own frames lie between, so nothing of ours
// is skipped. A cut stream is only a warning to libjpeg; here it fails like damage.
struct JpegErrors {
    // Must stay the first member: the callbacks get a pointer to it and cast that to the whole
    // JpegErrors.
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX]{};

    jpeg_error_mgr* Install() {
        // Fills in all the default handlers, so our two replacements have to come after it.
        jpeg_std_error(&manager);
        manager.error_exit = &OnError;
        manager.emit_message = &OnMessage;
        return &manager;
    }

    static void OnError(j_common_ptr info) {
        auto* self = reinterpret_cast<JpegErrors*>(info->err);
        (*info->err->format_message)(info, self->message);
        // The value 1 makes setjmp return nonzero, which leads the armed function into its
        // throwing branch.
        std::longjmp(self->jump, 1);
    }

    static void OnMessage(j_common_ptr info, int level) {
        // Level -1 marks a warning. Other warnings and all trace messages end here without output,
        // and libjpeg carries on.
        if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF) {
            auto* self = reinterpret_cast<JpegErrors*>(info->err);
            std::snprintf(self->message, sizeof self->message, "the data ends before the picture does");
            std::longjmp(self->jump, 1);
        }
    }
};

// `info` holds a pointer to `errors` in the same object, so a Decoder must stay where it was
// built. It also reads straight from the caller's bytes, which must outlive it.
struct Decoder {
    jpeg_decompress_struct info{};
    JpegErrors errors;

    Decoder(const u8* data, u32 size) {
        // The error manager comes first because creating the object can already report errors
        // through it.
        info.err = errors.Install();
        jpeg_create_decompress(&info);
        // `info.mem` exists only once the object is created.
        info.mem->max_memory_to_use = static_cast<long>(kMaxPictureBytes);
        jpeg_mem_src(&info, data, size);
    }
    ~Decoder() { jpeg_destroy_decompress(&info); }
};

struct Encoder {
    jpeg_compress_struct info{};
    JpegErrors errors;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;

    Encoder() {
        info.err = errors.Install();
        jpeg_create_compress(&info);
        // Given a null buffer of size 0, libjpeg allocates one with malloc and leaves it to the
        // caller to free.
        jpeg_mem_dest(&info, &output, &outputSize);
    }
    ~Encoder() {
        jpeg_destroy_compress(&info);
        std::free(output);
    }
};

// Runs before a Decoder is built: jpeg_mem_src treats empty input as an error, and at that point
// no jump is armed yet.
void CheckInput(const u8* data, u32 size) {
    if (data == nullptr || size == 0) ThrowBadPicture(kFormat, "there are no bytes");
}

bool IsCmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

}  // namespace

std::vector<u8> EncodeJpeg(const DibView& dib, u16 quality) {
    const bool grey = dib.IsGrey();
    std::vector<u8> row(static_cast<std::size_t>(dib.get_Width()) * (grey ? 1 : 3));
    Encoder encoder;
    if (setjmp(encoder.errors.jump)) ThrowBadPicture(kFormat, encoder.errors.message);
    jpeg_compress_struct& info = encoder.info;
    info.image_width = dib.get_Width();
    info.image_height = dib.get_Height();
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on `in_color_space` and overwrite quality and density, so it belongs
    // exactly between them.
    jpeg_set_defaults(&info);
    // Qualities above 100 count as 100. TRUE keeps the quantisation tables within the 8-bit range
    // of baseline JPEG.
    jpeg_set_quality(&info, quality > kBestQuality ? kBestQuality : quality, TRUE);
    info.density_unit = 1;
    info.X_density = kDotsPerInch;
    info.Y_density = kDotsPerInch;
    jpeg_start_compress(&info, TRUE);
    for (u32 y = 0; y < dib.get_Height(); ++y) {
        if (grey)
            dib.ReadRowGrey(y, row.data());
        else
            dib.ReadRowRGB(y, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out what is still buffered; `output` and `outputSize` describe the whole stream only
    // after this.
    jpeg_finish_compress(&info);
    return std::vector<u8>(encoder.output, encoder.output + encoder.outputSize);
}

DIBPtr DecodeJpeg(const u8* data, u32 size) {
    CheckInput(data, size);
    // Optional because the size is not known until the header has been read.
    std::optional<DibWriter> dib;
    std::vector<u8> row;
    Decoder decoder(data, size);
    if (setjmp(decoder.errors.jump)) ThrowBadPicture(kFormat, decoder.errors.message);
    jpeg_decompress_struct& info = decoder.info;
    jpeg_read_header(&info, TRUE);
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = IsCmyk(info.jpeg_color_space);
    // Has to be chosen before decompression starts. libjpeg turns YCCK into CMYK but not into RGB,
    // so the inks are mixed by hand below.
    info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    dib.emplace(kFormat, info.image_width, info.image_height, grey ? 8 : 24, grey ? 256 : 0);
    if (grey) {
        DibColor* palette = dib->Palette();
        // Entry i is grey level i, so the JPEG's grey samples can be stored directly as palette
        // indices.
        for (u32 i = 0; i < 256; ++i) palette[i] = DibColor{u8(i), u8(i), u8(i), 0};
    }
    jpeg_start_decompress(&info);
    // The output fields are set by jpeg_start_decompress: 1, 3 or 4 bytes a pixel for grey, RGB
    // and CMYK.
    row.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
    // Adobe's CMYK JPEGs store every ink inverted.
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which moves `output_scanline` on.
        const u32 y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        u8* out = dib->Row(y);
        if (grey) {
            std::memcpy(out, row.data(), info.output_width);
            continue;
        }
        const u8* in = row.data();
        for (u32 x = 0; x < info.output_width; ++x, out += 3) {
            if (cmyk) {
                // Each value becomes the light an ink lets through, 255 meaning no ink. Inverted
                // bytes 0, 255, 255, 255 are full cyan and give red 0 * 255 / 255 = 0 with green
                // and blue 255.
                const u32 c = inverted ? in[0] : 255 - in[0], m = inverted ? in[1] : 255 - in[1],
                          yellow = inverted ? in[2] : 255 - in[2], k = inverted ? in[3] : 255 - in[3];
                out[0] = static_cast<u8>(yellow * k / 255);
                out[1] = static_cast<u8>(m * k / 255);
                out[2] = static_cast<u8>(c * k / 255);
                in += 4;
            } else {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                in += 3;
            }
        }
    }
    jpeg_finish_decompress(&info);
    return dib->Finish();
}

PictureInfo ReadJpegInfo(const u8* data, u32 size) {
    CheckInput(data, size);
    Decoder decoder(data, size);
    if (setjmp(decoder.errors.jump)) ThrowBadPicture(kFormat, decoder.errors.message);
    // Reads no further than the header, so damage in the rows goes unnoticed here. A CMYK file is
    // reported with 4 * 8 = 32 bits although DecodeJpeg makes a 24-bit DIB of it.
    jpeg_read_header(&decoder.info, TRUE);
    return PictureInfo{decoder.info.image_width, decoder.info.image_height,
                       static_cast<u32>(decoder.info.num_components) * 8, kPictJPEG};
}

}  // namespace kor
