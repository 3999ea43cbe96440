#include "storage/volume/volume_header.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/volume/stored_number.h"

namespace kor {

// A volume object may serve one file after another, so the order is taken from each file's
// marker afresh.
bool VolumeOnFileHeader::get_NeedSwap() {
    mSwapped = mMarker == kSwappedMarker;
    return mSwapped;
}

void VolumeOnFileHeader::Load() {
    u8 bytes[kSize] = {};
    if (mFile->Read(bytes, 0, kSize) != kSize) throw xOSFileError(err::kNotADatabaseFile, mFile->get_Path());
    // The marker and the open flag read the same in both orders.
    mMarker = stored::LoadU16(bytes + 0, false);
    mOpenFlag = stored::LoadU16(bytes + 2, false);
    const bool swapped = get_NeedSwap();
    mSegmentSize = stored::LoadU32(bytes + 4, swapped);
    mMapSize = stored::LoadU32(bytes + 8, swapped);
    mFileCount = stored::LoadU32(bytes + 12, swapped);
    mFilesTableSegment = stored::LoadU32(bytes + 16, swapped);
    if (mCustom != nullptr) {
        mFile->put_Pos(kCustomHeaderOffset);
        mCustom->Load(mFile, swapped);
    }
}

void VolumeOnFileHeader::Save() {
    if (mFile->get_IsReadOnly()) return;
    u8 bytes[kSize];
    stored::StoreU16(bytes + 0, mMarker, false);
    // A swapped volume never shows itself open.
    stored::StoreU16(bytes + 2, mSwapped ? 0 : mOpenFlag, false);
    stored::StoreU32(bytes + 4, mSegmentSize, mSwapped);
    stored::StoreU32(bytes + 8, mMapSize, mSwapped);
    stored::StoreU32(bytes + 12, mFileCount, mSwapped);
    stored::StoreU32(bytes + 16, mFilesTableSegment, mSwapped);
    mFile->Write(bytes, 0, kSize);
    if (mCustom != nullptr) {
        mFile->put_Pos(kCustomHeaderOffset);
        mCustom->Save(mFile, mSwapped);
    }
}

}  // namespace kor
