#include "fields/varchar_upgrade.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fields/field_imp.h"
#include "fields/fld_storage_varchar.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/byte_swap_aspect.h"
#include "storage/logical_file.h"
#include "storage/pages/varchar_file.h"

namespace kor {

namespace {

constexpr u32 kLengthWordSize = 2;

constexpr u64 kOldHeaderSize = 4096;
constexpr u32 kOldPageSize = 8192;
constexpr u32 kOldMapEntries = kOldPageSize / 4;
constexpr u32 kOldCountAt = 8190;
constexpr u32 kOldOffsetsAt = 8188;

template <class T>
T NumberAt(const u8* at, bool swapped) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return swapped ? ReversedBytes(value) : value;
}

[[noreturn]] void ThrowDamaged(const Field_Imp& field, RecID rec, i64 length) {
    String recText, lengthText;
    recText.addUInt(rec);
    lengthText.addLLong(length);
    throw xInternalError(err::kStoredLengthTooLarge, field.get_Name(), recText, lengthText);
}

// The old file's pages are not VarChar pages of this system, so they must reach the reader
// as stored: its numbers are turned here, one at a time.
void DetachPageSwapper(I_LogicalFile& file) {
    smart_ptr<I_File> under = file.get_File();
    auto* host = static_cast<I_AspectHost*>(under->QueryInterface(I_AspectHost::kIID));
    if (host == nullptr) return;
    if (I_Aspect* swapper = host->get_Aspect(I_Aspect_ByteSwap::kKind)) host->RemoveAspect(swapper);
}

// The field's present data file, open, with nothing between its stored bytes and the reader
// but the field's ciphers.
I_LogicalFile& OldFileOf(const Field_Imp& field, const VarCharStorage& storage) {
    I_LogicalFile* file = storage.get_DataFileObject();
    if (file == nullptr || !file->get_IsOpen())
        throw xInternalError(err::kInvalidParameter, "The old file of a column to convert is not open",
                             field.get_Name());
    DetachPageSwapper(*file);
    return *file;
}

// The VarChar file the values move into and its reference file, made under the detached
// field ID so that they never meet the files they replace. Until they are handed to the
// storage, they are thrown out on any failure.
class ConversionTarget {
public:
    ConversionTarget(Field_Imp& field, VarCharStorage& storage) : mStorage(storage) {
        I_TableStorage* tables = storage.get_TableStorage();
        if (tables == nullptr)
            throw xInternalError(err::kInvalidParameter, "A column to convert has no table", field.get_Name());
        mSlots = tables->get_PhysicalRecordCount();
        const bool extraVolume = (*storage.get_Flags() & kFieldTempVolume) != 0;
        smart_ptr<I_File> data = tables->MakeFile(kFileData, kDetachedFieldID, kStorageDefault, false, extraVolume);
        smart_ptr<I_File> refs = tables->MakeFile(kFileVarChar, kDetachedFieldID, kStorageDefault, false, extraVolume);
        if (!data || !refs)
            throw xInternalError(err::kInvalidParameter, "No files for a converted column", field.get_Name());
        // Values are data like any other; the reference file holds RecIDs only and stays plain.
        field.AttachEncryption(data.get());
        mFile = new VarCharFile(data.get());
        AttachVarCharByteSwapper(data.get(), mFile.get());
        mRefs = CreateLogicalFile(refs.get());
        mFile->put_RefFile(mRefs.get());
        try {
            mFile->Create();
            mRefs->Create();
        } catch (...) {
            Discard();
            throw;
        }
    }

    // Records past the table's slots would be cut again at once; they are not written.
    bool Takes(RecID rec) const { return rec <= mSlots; }
    void Write(RecID rec, const u8* bytes, u32 length) { mFile->WriteValue(rec, bytes, length); }

    // The file gets one record for each slot of the table and replaces the storage's files.
    void HandOver() {
        mFile->Compact(mSlots);
        mStorage.put_VarCharFile(mFile);
    }

    void Discard() noexcept {
        try {
            if (mFile->get_IsOpen()) mFile->Close();
            mFile->ThrowOut();
            if (mRefs->get_IsOpen()) mRefs->Close();
            mRefs->ThrowOut();
        } catch (...) {
            // The error that made the conversion give up is the one the caller must see.
        }
    }

private:
    VarCharStorage& mStorage;
    smart_ptr<VarCharFile> mFile;
    smart_ptr<I_LogicalFile> mRefs;
    u32 mSlots = 0;
};

template <class Fill>
void Convert(Field_Imp& field, VarCharStorage& storage, Fill&& fill) {
    I_LogicalFile& old = OldFileOf(field, storage);
    ConversionTarget target(field, storage);
    try {
        fill(old, target);
        target.HandOver();
    } catch (...) {
        target.Discard();
        throw;
    }
}

// Reads `count` bytes at `at` that the layout says are there.
void ReadOld(const Field_Imp& field, I_LogicalFile& file, u64 at, u8* buffer, u32 count, RecID rec) {
    if (count > 0 && file.Read(buffer, at, count) != count) ThrowDamaged(field, rec, count);
}

// The values of one old data page, checked against the page before any is written.
void ConvertPage(const Field_Imp& field, const u8* page, bool swapped, RecID& rec, ConversionTarget& target) {
    const u32 count = NumberAt<u16>(page + kOldCountAt, swapped);
    if (count > kOldOffsetsAt / 2) ThrowDamaged(field, rec, count);
    // The values end at or before the lowest entry of the offset table.
    const u32 room = kOldOffsetsAt - 2 * count;
    u32 start = 0;
    u32 offset = NumberAt<u16>(page + kOldOffsetsAt, swapped);
    for (u32 k = 0; k < count; ++k, ++rec) {
        const u32 next = NumberAt<u16>(page + kOldOffsetsAt - 2 * (k + 1), swapped);
        if (next < offset || next - offset > room - start || next - offset > VarCharFile::kMaxValueLength)
            ThrowDamaged(field, rec, i64(next) - i64(offset));
        const u32 length = next - offset;
        if (target.Takes(rec)) target.Write(rec, page + start, length);
        start += length;
        offset = next;
    }
}

}  // namespace

void ConvertOldVarBinaryFile(Field_Imp& field, VarCharStorage& storage, u32 maxLength) {
    if (field.get_IsMethod()) return;
    Convert(field, storage, [&](I_LogicalFile& old, ConversionTarget& target) {
        const bool swapped = old.get_IsSwapped();
        const u64 length = old.get_Length();
        const u64 slot = u64(maxLength) + kLengthWordSize;
        // Never empty, so that even a column of length 0 hands the file a real address.
        std::vector<u8> value(std::max<u32>(maxLength, 1));
        // A last slot of nothing but its length word is not read: the new file gets that
        // record empty from its slot count.
        RecID rec = 1;
        for (u64 at = 0; at + kLengthWordSize < length && target.Takes(rec); at += slot, ++rec) {
            u8 word[kLengthWordSize];
            ReadOld(field, old, at, word, kLengthWordSize, rec);
            const u32 size = NumberAt<u16>(word, swapped);
            if (size > maxLength || at + kLengthWordSize + size > length) ThrowDamaged(field, rec, size);
            ReadOld(field, old, at + kLengthWordSize, value.data(), size, rec);
            target.Write(rec, value.data(), size);
        }
    });
}

void ConvertOldVarCharFile(Field_Imp& field, VarCharStorage& storage) {
    if (field.get_IsMethod()) return;
    Convert(field, storage, [&](I_LogicalFile& old, ConversionTarget& target) {
        const bool swapped = old.get_IsSwapped();
        const u64 length = old.get_Length();
        std::vector<u8> page(kOldPageSize);
        RecID rec = 1;
        // A full map ends with the physical page it lies in.
        for (u32 i = 1; i <= kOldMapEntries; ++i) {
            const u64 entryAt = kOldHeaderSize + 4 * u64(i - 1);
            // A file that ends within its map has no more pages.
            if (entryAt + 4 > length) break;
            u8 word[4];
            ReadOld(field, old, entryAt, word, 4, rec);
            const u32 physical = NumberAt<u32>(word, swapped);
            if (physical == 0) break;
            // Physical page 1 is the map itself.
            if (physical == 1) ThrowDamaged(field, rec, physical);
            const u64 pageAt = kOldHeaderSize + u64(physical - 1) * kOldPageSize;
            if (pageAt >= length) break;
            if (length - pageAt < kOldPageSize) ThrowDamaged(field, rec, i64(length - pageAt));
            ReadOld(field, old, pageAt, page.data(), kOldPageSize, rec);
            ConvertPage(field, page.data(), swapped, rec, target);
        }
    });
}

}  // namespace kor
