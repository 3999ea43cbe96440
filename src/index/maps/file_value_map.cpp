#include "index/maps/file_value_map.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"

namespace kor {

SM_OnFile::~SM_OnFile() {
    if (!mFile || !mFile->get_IsOpen()) return;
    try {
        mFile->Close();
    } catch (const xException&) {
        // A destructor cannot report; the file is temporary and its contents are given up.
    }
}

void SM_OnFile::Create() {
    if (!mFile) throw xInternalError(err::kInvalidParameter, "Value map has no file");
    mFile->Create();
    mFile->put_Length(u64{get_ValueWidth()} * get_Count());
}

void SM_OnFile::Open() {
    if (!mFile) throw xInternalError(err::kInvalidParameter, "Value map has no file");
    mFile->Open();
    const u64 count = mFile->get_Length() / get_ValueWidth();
    if (count > 0xFFFFFFFFu) throw xInternalError(err::kInvalidParameter, "Value map file is too long");
    put_Count(static_cast<u32>(count));
}

I_LogicalFile& SM_OnFile::Seek(RecID rec) {
    CheckRecID(rec);
    if (!mFile) throw xInternalError(err::kInvalidParameter, "Value map has no file");
    mFile->put_Pos(u64{rec - 1} * get_ValueWidth());
    return *mFile;
}

}  // namespace kor
