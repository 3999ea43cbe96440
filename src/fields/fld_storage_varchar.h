#pragma once

#include "fields/fld_storage.h"

namespace kor {

class VarCharFile;

// The storage of VarChar and VarBinary fields: the data file is a VarChar page file, which
// keeps each record's bytes and no more, beside its reference file (kind 12, never
// encrypted). The NULL-bit file and the index are those of every field storage.
class VarCharStorage final : public FldStorage {
public:
    using FldStorage::FldStorage;

    bool get_Exists() const override;
    void Close() override;
    // The VarChar file gets n records (empty ones added, or the last ones cut); the NULL-bit
    // file is brought to n in any case.
    void put_RecordCount(u32 slots) override;
    void InitDataFile() override;
    void RenameDataFile() override;
    void InitIndex(bool create) override;
    void AssignFiles(const smart_ptr<I_FldStorage>& other) override;

    // Takes `file` and its reference file as the field's files, under the field's identity.
    void put_VarCharFile(const smart_ptr<VarCharFile>& file);
    VarCharFile* get_VarCharFile() const noexcept { return mVarCharFile; }

    // The bytes of a record, at most `maximum`; a record the file does not hold yet is empty.
    u32 ReadValue(RecID rec, void* buffer, u32 maximum);
    // Writes a record's bytes; a record past the file's end first gets the empty records
    // before it.
    u32 WriteValue(RecID rec, const void* buffer, u32 length);

private:
    ~VarCharStorage() override;

    VarCharFile* mVarCharFile = nullptr;  // the data file's object, borrowed from mDataFile
};

// The VarChar storage behind a field's storage, cast once for each storage object the field
// holds, so that a move of one record compares a pointer. It keeps the storage it cast, so no
// other object can take its address.
class VarCharStorageRef {
public:
    VarCharStorage* get(const smart_ptr<I_FldStorage>& storage) {
        if (storage.get() != mKey.get()) {
            mKey = storage;
            mStorage = dynamic_cast<VarCharStorage*>(storage.get());
        }
        return mStorage;
    }

private:
    smart_ptr<I_FldStorage> mKey;
    VarCharStorage* mStorage = nullptr;
};

}  // namespace kor
