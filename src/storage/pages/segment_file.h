#pragma once

#include <memory>

#include "kshared/io/stream.h"
#include "kshared/sets/bit_set.h"
#include "storage/logical_file.h"

namespace kor {

// Values of any length, one per record, in chains of fixed-size segments behind a 1024-byte
// header. A value is named by its first segment. Numbers are u32 in the file's byte order:
//
//   0     segment size, header included      4   first segment of the free list, 0 = none
//   8     reserved, zero (never converted)   1024 + (n - 1) × segment size   segment n
//
// Each segment starts with a 36-byte header; the payload follows:
//
//   0 next   4 previous   8 first   12 index   16 bytes in use   20 value length   24 tag
//   28 reserved
//
// In a value's segment: next and previous of the chain (0 at the ends), its first segment,
// its 1-based place, and in the first segment the value's length and tag. A free segment has
// index 0, its free-list neighbours in next and first, and zeros elsewhere.
//
// A value of length L has max(1, ceil(L / payload)) segments; every one but the last is full,
// the last holds the rest, and the payload behind the bytes in use is zero. The last segment
// of the file is always in use: free segments at the end are cut off at once.
class SegmentFile : public LogicalFile_Imp {
public:
    static constexpr u32 kFileHeaderSize = 1024;
    static constexpr u32 kSegmentHeaderSize = 36;

    SegmentFile(I_File* file, u32 segmentSize);

    // A file of the header alone, with an empty free list.
    void Create() override;
    // Takes the segment size from the file; a header that cannot describe segments throws
    // 0x59509.
    void Open() override;
    bool get_IsEmpty() const override { return get_Length() <= kFileHeaderSize; }

    u32 get_SegmentSize() const { return mHeader.segmentSize; }
    u32 get_PayloadSize() const { return mHeader.segmentSize - kSegmentHeaderSize; }
    u32 get_SegmentCount() const;
    u32 get_FirstFreeSegment() const { return mHeader.firstFree; }
    u32 SegmentsNeeded(u32 length) const { return length == 0 ? 1 : (length - 1) / get_PayloadSize() + 1; }
    // Throws 0x9952B outside 1 .. segment count.
    u64 get_SegmentOffset(u32 n) const;

    // Drops every value at once.
    void ResetHeader();
    // The free list is empty.
    bool IsEmptyBuffer() const { return mHeader.firstFree == 0; }

    // Writes a whole value and answers its first segment; `first` 0 makes a new value.
    u32 WriteValue(const void* buffer, u32 length, u32 first);
    // Writes bytes at an offset of a value, which grows when they reach past its end; the
    // bytes between its old end and the offset are zero. `first` 0 makes a new value.
    u32 WriteValuePart(const void* buffer, u32 length, u32 first, u32 offset);
    // Reading past the end of a value throws 0x99518.
    void ReadValue(void* buffer, u32 length, u32 first);
    void ReadValuePart(void* buffer, u32 length, u32 first, u32 offset);
    u32 get_ValueLength(u32 first);
    u32 get_ValueTag(u32 first);
    void put_ValueTag(u32 first, u32 tag);
    // A longer value grows with zeros; a shorter one gives its surplus segments back.
    void put_ValueLength(u32 first, u32 length);
    void DeleteValue(u32 first);

    // Moves the last segment into the head of the free list, at most `steps` times, and stops
    // after moving a value's first segment: the owner then renames the value `movedFrom` by
    // the answer. 0 when no first segment moved.
    u32 ReleaseTailSegments(u32 steps, u32& movedFrom);

    // Checks the chains of the values whose first segments are given, and the free list.
    bool Diagnose(I_OStream* stream, u32 verbosity, const BitSet& firstSegments);

private:
    struct FileHeader {
        u32 segmentSize;
        u32 firstFree;
        u32 reserved[6];
    };
    static_assert(sizeof(FileHeader) == 32);
    struct SegmentHeader {
        u32 next;
        u32 prev;
        u32 first;  // the previous free segment in a free one
        u32 index;
        u32 bytes;
        u32 valueLength;
        u32 tag;
        u32 reserved[2];
    };
    static_assert(sizeof(SegmentHeader) == kSegmentHeaderSize);
    // The segment of a value that a walk reached last, where the next walk of that value may
    // go on from. Two are kept, for the two values of a copy from one chain into another.
    struct Cursor {
        u32 first = 0;
        u32 index = 0;
        u32 segment = 0;
    };
    static constexpr u32 kCursorCount = 2;

    void LoadFileHeader();
    void SaveFileHeader();
    void LoadSegmentHeader(u32 n, SegmentHeader& header);
    void SaveSegmentHeader(u32 n, const SegmentHeader& header);
    // Loads the first segment of a value; anything else throws 0x99518.
    void LoadFirst(u32 first, SegmentHeader& header);
    // Steps from `header`, segment `index` of value `first`, to the next one of the chain.
    u32 StepInChain(u32 first, SegmentHeader& header);
    // The segment at `index` of value `first`, whose header `header` is on entry; walks from
    // the cursor when it stands on the value before that place.
    u32 SegmentAt(u32 first, u32 index, SegmentHeader& header);
    // Hands `move` (segment payload offset, bytes done, piece length) each piece of the
    // `length` bytes from `offset` of value `first`, whose first header is `header`, and keeps
    // the cursor where the walk ended. `length` is not 0.
    template <class Move>
    void WalkPart(u32 first, u32 offset, u32 length, SegmentHeader& header, Move move);
    // Keeps `cursor` in place of the one of its value, or of the one used longest ago.
    void Remember(const Cursor& cursor);
    void ForgetCursors();
    u64 PayloadOffset(u32 n) const { return get_SegmentOffset(n) + kSegmentHeaderSize; }
    // Writes a header, `count` payload bytes and zeros to the end of the payload.
    void WriteSegment(u32 n, const SegmentHeader& header, const void* payload, u32 count);
    // A segment taken from the free list, or a new one at the end of the file.
    u32 AllocateSegment();
    u32 NewValue(u32 tag);
    void FreeChain(u32 start, u32 count);
    void TrimFreeTail();
    void ExchangeSegments(u32 used, u32 free, bool& movedFirst, SegmentHeader& freeHeader);
    void MoveUsedSegment(u32 to, SegmentHeader& header, const u8* payload);
    [[noreturn]] void ThrowBrokenChain() const;

    bool CheckSegmentBounds(I_OStream* stream, u32 n);
    bool CheckValueChain(I_OStream* stream, u32 first, BitSet& seen);
    bool CheckFreeList(I_OStream* stream, BitSet& seen);

    FileHeader mHeader{};
    Cursor mCursors[kCursorCount];      // the most recent first
    std::unique_ptr<u8[]> mMoveBuffer;  // one payload, made by the first compaction step
};

}  // namespace kor
