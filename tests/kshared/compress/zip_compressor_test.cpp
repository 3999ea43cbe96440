/*
 * Drives ZipCompressor through whole round trips with two helpers that follow its order of calls:
 * prepare, move the data through the object's buffer piece by piece, finalize. The tests compare
 * the result with the source and with zlib's own reader. They also cover short targets, empty
 * values, damaged input and refused settings.
 */
#include "kshared/compress/zip_compressor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "kshared/base/exception.h"

namespace kor {
namespace {

using Bytes = std::vector<u8>;

// Text-like data that compresses, with a random tail that does not.
Bytes SampleData(size_t size) {
    Bytes data(size);
    std::mt19937 rng(5);
    for (size_t i = 0; i < size; ++i) data[i] = i < size / 2 ? static_cast<u8>("korkernel "[i % 10]) : rng() & 0xFF;
    return data;
}

Bytes CompressInPieces(ZipCompressor& zip, const Bytes& data, size_t* pieces = nullptr) {
    Bytes out;
    zip.PrepareCompress(data.data(), static_cast<u32>(data.size()));
    // Compress answers the number of bytes waiting in the buffer, and 0 ends the loop. Each piece
    // is copied out before ResetBuffer lets the buffer be used again.
    for (u32 n; (n = zip.Compress()) > 0;) {
        out.insert(out.end(), zip.get_Buffer(), zip.get_Buffer() + n);
        zip.ResetBuffer(true);
        if (pieces) ++*pieces;
    }
    zip.FinalizeCompress();
    return out;
}

Bytes UncompressInPieces(ZipCompressor& zip, const Bytes& packed, u32 targetSize) {
    Bytes target(targetSize);
    zip.PrepareUncompress(target.data(), targetSize);
    for (size_t offset = 0; offset < packed.size();) {
        // A piece may not exceed the object's buffer, which the packed bytes are copied into
        // before Uncompress is told their count.
        const u32 chunk = static_cast<u32>(std::min<size_t>(zip.get_BufferSize(), packed.size() - offset));
        std::copy_n(packed.begin() + offset, chunk, zip.get_Buffer());
        zip.Uncompress(chunk);
        zip.ResetBuffer(false);
        offset += chunk;
    }
    zip.FinalizeUncompress();
    // The target is cut to the bytes really produced, so an empty value gives an empty array even
    // with 16 bytes of room.
    target.resize(zip.get_UncompressedCount());
    return target;
}

TEST(ZipCompressor, WritesTheZlibFormatPieceByPieceAndReadsItBack) {
    for (const u32 bufferSize : {64u, 32768u}) {
        SCOPED_TRACE(bufferSize);
        ZipCompressor zip(9, bufferSize);
        const Bytes data = SampleData(100000);
        size_t pieces = 0;
        const Bytes packed = CompressInPieces(zip, data, &pieces);
        // Half of the 100000 bytes are random and do not shrink, so even the 32768-byte buffer
        // must be emptied more than once.
        EXPECT_GT(pieces, 1u);

        // zlib itself, in one call, is the independent reader.
        Bytes plain(data.size());
        uLongf plainSize = plain.size();
        ASSERT_EQ(uncompress(plain.data(), &plainSize, packed.data(), packed.size()), Z_OK);
        EXPECT_EQ(plainSize, data.size());
        EXPECT_EQ(plain, data);

        EXPECT_EQ(UncompressInPieces(zip, packed, static_cast<u32>(data.size())), data);
        EXPECT_TRUE(zip.get_IsComplete());
        // The same object serves the next value.
        EXPECT_EQ(UncompressInPieces(zip, CompressInPieces(zip, Bytes{1, 2, 3}), 3), (Bytes{1, 2, 3}));
    }
}

// The helper goes on feeding packed data after the 1024 bytes are full; that must not fail, and
// get_IsComplete tells that data was left over.
TEST(ZipCompressor, FillsATargetShorterThanTheDataWithItsHead) {
    ZipCompressor zip;
    const Bytes data = SampleData(200000);
    const Bytes packed = CompressInPieces(zip, data);
    const Bytes head = UncompressInPieces(zip, packed, 1024);
    EXPECT_EQ(head, Bytes(data.begin(), data.begin() + 1024));
    EXPECT_FALSE(zip.get_IsComplete());
}

TEST(ZipCompressor, HandlesAnEmptyValue) {
    ZipCompressor zip;
    const Bytes packed = CompressInPieces(zip, Bytes{});
    EXPECT_FALSE(packed.empty()) << "even no data has a stream header and trailer";
    EXPECT_TRUE(UncompressInPieces(zip, packed, 16).empty());
    EXPECT_TRUE(zip.get_IsComplete());
}

TEST(ZipCompressor, RefusesDamagedDataAndBadSettings) {
    ZipCompressor zip;
    Bytes packed = CompressInPieces(zip, SampleData(5000));
    // This spoils the first byte of the zlib header, so the stream is refused at its start.
    packed[0] ^= 0xFF;
    try {
        UncompressInPieces(zip, packed, 5000);
        FAIL() << "damaged data was accepted";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), ZipCompressor::kErrCompressorFailed);
    }
    // A first argument of 9 is accepted above, and 10 is just past zlib's highest level.
    EXPECT_THROW(ZipCompressor(10), xException);
    EXPECT_THROW(ZipCompressor(9, 0), xException);
}

}  // namespace
}  // namespace kor
