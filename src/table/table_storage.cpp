#include "table/table_storage.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/io/file_ram.h"
#include "kshared/sets/bit_set.h"
#include "storage/bit_file.h"
#include "storage/file_ciphers.h"
#include "storage/logical_file.h"
#include "storage/pages/lock_file.h"
#include "storage/volume/volume.h"
#include "table/selection_storage.h"

namespace kor {

namespace {

struct SlotFileHeader {
    u32 recordCount;
    u32 physicalCount;
    u64 reserved;
};
static_assert(sizeof(SlotFileHeader) == TableStorage_Separate::kHeaderSize);

smart_ptr<I_DatabaseStorage> DatabaseStorageOf(const I_TableEx* table) {
    if (table == nullptr) return nullptr;
    smart_ptr<I_DatabaseEx> database = table->get_DatabaseEx();
    return database ? database->get_Storage() : nullptr;
}

// The volume slot that keeps a file of `kind`, and whether the index slot may answer the
// extra volume of a read-only database.
struct Placement {
    EVolumeSlot slot;
    bool forIndexes;
};

Placement PlaceFile(EFileKind kind, bool systemTable, bool temporary, bool forIndexes, bool onExtraVolume) {
    const bool indexFile = kind == kFileIndex || kind == kFileIndexSecond;
    if (kind == kFileLocks) return {kVolumeExtra, false};
    if (systemTable) return indexFile ? Placement{kVolumeIndexes, forIndexes} : Placement{kVolumeDescription, false};
    if (temporary || onExtraVolume) return {kVolumeExtra, false};
    if (indexFile) return {kVolumeIndexes, forIndexes};
    if (kind == kFileSegments) return {kVolumeBlobs, false};
    return {kVolumeData, false};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TableStorage_Imp

TableStorage_Imp::TableStorage_Imp(I_TableEx* table, u32 tableKind, EStorageType storageType)
    : mTable(table), mTableKind(tableKind), mStorageType(storageType) {
    if (mStorageType == kStorageDefault) {
        if (smart_ptr<I_DatabaseStorage> storage = DatabaseStorageOf(mTable)) mStorageType = storage->get_StorageType();
    }
}

template <class Step>
void TableStorage_Imp::ForEachFieldStorage(Step step) const {
    if (mTable == nullptr) return;
    const u16 count = mTable->get_FieldCount();
    for (u16 position = 1; position <= count; ++position) {
        smart_ptr<I_FieldEx> field = mTable->get_FieldEx(position);
        if (!field) continue;
        if (smart_ptr<I_FldStorage> storage = field->get_Storage()) step(*storage);
    }
}

void TableStorage_Imp::ResizeFieldStorages(u32 slots) const {
    ForEachFieldStorage([slots](I_FldStorage& storage) { storage.put_RecordCount(slots); });
}

void TableStorage_Imp::Create() {
    CreateOwnFiles();
    ForEachFieldStorage([](I_FldStorage& storage) { storage.Create(); });
}

void TableStorage_Imp::Open() {
    try {
        OpenOwnFiles();
    } catch (const xException& failure) {
        RethrowNamingTheOwner(failure, String());
    }
    const u16 count = mTable != nullptr ? mTable->get_FieldCount() : 0;
    for (u16 position = 1; position <= count; ++position) {
        const smart_ptr<I_FieldEx> field = mTable->get_FieldEx(position);
        const smart_ptr<I_FldStorage> storage = field ? field->get_Storage() : nullptr;
        if (!storage) continue;
        try {
            storage->Open();
        } catch (const xException& failure) {
            RethrowNamingTheOwner(failure, field->get_Name());
        }
    }
}

void TableStorage_Imp::RethrowNamingTheOwner(const xException& failure, const String& field) const {
    if (failure.get_ErrorCode() != err::kFileNotFound || mTable == nullptr) throw;
    const String owner = field.isEmpty()
                             ? String(u"the records of table \"") + mTable->get_Name() + u"\""
                             : String(u"the values of field \"") + mTable->get_Name() + u"." + field + u"\"";
    const UChar* volume = failure.get_Text(1);
    throw xOSFileError(err::kFileNotFound, volume != nullptr ? String(volume) : String(),
                       String(u" It lacks ") + owner +
                           u": the database's files are damaged or do not belong together; restore them from one "
                           u"backup.");
}

void TableStorage_Imp::Flush() {
    FlushOwnFiles();
    ForEachFieldStorage([](I_FldStorage& storage) { storage.Flush(); });
}

void TableStorage_Imp::Close() {
    ForEachFieldStorage([](I_FldStorage& storage) { storage.Close(); });
    CloseOwnFiles();
    mRecordCount = 0;
    mPhysicalCount = 0;
    mReserved = 0;
    if (smart_ptr<Lock_File> locks = get_LockFile(false)) {
        if (locks->get_IsOpen()) locks->Close();
        locks->ThrowOut();
    }
}

// Every file goes even when the disk refuses one of them; the first refusal is reported.
void TableStorage_Imp::ThrowOut() {
    std::exception_ptr failure;
    ForEachFieldStorage([&failure](I_FldStorage& storage) {
        try {
            storage.ThrowOut();
        } catch (const xException&) {
            if (!failure) failure = std::current_exception();
        }
    });
    ThrowOutOwnFiles();
    if (failure) std::rethrow_exception(failure);
}

EStorageType TableStorage_Imp::get_StorageType() const {
    if (mStorageType != kStorageDefault) return mStorageType;
    smart_ptr<I_DatabaseStorage> storage = DatabaseStorageOf(mTable);
    const EStorageType type = storage ? storage->get_StorageType() : kStorageDisk;
    return type == kStorageDefault ? kStorageDisk : type;
}

smart_ptr<I_Table> TableStorage_Imp::get_Table() const { return smart_ptr<I_Table>(mTable); }

smart_ptr<I_File> TableStorage_Imp::MakeFile(EFileKind kind, u16 index, EStorageType storageType, bool forIndexes,
                                             bool onExtraVolume) {
    if (storageType == kStorageDefault) storageType = get_StorageType();
    if (storageType == kStorageRAM) return smart_ptr<I_File>(new File_RAM());
    if (mTable == nullptr) return nullptr;
    smart_ptr<I_DatabaseStorage> storage = DatabaseStorageOf(mTable);
    if (!storage) return nullptr;
    const Placement place =
        PlaceFile(kind, mTableKind == kTableSystem, mTable->get_IsTemporary(), forIndexes, onExtraVolume);
    smart_ptr<I_Volume> volume = storage->get_Volume(place.slot, place.forIndexes);
    if (!volume) return nullptr;
    return volume->CreateEmbeddedFile(EmbeddedFileKey(mTable->get_ID(), kind, index));
}

// ---------------------------------------------------------------------------------------------
// TableStorage_Separate

TableStorage_Separate::TableStorage_Separate(I_TableEx* table, u32 tableKind, EStorageType storageType)
    : TableStorage_Imp(table, tableKind, storageType) {
    MakeOwnFiles();
}

TableStorage_Separate::~TableStorage_Separate() = default;

void TableStorage_Separate::MakeOwnFiles() {
    if (mBitmap) return;
    smart_ptr<I_File> file = MakeFile(kFileData, 0, kStorageDefault, false, false);
    if (!file) return;
    if (mBitmapEncryptor || mBitmapDecryptor)
        AttachCiphers(file.get(), mBitmapEncryptor.get(), mBitmapDecryptor.get(), true);
    mBitmap = new FileOfBits(file.get(), kIterReadWrite, kHeaderSize);
}

void TableStorage_Separate::put_BitmapCiphers(const smart_ptr<I_Encryptor>& encryptor,
                                              const smart_ptr<I_Encryptor>& decryptor) {
    mBitmapEncryptor = encryptor;
    mBitmapDecryptor = decryptor;
    if (mBitmap) AttachCiphers(mBitmap->get_File().get(), encryptor.get(), decryptor.get(), true);
}

void TableStorage_Separate::RecodeBitmap(const smart_ptr<I_Encryptor>& encryptor,
                                         const smart_ptr<I_Encryptor>& decryptor) {
    mBitmapEncryptor = encryptor;
    mBitmapDecryptor = decryptor;
    // A closed storage keeps its pages too.
    MakeOwnFiles();
    if (!mBitmap) return;
    // The header goes down first, in the form of the pages around it.
    if (mHeaderDirty && mBitmap->get_IsOpen()) SaveHeader();
    RecodePages(*mBitmap, encryptor.get(), decryptor.get());
}

bool TableStorage_Separate::get_Exists() const {
    if (mTable != nullptr && mTable->get_IsStatic()) const_cast<TableStorage_Separate*>(this)->MakeOwnFiles();
    return mBitmap && mBitmap->get_Exists();
}

bool TableStorage_Separate::get_IsOpen() const { return mBitmap && mBitmap->get_IsOpen(); }

bool TableStorage_Separate::get_IsReadOnly() const { return mBitmap && mBitmap->get_IsReadOnly(); }

u64 TableStorage_Separate::get_Size() const {
    u64 size = mBitmap ? mBitmap->get_Size() : 0;
    if (mTable == nullptr) return size;
    const u16 count = mTable->get_FieldCount();
    for (u16 position = 1; position <= count; ++position)
        if (smart_ptr<I_FieldEx> field = mTable->get_FieldEx(position)) size += field->get_StorageSize();
    return size;
}

void TableStorage_Separate::CreateOwnFiles() {
    MakeOwnFiles();
    if (!mBitmap) return;
    mBitmap->Create();
    mRecordCount = 0;
    mPhysicalCount = 0;
    mReserved = 0;
    mLowestHole = 1;
    SaveHeader();
}

void TableStorage_Separate::OpenOwnFiles() {
    MakeOwnFiles();
    if (!mBitmap) return;
    mBitmap->Open();
    LoadHeader();
    mLowestHole = 1;
    mHeaderDirty = false;
}

void TableStorage_Separate::CloseOwnFiles() {
    if (!mBitmap) return;
    if (mHeaderDirty && mBitmap->get_IsOpen()) SaveHeader();
    mBitmap->Close();
    mBitmap = nullptr;
}

void TableStorage_Separate::FlushOwnFiles() {
    if (!mBitmap) return;
    if (mHeaderDirty) SaveHeader();
    mBitmap->Flush();
}

void TableStorage_Separate::ThrowOutOwnFiles() {
    if (!mBitmap) return;
    mHeaderDirty = false;
    if (mBitmap->get_IsOpen()) mBitmap->Close();
    mBitmap->ThrowOut();
}

// The header is read and written in place, away from the bit cursor, which keeps its byte.
void TableStorage_Separate::LoadHeader() {
    SlotFileHeader header{};
    const u64 length = mBitmap->get_Length();
    if (length >= kHeaderSize) mBitmap->Read(&header, 0, kHeaderSize);
    if (mBitmap->get_IsSwapped()) {
        header.recordCount = ReversedBytes(header.recordCount);
        header.physicalCount = ReversedBytes(header.physicalCount);
        header.reserved = ReversedBytes(header.reserved);
    }
    if (length < kHeaderSize || header.physicalCount > mBitmap->get_BitCount() ||
        header.recordCount > header.physicalCount) {
        throw xInternalError(err::kInvalidParameter,
                             "The record-slot file of a table is damaged: its header "
                             "counts more records than the file holds");
    }
    mRecordCount = header.recordCount;
    mPhysicalCount = header.physicalCount;
    mReserved = header.reserved;
}

void TableStorage_Separate::SaveHeader() {
    SlotFileHeader header{mRecordCount, mPhysicalCount, mReserved};
    if (mBitmap->get_IsSwapped()) {
        header.recordCount = ReversedBytes(header.recordCount);
        header.physicalCount = ReversedBytes(header.physicalCount);
        header.reserved = ReversedBytes(header.reserved);
    }
    mBitmap->Write(&header, 0, kHeaderSize);
    mHeaderDirty = false;
}

RecID TableStorage_Separate::GetFreeRecID() {
    if (mRecordCount == mPhysicalCount || !mBitmap) return mPhysicalCount + 1;
    const RecID hole = mBitmap->NextClearBit(mLowestHole);
    // The counts promise a hole below the highest RecID; a bitmap that has none is appended to.
    if (hole == 0 || hole > mPhysicalCount) return mPhysicalCount + 1;
    mLowestHole = hole;
    return hole;
}

void TableStorage_Separate::AddRecord(RecID rec) {
    if (rec == 0 || !mBitmap || mBitmap->TestBit(rec)) return;
    mBitmap->put_Bit(rec, true);
    ++mRecordCount;
    mPhysicalCount = std::max(mPhysicalCount, rec);
    if (rec == mLowestHole) mLowestHole = rec + 1;
    mHeaderDirty = true;
}

RecID TableStorage_Separate::RemoveRecord(RecID rec) {
    if (mRecordCount == 0 || !mBitmap || !mBitmap->TestBit(rec)) return 0;
    if (mTable != nullptr) {
        const u16 count = mTable->get_FieldCount();
        for (u16 position = 1; position <= count; ++position)
            if (smart_ptr<I_FieldEx> field = mTable->get_FieldEx(position)) field->DeleteRecordValue(rec);
    }
    mBitmap->put_Bit(rec, false);
    --mRecordCount;
    mLowestHole = std::min(mLowestHole, rec);

    RecID answer;
    if (mRecordCount == 0 || rec == mPhysicalCount) {
        mBitmap->SeekBit(rec);
        const RecID previous = mBitmap->PrevSetBit();
        CutBackTo(previous);
        answer = previous;
    } else {
        mBitmap->SeekBit(rec);
        answer = mBitmap->NextSetBit();
    }
    mHeaderDirty = true;
    return answer;
}

void TableStorage_Separate::CutBackTo(RecID last) {
    ResizeFieldStorages(last);
    mBitmap->Resize(last, false);
    mPhysicalCount = last;
    mLowestHole = std::min(mLowestHole, last + 1);
}

void TableStorage_Separate::Truncate(RecID last) {
    if (mPhysicalCount == 0 || last > mPhysicalCount || !mBitmap) return;
    mBitmap->Resize(last, false);
    if (last > 0) {
        mPhysicalCount = mBitmap->LastSetBit();
        smart_ptr<BitSet> bits = mBitmap->ToBitSet();
        mRecordCount = bits ? bits->get_Bits_1_Count() : 0;
    } else {
        mPhysicalCount = 0;
        mRecordCount = 0;
    }
    mLowestHole = 1;
    mHeaderDirty = true;
    ResizeFieldStorages(mPhysicalCount);
}

smart_ptr<Lock_File> TableStorage_Separate::get_LockFile(bool create) {
    if (create && !mLockFile) {
        smart_ptr<I_File> file = MakeFile(kFileLocks, 0, kStorageDefault, false, false);
        if (file) mLockFile = new Lock_File(file.get());
    }
    return mLockFile;
}

RecID TableStorage_Separate::FirstRecord() { return mBitmap ? mBitmap->FirstSetBit() : 0; }

RecID TableStorage_Separate::LastRecord() { return mBitmap ? mBitmap->LastSetBit() : 0; }

RecID TableStorage_Separate::NextRecord() { return mBitmap ? mBitmap->NextSetBit() : 0; }

RecID TableStorage_Separate::PrevRecord() { return mBitmap ? mBitmap->PrevSetBit() : 0; }

RecID TableStorage_Separate::GoToRecord(RecID rec) {
    if (!mBitmap || !mBitmap->TestBit(rec)) return 0;
    mBitmap->SeekBit(rec);
    return rec;
}

bool TableStorage_Separate::IsRecordExists(RecID rec) const {
    return mBitmap && rec <= mPhysicalCount && mBitmap->TestBit(rec);
}

smart_ptr<BitSet> TableStorage_Separate::SelectAllRecords() {
    if (!mBitmap) return nullptr;
    // Without a free slot every bit is set: the set is written whole, and the bitmap not read.
    if (mRecordCount == mPhysicalCount && mPhysicalCount != 0 && mBitmap->get_IsOpen())
        return smart_ptr<BitSet>(new BitSet_01(true, mPhysicalCount));
    // An open slot file cut back to its header (the last record gone, or a file found that way)
    // holds no bits; its table still answers a set, an empty one.
    smart_ptr<BitSet> records = mBitmap->ToBitSet();
    if (!records && mBitmap->get_IsOpen()) records = new BitSet;
    if (!records) return nullptr;
    records->put_MaxValue(mPhysicalCount);
    return records;
}

// ---------------------------------------------------------------------------------------------
// TableStorage_Solid

TableStorage_Solid::TableStorage_Solid(I_TableEx* table) : TableStorage_Imp(table, kTablePersistent, kStorageDefault) {}

bool TableStorage_Solid::get_Exists() const { return mRecordFile && mRecordFile->get_Exists(); }

bool TableStorage_Solid::get_IsOpen() const { return mRecordFile && mRecordFile->get_IsOpen(); }

bool TableStorage_Solid::get_IsReadOnly() const { return mRecordFile && mRecordFile->get_IsReadOnly(); }

void TableStorage_Solid::CreateOwnFiles() {
    if (mRecordFile) mRecordFile->Create();
}

void TableStorage_Solid::OpenOwnFiles() {
    if (mRecordFile) mRecordFile->Open();
}

void TableStorage_Solid::CloseOwnFiles() {
    if (mRecordFile) mRecordFile->Close();
}

void TableStorage_Solid::FlushOwnFiles() {
    if (mRecordFile) mRecordFile->Flush();
}

void TableStorage_Solid::ThrowOutOwnFiles() {
    if (mRecordFile) mRecordFile->ThrowOut();
}

// ---------------------------------------------------------------------------------------------

smart_ptr<I_TableStorage> CreateTableStorage(I_TableEx* table, u32 tableKind, EStorageType storageType,
                                             ETableStorageKind storageKind) {
    switch (storageKind) {
        case kTableStorageSeparate:
            return smart_ptr<I_TableStorage>(new TableStorage_Separate(table, tableKind, storageType));
        case kTableStorageSolid:
            return smart_ptr<I_TableStorage>(new TableStorage_Solid(table));
        case kTableStorageBitSet:
            return smart_ptr<I_TableStorage>(new TableStorage_BitSet(table));
        case kTableStorageArraySet:
            return smart_ptr<I_TableStorage>(new TableStorage_ArraySet(table));
        default:
            return nullptr;
    }
}

}  // namespace kor
