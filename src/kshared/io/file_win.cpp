/*
 * Implements a file on disk over the descriptor functions of `os`. Creating and opening turn the
 * location into a path, open a descriptor, lock it, and only then cut or measure the contents; a
 * failure after the open closes the handle again before it throws. Writes and length changes work
 * on that handle and keep the cached length in step. Removal and the questions about a closed file
 * go by the path instead.
 */
#include "kshared/io/file_win.h"

#include <algorithm>
#include <cerrno>

#include "kshared/base/exception.h"
#include "kshared/io/file_errors.h"

namespace kor {

FileWin_Base::~FileWin_Base() = default;

std::string FileWin_Base::PathOrThrow() const {
    auto disk = query_interface<I_Disk_Location>(mLocation);
    if (!disk) throw xOSFileError(err::kFileIoFailed, get_PlaceText(), String("the file has no place on disk"));
    return disk->get_Path().toUTF8();
}

void FileWin_Base::ThrowSystem(u32 code, int error) const {
    throw xOSFileError(code, get_PlaceText(), String(os::ErrorText(error).c_str()));
}

void FileWin_Base::ThrowOpenFailure(int error, const std::string& path) const {
    // The modes that refuse links open with O_NOFOLLOW, which reports a link in the last part of
    // the path as ELOOP; the system's own wording for it would not tell the user what to do.
    if (error == ELOOP)
        throw xOSFileError(err::kFileIoFailed, String(path.c_str()),
                           String("The path is a symbolic link; give the path of the file itself"));
    ThrowSystem(err::kFileIoFailed, error);
}

void FileWin_Base::LockOrThrow(os::LockKind kind, const std::string& path) {
    int error = 0;
    if (os::TryLockFile(mHandle.get(), kind, &error)) return;
    // Closed before throwing, so a refused lock leaves no descriptor behind; `error` already holds
    // the reason.
    mHandle.Reset();
    // The system may report a conflicting lock with either number; other numbers mean that locking
    // itself failed.
    if (error == EAGAIN || error == EACCES)
        throw xOSFileError(
            err::kFileInUse, String(path.c_str()),
            // The locks belong to each open of the file, so a second open in this process meets them too.
            String(kind == os::LockKind::kExclusive
                       ? "It is open elsewhere, in this process or another: close it there first."
                       : "It is open for writing elsewhere, in this process or another: close it there first."));
    ThrowSystem(err::kFileIoFailed, error);
}

void FileWin_Base::DoCreate() {
    const std::string path = PathOrThrow();
    os::OpenResult opened = os::OpenFile(path, os::OpenMode::kReadWriteCreate);
    if (opened.error != 0) ThrowOpenFailure(opened.error, path);
    mHandle = std::move(opened.handle);
    LockOrThrow(os::LockKind::kExclusive, path);
    // The cut waits until the lock is held, so a refused `Create` leaves the contents of a file in
    // use untouched.
    if (const int error = os::SetFileLength(mHandle.get(), 0)) {
        mHandle.Reset();
        ThrowSystem(err::kFileIoFailed, error);
    }
    mLength = 0;
}

void FileWin_Base::DoOpen() {
    const std::string path = PathOrThrow();
    const os::PathInfo info = os::StatPath(path);
    if (!info.exists) throw xOSFileError(err::kFileNotFound, String(path.c_str()));
    os::OpenResult opened;
    if (!mReadOnly) {
        opened = os::OpenFile(path, mRefuseLinks ? os::OpenMode::kReadWriteOwn : os::OpenMode::kReadWrite);
        // Thrown before the fallback below, which is meant for missing write permission and not
        // for a refused link.
        if (opened.error == ELOOP) ThrowOpenFailure(opened.error, path);
        // No right to write, or a read-only file system: the file is read instead.
        if (opened.error == EACCES || opened.error == EPERM || opened.error == EROFS) mReadOnly = true;
    }
    // Reached at once for a file marked read-only, or as a second try after the refused write
    // open, whose result it replaces.
    if (mReadOnly) opened = os::OpenFile(path, os::OpenMode::kReadOnly);
    // The file can vanish between the check above and the open, so a missing file is looked for
    // again here.
    if (opened.error == ENOENT) throw xOSFileError(err::kFileNotFound, String(path.c_str()));
    if (opened.error != 0) ThrowSystem(err::kFileIoFailed, opened.error);
    mHandle = std::move(opened.handle);
    // The lock kind must fit the descriptor: the system grants an exclusive lock only on one open
    // for writing.
    LockOrThrow(mReadOnly ? os::LockKind::kShared : os::LockKind::kExclusive, path);
    int error = 0;
    if (!os::GetFileLength(mHandle.get(), &mLength, &error)) {
        mHandle.Reset();
        ThrowSystem(err::kFileIoFailed, error);
    }
}

void FileWin_Base::DoClose() {
    mHandle.Reset();
    mLength = 0;
}

void FileWin_Base::DoThrowOut() {
    auto disk = query_interface<I_Disk_Location>(mLocation);
    // Without a place on disk there is nothing to delete, so this returns quietly where
    // `PathOrThrow` would throw.
    if (!disk) return;
    if (const int error = os::RemoveFile(disk->get_Path().toUTF8())) ThrowSystem(err::kFileIoFailed, error);
}

void FileWin_Base::DoPutLength(u64 length) {
    if (const int error = os::SetFileLength(mHandle.get(), length)) ThrowSystem(err::kFileIoFailed, error);
    // Set only after the system has agreed, so a failed change keeps the old length.
    mLength = length;
}

u32 FileWin_Base::DoRead(void* buffer, u64 position, u32 count) {
    int error = 0;
    const i64 got = os::ReadAt(mHandle.get(), buffer, count, position, &error);
    if (got < 0) ThrowSystem(err::kFileIoFailed, error);
    return static_cast<u32>(got);
}

u32 FileWin_Base::DoWrite(const void* buffer, u64 position, u32 count) {
    int error = 0;
    const i64 put = os::WriteAt(mHandle.get(), buffer, count, position, &error);
    if (put < 0) {
        // Whatever reached the file before the failure still counts towards its length.
        u64 length = 0;
        int ignored = 0;
        if (os::GetFileLength(mHandle.get(), &length, &ignored)) mLength = length;
        ThrowSystem(err::kFileIoFailed, error);
    }
    // With a length of 100, writing 20 bytes at 90 gives 110, while writing them at 10 leaves 100.
    mLength = std::max(mLength, position + static_cast<u64>(put));
    return static_cast<u32>(put);
}

u64 FileWin_Base::DoGetLengthOfClosed() const {
    auto disk = query_interface<I_Disk_Location>(mLocation);
    if (!disk) return 0;
    // Asked of the system by path, because `DoClose` sets `mLength` to zero. A folder or a missing
    // file counts as 0 bytes.
    const os::PathInfo info = os::StatPath(disk->get_Path().toUTF8());
    return info.exists && !info.isFolder ? info.size : 0;
}

bool FileWin_Base::DoGetExists() const {
    auto disk = query_interface<I_Disk_Location>(mLocation);
    if (!disk) return false;
    const os::PathInfo info = os::StatPath(disk->get_Path().toUTF8());
    return info.exists && !info.isFolder;
}

smart_ptr<I_File> CreateFileA(I_Location* location) { return smart_ptr<I_File>(new FileWin(location)); }

}  // namespace kor
