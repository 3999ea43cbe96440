#pragma once

#include "kor/encryptor.h"
#include "kor/storages.h"
#include "kor/table.h"
#include "kshared/base/exception.h"
#include "kshared/base/unknown.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "storage/pages/lock_file.h"

namespace kor {

class FileOfBits;

// The common base of the storages that keep a table's records in files. It knows the record
// counts, places every file of the table in the volume its kind belongs to, and runs each
// step of the life cycle over its own files and then over every user field's storage.
//
// The table owns the storage; the storage borrows the table.
class TableStorage_Imp : public Unknown_Imp<I_TableStorage> {
public:
    TableStorage_Imp(const TableStorage_Imp&) = delete;
    TableStorage_Imp& operator=(const TableStorage_Imp&) = delete;

    // I_Storage
    void Create() override;
    void Open() override;
    // The fields first, then the storage's own files; the counters go back to 0 and the lock
    // file, when there is one, is deleted: locks never outlive a session.
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // I_TableStorage
    u32 get_RecordCount() const override { return mRecordCount; }
    u32 get_PhysicalRecordCount() const override { return mPhysicalCount; }
    bool get_IsSystem() const override { return mTableKind == kTableSystem; }
    u32 get_TableKind() const override { return mTableKind; }
    EStorageType get_StorageType() const override;
    smart_ptr<I_Table> get_Table() const override;
    smart_ptr<I_File> MakeFile(EFileKind kind, u16 index, EStorageType storageType, bool forIndexes,
                               bool onExtraVolume) override;
    void KeepRange(u32, u32) override {}
    void KeepPositions(const smart_ptr<Set>&) override {}

protected:
    // A storage given kDefault takes its database's type when the database storage can be
    // reached now, and asks again at each call otherwise.
    TableStorage_Imp(I_TableEx* table, u32 tableKind, EStorageType storageType);

    virtual void CreateOwnFiles() = 0;
    virtual void OpenOwnFiles() = 0;
    virtual void CloseOwnFiles() = 0;
    virtual void FlushOwnFiles() = 0;
    virtual void ThrowOutOwnFiles() = 0;

    // Applies `step` to the storage of every user field that has one.
    template <class Step>
    void ForEachFieldStorage(Step step) const;
    // Grows or cuts every user field's files to `slots` record slots.
    void ResizeFieldStorages(u32 slots) const;
    // Called in a handler of `failure`: a file that a volume lacks (0x59502) is told as the
    // records of the table, or the values of `field`, that it held; anything else goes on as it is.
    [[noreturn]] void RethrowNamingTheOwner(const xException& failure, const String& field) const;

    I_TableEx* mTable;  // borrowed: the table owns the storage
    u32 mTableKind;
    EStorageType mStorageType;
    u32 mRecordCount = 0;
    u32 mPhysicalCount = 0;  // the highest RecID in use
    u64 mReserved = 0;       // kept as read, never interpreted
};

// The record storage of every persistent and temporary table: one bit for each record slot
// in a file of its own, after a header with the counts.
//
//   offset 0   u32  live records
//          4   u32  highest RecID in use
//          8   u64  reserved, kept as read
//         16        bit n for RecID n: byte 16 + (n - 1) / 8, mask 1 << (n - 1) % 8;
//                   1 live, 0 free
//
// The header values follow the byte order of the volume that holds the file. They reach the
// file at create, flush and close; in between the counts live here, so that an add writes one
// bit and nothing else.
//
// The live count equals the number of set bits and the highest RecID is the highest set bit,
// so deleting the last record cuts the bitmap and every field's files back to the record
// before it. Every clear bit below the highest RecID is a hole, and new records fill the
// holes lowest first.
class TableStorage_Separate final : public TableStorage_Imp {
public:
    static constexpr u16 kHeaderSize = 16;

    // Makes its files at once when the database's volumes can be reached.
    TableStorage_Separate(I_TableEx* table, u32 tableKind, EStorageType storageType);

    // I_Storage
    // A table defined in code makes its files first, so that it can tell whether they exist.
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    // The user fields' files and the bitmap.
    u64 get_Size() const override;

    // I_TableStorage
    void Truncate(RecID last) override;
    smart_ptr<Lock_File> get_LockFile(bool create) override;
    // A RecID that is live already is left alone.
    void AddRecord(RecID rec) override;
    // Every user field releases the record's value first. A RecID that is not live changes
    // nothing and answers 0.
    RecID RemoveRecord(RecID rec) override;
    RecID FirstRecord() override;
    RecID LastRecord() override;
    RecID NextRecord() override;
    RecID PrevRecord() override;
    RecID GoToRecord(RecID rec) override;
    bool IsRecordExists(RecID rec) const override;
    RecID GetFreeRecID() override;
    // Sized by the highest RecID; null while the bitmap holds no byte.
    smart_ptr<BitSet> SelectAllRecords() override;

    // The bitmap, null until the volumes can be reached.
    const smart_ptr<FileOfBits>& get_Bitmap() const { return mBitmap; }

    // The cipher pair of the bitmap's pages, kept for the file object that each open makes;
    // the pages are taken to be in the pair's form. Null ciphers leave them plain.
    void put_BitmapCiphers(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);
    // Rewrites the bitmap's stored pages, read with `decryptor`, under `encryptor`, and keeps
    // the pair.
    void RecodeBitmap(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor);

private:
    ~TableStorage_Separate() override;

    void CreateOwnFiles() override;
    void OpenOwnFiles() override;
    void CloseOwnFiles() override;
    void FlushOwnFiles() override;
    void ThrowOutOwnFiles() override;

    // Makes the bitmap object when its file can be had; nothing otherwise, to be tried again.
    void MakeOwnFiles();
    void LoadHeader();
    void SaveHeader();
    // The live records end at `last`: the bitmap and the field files keep `last` slots.
    void CutBackTo(RecID last);

    smart_ptr<FileOfBits> mBitmap;
    smart_ptr<I_Encryptor> mBitmapEncryptor;
    smart_ptr<I_Encryptor> mBitmapDecryptor;
    smart_ptr<Lock_File> mLockFile;
    // Every bit below it is set, so the search for a free slot starts here.
    RecID mLowestHole = 1;
    bool mHeaderDirty = false;  // the counts differ from the file's header
};

// A storage kind that keeps no records: its file slots are never filled, its tests answer
// false and its own-file steps do nothing.
class TableStorage_Solid final : public TableStorage_Imp {
public:
    explicit TableStorage_Solid(I_TableEx* table);

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    u64 get_Size() const override { return 0; }

    void Truncate(RecID) override {}
    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    void AddRecord(RecID) override {}
    RecID RemoveRecord(RecID) override { return 0; }
    RecID FirstRecord() override { return 0; }
    RecID LastRecord() override { return 0; }
    RecID NextRecord() override { return 0; }
    RecID PrevRecord() override { return 0; }
    RecID GoToRecord(RecID) override { return 0; }
    bool IsRecordExists(RecID) const override { return false; }
    RecID GetFreeRecID() override { return 1; }
    smart_ptr<BitSet> SelectAllRecords() override { return nullptr; }

private:
    ~TableStorage_Solid() override = default;

    void CreateOwnFiles() override;
    void OpenOwnFiles() override;
    void CloseOwnFiles() override;
    void FlushOwnFiles() override;
    void ThrowOutOwnFiles() override;

    smart_ptr<I_File> mRecordFile;  // never filled: no layout of a solid table is settled
};

// The record storage of a new table, or null for a kind that the join code makes itself. The
// solid kind takes neither the table kind nor the storage type.
smart_ptr<I_TableStorage> CreateTableStorage(I_TableEx* table, u32 tableKind, EStorageType storageType,
                                             ETableStorageKind storageKind);

}  // namespace kor
