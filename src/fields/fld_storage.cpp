#include "fields/fld_storage.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "fields/number_column.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/index.h"
#include "index/index_kinds.h"
#include "index/maps/map_set.h"
#include "index/string/string_index.h"
#include "index/styles/index_style.h"
#include "kor/database.h"
#include "kor/engine.h"
#include "kor/table.h"
#include "kshared/sets/bit_set.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/volume.h"

namespace kor {

namespace {

void CloseIfOpen(I_Storage* storage) {
    if (storage != nullptr && storage->get_IsOpen()) storage->Close();
}

u64 SizeOf(const I_Storage* storage) { return storage != nullptr ? storage->get_Size() : 0; }

// The engine runs on its caller's thread: one plain counter serves the process.
u64 gFieldFlagsEpoch = 1;

}  // namespace

u64 get_FieldFlagsEpoch() noexcept { return gFieldFlagsEpoch; }

void NoteFieldFlagsChange() noexcept { ++gFieldFlagsEpoch; }

FldStorage::FldStorage(I_FieldEx* field, I_TableStorage* tableStorage, u16 flags)
    : mTableStorage(tableStorage), mField(field), mFlags(flags) {
    NoteFieldFlagsChange();
}

FldStorage::~FldStorage() {
    mMethod = nullptr;
    mIndex = nullptr;
    mNullFile = nullptr;
    mAuxFile = nullptr;
    mDataFile = nullptr;
}

void* FldStorage::QueryInterface(InterfaceID iid) noexcept {
    if (iid == kOwnIID) return this;
    if (iid == I_Storage::kIID) return static_cast<I_Storage*>(this);
    return Unknown_Imp<I_FldStorage>::QueryInterface(iid);
}

bool FldStorage::get_Exists() const { return mDataFile && mDataFile->get_IsOpen(); }

u64 FldStorage::get_Size() const {
    return SizeOf(mDataFile.get()) + SizeOf(mAuxFile.get()) + SizeOf(mNullFile.get()) + SizeOf(mIndex.get());
}

u16 FldStorage::get_FieldPosition() const {
    smart_ptr<I_Record> record = mField->get_Record();
    return record ? record->IndexOf(mField) : 0;
}

// Making the file objects.

smart_ptr<I_File> FldStorage::MakeFile(EFileKind kind, bool create) const {
    if (mTableStorage == nullptr) return nullptr;
    return mTableStorage->MakeFile(kind, mField->get_ID(), kStorageDefault, create, HasFlag(kFieldTempVolume));
}

void FldStorage::InitDataFile() {
    if (mDataFile || HasFlag(kFieldMethod)) return;
    smart_ptr<I_File> file = MakeFile(kFileData, false);
    if (!file) return;
    mField->AttachEncryption(file.get());
    mDataFile = CreateLogicalFile(file.get());
}

void FldStorage::InitNullFile() {
    if (mNullFile || !HasFlag(kFieldNullable)) return;
    smart_ptr<I_File> file = MakeFile(kFileNullBits, false);
    if (file) mNullFile = new FileOfBits(file.get(), kIterReadWrite, 0);
}

void FldStorage::InitIndex(bool create) {
    if (mIndex || !HasFlag(kFieldIndexed) || mTableStorage == nullptr) return;
    smart_ptr<I_IndexStyle> style = mField->get_IndexStyle();
    smart_ptr<I_File> file = MakeFile(kFileIndex, create);
    if (!file) return;
    mField->AttachEncryption(file.get());
    auto* localizable = static_cast<I_Localizable*>(mField->QueryInterface(I_Localizable::kIID));
    I_Converter* converter = localizable != nullptr ? localizable->get_StorageConverter() : nullptr;
    String name("index_");
    name.addUInt(mField->get_ID());
    const EIndexKind kind = mField->get_IndexKind();
    smart_ptr<I_Value> key = mField->get_Value();
    mIndex = style && kind >= EIndexKind::kString
                 ? CreateStringIndex(u32(kind), *key, file.get(), name, style.get(), converter)
                 : CreateIndex(kind, *key, file.get(), name, converter);
    if (!mIndex)
        throw xInternalError(err::kInvalidParameter, "No index of the field's kind in FldStorage::InitIndex()");
    RegisterIndex();
}

void FldStorage::RegisterIndex() {
    smart_ptr<I_TableEx> table = mField->get_TableEx();
    smart_ptr<I_DatabaseEx> database = table ? table->get_DatabaseEx() : nullptr;
    if (database) database->RegisterIndex(mIndex);
}

void FldStorage::UnregisterIndex(const smart_ptr<I_Index>& index) {
    smart_ptr<I_TableEx> table = mField->get_TableEx();
    smart_ptr<I_DatabaseEx> database = table ? table->get_DatabaseEx() : nullptr;
    if (database) database->UnregisterIndex(index);
}

// The life cycle.

void FldStorage::Create() {
    NoteChange();
    mField->PrepareStorage(true);
    if (mDataFile) mDataFile->Create();
    if (mAuxFile) mAuxFile->Create();
    if (mNullFile) mNullFile->Create();
    if (mIndex) mIndex->Create();
    const u32 slots = mTableStorage != nullptr ? mTableStorage->get_PhysicalRecordCount() : 0;
    if (slots == 0) return;
    if (mDataFile) {
        put_RecordCount(slots);
        if (mIndex) FillFromTableRecords();
    } else if (mMethod && mIndex) {
        FillIndex();
    }
}

void FldStorage::FillFromTableRecords() {
    smart_ptr<I_Table> table = mField->get_Table();
    if (!table || table->get_RecordCount() == 0) return;
    smart_ptr<BitSet> records = table->SelectAllRecords();
    if (!records) return;
    const RecID first = records->FindNext_1_Bit(1);
    if (first == 0) return;
    try {
        smart_ptr<I_Value> value = mField->get_Value()->Clone(true);
        mField->ReadRecValue(first, value);
        records->ForEach_1_Bit([&](RecID rec) { mIndex->Insert(value.get(), rec); });
    } catch (...) {
        ThrowOutIndex();
        throw;
    }
}

void FldStorage::Open() {
    NoteChange();
    mField->PrepareStorage(false);
    if (mDataFile) mDataFile->Open();
    if (mAuxFile) mAuxFile->Open();
    if (mNullFile) mNullFile->Open();
    if (!mIndex) return;
    if (!mIndex->get_Exists()) {
        Reindex();
        return;
    }
    try {
        if (!mIndex->get_IsOpen()) {
            mIndex->Open();
            mIndex->OpenValueMap();
        }
    } catch (...) {
        // An index that does not open is only a loss of speed: it is built again on demand.
        try {
            ThrowOutIndex();
        } catch (...) {
            // The index file is beyond use either way; dropping the object is all that is left.
            mIndex = nullptr;
        }
    }
}

void FldStorage::Close() {
    NoteChange();
    for (I_Storage* file : {static_cast<I_Storage*>(mDataFile.get()), static_cast<I_Storage*>(mAuxFile.get()),
                            static_cast<I_Storage*>(mNullFile.get())})
        CloseIfOpen(file);
    mDataFile = nullptr;
    mAuxFile = nullptr;
    mNullFile = nullptr;
    if (mIndex) {
        smart_ptr<I_Index> index = std::move(mIndex);
        CloseIfOpen(index.get());
        UnregisterIndex(index);
    }
}

void FldStorage::Flush() {
    if (mDataFile) mDataFile->Flush();
    if (mAuxFile) mAuxFile->Flush();
    if (mNullFile) mNullFile->Flush();
    if (mIndex) mIndex->Flush();
}

// Every file goes even when the disk refuses one of them; the first refusal is reported.
void FldStorage::ThrowOut() {
    NoteChange();
    std::exception_ptr failure;
    try {
        ThrowOutIndex();
    } catch (const xException&) {
        failure = std::current_exception();
    }
    for (I_Storage* file : {static_cast<I_Storage*>(mDataFile.get()), static_cast<I_Storage*>(mAuxFile.get()),
                            static_cast<I_Storage*>(mNullFile.get())}) {
        if (file == nullptr) continue;
        try {
            CloseIfOpen(file);
            file->ThrowOut();
        } catch (const xException&) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// Sizes.

void FldStorage::put_RecordCount(u32 slots) {
    NoteChange();
    if (mDataFile) {
        const u64 current = mDataFile->get_Length();
        const u64 wanted = u64(mField->get_Value()->get_StorageSize()) * slots;
        if (wanted == current) return;
        if (wanted > current) {
            // Fill takes at most 4 GiB - 1 at a time.
            constexpr u64 kStep = u64(1) << 30;
            for (u64 at = current; at < wanted; at += kStep)
                mDataFile->Fill(at, u32(std::min(kStep, wanted - at)), false);
        } else {
            mDataFile->put_Length(wanted, true);
        }
    }
    if (mNullFile) mNullFile->Resize(slots, true);
}

// NULL bits.

void FldStorage::SetNullable() {
    NoteChange();
    SetFlags(kFieldNullable);
    InitNullFile();
    if (!mNullFile) return;
    if (mTableStorage->get_Exists()) mNullFile->Create();
    const u32 slots = mTableStorage->get_PhysicalRecordCount();
    if (slots > 0) mNullFile->Resize(slots, false);
}

void FldStorage::ClearNullable() {
    NoteChange();
    ClearFlags(kFieldNullable);
    if (!mNullFile) return;
    // The member goes first: a file whose throw-out failed has forgotten its record, and
    // thrown out again it would look its key up and could find another field's file there.
    const smart_ptr<FileOfBits> file = std::move(mNullFile);
    CloseIfOpen(file.get());
    file->ThrowOut();
    ThrowOutIndex();
}

// The index.

void FldStorage::FillIndex() {
    try {
        mIndex->Create();
        smart_ptr<I_Table> table = mField->get_Table();
        if (table && table->get_RecordCount() != 0) {
            smart_ptr<BitSet> records = table->SelectAllRecords();
            if (records && !FillIndexInBulk(*records)) {
                smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
                records->ForEach_1_Bit([&](RecID rec) {
                    mField->ReadRecValue(rec, value);
                    mIndex->Insert(value.get(), rec);
                });
            }
        }
        mIndex->Flush();
    } catch (const xException& failure) {
        ThrowOutIndex();
        if (failure.get_ErrorCode() != err::kDuplicateKey) throw;
        // The pages know no field: what the user can look at is the field and its records.
        const smart_ptr<I_Table> table = mField->get_Table();
        const String name = table ? table->get_Name() + u"." + mField->get_Name() : mField->get_Name();
        throw xIndexError(err::kDuplicateKey, String(u" Field \"") + name +
                                                  u"\" holds one value in several records, so its unique index "
                                                  u"cannot be built; change or delete all but one of them, or drop "
                                                  u"its UNIQUE.");
    } catch (...) {
        ThrowOutIndex();
        throw;
    }
}

bool FldStorage::FillIndexInBulk(const BitSet& records) {
    // Keys of 32 bits without NULLs are sorted in memory and written page after page, in time
    // linear in the pages after the sort, instead of one descent of the index for each record.
    auto* index = dynamic_cast<Index_Imp*>(mIndex.get());
    const smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    const VALUE_CATEGORY category = value->get_Category();
    if (index == nullptr || value->get_ByteLength() != 4 ||
        (category != kCategorySigned && category != kCategoryUnsigned))
        return false;
    const u32 count = records.get_Count();
    smart_ptr<MapSet> sorted = new MapSet(count);
    sorted->FillRecIDs(records);
    MapSet::Pair* pairs = sorted->get_Pairs();
    // Signed keys are biased so that they sort as unsigned numbers.
    const u32 bias = category == kCategorySigned ? 0x80000000u : 0;
    u32 keys = 0;
    const RecID last = count != 0 ? records.FindPrev_1_Bit(records.get_MaxValue()) : 0;
    if (const std::optional<NumberColumn> column = NumberColumn::Of(*mField);
        column && column->get_Kind() != NumberColumn::EKind::kReal && column->Covers(last)) {
        // The values come a run of records at a time; NULL records are not visited.
        if (column->get_Kind() == NumberColumn::EKind::kSigned)
            column->ForEach<i64>(records, [&](u32 position, i64 key) {
                pairs[position].key = static_cast<u32>(key) ^ bias;
                ++keys;
            });
        else
            column->ForEach<u64>(records, [&](u32 position, u64 key) {
                pairs[position].key = static_cast<u32>(key) ^ bias;
                ++keys;
            });
    } else {
        // Record by record, where a record that cannot be read fails the fill.
        for (u32 i = 0; i < count; ++i) {
            mField->ReadRecValue(pairs[i].recID, value);
            if (value->get_IsNull()) break;
            pairs[i].key = category == kCategorySigned ? static_cast<u32>(value->get_Long()) ^ bias
                                                       : static_cast<u32>(value->get_ULLong());
            ++keys;
        }
    }
    if (keys != count) return false;
    // Records of one key stay in RecID order, as the one-by-one inserts leave them.
    sorted->SortByKey(kSortAscending);
    index->BuildFromMapSet(*sorted);
    return true;
}

smart_ptr<I_Index> FldStorage::get_Index(bool create) {
    if (!mIndex && create && HasFlag(kFieldIndexed)) {
        smart_ptr<I_Table> table = mField->get_Table();
        if (table && table->get_IndexMaintenance()) {
            InitIndex(false);
            if (mIndex) FillIndex();
        }
    }
    return mIndex;
}

void FldStorage::SetIndexed() {
    if (mIndex) return;
    SetFlags(kFieldIndexed);
    try {
        InitIndex(true);
        if (mIndex) FillIndex();
    } catch (...) {
        ClearIndexed();
        throw;
    }
}

void FldStorage::ClearIndexed() {
    ClearFlags(kFieldIndexed);
    ThrowOutIndex();
}

void FldStorage::Reindex() {
    if (!HasFlag(kFieldIndexed)) return;
    try {
        LogWarning("Reindex of", mField->get_Name().c_str(), true);
        RebuildIndex();
    } catch (...) {
        // Reindex runs on the way to other work (opening, switching indexing on); without an
        // index the field still answers every search by its values.
        LogWarning("Unexpected Exception on Reindex of", mField->get_Name().c_str(), true);
    }
}

void FldStorage::RebuildIndex() {
    ThrowOutIndex();
    InitIndex(false);
    if (mIndex) FillIndex();
}

void FldStorage::SetUnique() {
    SetFlags(kFieldIndexed | kFieldUnique);
    if (mIndex && mIndex->get_IsUnique()) return;
    RebuildIndex();
}

void FldStorage::ClearUnique() {
    ClearFlags(kFieldUnique);
    if (mIndex && mIndex->get_IsUnique()) RebuildIndex();
}

void FldStorage::ThrowOutIndex() {
    if (!mIndex) return;
    // The member goes first: whatever fails below, no search finds the index again.
    smart_ptr<I_Index> index = std::move(mIndex);
    UnregisterIndex(index);
    index->ThrowOutValueMap();
    try {
        CloseIfOpen(index.get());
    } catch (const xException&) {
        // What the index could not write goes with its file; a stale file would be read again.
    }
    index->ThrowOut();
}

void FldStorage::ReopenIndex() {
    if (!mIndex) return;
    const bool wasOpen = mIndex->get_IsOpen();
    if (wasOpen) mIndex->Close();
    // The member must be empty for InitIndex to make the new object.
    const smart_ptr<I_Index> old = std::move(mIndex);
    UnregisterIndex(old);
    InitIndex(false);
    if (wasOpen && mIndex) mIndex->Open();
}

// Identity.

bool FldStorage::RenameFile(const smart_ptr<I_LogicalFile>& file, EFileKind kind) {
    smart_ptr<I_File> under = file->get_File();
    auto* embedded = static_cast<I_File_Embedded*>(under->QueryInterface(I_File_Embedded::kIID));
    // A file of a table kept in memory has no identity to change.
    if (embedded == nullptr) return true;
    // A file not made yet is found again under the new identity when it is made.
    if (!file->get_Exists()) return false;
    const u64 key = EmbeddedFileKey(mTableStorage->get_Table()->get_ID(), kind, mField->get_ID());
    if (embedded->get_Key() == key) return true;
    const bool wasOpen = file->get_IsOpen();
    // A write that fails leaves the file open, under its old identity.
    if (wasOpen) file->Flush();
    if (wasOpen) file->Close();
    bool changed = false;
    try {
        changed = embedded->ChangeKey(key);
    } catch (const xException&) {
        try {
            if (wasOpen) file->Open();
        } catch (const xException&) {
            // The failure that brought us here is the one to report.
        }
        throw;
    }
    if (wasOpen) file->Open();
    if (!changed) throw xInternalError(err::kInvalidParameter, "A field file could not take its new identity");
    return true;
}

void FldStorage::RenameDataFile() {
    if (HasFlag(kFieldMethod) || !mDataFile || mTableStorage == nullptr) return;
    NoteChange();
    if (RenameFile(mDataFile, kFileData)) return;
    mDataFile = nullptr;
    InitDataFile();
}

void FldStorage::RenameNullFile() {
    if (!HasFlag(kFieldNullable) || !mNullFile || mTableStorage == nullptr) return;
    NoteChange();
    if (RenameFile(mNullFile, kFileNullBits)) return;
    mNullFile = nullptr;
    InitNullFile();
}

void FldStorage::AssignFiles(const smart_ptr<I_FldStorage>& other) {
    auto* source = FldStorage::Of(other.get());
    if (source == nullptr) throw xInternalError(err::kInvalidParameter, "FldStorage::AssignFiles()");
    NoteChange();
    mDataFile = source->mDataFile;
    mAuxFile = source->mAuxFile;
    mNullFile = source->mNullFile;
    mIndex = source->get_Index(true);
    RenameDataFile();
    RenameNullFile();
}

}  // namespace kor
