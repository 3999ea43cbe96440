#pragma once

#include "fields/fld_storage.h"

namespace kor {

// The storage of a Boolean column: its data file is a bit file with no header, bit r for
// record r, a set bit for true.
//
//   record r: byte (r - 1) / 8, mask 1 << (r - 1) % 8
//
// The file is sized like any data file, one byte (the value's storage size) per record slot,
// of which only the first eighth holds bits. The column is never indexed: no index object is
// made, whatever the flags say. The NULL-bit file is the common one.
class FldStorage_Bool final : public FldStorage {
public:
    using FldStorage::FldStorage;

    void Close() override;

    void InitDataFile() override;
    void InitIndex(bool) override {}

    // The data file as a bit file, without a counted copy; null while it is closed, for a
    // calculated column, and when the data file has been replaced by one of another kind.
    FileOfBits* get_BitFile() const noexcept {
        return mDataFile && mDataFile.get() == static_cast<I_LogicalFile*>(mBits.get()) ? mBits.get() : nullptr;
    }

    // Rewrites a data file of one byte per record, any byte but 0 meaning true, as a bit file:
    // record i is the byte at offset i - 1. The bits are written into a new file under the
    // field's ciphers, which then takes the data file's identity; the old file is deleted.
    // A failure before the old file goes leaves it as it was.
    void ConvertByteFile();

private:
    // The object behind mDataFile while that is the bit file; held so that the address
    // comparison in get_BitFile can never meet a new object at an old address.
    smart_ptr<FileOfBits> mBits;
};

}  // namespace kor
