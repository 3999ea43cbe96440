#include "fields/fld_storage_bool.h"

#include <algorithm>
#include <vector>

#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/table.h"
#include "storage/file_iterator.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/volume.h"

namespace kor {

namespace {

// Old bytes taken in one step; a multiple of 8, so that every step starts a new bit byte.
constexpr u32 kConvertStep = 64 * 1024;

// Packs `count` bytes, any byte but 0 standing for a set bit, into (count + 7) / 8 bit bytes.
void PackBytes(const u8* bytes, u32 count, u8* bits) {
    for (u32 at = 0; at < count; at += 8) {
        u8 packed = 0;
        const u32 end = std::min(count - at, 8u);
        for (u32 k = 0; k < end; ++k) packed |= u8((bytes[at + k] != 0 ? 1u : 0u) << k);
        bits[at / 8] = packed;
    }
}

}  // namespace

void FldStorage_Bool::Close() {
    FldStorage::Close();
    mBits = nullptr;
}

void FldStorage_Bool::InitDataFile() {
    if (HasFlag(kFieldMethod) || mDataFile || mTableStorage == nullptr) return;
    smart_ptr<I_File> file = MakeFile(kFileData, false);
    if (!file) return;
    mField->AttachEncryption(file.get());
    mBits = new FileOfBits(file.get(), kIterReadWrite, 0);
    mDataFile = mBits.get();
}

void FldStorage_Bool::ConvertByteFile() {
    if (!mDataFile || mTableStorage == nullptr) return;
    smart_ptr<I_File> file =
        mTableStorage->MakeFile(kFileData, kDetachedFieldID, kStorageDefault, false, HasFlag(kFieldTempVolume));
    if (!file) throw xInternalError(err::kInvalidParameter, "No file for the converted Boolean values");
    mField->AttachEncryption(file.get());
    smart_ptr<FileOfBits> bits = new FileOfBits(file.get(), kIterReadWrite, 0);
    bits->Create();
    try {
        const u64 length = mDataFile->get_Length();
        std::vector<u8> bytes(kConvertStep), packed(kConvertStep / 8);
        for (u64 at = 0; at < length; at += kConvertStep) {
            const u32 count = u32(std::min<u64>(kConvertStep, length - at));
            mDataFile->Read(bytes.data(), at, count);
            PackBytes(bytes.data(), count, packed.data());
            bits->Write(packed.data(), at / 8, (count + 7) / 8);
        }
        // One byte per record slot, as every data file of the column is sized.
        const u64 written = bits->get_Length();
        if (written < length) bits->Fill(written, u32(length - written), false);
    } catch (...) {
        bits->Close();
        bits->ThrowOut();
        throw;
    }
    mDataFile->Close();
    mDataFile->ThrowOut();
    mDataFile = nullptr;
    mBits = nullptr;

    bits->Close();
    auto* embedded = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID));
    if (embedded != nullptr &&
        !embedded->ChangeKey(EmbeddedFileKey(mTableStorage->get_Table()->get_ID(), kFileData, mField->get_ID())))
        throw xInternalError(err::kInvalidParameter, "The converted Boolean file could not take the field's identity");
    bits->Open();
    mBits = bits;
    mDataFile = bits.get();
}

}  // namespace kor
