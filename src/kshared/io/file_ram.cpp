/*
 * Stores a file's bytes in memory as a list of separately allocated 4096-byte chunks. Writes make
 * the chunks they touch through one helper, while reads take missing chunks as zeros and make
 * none. The length is kept apart from the chunks, so growing the file allocates nothing.
 */
#include "kshared/io/file_ram.h"

#include <algorithm>
#include <cstring>

namespace kor {

File_RAM_Base::~File_RAM_Base() = default;

u8* File_RAM_Base::ChunkAt(u64 index) {
    // Resizing moves the owning pointers, not the blocks they own, so page pointers handed out
    // earlier stay valid.
    if (index >= mChunks.size()) mChunks.resize(index + 1);
    Chunk& chunk = mChunks[index];
    if (!chunk) chunk.reset(new u8[kChunkSize]());
    return chunk.get();
}

u8* File_RAM_Base::GetPageDataFromPos(u64 position) { return ChunkAt(position / kChunkSize) + position % kChunkSize; }

void File_RAM_Base::DoCreate() {
    mChunks.clear();
    mLength = 0;
    mExists = true;
}

// A RAM file that was never made opens empty: there is nothing elsewhere to find.
void File_RAM_Base::DoOpen() { mExists = true; }

void File_RAM_Base::DoThrowOut() {
    mChunks.clear();
    mChunks.shrink_to_fit();
    mLength = 0;
    mExists = false;
}

void File_RAM_Base::DoPutLength(u64 length) {
    if (length < mLength) {
        // Whole chunks past the new end go; the tail of the last kept one is zeroed.
        const u64 keep = (length + kChunkSize - 1) / kChunkSize;
        if (mChunks.size() > keep) mChunks.resize(keep);
        // Cutting 10000 bytes to 5000 keeps 2 chunks and zeroes chunk 1 from offset 904; a cut to
        // 8192 gives offset 0 and leaves nothing to zero.
        const u32 offset = static_cast<u32>(length % kChunkSize);
        if (offset != 0 && keep - 1 < mChunks.size() && mChunks[keep - 1])
            std::memset(mChunks[keep - 1].get() + offset, 0, kChunkSize - offset);
    }
    mLength = length;
}

u32 File_RAM_Base::DoRead(void* buffer, u64 position, u32 count) {
    auto* out = static_cast<u8*>(buffer);
    u32 done = 0;
    while (done < count) {
        const u64 at = position + done;
        const u64 index = at / kChunkSize;
        const u32 offset = static_cast<u32>(at % kChunkSize);
        // A pass stops at the chunk's end: 200 bytes from position 4000 are 96 from chunk 0, then
        // 104 from chunk 1.
        const u32 n = std::min(count - done, kChunkSize - offset);
        if (index < mChunks.size() && mChunks[index])
            std::memcpy(out + done, mChunks[index].get() + offset, n);
        else
            std::memset(out + done, 0, n);
        done += n;
    }
    return count;
}

u32 File_RAM_Base::DoWrite(const void* buffer, u64 position, u32 count) {
    const auto* in = static_cast<const u8*>(buffer);
    u32 done = 0;
    while (done < count) {
        const u64 at = position + done;
        const u32 offset = static_cast<u32>(at % kChunkSize);
        const u32 n = std::min(count - done, kChunkSize - offset);
        std::memcpy(ChunkAt(at / kChunkSize) + offset, in + done, n);
        done += n;
    }
    // Raised only after all bytes are copied, so a failed chunk allocation leaves the old length.
    mLength = std::max(mLength, position + count);
    return count;
}

}  // namespace kor
