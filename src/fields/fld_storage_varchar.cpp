#include "fields/fld_storage_varchar.h"

#include "fields/fld_string.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/field.h"
#include "storage/byte_swap_aspect.h"
#include "storage/logical_file.h"
#include "storage/pages/file_aspect_byte_swapped.h"
#include "storage/pages/varchar_byte_swapper.h"
#include "storage/pages/varchar_file.h"
#include "storage/volume_file.h"

namespace kor {

namespace {

void CloseAndThrowOut(const smart_ptr<I_LogicalFile>& file) {
    if (!file) return;
    if (file->get_IsOpen()) file->Close();
    file->ThrowOut();
}

}  // namespace

void AttachVarCharByteSwapper(I_File* file, VarCharFile* varChar) {
    const I_VolumeFile* volumeFile = VolumeFileOf(file);
    if (volumeFile == nullptr || !volumeFile->get_IsByteSwapped()) return;
    auto* host = static_cast<I_AspectHost*>(file->QueryInterface(I_AspectHost::kIID));
    if (host == nullptr) return;
    if (I_Aspect* old = host->get_Aspect(I_Aspect_ByteSwap::kKind)) host->RemoveAspect(old);
    // The aspect adds itself to the file, which holds it from now on.
    new File_Aspect_ByteSwapped(file, new VarChar_ByteSwapper(varChar));
}

VarCharStorage::~VarCharStorage() { mVarCharFile = nullptr; }

bool VarCharStorage::get_Exists() const { return mAuxFile && mAuxFile->get_IsOpen() && FldStorage::get_Exists(); }

void VarCharStorage::Close() {
    mVarCharFile = nullptr;
    FldStorage::Close();
}

void VarCharStorage::InitDataFile() {
    FldStorage::InitDataFile();
    if (HasFlag(kFieldMethod) || !mDataFile || mVarCharFile != nullptr) return;
    smart_ptr<I_File> file = mDataFile->get_File();
    smart_ptr<VarCharFile> varChar = new VarCharFile(file.get());
    mVarCharFile = varChar.get();
    mDataFile = varChar;
    AttachVarCharByteSwapper(file.get(), mVarCharFile);
    if (smart_ptr<I_File> refs = MakeFile(kFileVarChar, false)) {
        mAuxFile = CreateLogicalFile(refs.get());
        mVarCharFile->put_RefFile(mAuxFile.get());
    }
}

void VarCharStorage::RenameDataFile() {
    if (HasFlag(kFieldMethod) || !mDataFile || mVarCharFile == nullptr || mTableStorage == nullptr) {
        FldStorage::RenameDataFile();
        return;
    }
    NoteChange();
    if (!RenameFile(mDataFile, kFileData)) {
        // Not made yet: the page file and its reference file are made under the new identity.
        mVarCharFile = nullptr;
        mDataFile = nullptr;
        mAuxFile = nullptr;
        InitDataFile();
        return;
    }
    if (mAuxFile && !RenameFile(mAuxFile, kFileVarChar)) {
        mAuxFile = nullptr;
        if (smart_ptr<I_File> refs = MakeFile(kFileVarChar, false)) mAuxFile = CreateLogicalFile(refs.get());
        mVarCharFile->put_RefFile(mAuxFile.get());
    }
}

void VarCharStorage::InitIndex(bool create) {
    FldStorage::InitIndex(create);
    AttachTextSource(mIndex.get(), mField);
}

void VarCharStorage::AssignFiles(const smart_ptr<I_FldStorage>& other) {
    auto* source = dynamic_cast<VarCharStorage*>(other.get());
    if (source == nullptr) throw xInternalError(err::kInvalidParameter, "VarCharStorage::AssignFiles()");
    FldStorage::AssignFiles(other);
    mVarCharFile = source->mVarCharFile;
    if (mVarCharFile != nullptr && mAuxFile) RenameFile(mAuxFile, kFileVarChar);
}

void VarCharStorage::put_VarCharFile(const smart_ptr<VarCharFile>& file) {
    CloseAndThrowOut(mDataFile);
    CloseAndThrowOut(mAuxFile);
    mVarCharFile = file.get();
    mDataFile = file;
    mAuxFile = file ? file->get_RefFile() : nullptr;
    RenameDataFile();
}

void VarCharStorage::put_RecordCount(u32 slots) {
    if (mVarCharFile != nullptr) mVarCharFile->Compact(slots);
    if (mNullFile) mNullFile->Resize(slots, true);
}

u32 VarCharStorage::ReadValue(RecID rec, void* buffer, u32 maximum) {
    if (mVarCharFile == nullptr) throw xInternalError(err::kInvalidParameter, "A VarChar field's file is not open");
    if (!mVarCharFile->Holds(rec)) return 0;
    return mVarCharFile->ReadValue(rec, buffer, maximum);
}

u32 VarCharStorage::WriteValue(RecID rec, const void* buffer, u32 length) {
    if (mVarCharFile == nullptr) throw xInternalError(err::kInvalidParameter, "A VarChar field's file is not open");
    if (rec == 0) throw xInternalError(err::kInvalidParameter, "A value is written for RecID 0");
    const RecID count = mVarCharFile->get_RecordCount();
    if (rec > count + 1) mVarCharFile->Compact(rec - 1);
    return mVarCharFile->WriteValue(rec, buffer, length);
}

}  // namespace kor
