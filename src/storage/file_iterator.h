#pragma once

#include "kshared/base/unknown.h"
#include "kshared/io/file.h"
#include "storage/page_handle.h"

namespace kor {

// A position in a file with sequential reads and writes there. Every logical file works
// through one; page objects take direct access to a page's bytes through `LockPage`.
class I_FileIterator : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 653;

    virtual smart_ptr<I_FileIterator> Clone() const = 0;
    // Forgets the current cache page (only iterators over a cache have one).
    virtual void DropPage() = 0;
    virtual smart_ptr<I_File> get_File() const = 0;

    virtual u64 get_Pos() const = 0;
    virtual void put_Pos(u64 position) = 0;
    // The position equals the file's length.
    virtual bool get_EOF() const = 0;
    virtual void SeekToBegin() = 0;
    virtual void SeekToEnd() = 0;
    virtual void MoveBack(u64 count) = 0;
    virtual void MoveForward(u64 count) = 0;
    virtual void Flush() = 0;

    // Both advance the position and answer the bytes moved.
    virtual u32 Read(void* buffer, u32 count) = 0;
    virtual u32 Write(const void* buffer, u32 count) = 0;
    // `put_Pos` and `Write` in one call.
    virtual u32 WriteAt(u64 position, const void* buffer, u32 count) {
        put_Pos(position);
        return Write(buffer, count);
    }

    // Direct access to the bytes of the page that holds the position, until `UnlockPage`.
    virtual PageHandle LockPage(u32 size, bool forRead) = 0;
    virtual void UnlockPage() = 0;
    // Where the bytes of the page at `position` (a page start) lie while it is cached, or null:
    // a hint for the processor to fetch them before a walk gets there. Nothing is pinned, so the
    // page may go meanwhile; the bytes are never read through it.
    virtual const u8* get_AheadBytes(u64 position) const {
        (void)position;
        return nullptr;
    }

    virtual bool get_CanRead() const = 0;
    virtual bool get_CanWrite() const = 0;
    // The file's length is about to become `newLength`, shorter or longer.
    virtual void Truncate(u64 newLength) = 0;

    bool IsEqual(const I_FileIterator& other) const { return get_Pos() == other.get_Pos(); }
    bool IsLess(const I_FileIterator& other) const { return get_Pos() < other.get_Pos(); }
    bool IsLessOrEqual(const I_FileIterator& other) const { return get_Pos() <= other.get_Pos(); }
};

// How an iterator over a cached file uses the cache. The "one page" kinds keep at most one
// page of their file in the cache: every step to another page first releases the file's pages.
enum FileIteratorMode : u32 {
    kIterReadWrite = 1,
    kIterReadWriteOnePage = 2,
    kIterReadOnly = 3,
    kIterReadOnlyOnePage = 4,
    kIterWriteOnly = 5,
    kIterWriteOnlyOnePage = 6,
};

// The iterator that suits the file: over its cache when it has one, over its own memory when it
// lives in RAM, over a private page buffer otherwise. The mode matters for cached files only;
// an unknown mode gives null there. A null file gives null.
smart_ptr<I_FileIterator> CreateFileIterator(I_File* file, u32 mode = kIterReadWrite);
// An iterator of the mode over the cache of a cached file, or null.
smart_ptr<I_FileIterator> CreateCachedFileIterator(I_File* file, u32 mode);

// What every iterator shares: the file and the position. By default it reads and writes the
// file directly.
class FileIterator_imp : public Unknown_Imp<I_FileIterator> {
public:
    explicit FileIterator_imp(I_File* file) : mFile(file) {}

    void DropPage() override {}
    smart_ptr<I_File> get_File() const override { return mFile; }
    u64 get_Pos() const override { return mPos; }
    void put_Pos(u64 position) override { mPos = position; }
    bool get_EOF() const override { return mPos == mFile->get_Length(); }
    void SeekToBegin() override { put_Pos(0); }
    void SeekToEnd() override { put_Pos(mFile->get_Length()); }
    void MoveBack(u64 count) override { put_Pos(mPos - count); }
    void MoveForward(u64 count) override { put_Pos(mPos + count); }
    void Flush() override { mFile->Flush(); }
    u32 Read(void* buffer, u32 count) override;
    u32 Write(const void* buffer, u32 count) override;
    PageHandle LockPage(u32, bool) override { return PageHandle(); }
    void UnlockPage() override {}
    bool get_CanRead() const override { return true; }
    bool get_CanWrite() const override { return true; }
    void Truncate(u64) override {}

protected:
    smart_ptr<I_File> mFile;
    u64 mPos = 0;
};

}  // namespace kor
