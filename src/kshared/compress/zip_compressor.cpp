#include "kshared/compress/zip_compressor.h"

#include <zlib.h>

#include <algorithm>

#include "kshared/base/exception.h"

namespace kor {

struct ZipCompressor::Streams {
    z_stream deflater{};
    z_stream inflater{};
    bool deflaterMade = false;
    bool inflaterMade = false;
    bool compressing = false;
    bool uncompressing = false;
    bool compressEnded = false;
    bool uncompressEnded = false;
    u32 targetSize = 0;
    u32 written = 0;
};

namespace {

[[noreturn]] void Fail(const char* operation, const z_stream& stream, int code) {
    throw xInternalError(ZipCompressor::kErrCompressorFailed, operation,
                         stream.msg != nullptr ? stream.msg : zError(code));
}

}  // namespace

ZipCompressor::ZipCompressor(int level, u32 bufferSize)
    : Compressor(bufferSize), mLevel(level), mStreams(std::make_unique<Streams>()) {
    if (level < Z_NO_COMPRESSION || level > Z_BEST_COMPRESSION)
        throw xInternalError(kErrCompressorFailed, "ZipCompressor", "the level must be 0 to 9");
    if (bufferSize == 0) throw xInternalError(kErrCompressorFailed, "ZipCompressor", "the buffer must not be empty");
}

ZipCompressor::~ZipCompressor() {
    if (mStreams->deflaterMade) deflateEnd(&mStreams->deflater);
    if (mStreams->inflaterMade) inflateEnd(&mStreams->inflater);
}

void ZipCompressor::PrepareCompress(const void* data, u32 size) {
    z_stream& s = mStreams->deflater;
    const int code = mStreams->deflaterMade ? deflateReset(&s) : deflateInit(&s, mLevel);
    if (code != Z_OK) Fail("ZipCompressor::PrepareCompress", s, code);
    mStreams->deflaterMade = true;
    s.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    s.avail_in = size;
    mStreams->compressing = true;
    mStreams->compressEnded = false;
}

u32 ZipCompressor::Compress() {
    if (!mStreams->compressing || mStreams->compressEnded) return 0;
    z_stream& s = mStreams->deflater;
    s.next_out = get_Buffer();
    s.avail_out = get_BufferSize();
    const int code = deflate(&s, Z_FINISH);
    if (code == Z_STREAM_END) {
        mStreams->compressEnded = true;
    } else if (code != Z_OK && code != Z_BUF_ERROR) {
        Fail("ZipCompressor::Compress", s, code);
    }
    return get_BufferSize() - s.avail_out;
}

void ZipCompressor::FinalizeCompress() noexcept {
    mStreams->compressing = false;
    mStreams->deflater.next_in = nullptr;
    mStreams->deflater.avail_in = 0;
}

void ZipCompressor::PrepareUncompress(void* target, u32 size) {
    z_stream& s = mStreams->inflater;
    const int code = mStreams->inflaterMade ? inflateReset(&s) : inflateInit(&s);
    if (code != Z_OK) Fail("ZipCompressor::PrepareUncompress", s, code);
    mStreams->inflaterMade = true;
    s.next_out = static_cast<Bytef*>(target);
    s.avail_out = size;
    mStreams->targetSize = size;
    mStreams->uncompressing = true;
    mStreams->uncompressEnded = false;
    mStreams->written = 0;
}

void ZipCompressor::Uncompress(u32 count) {
    if (!mStreams->uncompressing) return;
    z_stream& s = mStreams->inflater;
    s.next_in = get_Buffer();
    s.avail_in = std::min(count, get_BufferSize());
    // A full target ends the work quietly: the rest of the data is not wanted.
    while (!mStreams->uncompressEnded && s.avail_in > 0 && s.avail_out > 0) {
        const int code = inflate(&s, Z_NO_FLUSH);
        if (code == Z_STREAM_END) {
            mStreams->uncompressEnded = true;
        } else if (code == Z_BUF_ERROR) {
            break;
        } else if (code != Z_OK) {
            Fail("ZipCompressor::Uncompress", s, code);
        }
    }
    s.next_in = nullptr;
    s.avail_in = 0;
    mStreams->written = mStreams->targetSize - s.avail_out;
}

u32 ZipCompressor::get_UncompressedCount() const noexcept { return mStreams->written; }

bool ZipCompressor::get_IsComplete() const noexcept { return mStreams->uncompressEnded; }

void ZipCompressor::FinalizeUncompress() noexcept {
    mStreams->uncompressing = false;
    mStreams->inflater.next_out = nullptr;
    mStreams->inflater.avail_out = 0;
}

}  // namespace kor
