/*
 * Wraps the POSIX file calls, taking descriptors and paths and answering error numbers instead of
 * throwing. A file is opened into a handle that owns its descriptor; locking, transfers and length
 * changes then borrow the plain number, so the handle must outlive them. Opening, locking, cutting
 * and the transfers repeat a call that a signal interrupted. The path functions need no open file.
 */
#include "kshared/os/os_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kor::os {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test, moving a handle onto itself would close its descriptor.
    if (this != &other) {
        Reset();
        mFd = std::exchange(other.mFd, -1);
    }
    return *this;
}

void FileHandle::Reset() noexcept {
    // The field is cleared before the close, so a second `Reset` does nothing. The close is not
    // repeated after EINTR: Linux has freed the number by then, and another thread may already
    // have it.
    if (mFd >= 0) ::close(std::exchange(mFd, -1));
}

OpenResult OpenFile(const std::string& path, OpenMode mode) {
    // Keeps the descriptor out of programs started by this process; an inherited copy would keep
    // the lock alive after the handle here is closed.
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::kReadOnly:
            flags |= O_RDONLY;
            break;
        case OpenMode::kReadWrite:
            flags |= O_RDWR;
            break;
        case OpenMode::kReadWriteOwn:
            flags |= O_RDWR | O_NOFOLLOW;
            break;
        case OpenMode::kReadWriteCreate:
            flags |= O_RDWR | O_CREAT | O_NOFOLLOW;
            break;
        case OpenMode::kCreateNewPrivate:
            flags |= O_RDWR | O_CREAT | O_EXCL;
            break;
    }
    // Used only when the call makes the file, and narrowed further by the process's umask.
    const mode_t permissions = mode == OpenMode::kCreateNewPrivate ? 0600 : 0666;
    OpenResult result;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, permissions);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    // A folder opens read-only without complaint; it is no file.
    struct stat st;
    // Opening a folder for writing fails with EISDIR by itself, so with this check folders give
    // the same error in either case.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        result.error = EISDIR;
        return result;
    }
    result.handle = FileHandle(fd);
    return result;
}

bool TryLockFile(int fd, LockKind kind, int* error) {
    // Locks of open file descriptions: they conflict between two opens of one file in the
    // same process too, and closing another descriptor of the file does not drop them.
    struct flock lock {};
    // These locks need a process id of zero in the structure, which the empty braces above
    // provide.
    lock.l_type = kind == LockKind::kExclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // A length of zero reaches to the end of the file however far it grows, so bytes appended
    // later are covered too.
    lock.l_len = 0;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) return true;
    *error = errno;
    return false;
}

i64 ReadAt(int fd, void* buffer, u64 count, u64 position, int* error) {
    auto* out = static_cast<char*>(buffer);
    u64 done = 0;
    while (done < count) {
        // Reads at a given position and leaves the descriptor's own offset alone. With 60 bytes
        // left and 100 asked for, one pass gets 60, the next gets 0 and ends the loop, and the
        // answer is 60.
        const ssize_t got = ::pread(fd, out + done, count - done, static_cast<off_t>(position + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            // Bytes read by earlier passes are not reported; the caller sees only the failure.
            return -1;
        }
        if (got == 0) break;
        done += static_cast<u64>(got);
    }
    return static_cast<i64>(done);
}

i64 WriteAt(int fd, const void* buffer, u64 count, u64 position, int* error) {
    const auto* in = static_cast<const char*>(buffer);
    u64 done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(fd, in + done, count - done, static_cast<off_t>(position + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            // Earlier passes may already have changed the file, so a caller that tracks the length
            // has to measure it again, as `FileWin_Base::DoWrite` does.
            return -1;
        }
        // A write that moves nothing without an error would keep this loop running forever, so it
        // is turned into a failure.
        if (put == 0) {
            *error = ENOSPC;
            return -1;
        }
        done += static_cast<u64>(put);
    }
    return static_cast<i64>(done);
}

int SetFileLength(int fd, u64 length) {
    int rc;
    do {
        rc = ::ftruncate(fd, static_cast<off_t>(length));
    } while (rc < 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

bool GetFileLength(int fd, u64* length, int* error) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *error = errno;
        return false;
    }
    *length = static_cast<u64>(st.st_size);
    return true;
}

// Waits for the data and for what is needed to read it back, such as a new length, but not for
// details like the time of change.
int SyncFile(int fd) { return ::fdatasync(fd) == 0 ? 0 : errno; }

PathInfo StatPath(const std::string& path) {
    PathInfo info;
    struct stat st;
    // Any failure of the call, not only a missing path, leaves `exists` false.
    if (::stat(path.c_str(), &st) == 0) {
        info.exists = true;
        info.isFolder = S_ISDIR(st.st_mode);
        info.size = static_cast<u64>(st.st_size);
    }
    return info;
}

bool CanWritePath(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

int RemoveFile(const std::string& path) {
    // Removes the name itself: for a symbolic link the link goes and its target stays.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
    return errno;
}

int MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    // Saved at once, because `StatPath` makes a system call that can overwrite errno.
    const int error = errno;
    // EEXIST is also the answer when a plain file has the name, so only a folder there counts as
    // success. Missing parent folders are not made.
    if (error == EEXIST && StatPath(path).isFolder) return 0;
    return error;
}

std::string ErrorText(int error) {
    char buffer[256];
    // The GNU form answers a pointer that may or may not be the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("error ") + std::to_string(error);
}

}  // namespace kor::os
