/*
 * Stores values as chains of equal segments behind a file header, and links the segments that hold
 * no value into a free list that starts in that header. A value is named by its first segment; its
 * segments carry that number and an index counted from 1, which lets each step along a chain be
 * checked, while index 0 marks a free segment. Writing and growing take segments from
 * `AllocateSegment`; shrinking and deleting give them back through `FreeChain`, which cuts free
 * segments off the file's end. Cursors remember where a walk stopped and are dropped when chains
 * are freed.
 */
#include "storage/pages/segment_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/pages/page_byte_swapper.h"

namespace kor {

namespace {

constexpr u32 kFileHeaderWords = 2;  // the converted words of the file header

std::string Decimal(u64 value) { return std::to_string(value); }

}  // namespace

SegmentFile::SegmentFile(I_File* file, u32 segmentSize) : LogicalFile_Imp(file, kIterReadWrite) {
    if (segmentSize <= kSegmentHeaderSize)
        throw xInternalError(err::kInvalidParameter, "A segment must be longer than its header");
    mHeader.segmentSize = segmentSize;
}

void SegmentFile::Create() {
    LogicalFile_Imp::Create();
    const u32 size = mHeader.segmentSize;
    mHeader = FileHeader{};
    mHeader.segmentSize = size;
    ForgetCursors();
    SaveFileHeader();
    put_Length(kFileHeaderSize);
    Flush();
}

void SegmentFile::Open() {
    LogicalFile_Imp::Open();
    ForgetCursors();
    try {
        LoadFileHeader();
    } catch (const xEncryptionError&) {
        // An encrypted file opened without its key: its pages, this header's among them, are
        // refused to every read and write until it opens again with the key, so the table it
        // belongs to opens and can take the key.
        return;
    }
    // The size is tested first because `get_SegmentCount` divides by it. A free list that starts
    // beyond the file is refused here; 0 means that there is none.
    if (mHeader.segmentSize <= kSegmentHeaderSize || get_Length() < kFileHeaderSize ||
        mHeader.firstFree > get_SegmentCount()) {
        throw xOSFileError(err::kNotADatabaseFile, get_File()->get_Name(), "The header of a segment file is damaged");
    }
}

void SegmentFile::LoadFileHeader() {
    Read(&mHeader, 0, sizeof mHeader);
    if (get_IsSwapped()) SwapULongArray(&mHeader, kFileHeaderWords);
}

void SegmentFile::SaveFileHeader() {
    // Converted in a copy, so that mHeader stays in native order for the running code.
    FileHeader stored = mHeader;
    if (get_IsSwapped()) SwapULongArray(&stored, kFileHeaderWords);
    Write(&stored, 0, sizeof stored);
}

// Worked out from the length at each call, so it changes with the file's length. A part segment at
// the end does not count.
u32 SegmentFile::get_SegmentCount() const {
    const u64 length = get_Length();
    return length <= kFileHeaderSize ? 0 : u32((length - kFileHeaderSize) / mHeader.segmentSize);
}

u64 SegmentFile::get_SegmentOffset(u32 n) const {
    const u32 count = get_SegmentCount();
    if (n == 0 || n > count) throw xInternalError(err::kSegmentOutOfFile, Decimal(n).c_str(), Decimal(count).c_str());
    return kFileHeaderSize + u64(n - 1) * mHeader.segmentSize;
}

void SegmentFile::LoadSegmentHeader(u32 n, SegmentHeader& header) {
    Read(&header, get_SegmentOffset(n), sizeof header);
    if (get_IsSwapped()) SwapULongArray(&header, sizeof header / 4);
}

void SegmentFile::SaveSegmentHeader(u32 n, const SegmentHeader& header) {
    SegmentHeader stored = header;
    if (get_IsSwapped()) SwapULongArray(&stored, sizeof stored / 4);
    Write(&stored, get_SegmentOffset(n), sizeof stored);
}

void SegmentFile::ThrowBrokenChain() const { throw xInternalError(err::kSegmentChainTooShort); }

// Proves that the number names a value: a free segment has index 0, and a later one of a chain has
// an index above 1. The byte count is checked too, because `put_ValueLength` subtracts it to find
// how much to fill.
void SegmentFile::LoadFirst(u32 first, SegmentHeader& header) {
    LoadSegmentHeader(first, header);
    if (header.index != 1 || header.first != first || header.bytes > get_PayloadSize()) ThrowBrokenChain();
}

// `header` comes in as the current segment's and goes out as the next one's. A missing next is an
// error, since callers step only while the value should go on.
u32 SegmentFile::StepInChain(u32 first, SegmentHeader& header) {
    const u32 index = header.index;
    const u32 next = header.next;
    if (next == 0 || next > get_SegmentCount()) ThrowBrokenChain();
    LoadSegmentHeader(next, header);
    // A chain that runs into another value, a free segment or back into itself is broken.
    if (header.index != index + 1 || header.first != first || header.bytes > get_PayloadSize()) ThrowBrokenChain();
    return next;
}

// `header` must hold the first segment's header on entry and holds that of segment `index` on
// return. Links are followed forward only, so a cursor helps when it is not past the target: from
// index 40 to 42 takes two steps instead of 41.
u32 SegmentFile::SegmentAt(u32 first, u32 index, SegmentHeader& header) {
    u32 n = first;
    for (const Cursor& cursor : mCursors) {
        if (cursor.first != first || cursor.index <= 1 || cursor.index > index) continue;
        n = cursor.segment;
        LoadSegmentHeader(n, header);
        if (header.index != cursor.index || header.first != first) ThrowBrokenChain();
        break;
    }
    while (header.index < index) n = StepInChain(first, header);
    Remember(Cursor{first, index, n});
    return n;
}

// A value has at most one cursor, and the latest used stands first. With 7, 9 and 4 at the front,
// remembering 9 gives 9, 7, 4; a value without a cursor moves the others back and the last one
// falls out.
void SegmentFile::Remember(const Cursor& cursor) {
    u32 slot = kCursorCount - 1;
    for (u32 i = 0; i < kCursorCount; ++i) {
        if (mCursors[i].first == cursor.first) {
            slot = i;
            break;
        }
    }
    for (; slot > 0; --slot) mCursors[slot] = mCursors[slot - 1];
    mCursors[0] = cursor;
}

void SegmentFile::ForgetCursors() {
    for (Cursor& cursor : mCursors) cursor = Cursor();
}

// The payload behind `count` bytes is zeroed, so a reused segment keeps nothing of its former
// value; a count of 0 needs no payload pointer.
void SegmentFile::WriteSegment(u32 n, const SegmentHeader& header, const void* payload, u32 count) {
    SaveSegmentHeader(n, header);
    const u64 at = PayloadOffset(n);
    if (count != 0) Write(payload, at, count);
    if (count < get_PayloadSize()) Fill(at + count, get_PayloadSize() - count, false);
}

// Takes the head of the free list, or lengthens the file by one segment when the list is empty.
// The answered segment is not yet part of a chain: the caller must write its header.
u32 SegmentFile::AllocateSegment() {
    const u32 head = mHeader.firstFree;
    if (head == 0) {
        const u32 n = get_SegmentCount() + 1;
        put_Length(kFileHeaderSize + u64(n) * mHeader.segmentSize);
        return n;
    }
    SegmentHeader header;
    LoadSegmentHeader(head, header);
    if (header.index != 0) ThrowBrokenChain();
    mHeader.firstFree = header.next;
    if (header.next != 0) {
        SegmentHeader next;
        LoadSegmentHeader(header.next, next);
        if (next.index != 0) ThrowBrokenChain();
        // In a free segment `first` names the free segment before it, and the new head has none.
        next.first = 0;
        SaveSegmentHeader(header.next, next);
    }
    SaveFileHeader();
    return head;
}

u32 SegmentFile::NewValue(u32 tag) {
    const u32 n = AllocateSegment();
    SegmentHeader header{};
    header.first = n;
    header.index = 1;
    header.tag = tag;
    WriteSegment(n, header, nullptr, 0);
    return n;
}

// Overwrites an old chain in place and keeps its number and tag; a `first` of 0 makes a new value.
// With a payload of 100 bytes, a value of 250 has pieces of 100, 100 and 50; rewritten with 120
// bytes it keeps two segments with 100 and 20, and the third is freed.
u32 SegmentFile::WriteValue(const void* buffer, u32 length, u32 first) {
    const u8* bytes = static_cast<const u8*>(buffer);
    const u32 payload = get_PayloadSize();
    const u32 needed = SegmentsNeeded(length);
    ForgetCursors();
    SegmentHeader header{};
    u32 oldCount = 0;
    if (first == 0) {
        first = AllocateSegment();
        header.first = first;
        header.index = 1;
        header.tag = length;
    } else {
        LoadFirst(first, header);
        oldCount = SegmentsNeeded(header.valueLength);
    }
    header.valueLength = length;
    u32 n = first;
    u32 done = 0;
    u32 oldNext = 0;
    for (u32 k = 1;; ++k) {
        const u32 piece = std::min(payload, length - done);
        // Kept apart because header.next is about to be overwritten. When the new value needs
        // fewer segments, it names the first one left over after the last round.
        oldNext = k <= oldCount ? header.next : 0;
        if (k < oldCount && oldNext == 0) ThrowBrokenChain();
        header.bytes = piece;
        header.next = k < needed ? (k < oldCount ? oldNext : AllocateSegment()) : 0;
        WriteSegment(n, header, bytes + done, piece);
        done += piece;
        if (k == needed) break;
        const u32 previous = n;
        if (k < oldCount) {
            StepInChain(first, header);
            n = oldNext;
        } else {
            n = header.next;
            header = SegmentHeader{};
            header.first = first;
            header.prev = previous;
            header.index = k + 1;
        }
    }
    if (oldCount > needed) FreeChain(oldNext, oldCount - needed);
    return first;
}

// Hands `move` a file position, an offset in the caller's buffer and a byte count for each piece.
// With a payload of 100, offset 250 and length 100 start at byte 50 of segment 3 and give two
// pieces of 50.
template <class Move>
void SegmentFile::WalkPart(u32 first, u32 offset, u32 length, SegmentHeader& header, Move move) {
    const u32 payload = get_PayloadSize();
    u32 inner = offset % payload;
    u32 n = SegmentAt(first, offset / payload + 1, header);
    for (u32 done = 0;;) {
        const u32 piece = std::min(payload - inner, length - done);
        move(PayloadOffset(n) + inner, done, piece);
        done += piece;
        if (done == length) break;
        inner = 0;
        n = StepInChain(first, header);
    }
    // A following part that starts where this one ended finds its segment from here without
    // walking the chain again.
    Remember(Cursor{first, header.index, n});
}

u32 SegmentFile::WriteValuePart(const void* buffer, u32 length, u32 first, u32 offset) {
    // Added in 64 bits; past this check the 32-bit sums below cannot wrap.
    if (u64(offset) + length > 0xFFFFFFFF)
        throw xInternalError(err::kInvalidParameter, "A segment-file value cannot grow past 4 GB");
    const bool isNew = first == 0;
    if (isNew) first = NewValue(0);
    SegmentHeader header;
    LoadFirst(first, header);
    // An existing value may be extended from its end but not from beyond it; a new one may start
    // at any offset, and `put_ValueLength` zeroes the bytes before it.
    if (!isNew && offset > header.valueLength) ThrowBrokenChain();
    if (offset + length > header.valueLength) {
        put_ValueLength(first, offset + length);
        // Growing has rewritten the first segment, so the header read before is out of date.
        LoadFirst(first, header);
    }
    // Leaving here also covers an offset at the very end: with a payload of 100 and a length of
    // 200, offset 200 would ask for segment 3, which the value does not have.
    if (length == 0) return first;
    const u8* bytes = static_cast<const u8*>(buffer);
    WalkPart(first, offset, length, header, [&](u64 at, u32 done, u32 piece) { Write(bytes + done, at, piece); });
    return first;
}

void SegmentFile::ReadValue(void* buffer, u32 length, u32 first) {
    if (first == 0) return;
    SegmentHeader header;
    LoadFirst(first, header);
    if (length > header.valueLength) ThrowBrokenChain();
    u8* bytes = static_cast<u8*>(buffer);
    u32 n = first;
    for (u32 done = 0; done < length;) {
        const u32 piece = std::min(header.bytes, length - done);
        Read(bytes + done, PayloadOffset(n), piece);
        done += piece;
        if (done < length) n = StepInChain(first, header);
    }
}

void SegmentFile::ReadValuePart(void* buffer, u32 length, u32 first, u32 offset) {
    if (first == 0) return;
    SegmentHeader header;
    LoadFirst(first, header);
    // Written as a subtraction because offset + length can wrap: 10 + 4294967295 gives 9 in 32
    // bits.
    if (offset > header.valueLength || length > header.valueLength - offset) ThrowBrokenChain();
    if (length == 0) return;
    u8* bytes = static_cast<u8*>(buffer);
    WalkPart(first, offset, length, header, [&](u64 at, u32 done, u32 piece) { Read(bytes + done, at, piece); });
}

u32 SegmentFile::get_ValueLength(u32 first) {
    SegmentHeader header;
    LoadFirst(first, header);
    // Callers size their buffers by the length: one that the file's segments cannot hold is
    // damage, found before anything is allocated for it.
    if (SegmentsNeeded(header.valueLength) > get_SegmentCount()) ThrowBrokenChain();
    return header.valueLength;
}

u32 SegmentFile::get_ValueTag(u32 first) {
    SegmentHeader header;
    LoadFirst(first, header);
    return header.tag;
}

void SegmentFile::put_ValueTag(u32 first, u32 tag) {
    SegmentHeader header;
    LoadFirst(first, header);
    header.tag = tag;
    SaveSegmentHeader(first, header);
}

// With a payload of 100, cutting 250 to 120 leaves 20 bytes in segment 2, zeroes its other 80 and
// frees segment 3. Growing 120 to 250 fills segment 2 up to 100 with zeros and adds a segment of
// 50.
void SegmentFile::put_ValueLength(u32 first, u32 length) {
    if (first == 0) return;
    SegmentHeader head;
    LoadFirst(first, head);
    const u32 old = head.valueLength;
    if (length == old) return;
    const u32 payload = get_PayloadSize();
    const u32 oldCount = SegmentsNeeded(old);
    const u32 newCount = SegmentsNeeded(length);
    if (length < old) {
        SegmentHeader header = head;
        const u32 n = SegmentAt(first, newCount, header);
        const u32 keep = length - (newCount - 1) * payload;
        const u32 oldBytes = header.bytes;
        const u32 next = header.next;
        header.bytes = keep;
        header.next = 0;
        // Here `header` is the first segment's own, so the length goes in with it; saving `head`
        // instead would bring back the old byte count and link.
        if (n == first) header.valueLength = length;
        SaveSegmentHeader(n, header);
        if (oldBytes > keep) Fill(PayloadOffset(n) + keep, oldBytes - keep, false);
        if (n != first) {
            head.valueLength = length;
            SaveSegmentHeader(first, head);
        }
        if (oldCount > newCount) FreeChain(next, oldCount - newCount);
        return;
    }
    head.valueLength = length;
    SaveSegmentHeader(first, head);
    // Copied after the new length is set, so that a value of one segment keeps it when `header` is
    // saved.
    SegmentHeader header = head;
    u32 n = SegmentAt(first, oldCount, header);
    const u32 newBytes = newCount > oldCount ? payload : length - (oldCount - 1) * payload;
    Fill(PayloadOffset(n) + header.bytes, newBytes - header.bytes, false);
    header.bytes = newBytes;
    for (u32 k = oldCount + 1; k <= newCount; ++k) {
        const u32 added = AllocateSegment();
        header.next = added;
        SaveSegmentHeader(n, header);
        header = SegmentHeader{};
        header.first = first;
        header.prev = n;
        header.index = k;
        header.bytes = k < newCount ? payload : length - (k - 1) * payload;
        n = added;
        WriteSegment(n, header, nullptr, 0);
    }
    // Needed when no segment was added: the new byte count is so far only in memory.
    SaveSegmentHeader(n, header);
}

void SegmentFile::DeleteValue(u32 first) {
    if (first == 0 || first > get_SegmentCount()) return;
    SegmentHeader header;
    LoadFirst(first, header);
    FreeChain(first, SegmentsNeeded(header.valueLength));
}

// Turns the chain into the front of the free list. Freeing 5, 8, 3 before an old head 12 gives the
// list 5, 8, 3, 12, whose `first` fields, the links backwards, are 0, 5, 8, 3.
void SegmentFile::FreeChain(u32 start, u32 count) {
    ForgetCursors();
    const u32 oldHead = mHeader.firstFree;
    u32 n = start;
    u32 freedBefore = 0;
    SegmentHeader header;
    for (u32 i = 0; i < count && n != 0 && n <= get_SegmentCount(); ++i) {
        LoadSegmentHeader(n, header);
        // A chain that runs into a free segment is not followed further: the free list stays
        // whole, and the diagnosis reports the value.
        if (header.index == 0) break;
        const u32 next = header.next;
        header = SegmentHeader{};
        header.next = next;
        header.first = freedBefore;
        SaveSegmentHeader(n, header);
        freedBefore = n;
        n = next;
    }
    if (freedBefore == 0) return;
    // Read again, because `header` may hold the segment at which the loop stopped.
    LoadSegmentHeader(freedBefore, header);
    header.next = oldHead;
    SaveSegmentHeader(freedBefore, header);
    if (oldHead != 0) {
        LoadSegmentHeader(oldHead, header);
        header.first = freedBefore;
        header.prev = 0;
        SaveSegmentHeader(oldHead, header);
    }
    mHeader.firstFree = start;
    TrimFreeTail();
    SaveFileHeader();
}

// Unlinks free segments from the end downwards until a used one, then cuts the file once. Of ten
// segments with 7, 9 and 10 free, 10 and 9 go and 7 stays in the list. A new head is set only in
// memory: the caller saves the file header.
void SegmentFile::TrimFreeTail() {
    u32 lowest = 0;
    SegmentHeader header;
    SegmentHeader neighbour;
    for (u32 n = get_SegmentCount(); n >= 1; --n) {
        LoadSegmentHeader(n, header);
        if (header.index != 0) break;
        if (header.next != 0) {
            LoadSegmentHeader(header.next, neighbour);
            if (neighbour.index != 0) ThrowBrokenChain();
            neighbour.first = header.first;
            SaveSegmentHeader(header.next, neighbour);
        }
        if (header.first != 0) {
            LoadSegmentHeader(header.first, neighbour);
            if (neighbour.index != 0) ThrowBrokenChain();
            neighbour.next = header.next;
            SaveSegmentHeader(header.first, neighbour);
        } else {
            if (mHeader.firstFree != n) ThrowBrokenChain();
            mHeader.firstFree = header.next;
        }
        lowest = n;
    }
    if (lowest != 0) {
        ForgetCursors();
        put_Length(get_SegmentOffset(lowest));
    }
}

void SegmentFile::ResetHeader() {
    ForgetCursors();
    // Saved before the cut, because `Open` refuses a free list that starts beyond the file's end.
    if (mHeader.firstFree != 0) {
        mHeader.firstFree = 0;
        SaveFileHeader();
    }
    put_Length(kFileHeaderSize);
}

void SegmentFile::MoveUsedSegment(u32 to, SegmentHeader& header, const u8* payload) {
    SegmentHeader neighbour;
    if (header.prev != 0) {
        LoadSegmentHeader(header.prev, neighbour);
        neighbour.next = to;
        SaveSegmentHeader(header.prev, neighbour);
    }
    if (header.next != 0) {
        LoadSegmentHeader(header.next, neighbour);
        neighbour.prev = to;
        SaveSegmentHeader(header.next, neighbour);
    }
    // Moving the first segment renumbers the value, so its later segments get the new `first` too;
    // the step count ends a walk round a closed chain.
    if (header.index == 1) {
        header.first = to;
        u32 steps = 0;
        for (u32 n = header.next; n != 0; n = neighbour.next) {
            if (++steps > get_SegmentCount()) ThrowBrokenChain();
            LoadSegmentHeader(n, neighbour);
            neighbour.first = to;
            SaveSegmentHeader(n, neighbour);
        }
    }
    WriteSegment(to, header, payload, get_PayloadSize());
}

// The free segment's neighbour in the list is not changed here; the caller repairs the list from
// `freeHeader`.
void SegmentFile::ExchangeSegments(u32 used, u32 free, bool& movedFirst, SegmentHeader& freeHeader) {
    SegmentHeader usedHeader;
    LoadSegmentHeader(used, usedHeader);
    LoadSegmentHeader(free, freeHeader);
    if (usedHeader.index == 0 || freeHeader.index != 0) ThrowBrokenChain();
    if (!mMoveBuffer) mMoveBuffer = std::make_unique<u8[]>(get_PayloadSize());
    Read(mMoveBuffer.get(), PayloadOffset(used), get_PayloadSize());
    movedFirst = usedHeader.index == 1;
    MoveUsedSegment(free, usedHeader, mMoveBuffer.get());
    SaveSegmentHeader(used, freeHeader);
}

// Moves the last segment into the head of the free list and cuts the file. With ten segments and
// the free list 4, 9, segment 10 goes to 4 and then 9 is trimmed, leaving eight. The last segment
// must be in use, or the exchange throws.
u32 SegmentFile::ReleaseTailSegments(u32 steps, u32& movedFrom) {
    movedFrom = 0;
    u32 movedTo = 0;
    bool headChanged = false;
    ForgetCursors();
    for (; steps != 0 && mHeader.firstFree != 0; --steps) {
        const u32 last = get_SegmentCount();
        const u32 head = mHeader.firstFree;
        bool movedFirst = false;
        SegmentHeader freeHeader;
        ExchangeSegments(last, head, movedFirst, freeHeader);
        mHeader.firstFree = freeHeader.next;
        headChanged = true;
        if (freeHeader.next != 0) {
            SegmentHeader next;
            LoadSegmentHeader(freeHeader.next, next);
            next.first = 0;
            next.prev = 0;
            SaveSegmentHeader(freeHeader.next, next);
        }
        put_Length(get_SegmentOffset(last));
        TrimFreeTail();
        // The value has a new number that its holder must learn, so the loop stops: movedFrom is
        // the old number and the answer is the new one, both 0 when no value was renumbered.
        if (movedFirst) {
            movedFrom = last;
            movedTo = head;
            break;
        }
    }
    if (headChanged) SaveFileHeader();
    return movedTo;
}

// `seen` is shared by the value chains and the free list, so a segment that two of them claim is
// found. The checks stop at the first failure, and their details are written only at verbosity 4.
bool SegmentFile::Diagnose(I_OStream* stream, u32 verbosity, const BitSet& firstSegments) {
    DiagnoseReporter section(stream, verbosity, 4, String("SegmentFile:"));
    I_OStream* out = stream != nullptr && verbosity == 4 ? stream : nullptr;
    bool ok = true;
    if (get_Length() < kFileHeaderSize || (get_Length() - kFileHeaderSize) % mHeader.segmentSize != 0) {
        if (out != nullptr) {
            out->WriteText("\t\t\t\tLength of the segment file is not aligned to the segment size.");
            out->WriteChar('\n');
        }
        ok = false;
    }
    BitSet seen(std::max(firstSegments.get_MaxValue(), get_SegmentCount()));
    if (ok) {
        auto members = firstSegments.get_Iterator();
        for (RecID first = members->FirstItem(); ok && first != 0; first = members->NextItem())
            ok = CheckValueChain(out, first, seen);
    }
    if (ok) ok = CheckFreeList(out, seen);
    section.put_Result(ok);
    return ok;
}

bool SegmentFile::CheckSegmentBounds(I_OStream* out, u32 n) {
    if (n >= 1 && n <= get_SegmentCount()) return true;
    if (out != nullptr) {
        out->WriteText("\t\t\t\t\tSegment ");
        out->WriteUNumber(n);
        out->WriteText(" is not found. ");
        out->WriteText("File length is ");
        out->WriteUNumber(get_Length());
        out->WriteChar('\n');
    }
    return false;
}

namespace {

bool Report(I_OStream* out, u32 n, const char* what, const char* must, u64 expected, u64 actual) {
    if (out != nullptr) {
        out->WriteText("\t\t\t\t\tSegment ");
        out->WriteUNumber(n);
        out->WriteText(what);
        out->WriteText(must);
        out->WriteUNumber(expected);
        out->WriteText(" in fact ");
        out->WriteUNumber(actual);
        out->WriteChar('\n');
    }
    return false;
}

void ReportException(I_OStream* out, const std::exception& e) {
    if (out == nullptr) return;
    if (dynamic_cast<const xException*>(&e) != nullptr) {
        out->WriteText(e.what());
        out->WriteChar('\n');
    } else {
        out->WriteText("Segment file - unknown error.\n");
    }
}

}  // namespace

// Bounds are checked before the header is read, and a segment is noted before its link is
// followed, so a chain that closes on itself ends as already seen.
bool SegmentFile::CheckValueChain(I_OStream* out, u32 first, BitSet& seen) {
    const u32 payload = get_PayloadSize();
    try {
        u32 expectedIndex = 1;
        u32 expectedPrev = 0;
        u64 held = 0;
        u32 length = 0;
        for (u32 n = first; n != 0;) {
            if (!CheckSegmentBounds(out, n)) return false;
            SegmentHeader header;
            LoadSegmentHeader(n, header);
            if (seen.Include(n)) {
                if (out != nullptr) {
                    out->WriteText("\t\t\t\t\tSegment ");
                    out->WriteUNumber(n);
                    out->WriteText(" already belongs to OTHER record.");
                    out->WriteText("Probably developer forget call SetBlank() before AddRecord().");
                    out->WriteChar('\n');
                }
                return false;
            }
            seen.Append(n);
            if (header.bytes > payload)
                return Report(out, n, " has wrong mBytesInSegment ", "must be <= ", payload, header.bytes);
            if (header.index != expectedIndex)
                return Report(out, n, " has wrong mIndex ", "must be ", expectedIndex, header.index);
            if (header.first != first)
                return Report(out, n, " has wrong mFirstSegment ", "must be ", first, header.first);
            if (header.prev != expectedPrev)
                return Report(out, n, " has wrong mPrevSegment ", "must be ", expectedPrev, header.prev);
            if (n == first) length = header.valueLength;
            // Every segment but the last is full.
            if (header.next != 0 && header.bytes != payload)
                return Report(out, n, " has wrong mBytesInSegment ", "must be ", payload, header.bytes);
            held += header.bytes;
            ++expectedIndex;
            expectedPrev = n;
            n = header.next;
        }
        if (held != length) return Report(out, first, " holds a value of wrong length ", "must be ", length, held);
        return true;
    } catch (const std::exception& e) {
        ReportException(out, e);
        return false;
    }
}

// Runs after the value chains, so a segment both in use and free is found, as is a list that
// closes on itself.
bool SegmentFile::CheckFreeList(I_OStream* out, BitSet& seen) {
    try {
        for (u32 n = mHeader.firstFree; n != 0;) {
            if (!CheckSegmentBounds(out, n)) return false;
            if (seen.Include(n)) {
                if (out != nullptr) {
                    out->WriteText("\t\t\t\t\tDeleted Segment ");
                    out->WriteUNumber(n);
                    out->WriteText(" already belongs to OTHER record.");
                    out->WriteChar('\n');
                }
                return false;
            }
            seen.Append(n);
            SegmentHeader header;
            LoadSegmentHeader(n, header);
            n = header.next;
        }
        return true;
    } catch (const std::exception& e) {
        ReportException(out, e);
        return false;
    }
}

}  // namespace kor
