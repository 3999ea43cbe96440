#pragma once

#include <set>
#include <vector>

#include "storage/file_iterator.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/file_key_index.h"

namespace kor {

class VolumeOnFile;

// The embedded file of 24-byte records that maps keys to embedded files; record 0 describes
// the table itself and lies at the start of the header's files-table segment. A freed record
// inside the table is zeroed and used again; freeing the last one shortens the table.
//
// The records and the free ones are mirrored in memory once the table has been read, so that
// finding a key or a free record reads nothing; the mirror always answers what a scan of the
// records would.
//
// In a volume with a files-table cache the records are read and written through one iterator
// over that cache. Its operations never call back into the table: a record past the end is
// preceded by `VolumeOnFile::ExtendEmbeddedFile`, which allocates (and may grow the segment map,
// rewriting records as segments move) while the iterator is idle, and a page written back
// never lies past the table's end, so it allocates nothing.
class FilesTableEmb_Base : public File_Embedded_OnFile_Base {
public:
    static constexpr u64 kKey = 0x0000000100000000ull;
    // 0 marks a free record and kKey is the table's own: a file of either would be lost or
    // would overwrite the table.
    static constexpr bool IsFileKey(u64 key) { return key != 0 && key != kKey; }

    // Once the volume has attached the table's cache, if it has one.
    void MakeIterator();
    // The iterator holds the table; the volume lets go of it when it goes.
    void DropIterator();

    // Nothing for an unset index.
    void ReadRecord(u32 index, FileRecord* out);
    void WriteRecord(const FileRecord& record, u32 index, bool flush);
    // The first used record with the key, with its index; an empty record and kNoRecord when
    // there is none.
    FileRecord FindRecordByKey(u64 key, u32* index);
    // The first record from 1 on whose key is 0, or the index just past the end.
    u32 FindFreeRecord();
    void FreeRecord(u32 index);
    // After a segment move: the first used record rooted at `from` is rooted at `to`, and so
    // is the header's files-table segment when it was `from`.
    bool ReplaceRootSegment(u32 from, u32 to);
    u32 get_RecordCount() const { return u32(mRecord.length / FileRecord::kSize); }

    // Called by the volume directly, not through `Open` and `Create` of the file.
    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void Flush() override;
    // After a failed open of the volume.
    void MarkClosed() { mIsOpen = false; }

protected:
    explicit FilesTableEmb_Base(VolumeOnFile* volume);
    ~FilesTableEmb_Base() override = default;

private:
    // Through the iterator when cached, straight through the volume otherwise.
    void ReadBytes(void* buffer, u64 position, u32 count);
    void WriteBytes(const void* buffer, u64 position, u32 count);

    void LoadMirror();
    void Mirror(u32 index, const FileRecord& record);
    void ForgetMirror();

    VolumeOnFile* mOwner;
    smart_ptr<I_FileIterator> mIterator;  // null without a cache
    bool mIteratorBusy = false;           // checks that the iterator is never re-entered
    bool mMirrored = false;
    std::vector<u64> mKeys;            // by record index
    std::vector<FileRecord> mRecords;  // by record index
    FileKeyIndex mIndexOfKey;
    std::set<u32> mFree;  // indexes from 1 on whose key is 0
    // Some key is held by two records, as only a damaged table has it: a record that gives up
    // its key then looks for another that holds it.
    bool mKeysRepeat = false;
};

class FilesTableEmb final
    : public Unknown_Over<FilesTableEmb_Base, I_File_Embedded, I_File, I_Storage, I_AspectHost, I_VolumeFile> {
public:
    explicit FilesTableEmb(VolumeOnFile* volume) : Unknown_Over(volume) {}

private:
    ~FilesTableEmb() override = default;
};

}  // namespace kor
