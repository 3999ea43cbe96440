#pragma once

#include <string>

#include "kshared/base/api.h"
#include "kshared/io/file.h"
#include "kshared/os/os_file.h"

namespace kor {

// A file of the file system at a disk location.
//
// Opening for writing takes an advisory lock on the whole file, and opening for reading a
// shared one, so a file that another process (or another open of it) holds for writing is
// refused, as is writing a file that others read. A file that cannot be written opens
// read-only. `Create` cuts an existing file to nothing, after the lock is taken, and refuses
// a symbolic link at the path, as `Open` does for a file that `put_RefuseLinks` marks: the
// engine writes no file that a link planted at the path names. Writes go straight to the
// system; `Flush` keeps no buffer to empty and asks for no disk sync.
class KSHARED_API FileWin_Base : public File {
public:
    // For a file that the engine writes at a path it was given or made (a log, a report), not
    // for a database's own files, which may be reached through links.
    void put_RefuseLinks(bool refuse) noexcept { mRefuseLinks = refuse; }

protected:
    FileWin_Base() = default;
    ~FileWin_Base() override;

    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void DoThrowOut() override;
    void DoPutLength(u64 length) override;
    u32 DoRead(void* buffer, u64 position, u32 count) override;
    u32 DoWrite(const void* buffer, u64 position, u32 count) override;
    u64 DoGetLengthOfOpened() const override { return mLength; }
    u64 DoGetLengthOfClosed() const override;
    bool DoGetExists() const override;

private:
    // The UTF-8 path of the location; throws when there is no disk location.
    std::string PathOrThrow() const;
    void LockOrThrow(os::LockKind kind, const std::string& path);
    [[noreturn]] void ThrowSystem(u32 code, int error) const;
    // Throws for a failed open of `path` for writing.
    [[noreturn]] void ThrowOpenFailure(int error, const std::string& path) const;

    os::FileHandle mHandle;
    bool mRefuseLinks = false;
    u64 mLength = 0;  // kept here: every read is clipped by it
};

class KSHARED_API FileWin final : public Unknown_Over<FileWin_Base, I_File, I_Storage, I_AspectHost> {
public:
    FileWin() = default;
    explicit FileWin(I_Location* location) { put_Location(location); }
};

// An unopened file at `location`.
KSHARED_API smart_ptr<I_File> CreateFileA(I_Location* location);

}  // namespace kor
