#pragma once

#include "storage/logical_file.h"

namespace kor {

// One 32-bit lock word for each record slot of a table, without a header, in the machine's
// own byte order whatever the volume's (lock files never travel between machines):
//
//   word of record r at 4 × (r - 1)
//   bits 0-1 mode (0 free, 1 shared, 2 exclusive, 3 exclusive with shared locks)
//   bits 2-16 shared count, bits 17-31 owner of the exclusive lock (0 = none)
class Lock_File final : public LogicalFile_Imp {
public:
    static constexpr u32 kModeMask = 3;
    static constexpr u32 kCountShift = 2;
    static constexpr u32 kCountMax = 0x7FFF;
    static constexpr u32 kOwnerShift = 17;
    static constexpr u32 kOwnerMax = 0x7FFF;

    explicit Lock_File(I_File* file) : LogicalFile_Imp(file, kIterReadWrite) {}

    // Words past the end of the file read as 0.
    u32 ReadWord(RecID recID);
    void WriteWord(RecID recID, u32 word);

    static u32 ModeOf(u32 word) { return word & kModeMask; }
    static u32 CountOf(u32 word) { return (word >> kCountShift) & kCountMax; }
    static u32 OwnerOf(u32 word) { return word >> kOwnerShift; }
    static u32 MakeWord(u32 mode, u32 count, u32 owner) {
        return mode | (count << kCountShift) | (owner << kOwnerShift);
    }

private:
    static u64 Offset(RecID recID) { return u64(recID - 1) * 4; }
};

}  // namespace kor
