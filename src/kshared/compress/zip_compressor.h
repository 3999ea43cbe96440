#pragma once

#include <memory>

#include "kshared/compress/compressor.h"

namespace kor {

// Deflate compression in the zlib format, a piece of at most the buffer's size at a time.
//
// Compressing a value:
//   PrepareCompress (data, size);
//   while ((n = Compress ()) > 0) { take n bytes from get_Buffer (); ResetBuffer (true); }
//   FinalizeCompress ();
// Uncompressing one:
//   PrepareUncompress (target, size);
//   for each piece: put at most get_BufferSize () bytes into get_Buffer (); Uncompress (count);
//   FinalizeUncompress ();
// The target may be shorter than the uncompressed data: it receives the data's first bytes
// and the rest is dropped, so the head of a large value can be read cheaply. Damaged data
// throws an `xException`. The streams are made once and reset for each value.
class KSHARED_API ZipCompressor final : public Compressor {
public:
    static constexpr int kDefaultLevel = 9;
    static constexpr u32 kDefaultBufferSize = 32768;
    // Thrown when zlib fails or the data is damaged; the first text names the operation and
    // the second gives zlib's reason.
    static constexpr u32 kErrCompressorFailed = 0x99000;

    explicit ZipCompressor(int level = kDefaultLevel, u32 bufferSize = kDefaultBufferSize);
    ~ZipCompressor() override;

    void PrepareCompress(const void* data, u32 size);
    // Fills the buffer from its start with the next piece and answers its length; 0 when
    // the whole compressed stream has been given out.
    u32 Compress();
    void FinalizeCompress() noexcept;

    void PrepareUncompress(void* target, u32 size);
    // Takes the first `count` bytes of the buffer as the next piece of the stream.
    void Uncompress(u32 count);
    // The bytes written into the target by the last uncompression, kept after it ends.
    u32 get_UncompressedCount() const noexcept;
    // Whether the last uncompression saw the end of the compressed stream.
    bool get_IsComplete() const noexcept;
    void FinalizeUncompress() noexcept;

private:
    struct Streams;
    int mLevel;
    std::unique_ptr<Streams> mStreams;
};

}  // namespace kor
