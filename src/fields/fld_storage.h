#pragma once

#include "kor/field.h"
#include "kor/method.h"
#include "kor/storages.h"
#include "kshared/io/file.h"
#include "storage/bit_file.h"

namespace kor {

class I_Index;

// Grows whenever the flags of any field's storage may have changed: a storage made, or its flags
// set or cleared. What a table keeps of its fields' flags (which can refuse a value, which take
// part in index upkeep) holds while it stays the same.
u64 get_FieldFlagsEpoch() noexcept;
void NoteFieldFlagsChange() noexcept;

// The files behind one field and its flags word.
//
// The data file has no header: the slot of RecID r is the S bytes from (r - 1) × S, where S is
// the storage size of the field's value, and the file holds S × (record slots) bytes. The
// NULL-bit file keeps bit r set when record r is NULL. The index is named "index_<field ID>"
// and is registered with the database as long as the storage holds it.
//
// The storage makes, creates, opens, renames and sizes the files; the field's storage master
// reads and writes single values through the getters. It borrows its field and the table's
// record storage: the field owns the storage and the table outlives both.
class FldStorage : public Unknown_Imp<I_FldStorage> {
public:
    // Answered by `QueryInterface` with the object itself, which `Of` uses in place of a cast
    // through the class tree.
    static constexpr InterfaceID kOwnIID = 557;

    // The storage object behind `storage`, or null for one of another class.
    static FldStorage* Of(const I_FldStorage* storage) noexcept {
        return storage != nullptr
                   ? static_cast<FldStorage*>(const_cast<I_FldStorage*>(storage)->QueryInterface(kOwnIID))
                   : nullptr;
    }

    FldStorage(I_FieldEx* field, I_TableStorage* tableStorage, u16 flags);
    FldStorage(const FldStorage&) = delete;
    FldStorage& operator=(const FldStorage&) = delete;

    void* QueryInterface(InterfaceID iid) noexcept override;

    // I_Storage
    // True while the data file is open; a calculated field has none.
    bool get_Exists() const override;
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    u64 get_Size() const override;
    // Makes the files and sizes them for the table's record slots; a new index takes the
    // existing records.
    void Create() override;
    // An index that is missing is built again; one that cannot be opened is thrown out and
    // built when it is next asked for.
    void Open() override;
    // Lets go of every file object; the method stays.
    void Close() override;
    void Flush() override;
    // Deletes the files on disk and keeps the objects.
    void ThrowOut() override;

    // I_FldStorage
    smart_ptr<I_FieldEx> get_Field() const override { return mField; }
    u16* get_Flags() override { return &mFlags; }
    void SetFlags(u16 mask) override {
        mFlags |= mask;
        NoteFieldFlagsChange();
    }
    void ClearFlags(u16 mask) override {
        mFlags &= u16(~mask);
        NoteFieldFlagsChange();
    }
    u16 get_FieldPosition() const override;
    void DeleteFiles() override { ThrowOut(); }
    smart_ptr<I_LogicalFile> get_DataFile() const override { return mDataFile; }
    smart_ptr<I_LogicalFile> get_AuxFile() const override { return mAuxFile; }
    smart_ptr<FileOfBits> get_NullFile() const override { return mNullFile; }
    // Makes a NULL-bit file of the table's record slots with every bit clear: existing
    // records keep their values.
    void SetNullable() override;
    void ClearNullable() override;
    // While the table keeps its indexes and the field is indexed, a missing index is made and
    // filled when `create`.
    smart_ptr<I_Index> get_Index(bool create) override;
    // An index that cannot be filled is thrown out and the flag cleared before the failure
    // passes on.
    void SetIndexed() override;
    void ClearIndexed() override;
    // Builds the index again; never throws, and logs a failure.
    void Reindex() override;
    void SetUnique() override;
    void ClearUnique() override;
    void ThrowOutIndex() override;
    // Grows the data file with zeros, or cuts it, to `slots` slots; new records of a nullable
    // field are NULL. A data file already of that size leaves the NULL bits alone.
    void put_RecordCount(u32 slots) override;

    virtual void InitDataFile();
    virtual void RenameDataFile();
    // Takes over the files and the index of `other`, under this field's identity; `other`
    // keeps its references.
    virtual void AssignFiles(const smart_ptr<I_FldStorage>& other);
    virtual void InitNullFile();
    virtual void RenameNullFile();
    // A new index object over the same index file.
    virtual void ReopenIndex();
    // As Reindex, but whatever the flags say, and a failure passes on.
    virtual void RebuildIndex();
    virtual void InitIndex(bool create);
    virtual void RenameIndex() { Reindex(); }

    void put_DataFile(const smart_ptr<I_LogicalFile>& file) {
        NoteChange();
        mDataFile = file;
    }
    // The file objects without a counted copy, for the per-record moves of the masters.
    I_LogicalFile* get_DataFileObject() const noexcept { return mDataFile.get(); }
    FileOfBits* get_NullFileObject() const noexcept { return mNullFile.get(); }
    smart_ptr<I_Method> get_Method() const { return mMethod; }
    void put_Method(const smart_ptr<I_Method>& method) { mMethod = method; }
    I_TableStorage* get_TableStorage() const { return mTableStorage; }
    // The table storage goes with its database: a field that a host still holds after that
    // reaches no file through it again, and its searches say why.
    void ForgetTableStorage() {
        mTableStorage = nullptr;
        mLeftTable = true;
    }
    // Whether the table storage went with the database.
    bool get_LeftTable() const { return mLeftTable; }
    // Rises with every value written and every change of the files, so that a reader that keeps
    // values it read from them can tell whether they still hold.
    u64 get_ChangeCount() const noexcept { return mChanges; }
    void NoteChange() noexcept { ++mChanges; }

protected:
    ~FldStorage() override;

    bool HasFlag(u16 flag) const { return (mFlags & flag) != 0; }
    // The field's file of `kind` from the table storage, or null when there is none.
    smart_ptr<I_File> MakeFile(EFileKind kind, bool create) const;
    // Gives the file of `kind` the identity it has under the field's present ID; false for a
    // file that does not exist yet, whose object the caller makes again.
    bool RenameFile(const smart_ptr<I_LogicalFile>& file, EFileKind kind);
    // Creates the index file and enters every existing record. A fill that fails throws the
    // half-filled index out before the failure passes on, so that no search trusts it.
    void FillIndex();
    // Fills the new, empty index of a field of 32-bit integers from a sort of all its keys;
    // false, with the index untouched, for other fields and where a record holds NULL.
    bool FillIndexInBulk(const BitSet& records);

    I_TableStorage* mTableStorage;
    bool mLeftTable = false;
    I_FieldEx* mField;
    smart_ptr<I_LogicalFile> mDataFile;
    smart_ptr<I_LogicalFile> mAuxFile;
    smart_ptr<FileOfBits> mNullFile;
    smart_ptr<I_Index> mIndex;
    smart_ptr<I_Method> mMethod;
    u16 mFlags;
    u64 mChanges = 0;

private:
    void RegisterIndex();
    void UnregisterIndex(const smart_ptr<I_Index>& index);
    // Right after Create sized the files: every record holds zeros, or NULL, so the value of
    // the first record stands for all.
    void FillFromTableRecords();
};

}  // namespace kor
