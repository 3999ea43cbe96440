#include "kshared/io/file.h"

#include <algorithm>
#include <cstdint>

#include "kshared/base/exception.h"
#include "kshared/io/file_errors.h"

namespace kor {

File::~File() = default;

bool File::get_Exists() const { return get_IsOpen() || DoGetExists(); }

bool File::DoGetExists() const { return mLocation && mLocation->get_Exists(); }

void File::Create() {
    Close();
    DoCreate();
    mIsOpen = true;
    mReadOnly = false;
    mPos = 0;
}

void File::Open() {
    if (get_IsOpen()) return;
    DoOpen();
    mIsOpen = true;
    mPos = 0;
}

void File::Close() {
    if (!get_IsOpen()) return;
    // The file is closed afterwards even when writing back or closing fails.
    struct MarkClosed {
        File& file;
        ~MarkClosed() { file.mIsOpen = false; }
    } markClosed{*this};
    if (get_HasAspects()) SendMessageToAll(kMessageReleasePages, nullptr);
    DoClose();
}

void File::Flush() {
    if (get_IsOpen()) DoFlush();
}

void File::ThrowOut() {
    // What is thrown out is not written first: on a full disk that would fail the throwing out.
    if (get_IsOpen() && get_HasAspects()) SendMessageToAll(kMessageDiscardPages, nullptr);
    Close();
    DoThrowOut();
    mPos = 0;
}

String File::get_Name() const { return mLocation ? mLocation->get_Name() : String(); }

String File::get_Path() const { return get_PlaceText(); }

String File::get_PlaceText() const {
    if (!mLocation) return String();
    if (auto disk = query_interface<I_Disk_Location>(mLocation)) return disk->get_Path();
    return mLocation->get_LocationText();
}

void File::ThrowNotOpen() const { throw xOSFileError(err::kFileNotOpen, get_PlaceText()); }

void File::CheckWritable() const {
    if (!get_IsOpen()) ThrowNotOpen();
    if (get_IsReadOnly())
        throw xOSFileError(err::kFileIoFailed, get_PlaceText(), String("the file is open for reading only"));
}

u64 File::get_Length() const { return get_IsOpen() ? DoGetLengthOfOpened() : DoGetLengthOfClosed(); }

void File::put_Length(u64 length, bool cut) {
    CheckWritable();
    const u64 current = DoGetLengthOfOpened();
    if (length == current || (length < current && !cut)) return;
    DoPutLength(length);
}

void File::EnsureLength(u64 length) {
    CheckWritable();
    if (length > DoGetLengthOfOpened()) DoPutLength(length);
}

u32 File::Read(void* buffer, u64 position, u32 count) {
    if (!get_IsOpen()) ThrowNotOpen();
    const u64 length = DoGetLengthOfOpened();
    if (position >= length || count == 0) return 0;
    const u32 n = static_cast<u32>(std::min<u64>(count, length - position));
    return DoRead(buffer, position, n);
}

u32 File::Write(const void* buffer, u64 position, u32 count) {
    CheckWritable();
    if (count == 0) return 0;
    if (position > UINT64_MAX - count)
        throw xOSFileError(err::kFileIoFailed, get_PlaceText(), String("a write reaches past the largest position"));
    const u32 moved = DoWrite(buffer, position, count);
    if (moved != count) throw xOSFileError(err::kFileIoFailed, get_PlaceText(), String("a write was cut short"));
    return moved;
}

u32 File::Read(void* buffer, u32 count) {
    const u32 moved = Read(buffer, mPos, count);
    mPos += moved;
    return moved;
}

u32 File::Write(const void* buffer, u32 count) {
    const u32 moved = Write(buffer, mPos, count);
    mPos += moved;
    return moved;
}

}  // namespace kor
