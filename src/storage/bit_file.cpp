#include "storage/bit_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "storage/file_iterator.h"

namespace kor {

namespace {

// Bit numbers are 32 bits wide, so no more data bytes than this can be addressed.
constexpr u64 kMaxDataBytes = u64(1) << 29;

// The searches read the data in runs of this many bytes and skip runs of uninteresting words.
constexpr u32 kRun = 512;
// The look for any set bit, which reads every byte up to the first one set, reads a page at a
// time.
constexpr u32 kWholeRun = 4096;
// The bytes the processor fetches at once.
constexpr u32 kLineBytes = 64;

}  // namespace

FileOfBits::FileOfBits(I_File* file, u32 mode, u16 headerSize) : LogicalFile_Imp(file, mode), mHeaderSize(headerSize) {}

u32 FileOfBits::DataBytes() const {
    const u64 length = get_Length();
    return length > mHeaderSize ? u32(std::min(length - mHeaderSize, kMaxDataBytes)) : 0;
}

u8 FileOfBits::LoadByte(u32 index) {
    if (index != mByteIndex) {
        put_Pos(u64(mHeaderSize) + index);
        mByte = ReadUChar();
        mByteIndex = index;
    }
    return mByte;
}

bool FileOfBits::TestBit(u32 n) {
    if (n == 0) return false;
    // The byte kept lies within the file: its bits need no look at the file's length.
    if ((n - 1) >> 3 == mByteIndex) return (mByte >> ((n - 1) & 7)) & 1;
    if (n > get_BitCount()) return false;
    return (LoadByte((n - 1) >> 3) >> ((n - 1) & 7)) & 1;
}

bool FileOfBits::SeekBit(u32 n) {
    mCursor = n;
    if (n == 0) return false;
    LoadByte((n - 1) >> 3);
    return true;
}

void FileOfBits::PutBitInFile(u32 n, bool value) {
    if (n == 0) return;
    const u32 index = (n - 1) >> 3;
    const u8 mask = u8(1u << ((n - 1) & 7));
    mCursor = n;
    const u64 position = u64(mHeaderSize) + index;
    if (index == mByteIndex) {
        const u8 byte = value ? u8(mByte | mask) : u8(mByte & ~mask);
        if (byte == mByte) return;
        Write(&byte, position, 1);
        mByte = byte;
        return;
    }
    const u64 length = get_Length();
    if (length <= position) {
        // The file grows to the byte of bit n: zeros before it, then the byte itself, whose
        // other bits are clear.
        if (length < position) Fill(length, u32(position - length), false);
        const u8 byte = value ? mask : u8(0);
        put_Pos(position);
        WriteUChar(byte);
        mByte = byte;
        mByteIndex = index;
        return;
    }
    const u8 old = LoadByte(index);
    const u8 byte = value ? u8(old | mask) : u8(old & ~mask);
    // A bit that already holds the value leaves the byte and the page as they are; adding a
    // record that is not NULL clears a bit that is clear.
    if (byte == old) return;
    put_Pos(position);
    WriteUChar(byte);
    mByte = byte;
}

void FileOfBits::put_Length(u64 length, bool cut) {
    ForgetByte();
    LogicalFile_Imp::put_Length(length, cut);
}

void FileOfBits::Create() {
    ForgetByte();
    LogicalFile_Imp::Create();
}

void FileOfBits::Open() {
    ForgetByte();
    LogicalFile_Imp::Open();
}

void FileOfBits::Close() {
    ForgetByte();
    LogicalFile_Imp::Close();
}

void FileOfBits::ThrowOut() {
    ForgetByte();
    LogicalFile_Imp::ThrowOut();
}

void FileOfBits::EnsureBitCount(u32 n) {
    const u64 target = u64(mHeaderSize) + (u64(n) + 7) / 8;
    if (get_Length() != target) put_Length(target, true);
    ForgetByte();
}

void FileOfBits::Resize(u32 n, bool fill) {
    const u64 target = u64(mHeaderSize) + (u64(n) + 7) / 8;
    const u8 lastMask = u8((1u << (n & 7)) - 1);  // the bits of a partial last byte
    u64 length = get_Length();
    ForgetByte();
    if (length >= target) {
        put_Length(target, true);
        if ((n & 7) != 0) {
            u8 last = 0;
            Read(&last, target - 1, 1);
            if ((last & ~lastMask) != 0) {
                last &= lastMask;
                Write(&last, target - 1, 1);
            }
        }
        return;
    }
    if (length < mHeaderSize) {
        Fill(length, u32(mHeaderSize - length), false);
        length = mHeaderSize;
    }
    if (!fill || (n & 7) == 0) {
        Fill(length, u32(target - length), fill);
        return;
    }
    Fill(length, u32(target - length - 1), true);
    Write(&lastMask, target - 1, 1);
}

u32 FileOfBits::FindForward(u64 from, bool value) {
    const u32 bytes = DataBytes();
    if (from == 0) from = 1;
    u64 index = (from - 1) >> 3;
    if (index >= bytes) return 0;
    const u8 invert = value ? 0x00 : 0xFF;
    u8 firstMask = u8(0xFF << ((from - 1) & 7));
    u8 run[kRun];
    while (index < bytes) {
        const u32 count = u32(std::min<u64>(kRun, bytes - index));
        Read(run, mHeaderSize + index, count);
        u32 j = 0;
        while (j < count) {
            if (firstMask == 0xFF && j + 8 <= count) {
                u64 word;
                std::memcpy(&word, run + j, 8);
                if ((value ? word : ~word) == 0) {
                    j += 8;
                    continue;
                }
            }
            const u8 bits = u8((run[j] ^ invert) & firstMask);
            firstMask = 0xFF;
            if (bits != 0) {
                mByteIndex = u32(index + j);
                mByte = run[j];
                return u32((index + j) * 8 + std::countr_zero(bits) + 1);
            }
            ++j;
        }
        index += count;
    }
    return 0;
}

u32 FileOfBits::FindBackward(u64 from, bool value) {
    const u64 bitCount = get_BitCount();
    if (from > bitCount) from = bitCount;
    if (from == 0) return 0;
    u64 end = ((from - 1) >> 3) + 1;  // one past the byte of `from`
    const u8 invert = value ? 0x00 : 0xFF;
    u8 lastMask = u8(0xFF >> (7 - ((from - 1) & 7)));
    u8 run[kRun];
    while (end > 0) {
        const u32 count = u32(std::min<u64>(kRun, end));
        const u64 start = end - count;
        Read(run, mHeaderSize + start, count);
        u32 j = count;
        while (j > 0) {
            if (lastMask == 0xFF && j >= 8) {
                u64 word;
                std::memcpy(&word, run + j - 8, 8);
                if ((value ? word : ~word) == 0) {
                    j -= 8;
                    continue;
                }
            }
            --j;
            const u8 bits = u8((run[j] ^ invert) & lastMask);
            lastMask = 0xFF;
            if (bits != 0) {
                mByteIndex = u32(start + j);
                mByte = run[j];
                return u32((start + j) * 8 + (7 - std::countl_zero(bits)) + 1);
            }
        }
        end = start;
    }
    return 0;
}

u32 FileOfBits::NextSetBit() {
    const u32 found = FindForward(u64(mCursor) + 1, true);
    if (found != 0)
        mCursor = found;
    else
        mCursor = u32(std::max<u64>(mCursor, get_BitCount()));
    return found;
}

u32 FileOfBits::PrevSetBit() {
    if (mCursor <= 1) return 0;
    const u32 found = FindBackward(mCursor - 1, true);
    if (found != 0) mCursor = found;
    return found;
}

u32 FileOfBits::FirstSetBit() {
    const u32 found = FindForward(1, true);
    mCursor = found != 0 ? found : u32(std::max<u64>(1, get_BitCount()));
    return found;
}

u32 FileOfBits::LastSetBit() {
    const u64 bitCount = get_BitCount();
    if (bitCount == 0) return 0;
    const u32 found = FindBackward(bitCount, true);
    mCursor = found != 0 ? found : u32(bitCount);
    return found;
}

u32 FileOfBits::FirstClearBit() {
    const u64 bitCount = get_BitCount();
    if (bitCount == 0) {
        mCursor = 1;
        return 1;
    }
    const u32 found = FindForward(1, false);
    mCursor = found != 0 ? found : u32(bitCount);
    return found;
}

u32 FileOfBits::NextClearBit(u32 from) {
    const u32 found = FindForward(from, false);
    if (found != 0) mCursor = found;
    return found;
}

// The set keeps bit n at the same byte and mask as the file, so the data bytes go in as they are.
smart_ptr<BitSet> FileOfBits::ToBitSet() {
    const u32 bytes = DataBytes();
    if (bytes == 0) return nullptr;
    smart_ptr<BitSet> set(new BitSet(u32(std::min<u64>(u64(bytes) * 8, 0xFFFFFFF8))));
    Read(set->get_Bytes(), mHeaderSize, std::min(bytes, set->get_ByteCount()));
    return set;
}

bool FileOfBits::HasSetBit() {
    const u64 end = u64(mHeaderSize) + DataBytes();
    // Whole pages are looked at where the cache lends them, the rest through a copy.
    const smart_ptr<I_FileIterator> pages = get_Iterator();
    alignas(8) u8 run[kWholeRun];
    for (u64 at = mHeaderSize; at < end;) {
        const u64 page = at - at % kWholeRun;
        const u32 count = u32(std::min(page + kWholeRun, end) - at);
        const u8* bytes = nullptr;
        bool lent = false;
        if (pages && page + kWholeRun <= get_Length()) {
            pages->put_Pos(page);
            const PageHandle handle = pages->LockPage(kWholeRun, true);
            lent = true;
            if (handle.get_Size() >= kWholeRun) bytes = handle.get_Start() + (at - page);
        }
        if (bytes == nullptr) {
            if (lent) pages->UnlockPage();
            lent = false;
            Read(run, at, count);
            bytes = run;
        }
        // The next page is asked for a line at a time while this one is looked at, so that its
        // bytes come from memory meanwhile.
        const u8* next = lent && pages ? pages->get_AheadBytes(page + kWholeRun) : nullptr;
        u64 any = 0;
        u32 j = 0;
        for (; j + 8 <= count; j += 8) {
            if (next != nullptr && j % kLineBytes == 0) __builtin_prefetch(next + j);
            u64 word;
            std::memcpy(&word, bytes + j, 8);
            any |= word;
        }
        for (; j < count; ++j) any |= bytes[j];
        if (lent) pages->UnlockPage();
        if (any != 0) return true;
        at += count;
    }
    return false;
}

}  // namespace kor
