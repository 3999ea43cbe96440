// The chains of a BLOB field: reading and writing them plain or compressed, copying them, and
// rewriting every stored value when compression is switched.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "fields/blob/blob_field.h"
#include "fields/blob/blob_reference.h"
#include "fields/blob/blob_storage.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/table.h"
#include "kshared/compress/zip_compressor.h"
#include "storage/pages/segment_file.h"

namespace kor {

namespace {

// Ends a compressor's run however the run ends.
class CompressionRun {
public:
    CompressionRun(ZipCompressor& compressor, bool compressing) : mCompressor(compressor), mCompressing(compressing) {}
    ~CompressionRun() {
        if (mCompressing)
            mCompressor.FinalizeCompress();
        else
            mCompressor.FinalizeUncompress();
    }
    CompressionRun(const CompressionRun&) = delete;
    CompressionRun& operator=(const CompressionRun&) = delete;

private:
    ZipCompressor& mCompressor;
    bool mCompressing;
};

// A chain made by a step that has not finished yet; freed unless the step keeps it.
class NewChain {
public:
    explicit NewChain(SegmentFile& segments) : mSegments(segments) {}
    ~NewChain() {
        if (first == 0) return;
        try {
            mSegments.DeleteValue(first);
        } catch (...) {
            // Already on a failure's way out: the segments stay unreferenced, which the
            // diagnosis shows and a later compaction cannot harm.
        }
    }
    NewChain(const NewChain&) = delete;
    NewChain& operator=(const NewChain&) = delete;
    u32 Keep() { return std::exchange(first, 0); }

    u32 first = 0;

private:
    SegmentFile& mSegments;
};

[[noreturn]] void ThrowPastEnd() { throw xInternalError(err::kSegmentChainTooShort, "KBlob::ReadData()"); }

}  // namespace

u32 KBlob::GetDataSize(u32 first) const {
    if (first == 0) return 0;
    SegmentFile& segments = Segments();
    if (!get_Compressed()) return segments.get_ValueLength(first);
    // The size before compression is the chain's tag; deflate expands a stream at most about
    // 1032-fold, so a larger tag is damage, refused before a buffer of its size is made.
    constexpr u64 kMostExpansion = 1032;
    constexpr u64 kStreamOverhead = 64;
    const u32 tag = segments.get_ValueTag(first);
    if (tag > u64(segments.get_ValueLength(first)) * kMostExpansion + kStreamOverhead) ThrowPastEnd();
    return tag;
}

u32 KBlob::ReadChain(u32 first, void* buffer, u32 size) const {
    if (first == 0) return 0;
    if (size > GetDataSize(first)) ThrowPastEnd();
    if (size == 0) return 0;
    if (get_Compressed())
        Decompress(first, buffer, size);
    else
        Segments().ReadValue(buffer, size, first);
    return size;
}

u32 KBlob::MakeChain(const void* data, u32 size) {
    if (size > 0 && get_Compressed()) return Compress(data, size);
    return Segments().WriteValue(data, size, 0);
}

u32 KBlob::Compress(const void* data, u32 size) {
    if (size == 0) return 0;
    if (!mCompressor) throw xInternalError(err::kInvalidParameter, "KBlob::Compress() without a compressor", mName);
    SegmentFile& segments = Segments();
    NewChain chain(segments);
    ZipCompressor& zip = *mCompressor;
    zip.PrepareCompress(data, size);
    CompressionRun run(zip, true);
    // Each piece goes to the chain as it comes: the compressed stream is never whole in memory.
    u32 offset = 0;
    for (u32 n; (n = zip.Compress()) > 0; offset += n) {
        chain.first = segments.WriteValuePart(zip.get_Buffer(), n, chain.first, offset);
        zip.ResetBuffer(false);
    }
    segments.put_ValueTag(chain.first, size);
    return chain.Keep();
}

void KBlob::Decompress(u32 first, void* buffer, u32 size) const {
    SegmentFile& segments = Segments();
    u32 remaining = segments.get_ValueLength(first);
    if (remaining == 0 || size == 0) return;
    if (!mCompressor) throw xInternalError(err::kInvalidParameter, "KBlob::Decompress() without a compressor", mName);
    ZipCompressor& zip = *mCompressor;
    zip.PrepareUncompress(buffer, size);
    CompressionRun run(zip, false);
    for (u32 offset = 0; remaining > 0;) {
        const u32 chunk = std::min(remaining, zip.get_BufferSize());
        segments.ReadValuePart(zip.get_Buffer(), chunk, first, offset);
        zip.Uncompress(chunk);
        offset += chunk;
        remaining -= chunk;
        // The head of a value is read without the rest.
        if (zip.get_UncompressedCount() == size) return;
    }
    if (zip.get_UncompressedCount() != size) ThrowPastEnd();
}

u32 KBlob::CopyChain(u32 first) {
    if (first == 0) return 0;
    SegmentFile& segments = Segments();
    const u32 length = segments.get_ValueLength(first);
    const u32 tag = segments.get_ValueTag(first);
    NewChain copy(segments);
    // An empty value stays empty, with a chain of its own.
    if (length == 0) copy.first = segments.WriteValue(nullptr, 0, 0);
    const u32 piece = segments.get_PayloadSize();
    mCopyBuffer.resize(piece);
    for (u32 offset = 0; offset < length; offset += piece) {
        const u32 count = std::min(piece, length - offset);
        segments.ReadValuePart(mCopyBuffer.data(), count, first, offset);
        copy.first = segments.WriteValuePart(mCopyBuffer.data(), count, copy.first, offset);
    }
    segments.put_ValueTag(copy.first, tag);
    return copy.Keep();
}

void KBlob::put_Compressed(bool on) {
    if (on == bool(mCompressor)) return;
    const bool hasFiles = mStorage && Blobs().get_SegmentFile() != nullptr && mStorage->get_Exists();
    if (on) {
        mCompressor = new ZipCompressor(kCompressionLevel, kCompressionBuffer);
        try {
            if (hasFiles) RewriteAll(true);
        } catch (...) {
            mCompressor = nullptr;
            throw;
        }
        if (mStorage) mStorage->SetFlags(kFieldCompressed);
    } else {
        if (hasFiles) RewriteAll(false);
        mCompressor = nullptr;
        if (mStorage) mStorage->ClearFlags(kFieldCompressed);
    }
    if (!get_IsLoading()) WriteSchemaLong(field_property::kCompressed, on ? 1 : 0);
}

// Two passes, so that a failure harms nothing: first every value gets a new chain in the
// new form, which the records do not name yet (on failure those chains go and every value
// reads as before); then the records take their new chains and the old ones are freed.
void KBlob::RewriteAll(bool compress) {
    SegmentFile& segments = Segments();
    BLOBStorage& storage = Blobs();
    smart_ptr<I_Table> table = get_Table();
    const u32 slots = table ? table->get_PhysicalRecordCount() : 0;
    struct Rewrite {
        RecID rec;  // 0 for the pending chain of the current value
        u32 from;
        u32 to;
    };
    std::vector<u32> references(slots);
    storage.ReadReferences(slots, references.data());
    std::vector<Rewrite> rewrites;
    for (RecID rec = 1; rec <= slots; ++rec)
        if (references[rec - 1] != 0) rewrites.push_back({rec, references[rec - 1], 0});
    if (mPending && Current() != 0) rewrites.push_back({0, Current(), 0});

    std::vector<u8> data;
    try {
        for (Rewrite& rewrite : rewrites) {
            // Read in the old form: the tag is the plain length only while compressing.
            const u32 size = compress ? segments.get_ValueLength(rewrite.from) : segments.get_ValueTag(rewrite.from);
            data.resize(size);
            if (size > 0) {
                if (compress)
                    segments.ReadValue(data.data(), size, rewrite.from);
                else
                    Decompress(rewrite.from, data.data(), size);
            }
            rewrite.to = compress && size > 0 ? Compress(data.data(), size) : segments.WriteValue(data.data(), size, 0);
        }
    } catch (...) {
        for (const Rewrite& rewrite : rewrites)
            if (rewrite.to != 0) segments.DeleteValue(rewrite.to);
        throw;
    }
    for (const Rewrite& rewrite : rewrites) {
        if (rewrite.rec == 0) {
            Ref().put_Segment(rewrite.to);
        } else {
            StoreReference(rewrite.rec, rewrite.to);
            if (!mPending && Current() == rewrite.from) Ref().put_Segment(rewrite.to);
        }
        if (OldRef().get_Segment() == rewrite.from) OldRef().put_Segment(rewrite.to);
        segments.DeleteValue(rewrite.from);
    }
    if (table) table->Flush();
}

}  // namespace kor
