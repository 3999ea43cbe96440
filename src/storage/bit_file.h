#pragma once

#include "kshared/sets/bit_set.h"
#include "storage/logical_file.h"

namespace kor {

// One bit for each record, numbered from 1, kept after a header that belongs to the owner and
// is never read or written here:
//
//   bit n: byte headerSize + (n - 1) / 8, mask 1 << (n - 1) % 8
//
// The file holds (length - headerSize) × 8 bits; bits past its end read as 0. A cursor, a bit
// number (0 = before bit 1), is where the forward and backward searches continue from. The
// byte touched last is kept, so that walks over neighbouring bits read it once; it lies within
// the file for as long as it is kept, which lets a bit that already holds its value be put
// without asking the file for its length.
class FileOfBits : public LogicalFile_Imp {
public:
    FileOfBits(I_File* file, u32 mode, u16 headerSize);

    u16 get_HeaderSize() const { return mHeaderSize; }
    u64 get_BitCount() const { return u64(DataBytes()) * 8; }

    // False for 0 and for bits the file does not hold. Leaves the cursor alone.
    bool TestBit(u32 n);
    // Puts the cursor on bit n; 0 puts it before bit 1 and answers false.
    bool SeekBit(u32 n);
    // Grows the file with zero bytes up to the byte of bit n when needed, and writes the byte
    // through at once. The cursor goes to bit n.
    void put_Bit(u32 n, bool value) {
        // Adding a record that is not NULL clears a bit that is clear, mostly in the byte kept.
        if (n != 0 && (n - 1) >> 3 == mByteIndex && ((mByte >> ((n - 1) & 7) & 1) != 0) == value) {
            mCursor = n;
            return;
        }
        PutBitInFile(n, value);
    }

    // Makes the file hold exactly the bytes for n bits.
    void EnsureBitCount(u32 n);
    // As EnsureBitCount; new bytes are 0x00, or 0xFF with `fill`. No bit beyond n is left set
    // in the last byte, whether the file grows or shrinks.
    void Resize(u32 n, bool fill);

    // The searches answer a bit number, or 0 when there is none; a found bit becomes the
    // cursor. When a forward search runs off the data the cursor stays on the last bit; when a
    // backward search finds nothing the cursor does not move.
    u32 NextSetBit();
    u32 PrevSetBit();
    u32 FirstSetBit();
    u32 LastSetBit();
    // The first clear bit among the data, 0 when all are set; bit 1 when the file holds none.
    u32 FirstClearBit();
    // The first clear bit at or after `from` among the data, 0 when there is none; it becomes
    // the cursor when found. Lets a caller that knows where the clear bits start skip the rest.
    u32 NextClearBit(u32 from);

    // A set of all the bits the file holds, read in one go; null when it holds none.
    smart_ptr<BitSet> ToBitSet();
    // Whether any bit of the file is set: a look at its bytes a page at a time, with no set
    // made and the cursor left alone.
    bool HasSetBit();

    // Every change of the file's length or state forgets the byte kept.
    void put_Length(u64 length, bool cut = true) override;
    void Create() override;
    void Open() override;
    void Close() override;
    void ThrowOut() override;

private:
    void PutBitInFile(u32 n, bool value);
    u32 DataBytes() const;
    u8 LoadByte(u32 index);
    void ForgetByte() { mByteIndex = kNoByte; }
    // The first bit at or after `from`, or the last at or before it, whose value is `value`.
    u32 FindForward(u64 from, bool value);
    u32 FindBackward(u64 from, bool value);

    static constexpr u32 kNoByte = 0xFFFFFFFF;

    u16 mHeaderSize;
    u32 mCursor = 0;
    u32 mByteIndex = kNoByte;
    u8 mByte = 0;
};

}  // namespace kor
