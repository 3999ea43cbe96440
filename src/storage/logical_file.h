#pragma once

#include <algorithm>
#include <cstring>

#include "kshared/base/unknown.h"
#include "kshared/io/file.h"
#include "storage/file_iterator.h"

namespace kor {

// The base of every structured file: a file, the one iterator that reads and writes it, and
// numbers of 1, 2, 4 and 8 bytes in the file's byte order. Numbers of a file that lives in a
// volume of the other byte order are reversed on their way in and out.
class I_LogicalFile : public virtual I_Storage {
public:
    static constexpr InterfaceID kIID = 1253;

    virtual u64 get_Length() const = 0;
    virtual void put_Length(u64 length, bool cut = true) = 0;
    virtual u64 get_Pos() const = 0;
    virtual void put_Pos(u64 position) = 0;
    virtual bool get_EOF() const = 0;
    virtual bool get_IsEmpty() const = 0;
    virtual smart_ptr<I_File> get_File() const = 0;
    virtual smart_ptr<I_FileIterator> get_Iterator() const = 0;
    // Numbers are stored in the other byte order.
    virtual bool get_IsSwapped() const = 0;

    virtual u32 Read(void* buffer, u64 position, u32 count) = 0;
    virtual u32 Read(void* buffer, u32 count) = 0;
    virtual u32 Write(const void* buffer, u64 position, u32 count) = 0;
    virtual u32 Write(const void* buffer, u32 count) = 0;
    // Writes `count` bytes of 0x00, or of 0xFF with `ones`, from `position` on.
    virtual void Fill(u64 position, u32 count, bool ones) = 0;

    // At the current position, which advances.
    virtual i8 ReadChar() = 0;
    virtual u8 ReadUChar() = 0;
    virtual i16 ReadShort() = 0;
    virtual u16 ReadUShort() = 0;
    virtual i32 ReadLong() = 0;
    virtual u32 ReadULong() = 0;
    virtual i64 ReadLLong() = 0;
    virtual u64 ReadULLong() = 0;
    virtual float ReadFloat() = 0;
    virtual double ReadDouble() = 0;
    virtual void WriteChar(i8 value) = 0;
    virtual void WriteUChar(u8 value) = 0;
    virtual void WriteShort(i16 value) = 0;
    virtual void WriteUShort(u16 value) = 0;
    virtual void WriteLong(i32 value) = 0;
    virtual void WriteULong(u32 value) = 0;
    virtual void WriteLLong(i64 value) = 0;
    virtual void WriteULLong(u64 value) = 0;
    virtual void WriteFloat(float value) = 0;
    virtual void WriteDouble(double value) = 0;
};

// The value with its bytes in the opposite order.
template <class T>
T ReversedBytes(T value) {
    u8 bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

class LogicalFile_Imp : public Unknown_Imp<I_LogicalFile> {
public:
    // Throws when the file has no iterator of `mode`; the byte order is native until the file
    // is created or opened. The iterator itself is made when it is first needed: a database
    // opens every field's files, and most are not read while it is open.
    LogicalFile_Imp(I_File* file, u32 mode = kIterReadWrite);

    void* QueryInterface(InterfaceID iid) noexcept override;

    // I_Storage
    bool get_Exists() const override { return mFile->get_Exists(); }
    bool get_IsOpen() const override { return mFile->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mFile->get_IsReadOnly(); }
    u64 get_Size() const override { return mFile->get_Size(); }
    // Both take the byte order from the volume when the file lives in one.
    void Create() override;
    void Open() override;
    // Writes what the iterator holds, lets go of its page and closes the file.
    void Close() override;
    void Flush() override { Iterator().Flush(); }
    void ThrowOut() override { mFile->ThrowOut(); }

    // I_LogicalFile
    u64 get_Length() const override { return mFile->get_Length(); }
    // The iterator lets go of what lies beyond a shorter length before the file is cut.
    void put_Length(u64 length, bool cut = true) override;
    u64 get_Pos() const override { return Iterator().get_Pos(); }
    void put_Pos(u64 position) override { Iterator().put_Pos(position); }
    bool get_EOF() const override { return Iterator().get_EOF(); }
    bool get_IsEmpty() const override { return mFile->get_IsEmpty(); }
    smart_ptr<I_File> get_File() const override { return mFile; }
    smart_ptr<I_FileIterator> get_Iterator() const override { return smart_ptr<I_FileIterator>(&Iterator()); }
    bool get_IsSwapped() const override { return mSwapped; }

    u32 Read(void* buffer, u64 position, u32 count) override;
    u32 Read(void* buffer, u32 count) override { return Iterator().Read(buffer, count); }
    u32 Write(const void* buffer, u64 position, u32 count) override;
    u32 Write(const void* buffer, u32 count) override { return Iterator().Write(buffer, count); }
    void Fill(u64 position, u32 count, bool ones) override;

    i8 ReadChar() override { return ReadNumber<i8>(); }
    u8 ReadUChar() override { return ReadNumber<u8>(); }
    i16 ReadShort() override { return ReadNumber<i16>(); }
    u16 ReadUShort() override { return ReadNumber<u16>(); }
    i32 ReadLong() override { return ReadNumber<i32>(); }
    u32 ReadULong() override { return ReadNumber<u32>(); }
    i64 ReadLLong() override { return ReadNumber<i64>(); }
    u64 ReadULLong() override { return ReadNumber<u64>(); }
    float ReadFloat() override { return ReadNumber<float>(); }
    double ReadDouble() override { return ReadNumber<double>(); }
    void WriteChar(i8 value) override { WriteNumber(value); }
    void WriteUChar(u8 value) override { WriteNumber(value); }
    void WriteShort(i16 value) override { WriteNumber(value); }
    void WriteUShort(u16 value) override { WriteNumber(value); }
    void WriteLong(i32 value) override { WriteNumber(value); }
    void WriteULong(u32 value) override { WriteNumber(value); }
    void WriteLLong(i64 value) override { WriteNumber(value); }
    void WriteULLong(u64 value) override { WriteNumber(value); }
    void WriteFloat(float value) override { WriteNumber(value); }
    void WriteDouble(double value) override { WriteNumber(value); }

    // Replaces the iterator, for files that manage their own.
    virtual void put_Iterator(I_FileIterator* iterator) { mIterator = iterator; }

protected:
    // Sets the byte order by hand, for files that do not live in a volume.
    void put_IsSwapped(bool swapped) { mSwapped = swapped; }

private:
    void TakeByteOrder();
    I_FileIterator& Iterator() const {
        if (!mIterator) MakeIterator();
        return *mIterator;
    }
    void MakeIterator() const;

    template <class T>
    T ReadNumber();
    template <class T>
    void WriteNumber(T value);

    smart_ptr<I_File> mFile;
    u32 mMode;
    mutable smart_ptr<I_FileIterator> mIterator;  // null until first needed
    bool mSwapped = false;
};

template <class T>
T LogicalFile_Imp::ReadNumber() {
    T value{};
    Iterator().Read(&value, sizeof(T));
    return mSwapped ? ReversedBytes(value) : value;
}

template <class T>
void LogicalFile_Imp::WriteNumber(T value) {
    if (mSwapped) value = ReversedBytes(value);
    Iterator().Write(&value, sizeof(T));
}

// A logical file over `file`, or null without one.
smart_ptr<I_LogicalFile> CreateLogicalFile(I_File* file, u32 mode = kIterReadWrite);

}  // namespace kor
