#pragma once

#include "kshared/base/api.h"
#include "kshared/io/aspect_host.h"
#include "kshared/io/location.h"
#include "kshared/io/storage.h"

namespace kor {

// A file opened at a location. Reads answer the bytes moved, fewer at the end; a write
// that cannot move every byte throws, so no caller checks its count.
class I_File : public virtual I_Storage {
public:
    static constexpr InterfaceID kIID = 602;

    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(I_Location* location) = 0;
    virtual String get_Name() const = 0;
    virtual String get_Path() const = 0;

    virtual u64 get_Length() const = 0;
    // With `cut` set, a shorter length cuts the file; a longer one always extends it with zeros.
    virtual void put_Length(u64 length, bool cut = true) = 0;
    // Extends the file to at least `length`.
    virtual void EnsureLength(u64 length) = 0;
    virtual bool get_IsEmpty() const = 0;

    virtual u32 Read(void* buffer, u64 position, u32 count) = 0;
    virtual u32 Write(const void* buffer, u64 position, u32 count) = 0;

    // Sequential access from a current position.
    virtual u64 get_Pos() const = 0;
    virtual void put_Pos(u64 position) = 0;
    virtual u32 Read(void* buffer, u32 count) = 0;
    virtual u32 Write(const void* buffer, u32 count) = 0;
};

// The common frame of files: state, position and the checks, over hooks that a kind of file
// fills. An aspect host rides along.
//
// `Read` and `Write` at a position check that the file is open, clip a read at the end and
// throw on a write that moves fewer bytes than asked. `Close` first tells the aspects to
// give back the file's cached pages (`kMessageReleasePages`), while the file is still open.
// The frame asks `get_IsOpen` and `get_IsReadOnly`, so a kind that keeps those states
// elsewhere overrides them; the frame's own record is `mIsOpen` and `mReadOnly`.
//
// A concrete kind adds counting and `QueryInterface` (`Unknown_Over<..., I_File, I_Storage,
// I_AspectHost>`), which answer 602 with the `I_File` part and 101 with the aspect host.
class KSHARED_API File : public virtual I_File, public AspectHost_imp {
public:
    // I_Storage
    bool get_Exists() const override;
    bool get_IsOpen() const override { return mIsOpen; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    u64 get_Size() const override { return get_Length(); }
    // Makes the file anew and empty, and opens it.
    void Create() override;
    // Opens an existing file; nothing when it is open already.
    void Open() override;
    void Close() override;
    void Flush() override;
    // Closes the file when open and deletes it; harmless when it does not exist.
    // Closes the file, its cached pages dropped unwritten, and deletes it.
    void ThrowOut() override;

    // I_File
    smart_ptr<I_Location> get_Location() const override { return mLocation; }
    // Takes effect at the next `Create` or `Open`.
    void put_Location(I_Location* location) override { mLocation = location; }
    String get_Name() const override;
    String get_Path() const override;
    u64 get_Length() const override;
    void put_Length(u64 length, bool cut = true) override;
    void EnsureLength(u64 length) override;
    bool get_IsEmpty() const override { return get_Length() == 0; }
    u32 Read(void* buffer, u64 position, u32 count) override;
    u32 Write(const void* buffer, u64 position, u32 count) override;
    u64 get_Pos() const override { return mPos; }
    void put_Pos(u64 position) override { mPos = position; }
    u32 Read(void* buffer, u32 count) override;
    u32 Write(const void* buffer, u32 count) override;

    // Asks the next `Open` for reading only. A file that cannot be written opens read-only
    // anyway.
    void put_ReadOnly(bool readOnly) { mReadOnly = readOnly; }

protected:
    File() = default;
    ~File() override;

    // The hooks run only in the states the frame checked: `DoOpen`, `DoCreate` and
    // `DoThrowOut` on a closed file, the others on an open one. `DoOpen` may set `mReadOnly`.
    virtual void DoCreate() = 0;
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    virtual void DoFlush() {}
    virtual void DoThrowOut() = 0;
    virtual void DoPutLength(u64 length) = 0;
    // `position + count` lies within the length.
    virtual u32 DoRead(void* buffer, u64 position, u32 count) = 0;
    virtual u32 DoWrite(const void* buffer, u64 position, u32 count) = 0;
    virtual u64 DoGetLengthOfOpened() const = 0;
    virtual u64 DoGetLengthOfClosed() const = 0;
    // Without a hook of its own a file exists where its location does.
    virtual bool DoGetExists() const;

    // The path of a disk location, or the location's text; for messages.
    String get_PlaceText() const;
    [[noreturn]] void ThrowNotOpen() const;

    smart_ptr<I_Location> mLocation;
    bool mIsOpen = false;
    bool mReadOnly = false;
    u64 mPos = 0;

private:
    void CheckWritable() const;
};

}  // namespace kor
