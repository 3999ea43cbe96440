#pragma once

#include <memory>
#include <vector>

#include "kshared/base/api.h"
#include "kshared/io/file.h"

namespace kor {

// A file in memory, kept in separately allocated chunks of 4096 bytes so that a chunk never
// moves while the file grows: `GetPageDataFromPos` hands out pointers into them.
//
// Bytes at or past the length read as zeros wherever they are reached: a file grows with
// zeros, a write past the end leaves zeros in the gap, and cutting clears what it cuts. A
// chunk that was never written takes no memory. The contents live as long as the object;
// `Close` and `Open` keep them, `Create` and `ThrowOut` drop them.
class KSHARED_API File_RAM_Base : public File {
public:
    static constexpr u32 kChunkSize = 4096;

    // The byte at `position`; the bytes up to the end of its 4096-byte chunk follow it in
    // memory, a whole page from a multiple of 4096. The chunk is made (zeroed) when missing,
    // the length is not changed, and the pointer stays valid until the file is cut below
    // the chunk, made anew or thrown out. Bytes put there past the length become part of
    // the file when it grows over them.
    u8* GetPageDataFromPos(u64 position);

protected:
    File_RAM_Base() = default;
    ~File_RAM_Base() override;

    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override {}
    void DoThrowOut() override;
    void DoPutLength(u64 length) override;
    u32 DoRead(void* buffer, u64 position, u32 count) override;
    u32 DoWrite(const void* buffer, u64 position, u32 count) override;
    u64 DoGetLengthOfOpened() const override { return mLength; }
    u64 DoGetLengthOfClosed() const override { return mLength; }
    bool DoGetExists() const override { return mExists; }

private:
    using Chunk = std::unique_ptr<u8[]>;
    u8* ChunkAt(u64 index);

    std::vector<Chunk> mChunks;  // null entries read as zeros
    u64 mLength = 0;
    bool mExists = false;
};

class KSHARED_API File_RAM final : public Unknown_Over<File_RAM_Base, I_File, I_Storage, I_AspectHost> {};

}  // namespace kor
