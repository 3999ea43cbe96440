#pragma once

#include "kshared/base/api.h"
#include "kshared/io/aspect.h"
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

// How a file is opened.
enum class FileAccess { kReadWrite, kReadOnly };

// The common frame of files: state, position and the checks, over hooks that a kind of file
// fills. An aspect host rides along.
class KSHARED_API File : public virtual I_File, public virtual I_AspectHost {
public:
    // I_Storage
    bool get_Exists() const override;
    bool get_IsOpen() const override { return mIsOpen; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    u64 get_Size() const override { return get_Length(); }
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // I_File
    smart_ptr<I_Location> get_Location() const override { return mLocation; }
    void put_Location(I_Location* location) override;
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

    // I_AspectHost
    void AddAspect(I_Aspect* aspect) override;
    void RemoveAspect(I_Aspect* aspect) override;
    I_Aspect* get_Aspect(u16 kind) const override;
    void SendMessageToAll(i32 message, void* data) override;

    void put_ReadOnly(bool readOnly) { mReadOnly = readOnly; }

protected:
    File();
    ~File() override;

    virtual void DoCreate() = 0;
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    virtual void DoFlush() {}
    virtual void DoThrowOut() = 0;
    virtual void DoPutLength(u64 length) = 0;
    virtual u32 DoRead(void* buffer, u64 position, u32 count) = 0;
    virtual u32 DoWrite(const void* buffer, u64 position, u32 count) = 0;
    virtual u64 DoGetLengthOfOpened() const = 0;
    virtual u64 DoGetLengthOfClosed() const = 0;
    virtual bool DoGetExists() const;

    smart_ptr<I_Location> mLocation;
    bool mIsOpen = false;
    bool mReadOnly = false;
    u64 mPos = 0;

private:
    struct Aspects;
    Aspects* mAspects;
};

}  // namespace kor
