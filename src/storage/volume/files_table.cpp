/*
 * Reads and writes the fixed-size records that locate a volume's embedded files, and answers
 * look-ups by key from a copy in memory. Record access goes through a cache iterator when there is
 * one, otherwise through the plain file calls. LoadMirror fills the copy at the first look-up, and
 * WriteRecord then keeps it in step through Mirror. Creating or opening the table discards the
 * copy, and record 0, the table's own, has to be in mRecord before other records can be reached.
 */
#include "storage/volume/files_table.h"

#include <algorithm>
#include <cassert>

#include "storage/file_aspect_cached.h"
#include "storage/volume/volume_on_file.h"

namespace kor {

FilesTableEmb_Base::FilesTableEmb_Base(VolumeOnFile* volume)
    : File_Embedded_OnFile_Base(volume, kKey, kNoRecord), mOwner(volume) {
    mRecord.key = kKey;
}

namespace {

// Marks the table's iterator as in use for one read or write.
class IteratorUse {
public:
    explicit IteratorUse(bool& busy) : mBusy(busy) {
        assert(!busy && "the files table's iterator was re-entered");
        mBusy = true;
    }
    // Clears the flag also when the iterator's read or write throws, so the next use does not trip
    // the assertion.
    ~IteratorUse() { mBusy = false; }
    IteratorUse(const IteratorUse&) = delete;
    IteratorUse& operator=(const IteratorUse&) = delete;

private:
    bool& mBusy;
};

}  // namespace

void FilesTableEmb_Base::MakeIterator() {
    if (GetCachedAspect(this) != nullptr) mIterator = CreateFileIterator(this, kIterReadWrite);
}

void FilesTableEmb_Base::DropIterator() { mIterator = nullptr; }

void FilesTableEmb_Base::ReadBytes(void* buffer, u64 position, u32 count) {
    // Done before the iterator is marked busy, since storing lengths may write records through
    // that same iterator.
    mOwner->StorePendingLengths();
    if (!mIterator) {
        File::Read(buffer, position, count);
        return;
    }
    // The iterator shows zeros past the end, as the clipped read leaves them.
    if (!get_IsOpen()) ThrowNotOpenInVolume();
    IteratorUse use(mIteratorBusy);
    mIterator->put_Pos(position);
    mIterator->Read(buffer, count);
}

void FilesTableEmb_Base::WriteBytes(const void* buffer, u64 position, u32 count) {
    if (!mIterator) {
        File::Write(buffer, position, count);
        return;
    }
    // The iterator path bypasses File::Write, so it has to refuse a closed table itself.
    if (!get_IsOpen()) ThrowNotOpenInVolume();
    IteratorUse use(mIteratorBusy);
    mIterator->put_Pos(position);
    mIterator->Write(buffer, count);
}

void FilesTableEmb_Base::ReadRecord(u32 index, FileRecord* out) {
    if (index == kNoRecord) return;
    // Starts as zeros, so bytes the read does not fill decode as a free record.
    u8 bytes[FileRecord::kSize] = {};
    ReadBytes(bytes, u64(index) * FileRecord::kSize, FileRecord::kSize);
    *out = FileRecord::Decode(bytes, mOwner->get_IsSwapped());
}

void FilesTableEmb_Base::WriteRecord(const FileRecord& record, u32 index, bool flush) {
    if (index == kNoRecord) return;
    const u64 position = u64(index) * FileRecord::kSize;
    // The room comes first, while the iterator is idle; it may rewrite records, this one's
    // source included, so the bytes are taken afterwards.
    if (mIterator && position + FileRecord::kSize > mRecord.length)
        mOwner->ExtendEmbeddedFile(this, position + FileRecord::kSize);
    u8 bytes[FileRecord::kSize];
    record.Encode(bytes, mOwner->get_IsSwapped());
    WriteBytes(bytes, position, FileRecord::kSize);
    // Comes after the write, so a write that throws leaves the mirror with the old record.
    Mirror(index, record);
    if (flush) Flush();
}

// ---- the mirror of keys, roots and free records

void FilesTableEmb_Base::ForgetMirror() {
    mMirrored = false;
    mKeys.clear();
    mRecords.clear();
    mIndexOfKey.Clear();
    mFree.clear();
    mKeysRepeat = false;
}

void FilesTableEmb_Base::LoadMirror() {
    if (mMirrored) return;
    ForgetMirror();
    const u32 n = get_RecordCount();
    // Filled apart from the members, so that a read that throws leaves the mirror empty and
    // unloaded. With 400 records the loop reads blocks of 170, 170 and 60.
    std::vector<u64> keys(n);
    std::vector<FileRecord> records(n);
    constexpr u32 kBlockRecords = 170;  // about one page
    u8 block[kBlockRecords * FileRecord::kSize];
    const bool swapped = mOwner->get_IsSwapped();
    for (u32 first = 0; first < n; first += kBlockRecords) {
        const u32 count = std::min(kBlockRecords, n - first);
        ReadBytes(block, u64(first) * FileRecord::kSize, count * FileRecord::kSize);
        for (u32 i = 0; i < count; ++i) {
            const FileRecord r = FileRecord::Decode(block + i * FileRecord::kSize, swapped);
            keys[first + i] = r.key;
            records[first + i] = r;
        }
    }
    mKeys = std::move(keys);
    mRecords = std::move(records);
    mIndexOfKey.Reserve(n);
    for (u32 i = 0; i < n; ++i) {
        if (mKeys[i] != 0) {
            if (mIndexOfKey.Insert(mKeys[i], i) != i) mKeysRepeat = true;  // keeps the first of equal keys
        } else if (i != 0) {
            mFree.insert(i);
        }
    }
    mMirrored = true;
}

void FilesTableEmb_Base::Mirror(u32 index, const FileRecord& record) {
    if (!mMirrored) return;
    // A record that keeps its key (a file changing length, as on every append) leaves the map
    // of keys and the free list as they are.
    if (index < mKeys.size() && mKeys[index] == record.key) {
        mRecords[index] = record;
        return;
    }
    if (index >= mKeys.size()) {
        // Writing past the end makes the skipped records free: with 3 records mirrored and index
        // 5, records 3 and 4 join mFree and the mirror grows to 6.
        for (u32 i = u32(mKeys.size()); i < index; ++i)
            if (i != 0) mFree.insert(i);
        mKeys.resize(index + 1, 0);
        mRecords.resize(index + 1);
    }
    const u64 old = mKeys[index];
    mKeys[index] = record.key;
    mRecords[index] = record;
    if (old != record.key && old != 0) {
        // The map names the lowest record holding a key, so a later duplicate that gives its key
        // up leaves the entry alone.
        if (mIndexOfKey.Find(old) == index) {
            mIndexOfKey.Erase(old);
            if (mKeysRepeat) {
                // mKeys[index] already holds the new key, so this finds the lowest other record
                // with the old one.
                const auto again = std::find(mKeys.begin(), mKeys.end(), old);
                if (again != mKeys.end()) mIndexOfKey.Insert(old, u32(again - mKeys.begin()));
            }
        }
    }
    if (record.key != 0) {
        // Insert answers the index already entered for the key, if any. When record 7 holds the
        // key and record 4 now takes it, the reference reads 7 and is lowered to 4.
        u32& first = mIndexOfKey.Insert(record.key, index);
        if (first != index) mKeysRepeat = true;
        if (first > index) first = index;
        mFree.erase(index);
    } else if (index != 0) {
        mFree.insert(index);
    }
}

// ---- look-ups

FileRecord FilesTableEmb_Base::FindRecordByKey(u64 key, u32* index) {
    *index = kNoRecord;
    if (key == 0) return FileRecord();
    LoadMirror();
    const u32 found = mIndexOfKey.Find(key);
    if (found == FileKeyIndex::kNone) return FileRecord();
    // A length that grew in place reaches its record first, as a read of the record would.
    mOwner->StorePendingLengths();
    *index = found;
    return mRecords[found];
}

u32 FilesTableEmb_Base::FindFreeRecord() {
    LoadMirror();
    const u32 n = get_RecordCount();
    const auto it = mFree.begin();
    // The set is ordered, so begin is the lowest free index: 2 for {2, 4} in a table of 5 records,
    // and 5 when none is free. The lower bound of 1 keeps record 0 for the table itself.
    return it != mFree.end() && *it < n ? *it : std::max<u32>(n, 1);
}

void FilesTableEmb_Base::FreeRecord(u32 index) {
    LoadMirror();
    const u32 n = get_RecordCount();
    if (index + 1 == n) {
        // Cutting at the record's own start removes just that record: index 9 of 10 leaves 216
        // bytes, or 9 records.
        File::put_Length(u64(index) * FileRecord::kSize);
        if (mMirrored) {
            const u64 key = mKeys[index];
            mKeys.resize(index);
            mRecords.resize(index);
            mFree.erase(mFree.lower_bound(index), mFree.end());
            // The map prefers the lowest index, so if it names this last record, no earlier one
            // holds the key and no search for another is needed.
            if (key != 0 && mIndexOfKey.Find(key) == index) mIndexOfKey.Erase(key);
        }
        return;
    }
    WriteRecord(FileRecord(), index, true);
}

bool FilesTableEmb_Base::ReplaceRootSegment(u32 from, u32 to) {
    VolumeOnFileHeader& header = mOwner->get_HeaderImp();
    if (header.get_FilesTableSegment() == from) header.put_FilesTableSegment(to);
    LoadMirror();
    const u32 wanted = header.get_FileCount();
    u32 used = 0;
    // Stops once as many used records as the header's file count have been seen, without scanning
    // the free ones behind them.
    for (u32 i = 0; i < mKeys.size() && used < wanted; ++i) {
        if (mKeys[i] == 0) continue;
        ++used;
        if (mRecords[i].rootSegment != from) continue;
        FileRecord record;
        // Read through the table instead of taken from mRecords, so that pending lengths are
        // stored first and the rewrite does not put back an older length.
        ReadRecord(i, &record);
        record.rootSegment = to;
        WriteRecord(record, i, false);
        return true;
    }
    return false;
}

// ---- life cycle

void FilesTableEmb_Base::DoCreate() {
    ForgetMirror();
    mTreeRoot.reset();
    put_LastSegment(0, 0);
    mRecordIndex = 0;
    // Set before WriteRecord below, which throws on the iterator path while the table is closed.
    mIsOpen = true;
    // Root segment 2, one segment, and a length of one record. As the length already covers record
    // 0, writing it does not ask the volume for more room.
    mRecord = FileRecord{2, 1, FileRecord::kSize, kKey};
    mKeys = {kKey};
    mRecords = {mRecord};
    mIndexOfKey.Insert(kKey, 0);
    mMirrored = true;
    WriteRecord(mRecord, 0, true);
}

void FilesTableEmb_Base::DoOpen() {
    ForgetMirror();
    mTreeRoot.reset();
    put_LastSegment(0, 0);
    mRecordIndex = 0;
    u8 bytes[FileRecord::kSize] = {};
    // Read straight from the volume's file, because reading through the table needs the root
    // segment and length that this record supplies. The header must be loaded by now, as it gives
    // the segment and the byte order.
    mOwner->get_OSFile()->Read(bytes, mOwner->SegmentOffset(mOwner->get_HeaderImp().get_FilesTableSegment()),
                               FileRecord::kSize);
    mRecord = FileRecord::Decode(bytes, mOwner->get_IsSwapped());
    mIsOpen = true;
}

void FilesTableEmb_Base::DoClose() {
    // The iterator lets go of its page before the file beneath it closes.
    if (mIterator) mIterator->DropPage();
    File_Embedded_OnFile_Base::DoClose();
}

void FilesTableEmb_Base::Flush() { File_Embedded_OnFile_Base::Flush(); }

}  // namespace kor
