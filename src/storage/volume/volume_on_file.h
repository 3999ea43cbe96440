#pragma once

#include <map>
#include <unordered_set>
#include <vector>

#include "kshared/base/unknown.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/open_file_list.h"
#include "storage/volume/volume.h"
#include "storage/volume/volume_header.h"

namespace kor {

class Cache;
class FilesTableEmb;
class SegmentMap_RBTree;

// The page caches of a volume: one for its embedded files, one for its files table and one for
// its segment map. A null cache leaves that part uncached, read and written straight through
// the volume's file.
struct VolumeCaches {
    Cache* files = nullptr;
    Cache* filesTable = nullptr;
    Cache* segmentMap = nullptr;
};

// A volume over one file of the foundation library: a `FileWin` on disk, a `File_RAM` in
// memory.
//
//   0 .. 4095               header area: volume header at 0, owner's header at 1024
//   4096 + (N − 1) × S      segment N; segments 1 .. M the segment map
//
// A new volume has M = 1 and the files table in segment 2: 4096 + 2 × S bytes. Map links are
// 21 bits wide, so a volume holds at most kMaxSegments segments.
class VolumeOnFile final : public Unknown_Imp<I_Volume> {
public:
    static constexpr u64 kHeaderAreaSize = 4096;
    static constexpr u32 kMaxSegments = 2097150;
    // A new volume keeps the files table's first record in one segment.
    static constexpr u32 kMinSegmentSize = 24;
    // The volume whose embedded files drop their unwritten pages when they close.
    static constexpr u16 kExtraVolumeNumber = 4;

    // With a cache, the files table and the segment map take the process-wide caches of their
    // own, when the engine has made them.
    VolumeOnFile(u16 number, I_File* osFile, Cache* cache);
    VolumeOnFile(u16 number, I_File* osFile, const VolumeCaches& caches);

    // I_Storage
    bool get_Exists() const override { return mFile->get_Exists(); }
    bool get_IsOpen() const override { return mFile->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mFile->get_IsReadOnly(); }
    u64 get_Size() const override { return mFile->get_Size(); }
    void Create() override;
    // A damaged header, a map or files table outside the file: 0x59509.
    void Open() override;
    // Writes the open files' cached pages (the extra volume's files drop theirs unwritten),
    // then the files table's while the map can still place them, then the map's; the caches of
    // the table and the map keep nothing of the volume afterwards.
    void Close() override;
    // Writes the cached pages of the open files that have dirty ones, the files table, the map
    // and the header.
    void Flush() override;
    void ThrowOut() override;
    void Abandon() override;

    // I_Volume
    smart_ptr<I_Location> get_Location() const override { return mFile->get_Location(); }
    void put_Location(I_Location* location) override { mFile->put_Location(location); }
    u32 get_SegmentSize() const override { return mHeader->get_SegmentSize(); }
    void put_SegmentSize(u32 size) override { mHeader->put_SegmentSize(size); }
    void put_NeedSwap(bool swapped) override { mHeader->put_SwapMarker(swapped); }
    bool get_NeedSwap() const override { return mHeader->get_IsSwapped(); }
    u32 get_SegmentCount() const override;
    smart_ptr<I_SegmentMap> get_SegmentMap() const override;
    bool get_ZeroNewSegments() const override { return mZeroNew; }
    void put_ZeroNewSegments(bool zero) override { mZeroNew = zero; }
    bool get_ZeroFreedSegments() const override { return mZeroFreed; }
    void put_ZeroFreedSegments(bool zero) override { mZeroFreed = zero; }
    smart_ptr<I_VolumeHeader> get_Header() const override { return mHeader; }
    u32 get_OpenFileCount() const override { return mOpenFiles.get_Count(); }
    smart_ptr<I_File_Embedded> get_OpenFile(u32 index) const override;
    u16 get_Number() const override { return mNumber; }
    void Compact() override;
    bool Diagnose(I_OStream* out, u32 level) override;
    smart_ptr<I_File> CreateEmbeddedFile(u64 key) override;
    void RegisterEmbeddedFile(I_File_Embedded* file) override;
    void DeleteEmbeddedFile(I_File_Embedded* file, ZeroMode zeroMode) override;
    void SetEmbeddedFileLength(I_File_Embedded* file, u64 length, ZeroMode allocation, ZeroMode freeing) override;
    u32 ReadEmbeddedFile(I_File_Embedded* file, void* buffer, u64 position, u32 count) override;
    u32 WriteEmbeddedFile(I_File_Embedded* file, const void* buffer, u64 position, u32 count) override;
    void FlushEmbeddedFile(I_File_Embedded* file) override;
    void ForEachEmbeddedFile(const EmbeddedFileVisitor& visit) override;

    // Segment services of the map, the files table and the embedded files.
    u64 SegmentOffset(u32 segment) const;
    // Throws 0x53000, changing nothing, when the volume would pass kMaxSegments. A segment
    // past the end of the volume's file comes from lengthening it, which reads as zero: no
    // zeros are written for it, so a new empty file costs no write of its segment.
    u32 AllocateSegment();
    // Appends `count` segments to the file, or none when the volume runs out; the caller
    // writes the record.
    void AllocateSegments(I_File_Embedded* file, u32 count);
    void FreeSegments(I_File_Embedded* file, u32 count);
    // Lengthens the file to `end` as a write of its last bytes would, without moving the bytes:
    // they reach the file later through its page cache. The files table grows this way before
    // it writes a record past its end, so that its iterator never has to make room itself.
    void ExtendEmbeddedFile(I_File_Embedded* file, u64 end);
    // Writes the bytes of segment `from` over those of `to`, and changes nothing else.
    void CopySegment(u32 from, u32 to);
    // The copy, then `TakeOverSegment`: `to` holds the data and takes the node of `from`.
    void MoveSegment(u32 from, u32 to, ZeroMode zeroMode);
    void TakeOverSegment(u32 from, u32 to, ZeroMode zeroMode);
    void IncreaseMapSize();

    // Throws 0x59509 when an embedded file's record claims more segments than the volume has,
    // or more bytes than its segments hold: reading such a file would walk pages that are not
    // there.
    void CheckFileRecord(const FileRecord& record) const;

    I_File* get_OSFile() const { return mFile.get(); }
    I_File_Embedded* get_OpenFilePtr(u32 index) const { return mOpenFiles.get_Item(index); }
    VolumeOnFileHeader& get_HeaderImp() const { return *mHeader; }
    FilesTableEmb& get_FilesTable() const { return *mFilesTable; }
    SegmentMap_RBTree& get_Map() const { return *mMap; }
    Cache* get_Cache() const { return mCache; }
    bool get_IsSwapped() const { return mHeader->get_IsSwapped(); }
    String get_PathText() const;

    // Embedded file objects enter at construction and leave when they detach; a file that
    // leaves with its length pending has its record written first.
    OpenFileList::Ticket AddOpenFile(I_File_Embedded* file) { return mOpenFiles.Add(file); }
    void RemoveOpenFile(I_File_Embedded* file, OpenFileList::Ticket ticket);
    // An open file whose first dirty page came into the cache: the next flush writes its pages.
    // A flush looks at these files only, so that it costs what changed, not every open file.
    void NoteDirtyFile(I_File_Embedded* file, OpenFileList::Ticket ticket);
    // Notes a file whose record may now differ from the one on the disk: only those are looked
    // at when the table is stored, so that a store costs what changed, not every open file.
    void NoteRecordChange(I_File_Embedded* file);
    // Growth of a file into its own segments, zero from its end on, as every append is: only
    // the length changes, and the record is written before anyone reads or flushes the table.
    // False, with nothing changed, for any other change of length.
    bool GrowInPlace(I_File_Embedded* file, u64 length);
    // Writes the records of the files whose growth was only noted in memory. The files table
    // calls it before it reads any record and before it flushes, so that what it reads or
    // writes back is always what the files hold.
    void StorePendingLengths();
    // Flushes the volume when segments were freed since the map was stored and the file is
    // about to take segments: when it is made, or before its length changes to `length`, before
    // its pages in the cache are touched.
    void StoreFreedSegments(I_File_Embedded* file, u64 length);

private:
    ~VolumeOnFile() override;

    void CheckOpenedLayout() const;
    [[noreturn]] void ThrowDamaged() const;
    void WriteZeros(u64 offset, u64 count);
    void CutTrailingFree();
    // The growth of a write from `position` to `end`: the missing segments, and zeros over the
    // bytes the write skips. Answers whether segments were added.
    bool PrepareGrowth(I_File_Embedded* file, u64 position, u64 end);
    // After the write: zeros after `end` in a segment just added, the new length and the record.
    void FinishGrowth(I_File_Embedded* file, u64 end, bool added);
    // Zeroes the file's bytes from .. to, except in segments that lie at or past `freshFrom`
    // of the volume file: those were added at its end during this change and are zero already.
    void ZeroFileRange(I_File_Embedded* file, u64 from, u64 to, u64 freshFrom);
    // The physical segment of a file's logical segment, checked to lie in the data area.
    u32 DataSegment(I_File_Embedded* file, u32 logical);
    // The files table and the map of a cached volume reach the disk at flushes, long after the
    // files' bytes may have; the volume then orders its writes so that a session cut short
    // leaves every file readable. An uncached table is written at once.
    bool get_StoresLate() const;
    // A write from `position` to `end` that changes bytes the stored record covers, while the
    // file is longer than that record says, is split at the stored length, which it answers:
    // the length must reach the disk between the two parts. 0 for any other write.
    u64 LengthFirstSplit(I_File_Embedded* file, u64 position, u64 end) const;
    // Stores the file's grown record, and the map first when it has new segments.
    void StoreLength(I_File_Embedded* file);
    u32 WritePieces(I_File_Embedded* file, const void* buffer, u64 position, u32 count);
    // Cuts the free segments at the volume's end, or, while the files table and the map that
    // free them are only in memory, notes the cut for the next flush.
    void CutWhenStored();
    // Writes the files table to the disk with every record that may go ahead of its file's
    // pages; the others go as the disk holds them and are put back for the next flush.
    void StoreGrownRecords(bool mapStored);
    // Writes the files table whole, once the files' pages are out: every open file's record
    // is then on the disk as it stands.
    void StoreFilesTable();
    void MarkRecordsStored();
    // Writes the pages of the files noted dirty, in the order the files opened.
    void FlushDirtyFiles();

    u16 mNumber;
    smart_ptr<I_File> mFile;
    Cache* mCache;
    OpenFileList mOpenFiles;
    std::vector<I_File_Embedded*> mPendingLengths;  // open files whose record waits for their length
    // Every open file whose record differs from its stored one is here; others may be too.
    std::vector<I_File_Embedded*> mChangedRecords;
    std::unordered_set<I_File_Embedded*> mChangedSet;
    // Every open file with dirty pages in the cache is here, by its ticket; others may be too.
    std::map<OpenFileList::Ticket, I_File_Embedded*> mDirtyFiles;
    bool mZeroNew = true;
    bool mZeroFreed = false;
    // Segments were freed since the map was last written whole, so the map in memory may give
    // up segments that records on disk still count.
    bool mFreedSinceStored = false;
    // Free segments at the end wait for the next flush to be cut off. Those from `mCutTo` on
    // still hold old bytes (0 when none do), which a segment handed out there must not show.
    bool mCutPending = false;
    u64 mCutTo = 0;
    smart_ptr<VolumeOnFileHeader> mHeader;
    smart_ptr<FilesTableEmb> mFilesTable;
    smart_ptr<SegmentMap_RBTree> mMap;
};

}  // namespace kor
