#pragma once

#include "fields/fld_storage.h"
#include "storage/pages/segment_file.h"

namespace kor {

// The files of a BLOB, Text or Picture field. The data file holds one reference per record:
//
//   bytes 4 × (r - 1) .. 4 × r - 1   first segment of record r's chain, u32 in the file's
//                                    byte order; 0 = no value
//
// and the second file is the segment file that holds the chains. Only the segment file carries
// the field's ciphers; the reference file stays plain. There is no NULL-bit file, and only a
// Text field has an index: a reference of 0 is NULL.
class BLOBStorage : public FldStorage {
public:
    static constexpr u32 kReferenceSize = 4;

    using FldStorage::FldStorage;

    // The data file and the segment file are open.
    bool get_Exists() const override;
    // Cutting the file frees the chains of the live records beyond `slots` first; cutting to
    // nothing empties the segment file at once.
    void put_RecordCount(u32 slots) override;

    void InitDataFile() override;
    void RenameDataFile() override;
    void InitNullFile() override {}
    void RenameNullFile() override {}

    SegmentFile* get_SegmentFile() const noexcept { return static_cast<SegmentFile*>(mAuxFile.get()); }
    // The reference of a record; 0 for a slot beyond the file.
    u32 ReadReference(RecID rec) const;
    // Every reference of the slots 1 .. `slots`, read in one pass; slots beyond the file are 0.
    void ReadReferences(u32 slots, u32* into) const;

protected:
    ~BLOBStorage() override = default;

private:
    void InitSegmentFile();
};

}  // namespace kor
