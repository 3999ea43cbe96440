#pragma once

#include <string>

#include "kshared/base/types.h"

// The operating system's files, as small functions over descriptors and UTF-8 paths. Nothing
// outside this folder calls the system itself. Failures answer the system's error number
// (errno); the callers decide what they mean.
namespace kor::os {

// An open descriptor; closing it also drops the lock taken on it.
class FileHandle {
public:
    FileHandle() noexcept = default;
    explicit FileHandle(int fd) noexcept : mFd(fd) {}
    FileHandle(FileHandle&& other) noexcept : mFd(other.mFd) { other.mFd = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Reset(); }

    bool IsOpen() const noexcept { return mFd >= 0; }
    int get() const noexcept { return mFd; }
    void Reset() noexcept;

private:
    int mFd = -1;
};

// `kReadWriteOwn` and `kReadWriteCreate` refuse a symbolic link at the path with ELOOP: a link
// planted where the engine makes or appends to a file would have it write whatever file the
// link names. A database's own files may be reached through links (`kReadOnly`, `kReadWrite`).
enum class OpenMode {
    kReadOnly,
    kReadWrite,         // the file must exist
    kReadWriteOwn,      // the file must exist and be no link
    kReadWriteCreate,   // made when missing, never through a link; never cut here, so that a
                        // lock can be taken first
    kCreateNewPrivate,  // made here and now, for this user alone; EEXIST when the path is taken
};

// How another process holds the file, seen through an advisory lock on the whole file.
enum class LockKind { kShared, kExclusive };

struct OpenResult {
    FileHandle handle;
    int error = 0;  // 0 when `handle` is open
};

OpenResult OpenFile(const std::string& path, OpenMode mode);
// Takes the lock without waiting. False when another open description of the file holds a
// conflicting one, also in this process. The lock goes with the descriptor.
bool TryLockFile(int fd, LockKind kind, int* error);

// The bytes moved, fewer only at the end of the file; -1 with `error` set on failure. Both
// retry interrupted and partial transfers.
i64 ReadAt(int fd, void* buffer, u64 count, u64 position, int* error);
i64 WriteAt(int fd, const void* buffer, u64 count, u64 position, int* error);
// Cuts or extends with zeros. 0 or the error number.
int SetFileLength(int fd, u64 length);
// The length of an open file; false with `error` set on failure.
bool GetFileLength(int fd, u64* length, int* error);
// Forces the written bytes to the disk.
int SyncFile(int fd);

// What a path names; symbolic links are followed.
struct PathInfo {
    bool exists = false;
    bool isFolder = false;
    u64 size = 0;
};
PathInfo StatPath(const std::string& path);
// True when the process may write the file (or make it, for a missing one, in its folder).
bool CanWritePath(const std::string& path);
// 0, or the error number; a missing file is not an error.
int RemoveFile(const std::string& path);
// 0 when the folder exists afterwards, or the error number.
int MakeFolder(const std::string& path);

// The system's wording of an error number.
std::string ErrorText(int error);

}  // namespace kor::os
