/*
 * Joins a file to one iterator and sends reads, writes and length changes through it, so that
 * buffered or cached bytes stay in step with the file. Creating and opening go to the file itself
 * and then take over its byte order, while closing first flushes through the iterator.
 */
#include "storage/logical_file.h"

#include <algorithm>
#include <cstring>

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "storage/cache.h"
#include "storage/volume_file.h"

namespace kor {

namespace {

const u8 kZeros[kPageSize] = {};

struct OnesPage {
    u8 bytes[kPageSize];
    OnesPage() { std::memset(bytes, 0xFF, sizeof bytes); }
};
const OnesPage kOnes;

// Every file has an iterator of these modes; a cached one has none of any other.
bool IsKnownMode(u32 mode) { return mode >= kIterReadWrite && mode <= kIterWriteOnlyOnePage; }

}  // namespace

LogicalFile_Imp::LogicalFile_Imp(I_File* file, u32 mode) : mFile(file), mMode(mode) {
    // A known mode puts off making the iterator until MakeIterator. An unknown one is tried at
    // once, since files without a cache accept it and a cached file answers null.
    if (file != nullptr && !IsKnownMode(mode)) mIterator = CreateFileIterator(file, mode);
    if (file == nullptr || (!IsKnownMode(mode) && !mIterator))
        throw xInternalError(err::kInvalidParameter, "A logical file needs a file and a known iterator mode");
}

void LogicalFile_Imp::MakeIterator() const {
    mIterator = CreateFileIterator(mFile.get(), mMode);
    if (!mIterator)
        throw xInternalError(err::kInvalidParameter, "A logical file needs a file and a known iterator mode");
}

void* LogicalFile_Imp::QueryInterface(InterfaceID iid) noexcept {
    if (iid == I_Storage::kIID) return static_cast<I_Storage*>(this);
    return Unknown_Imp<I_LogicalFile>::QueryInterface(iid);
}

void LogicalFile_Imp::TakeByteOrder() {
    if (const I_VolumeFile* volumeFile = VolumeFileOf(mFile.get())) mSwapped = volumeFile->get_IsByteSwapped();
}

void LogicalFile_Imp::Create() {
    mFile->Create();
    TakeByteOrder();
}

void LogicalFile_Imp::Open() {
    mFile->Open();
    TakeByteOrder();
}

void LogicalFile_Imp::Close() {
    I_FileIterator& iterator = Iterator();
    // The flush needs the file still open, and the page is let go before the file closes beneath
    // it.
    iterator.Flush();
    iterator.DropPage();
    mFile->Close();
}

void LogicalFile_Imp::put_Length(u64 length, bool cut) {
    // A shorter length without `cut` changes nothing, so the cached pages must stay too.
    if (length < mFile->get_Length() && !cut) return;
    // The iterator goes first, because a cached one compares the new length with the file's old
    // one.
    Iterator().Truncate(length);
    mFile->put_Length(length, cut);
}

u32 LogicalFile_Imp::Read(void* buffer, u64 position, u32 count) {
    I_FileIterator& iterator = Iterator();
    iterator.put_Pos(position);
    return iterator.Read(buffer, count);
}

u32 LogicalFile_Imp::Write(const void* buffer, u64 position, u32 count) {
    return Iterator().WriteAt(position, buffer, count);
}

void LogicalFile_Imp::Fill(u64 position, u32 count, bool ones) {
    const u8* bytes = ones ? kOnes.bytes : kZeros;
    while (count != 0) {
        // The source is a single page, so longer fills go in pieces: two and a half pages take
        // three writes.
        const u32 chunk = std::min(count, kPageSize);
        Write(bytes, position, chunk);
        position += chunk;
        count -= chunk;
    }
}

smart_ptr<I_LogicalFile> CreateLogicalFile(I_File* file, u32 mode) {
    if (file == nullptr) return nullptr;
    return smart_ptr<I_LogicalFile>(new LogicalFile_Imp(file, mode));
}

}  // namespace kor
