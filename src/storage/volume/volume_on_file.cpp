#include "storage/volume/volume_on_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/diagnose_reporter.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/engine.h"
#include "kshared/io/file_errors.h"
#include "kshared/io/file_ram.h"
#include "kshared/io/file_win.h"
#include "storage/cache.h"
#include "storage/file_aspect_cached.h"
#include "storage/volume/files_table.h"
#include "storage/volume/segment_map.h"

namespace kor {

namespace {

constexpr u32 kCopyBlock = 65536;

const u8* ZeroBlock() {
    static const std::vector<u8> zeros(kCopyBlock, 0);
    return zeros.data();
}

[[noreturn]] void ThrowVolumeFull() {
    throw xInsufficientError(err::kStorageFileNotMade, "The volume cannot hold more than 2097150 segments");
}

DiskFileMaker gDiskFileMaker = nullptr;

smart_ptr<I_File> MakeDiskFile() { return gDiskFileMaker ? gDiskFileMaker() : smart_ptr<I_File>(new FileWin()); }

}  // namespace

void put_DiskFileMaker(DiskFileMaker maker) { gDiskFileMaker = maker; }

smart_ptr<I_Volume> CreateVolume(i32 storageType, u16 number) {
    switch (storageType) {
        case i32(kStorageDefault):
        case i32(kStorageDisk):
            return smart_ptr<I_Volume>(new VolumeOnFile(number, MakeDiskFile().get(),
                                                        VolumeCaches{gMainCache, gFilesTableCache, gSegmentMapCache}));
        case i32(kStorageRAM):
            return smart_ptr<I_Volume>(new VolumeOnFile(number, new File_RAM(), VolumeCaches{}));
        default:
            return nullptr;
    }
}

VolumeOnFile::VolumeOnFile(u16 number, I_File* osFile, Cache* cache)
    : VolumeOnFile(number, osFile,
                   VolumeCaches{cache, cache != nullptr ? gFilesTableCache : nullptr,
                                cache != nullptr ? gSegmentMapCache : nullptr}) {}

VolumeOnFile::VolumeOnFile(u16 number, I_File* osFile, const VolumeCaches& caches)
    : mNumber(number), mFile(osFile), mCache(caches.files) {
    mHeader = new VolumeOnFileHeader(mFile.get());
    mFilesTable = new FilesTableEmb(this);
    mMap = new SegmentMap_RBTree(this, caches.segmentMap);
    if (caches.filesTable != nullptr) new File_Aspect_Cached(mFilesTable.get(), caches.filesTable);
    mFilesTable->MakeIterator();
}

VolumeOnFile::~VolumeOnFile() {
    if (mFile && mFile->get_IsOpen()) {
        try {
            Close();
        } catch (const xException&) {
            // A destructor cannot report; the owner closes a volume it cares about.
        }
    }
    // No embedded file keeps a pointer to a volume that is gone.
    while (mOpenFiles.get_Count() != 0) mOpenFiles.get_Item(mOpenFiles.get_Count())->Detach();
    // The iterator holds the files table in turn.
    mFilesTable->DropIterator();
}

// ---- life cycle

String VolumeOnFile::get_PathText() const {
    smart_ptr<I_Location> location = mFile->get_Location();
    if (!location) return String();
    if (auto disk = query_interface<I_Disk_Location>(location)) return disk->get_Path();
    return location->get_LocationText();
}

void VolumeOnFile::ThrowDamaged() const { throw xOSFileError(err::kNotADatabaseFile, get_PathText()); }

void VolumeOnFile::CheckFileRecord(const FileRecord& record) const {
    if (record.segmentCount == 0 || record.segmentCount > get_SegmentCount() ||
        record.length > u64(record.segmentCount) * mHeader->get_SegmentSize())
        ThrowDamaged();
}

void VolumeOnFile::Create() {
    const u32 segmentSize = mHeader->get_SegmentSize();
    if (segmentSize < kMinSegmentSize)
        throw xInternalError(err::kInvalidParameter, "A segment holds at least one files-table record");
    mFile->Create();
    mHeader->put_SegmentSize(segmentSize);
    mHeader->put_FilesTableSegment(2);
    mHeader->put_MapSize(1);
    mHeader->put_FileCount(1);
    mHeader->put_OpenFlag(true);
    mHeader->get_NeedSwap();
    mFile->put_Length(kHeaderAreaSize + 2 * u64(segmentSize));
    mHeader->Save();
    mMap->Create();
    mFilesTable->DoCreate();
}

// Everything that later steps trust: a segment size, a map inside the file, and the files
// table after the map and inside the file.
void VolumeOnFile::CheckOpenedLayout() const {
    const u64 length = mFile->get_Length();
    const u64 segmentSize = mHeader->get_SegmentSize();
    const u64 mapSize = mHeader->get_MapSize();
    if (segmentSize < 8 || mapSize == 0) ThrowDamaged();
    if (kHeaderAreaSize + mapSize * segmentSize > length) ThrowDamaged();
    const u64 segments = (length - kHeaderAreaSize) / segmentSize;
    const u64 tableSegment = mHeader->get_FilesTableSegment();
    if (tableSegment <= mapSize || tableSegment > segments) ThrowDamaged();
}

void VolumeOnFile::Open() {
    if (mFile->get_IsOpen()) throw xOSFileError(err::kFileInUse, get_PathText());
    mFile->Open();
    try {
        mHeader->Load();
        CheckOpenedLayout();
        mFilesTable->DoOpen();
        const FileRecord& table = *mFilesTable->get_Record();
        CheckFileRecord(table);
        if (table.rootSegment <= mHeader->get_MapSize() || table.rootSegment > get_SegmentCount() ||
            table.length < FileRecord::kSize)
            ThrowDamaged();
        mMap->Open();
    } catch (...) {
        mFilesTable->MarkClosed();
        mFile->Close();
        throw;
    }
    // A volume that was not closed cleanly opens as it is.
    if (!mHeader->get_OpenFlag()) {
        mHeader->put_OpenFlag(true);
        mHeader->Save();
    }
}

void VolumeOnFile::Close() {
    const u32 count = mOpenFiles.get_Count();
    for (u32 i = 2; i <= count && i <= mOpenFiles.get_Count(); ++i) {
        I_File_Embedded* file = mOpenFiles.get_Item(i);
        if (mNumber != kExtraVolumeNumber) {
            file->FlushIfVolumeOpen();
        } else if (File_Aspect_Cached* aspect = GetCachedAspect(dynamic_cast<I_File*>(file))) {
            // Dropped rather than left dirty: evicted later, they would be written into a
            // closed file.
            aspect->get_Cache()->ReleasePages(aspect, false);
        }
    }
    mDirtyFiles.clear();
    StoreFilesTable();
    if (mMap) {
        mMap->Flush();
        if (mCutPending) CutTrailingFree();
        mMap->Close();
        mFreedSinceStored = false;
    }
    if (!mFile->get_IsOpen()) throw xOSFileError(err::kFileNotOpen, get_PathText());
    mHeader->put_OpenFlag(false);
    mHeader->Save();
    mFilesTable->Close();
    mFile->Close();
}

void VolumeOnFile::Flush() {
    FlushDirtyFiles();
    StoreFilesTable();
    mMap->Flush();
    if (mCutPending) CutTrailingFree();
    mFreedSinceStored = false;
    mHeader->Save();
}

void VolumeOnFile::ThrowOut() {
    if (!mFile->get_IsOpen()) mFile->ThrowOut();
}

void VolumeOnFile::Abandon() {
    if (!mFile->get_IsOpen()) return;
    for (u32 i = 1; i <= mOpenFiles.get_Count(); ++i)
        if (File_Aspect_Cached* aspect = GetCachedAspect(dynamic_cast<I_File*>(mOpenFiles.get_Item(i))))
            aspect->get_Cache()->ReleasePages(aspect, false);
    mPendingLengths.clear();
    mChangedRecords.clear();
    mChangedSet.clear();
    mDirtyFiles.clear();
    if (mMap) mMap->DropCachedPages();
    mFilesTable->MarkClosed();
    mFile->Close();
}

u32 VolumeOnFile::get_SegmentCount() const {
    const u64 length = mFile->get_Length();
    const u32 segmentSize = mHeader->get_SegmentSize();
    if (length < kHeaderAreaSize || segmentSize == 0) return 0;
    return u32(std::min<u64>((length - kHeaderAreaSize) / segmentSize, 0xFFFFFFFFu));
}

smart_ptr<I_SegmentMap> VolumeOnFile::get_SegmentMap() const { return mMap; }

smart_ptr<I_File_Embedded> VolumeOnFile::get_OpenFile(u32 index) const {
    if (index == 0 || index > mOpenFiles.get_Count()) return nullptr;
    return smart_ptr<I_File_Embedded>(mOpenFiles.get_Item(index));
}

void VolumeOnFile::RemoveOpenFile(I_File_Embedded* file, OpenFileList::Ticket ticket) {
    if (!mPendingLengths.empty()) std::erase(mPendingLengths, file);
    if (mChangedSet.erase(file) != 0) std::erase(mChangedRecords, file);
    mDirtyFiles.erase(ticket);
    if (file->get_LengthPending()) {
        file->put_LengthPending(false);
        // A file flushes before it leaves, which writes its record; this is the last chance
        // when that flush failed, and the leaving cannot report.
        try {
            if (mFilesTable->get_IsOpen())
                mFilesTable->WriteRecord(*file->get_Record(), file->get_RecordIndex(), false);
        } catch (...) {
            // As the failed flush before it: the file's owner was to flush while it could.
        }
    }
    mOpenFiles.Remove(ticket);
}

void VolumeOnFile::NoteDirtyFile(I_File_Embedded* file, OpenFileList::Ticket ticket) {
    // The files table is written by the store of the table, never as one of the files.
    if (file != mFilesTable.get()) mDirtyFiles.emplace(ticket, file);
}

void VolumeOnFile::FlushDirtyFiles() {
    // Taken out first: a file whose pages fail to go out is put back, with those after it, for
    // the next flush.
    std::map<OpenFileList::Ticket, I_File_Embedded*> files = std::move(mDirtyFiles);
    mDirtyFiles.clear();
    for (auto at = files.begin(); at != files.end(); ++at) {
        try {
            FlushEmbeddedFile(at->second);
        } catch (...) {
            mDirtyFiles.insert(at, files.end());
            throw;
        }
    }
}

void VolumeOnFile::StorePendingLengths() {
    if (mPendingLengths.empty()) return;
    // Taken out first: writing a record may grow the table, which writes records itself.
    const std::vector<I_File_Embedded*> pending = std::move(mPendingLengths);
    mPendingLengths.clear();
    for (I_File_Embedded* file : pending) {
        if (!file->get_LengthPending()) continue;
        file->put_LengthPending(false);
        mFilesTable->WriteRecord(*file->get_Record(), file->get_RecordIndex(), false);
    }
}

// ---- segments

u64 VolumeOnFile::SegmentOffset(u32 segment) const {
    if (segment == 0) throw xInternalError(err::kInvalidParameter, "Segment 0 has no place in a volume");
    return kHeaderAreaSize + u64(segment - 1) * mHeader->get_SegmentSize();
}

void VolumeOnFile::WriteZeros(u64 offset, u64 count) {
    while (count != 0) {
        const u32 n = u32(std::min<u64>(count, kCopyBlock));
        mFile->Write(ZeroBlock(), offset, n);
        offset += n;
        count -= n;
    }
}

u32 VolumeOnFile::AllocateSegment() {
    u32 segment = mMap->TakeFreeSegment();
    if (segment == 0) {
        // After the map grows, the new last segment holds the moved data and the one after
        // it is handed out.
        const u64 moved = u64(mHeader->get_MapSize()) * mMap->get_NodesPerSegment() + 1;
        if (moved + 1 > kMaxSegments) ThrowVolumeFull();
        IncreaseMapSize();
        segment = mMap->TakeFreeSegment();
    }
    if (segment == 0 || segment > kMaxSegments) ThrowVolumeFull();
    const u64 end = SegmentOffset(segment) + mHeader->get_SegmentSize();
    const u64 fileLength = mFile->get_Length();
    const u64 length = mCutTo != 0 ? mCutTo : fileLength;
    if (end > length) {
        // Segments whose cut is still to come read as the cut and a regrowth would leave them.
        if (fileLength > length) WriteZeros(length, std::min(end, fileLength) - length);
        if (end > fileLength) mFile->put_Length(end);
        mCutTo = mCutTo != 0 && end < fileLength ? end : 0;
        mCutPending = mCutTo != 0;
    }
    return segment;
}

void VolumeOnFile::AllocateSegments(I_File_Embedded* file, u32 count) {
    NoteRecordChange(file);
    FileRecord* record = file->get_Record();
    u32 added = 0;
    try {
        for (; added < count; ++added) {
            const u32 segment = AllocateSegment();
            mMap->AppendSegment(file, segment);
            ++record->segmentCount;
        }
    } catch (...) {
        // A file gets all its new segments or none.
        if (added != 0) FreeSegments(file, added);
        throw;
    }
}

void VolumeOnFile::CutTrailingFree() {
    const u32 free = mMap->CountTrailingFree();
    mCutTo = 0;
    mCutPending = false;
    if (free != 0) mFile->put_Length(mFile->get_Length() - u64(free) * mHeader->get_SegmentSize());
}

void VolumeOnFile::CutWhenStored() {
    if (!get_StoresLate()) {
        CutTrailingFree();
        return;
    }
    const u32 free = mMap->CountTrailingFree();
    mCutTo = free != 0 ? mFile->get_Length() - u64(free) * mHeader->get_SegmentSize() : 0;
    mCutPending = free != 0;
}

// A segment given up since the map was stored may still be counted by a record on the disk,
// and a segment handed out is written at once (zeros at least): the giving up goes first. A
// growing write cannot flush from inside the page cache's write-back and keeps the old order.
// A file without a record is about to be made, and takes a segment.
void VolumeOnFile::StoreFreedSegments(I_File_Embedded* file, u64 length) {
    if (!mFreedSinceStored || !get_StoresLate() || mNumber == kExtraVolumeNumber) return;
    const u64 need = length == 0 ? 1 : (length - 1) / mHeader->get_SegmentSize() + 1;
    if (need > file->get_Record()->segmentCount || file->get_RecordIndex() == I_File_Embedded::kNoRecord) Flush();
}

bool VolumeOnFile::get_StoresLate() const { return GetCachedAspect(mFilesTable.get()) != nullptr; }

void VolumeOnFile::FreeSegments(I_File_Embedded* file, u32 count) {
    try {
        mMap->FreeLastSegments(file, count);
    } catch (const xException&) {
        // Not rethrown: the count and the cut of the file's end must happen all the same.
    }
    if (count != 0) mFreedSinceStored = true;
    NoteRecordChange(file);
    FileRecord* record = file->get_Record();
    record->segmentCount -= std::min(count, record->segmentCount);
    CutWhenStored();
}

void VolumeOnFile::CopySegment(u32 from, u32 to) {
    const u32 segmentSize = mHeader->get_SegmentSize();
    const u64 source = SegmentOffset(from);
    const u64 target = SegmentOffset(to);
    std::vector<u8> buffer(std::min(segmentSize, kCopyBlock));
    for (u32 done = 0; done < segmentSize;) {
        const u32 n = std::min<u32>(segmentSize - done, u32(buffer.size()));
        std::fill(buffer.begin(), buffer.begin() + n, u8(0));
        mFile->Read(buffer.data(), source + done, n);
        mFile->Write(buffer.data(), target + done, n);
        done += n;
    }
}

void VolumeOnFile::MoveSegment(u32 from, u32 to, ZeroMode zeroMode) {
    CopySegment(from, to);
    TakeOverSegment(from, to, zeroMode);
}

void VolumeOnFile::TakeOverSegment(u32 from, u32 to, ZeroMode zeroMode) {
    const u32 segmentSize = mHeader->get_SegmentSize();
    const u64 source = SegmentOffset(from);
    if (zeroMode == ZeroMode::kZero || (zeroMode == ZeroMode::kFollowVolume && mZeroFreed))
        WriteZeros(source, segmentSize);
    mMap->MoveNode(from, to);
    for (u32 i = 1; i <= mOpenFiles.get_Count(); ++i) {
        I_File_Embedded* file = mOpenFiles.get_Item(i);
        u32 logical = 0, physical = 0;
        file->get_LastSegment(&logical, &physical);
        FileRecord* record = file->get_Record();
        const bool inPair = logical != 0 && physical == from;
        const bool isRoot = record->rootSegment == from;
        if (!inPair && !isRoot) continue;
        if (inPair) file->put_LastSegment(logical, to);
        if (isRoot) {
            record->rootSegment = to;
            NoteRecordChange(file);
        }
        break;
    }
    const u32 tableSegment = mHeader->get_FilesTableSegment();
    mFilesTable->ReplaceRootSegment(from, to);
    if (mHeader->get_FilesTableSegment() != tableSegment) mHeader->Save();
    mFile->Flush();
}

void VolumeOnFile::IncreaseMapSize() {
    const u32 mapSize = mHeader->get_MapSize();
    const u64 moved = u64(mapSize) * mMap->get_NodesPerSegment() + 1;
    if (moved > kMaxSegments) ThrowVolumeFull();
    const u32 target = u32(moved);
    // The free segments whose cut is still to come get the zeros that the cut and this growth
    // would give them, as the moved segment lands past them.
    if (mCutTo != 0) {
        WriteZeros(mCutTo, mFile->get_Length() - mCutTo);
        mCutTo = 0;
    }
    mFile->EnsureLength(SegmentOffset(target) + mHeader->get_SegmentSize());
    // The node of the moved segment lies in the segment that becomes map space, so the map
    // takes it in before the node is written.
    // A copy that fails leaves the segment where it was, with its data, and the map as it was.
    // Once copied, the segment becomes map space, cleared in the map's cache first: a disk that
    // refuses the zeros gets them from the map's flush, which reports its failure.
    CopySegment(mapSize + 1, target);
    mHeader->put_MapSize(mapSize + 1);
    mMap->ClearSpace(SegmentOffset(mapSize + 1) - kHeaderAreaSize, mHeader->get_SegmentSize());
    try {
        WriteZeros(SegmentOffset(mapSize + 1), mHeader->get_SegmentSize());
    } catch (const xException&) {
        // Not rethrown: the zeros wait in the map's cache, and the move must be completed.
    }
    TakeOverSegment(mapSize + 1, target, ZeroMode::kNoZero);
    mHeader->put_FilesTableSegment(mMap->GetPhysicalSegment(mFilesTable.get(), 1));
    mHeader->Save();
    if (gWarningsMode != EWarningMode::kWarningsOff) {
        const std::string text = "SegmentMap size = " + std::to_string(mapSize + 1);
        LogWarning("IncreaseMapSize", text.c_str(), true);
    }
}

void VolumeOnFile::Compact() {
    if (!mFile->get_IsOpen()) return;
    // Free segments whose cut waits for a flush would be moved into the holes in place of
    // used ones; they go first, after what frees them is stored.
    if (mCutPending) Flush();
    u32 segment = mMap->FindNodeWithKey(0, mHeader->get_MapSize() + 1);
    while (segment != 0) {
        const u32 last = get_SegmentCount();
        if (segment > last) break;
        MoveSegment(last, segment, ZeroMode::kNoZero);
        CutTrailingFree();
        segment = mMap->FindNodeWithKey(0, segment + 1);
    }
    mFile->Flush();
}

bool VolumeOnFile::Diagnose(I_OStream* out, u32 level) {
    DiagnoseReporter reporter(out, level, 4, String("VolumeOnFile: ") + get_PathText());
    bool allRight = true;
    for (u32 i = 1; i <= mOpenFiles.get_Count(); ++i) {
        if (!mMap->Diagnose(mOpenFiles.get_Item(i), out, level)) {
            allRight = false;
            if (out == nullptr) break;
        }
    }
    reporter.put_Result(allRight);
    return allRight;
}

// ---- embedded files

smart_ptr<I_File> VolumeOnFile::CreateEmbeddedFile(u64 key) {
    if (!FilesTableEmb_Base::IsFileKey(key))
        throw xInternalError(err::kInvalidParameter,
                             "An embedded file cannot take the key of a free record or of the files table");
    smart_ptr<I_File> file(new File_Embedded_OnFile(this, key));
    if (mCache != nullptr) new File_Aspect_Cached(file.get(), mCache);
    return file;
}

void VolumeOnFile::RegisterEmbeddedFile(I_File_Embedded* file) {
    StoreFreedSegments(file, 0);
    const u64 oldEnd = mCutTo != 0 ? mCutTo : mFile->get_Length();
    const u32 segment = AllocateSegment();
    // A segment from past the volume's end reads as zero, so the file's first growth into it
    // writes nothing; a reused one may hold old bytes, which that growth zeros.
    if (SegmentOffset(segment) >= oldEnd) file->put_ZerosFrom(0);
    const u32 index = mFilesTable->FindFreeRecord();
    file->put_RecordIndex(index);
    mHeader->put_FileCount(mHeader->get_FileCount() + 1);
    FileRecord* record = file->get_Record();
    *record = FileRecord{0, 1, 0, file->get_Key()};
    mHeader->Save();
    mMap->AppendSegment(file, segment);
    // On the disk from here on.
    *file->get_StoredRecord() = *record;
    mFilesTable->WriteRecord(*record, index, true);
}

void VolumeOnFile::DeleteEmbeddedFile(I_File_Embedded* file, ZeroMode) {
    const u32 index = file->get_RecordIndex();
    if (index == I_File_Embedded::kNoRecord) return;
    mHeader->put_FileCount(mHeader->get_FileCount() - 1);
    // The freed record may be reused by another file: a pending length must not land there.
    file->put_LengthPending(false);
    // The freed record is no longer the file's to store.
    *file->get_StoredRecord() = FileRecord();
    mFilesTable->FreeRecord(index);
    FileRecord* record = file->get_Record();
    FreeSegments(file, record->segmentCount);
    record->length = 0;
    // Last: when the disk refuses the header, the file is gone all the same, and the next
    // flush writes the count.
    mHeader->Save();
}

u32 VolumeOnFile::DataSegment(I_File_Embedded* file, u32 logical) {
    const u32 segment = mMap->GetPhysicalSegment(file, logical);
    if (segment <= mHeader->get_MapSize() || segment > get_SegmentCount())
        throw xInternalError(err::kSegmentTreeCorrupted, "Embedded file's tree corrupted: a segment outside the data");
    return segment;
}

void VolumeOnFile::ZeroFileRange(I_File_Embedded* file, u64 from, u64 to, u64 freshFrom) {
    const u32 segmentSize = mHeader->get_SegmentSize();
    while (from < to) {
        const u32 offset = u32(from % segmentSize);
        const u32 n = u32(std::min<u64>(to - from, segmentSize - offset));
        const u64 place = SegmentOffset(DataSegment(file, u32(from / segmentSize) + 1));
        if (place < freshFrom) WriteZeros(place + offset, n);
        from += n;
    }
}

bool VolumeOnFile::GrowInPlace(I_File_Embedded* file, u64 length) {
    FileRecord* record = file->get_Record();
    const u64 oldLength = record->length;
    if (length <= oldLength || file->get_ZerosFrom() > oldLength ||
        length > u64(record->segmentCount) * mHeader->get_SegmentSize() || file == mFilesTable.get())
        return false;
    record->length = length;
    file->put_ZerosFrom(length);
    NoteRecordChange(file);
    if (!file->get_LengthPending()) {
        file->put_LengthPending(true);
        mPendingLengths.push_back(file);
    }
    return true;
}

void VolumeOnFile::SetEmbeddedFileLength(I_File_Embedded* file, u64 length, ZeroMode, ZeroMode) {
    FileRecord* record = file->get_Record();
    if (length == record->length || GrowInPlace(file, length)) return;
    const u32 segmentSize = mHeader->get_SegmentSize();
    const u64 need = length == 0 ? 1 : (length - 1) / segmentSize + 1;
    if (need > kMaxSegments) ThrowVolumeFull();
    const u64 oldLength = record->length;
    const u32 oldCount = record->segmentCount;
    const u64 oldEnd = u64(oldCount) * segmentSize;
    // Added bytes read as zero, whatever a reused segment or a cut tail held. The rest of the
    // file's segments is zeroed with them, once, so that later growth into them, as every
    // append is, writes nothing to the disk.
    const u64 knownZeros = std::max(file->get_ZerosFrom(), oldLength);
    const u64 zerosTo = std::min(knownZeros, oldEnd);
    const bool zeroing = length > oldLength && (zerosTo > oldLength || need > oldCount);
    // Segments at or past the volume's old end are fresh from the disk and need no zeros.
    const u64 freshFrom = zeroing ? mFile->get_Length() : 0;
    NoteRecordChange(file);
    if (need < oldCount) {
        FreeSegments(file, oldCount - u32(need));
    } else if (need > oldCount) {
        AllocateSegments(file, u32(need) - oldCount);
    }
    record->segmentCount = u32(need);
    record->length = length;
    if (length > oldLength) {
        if (zeroing) {
            try {
                ZeroFileRange(file, oldLength, zerosTo, freshFrom);
                ZeroFileRange(file, oldEnd, need * segmentSize, freshFrom);
            } catch (...) {
                // The file keeps its segments but not the length, and the next growth zeros
                // them again: bytes it never wrote must not come to read as its own.
                record->length = oldLength;
                file->put_ZerosFrom(I_File_Embedded::kZerosUnknown);
                throw;
            }
        }
        file->put_ZerosFrom(length);
    } else {
        file->put_ZerosFrom(I_File_Embedded::kZerosUnknown);
    }
    mFilesTable->WriteRecord(*record, file->get_RecordIndex(), false);
}

u32 VolumeOnFile::ReadEmbeddedFile(I_File_Embedded* file, void* buffer, u64 position, u32 count) {
    if (!file->get_IsOpen()) throw xOSFileError(err::kFileNotOpen, get_PathText());
    const u32 segmentSize = mHeader->get_SegmentSize();
    auto* out = static_cast<u8*>(buffer);
    u32 logical = u32(position / segmentSize) + 1;
    u32 offset = u32(position % segmentSize);
    u32 done = 0;
    while (done < count) {
        const u32 n = std::min(count - done, segmentSize - offset);
        const u32 got = mFile->Read(out + done, SegmentOffset(DataSegment(file, logical)) + offset, n);
        done += got;
        if (got != n) break;
        ++logical;
        offset = 0;
    }
    return done;
}

bool VolumeOnFile::PrepareGrowth(I_File_Embedded* file, u64 position, u64 end) {
    FileRecord* record = file->get_Record();
    const u64 oldLength = record->length;
    if (end <= oldLength) return false;
    const u64 freshFrom = mFile->get_Length();
    const u64 need = (end - 1) / mHeader->get_SegmentSize() + 1;
    if (need > kMaxSegments) ThrowVolumeFull();
    bool added = false;
    if (need > record->segmentCount) {
        AllocateSegments(file, u32(need) - record->segmentCount);
        added = true;
    }
    // Bytes a write skips read as zero.
    if (position > oldLength) ZeroFileRange(file, oldLength, position, freshFrom);
    return added;
}

void VolumeOnFile::FinishGrowth(I_File_Embedded* file, u64 end, bool added) {
    FileRecord* record = file->get_Record();
    const u32 segmentSize = mHeader->get_SegmentSize();
    if (added && end % segmentSize != 0) {
        const u64 place = SegmentOffset(DataSegment(file, u32((end - 1) / segmentSize) + 1));
        WriteZeros(place + end % segmentSize, segmentSize - end % segmentSize);
    }
    // The record changes only when the file grows; rewriting an unchanged one is left out.
    if (end > record->length) {
        record->length = end;
        NoteRecordChange(file);
        mFilesTable->WriteRecord(*record, file->get_RecordIndex(), false);
    }
}

void VolumeOnFile::ExtendEmbeddedFile(I_File_Embedded* file, u64 end) {
    if (!file->get_IsOpen()) throw xOSFileError(err::kFileNotOpen, get_PathText());
    const u64 length = file->get_Record()->length;
    FinishGrowth(file, end, PrepareGrowth(file, length, end));
}

u32 VolumeOnFile::WriteEmbeddedFile(I_File_Embedded* file, const void* buffer, u64 position, u32 count) {
    if (!file->get_IsOpen()) throw xOSFileError(err::kFileNotOpen, get_PathText());
    const u64 end = position + count;
    const u64 stored = LengthFirstSplit(file, position, end);
    if (stored == 0) return WritePieces(file, buffer, position, count);
    // The bytes past the stored record go first, unseen by it; then the length; then the bytes
    // that the record covers.
    const auto* in = static_cast<const u8*>(buffer);
    u32 done = 0;
    if (end > stored) done += WritePieces(file, in + (stored - position), stored, u32(end - stored));
    StoreLength(file);
    return done + WritePieces(file, in, position, u32(stored - position));
}

u32 VolumeOnFile::WritePieces(I_File_Embedded* file, const void* buffer, u64 position, u32 count) {
    const u32 segmentSize = mHeader->get_SegmentSize();
    const u64 end = position + count;
    const bool added = PrepareGrowth(file, position, end);
    const auto* in = static_cast<const u8*>(buffer);
    u32 logical = u32(position / segmentSize) + 1;
    u32 offset = u32(position % segmentSize);
    u32 done = 0;
    while (done < count) {
        const u32 n = std::min(count - done, segmentSize - offset);
        done += mFile->Write(in + done, SegmentOffset(DataSegment(file, logical)) + offset, n);
        ++logical;
        offset = 0;
    }
    FinishGrowth(file, end, added);
    return done;
}

void VolumeOnFile::FlushEmbeddedFile(I_File_Embedded* file) {
    if (file == mFilesTable.get()) {
        // Flushed on its own, while files may still hold pages that their records wait for.
        if (get_StoresLate())
            StoreGrownRecords(false);
        else
            StoreFilesTable();
        return;
    }
    if (file->get_LengthPending()) {
        // Lowered once written: a record that fails to go out is written by the next flush.
        mFilesTable->WriteRecord(*file->get_Record(), file->get_RecordIndex(), false);
        file->put_LengthPending(false);
    }
    file->WriteCachedPages();
}

// Without a journal, a session cut short keeps whatever writes it made. A file's bytes may
// count on its length (a header that counts records, say), so a file that grew stores its
// length before bytes that the disk's record already covers change; bytes past that record
// are not seen until it grows, and go first. A file that shrank needs the opposite order, its
// pages before its record, which the flush gives.
u64 VolumeOnFile::LengthFirstSplit(I_File_Embedded* file, u64 position, u64 end) const {
    if (file == mFilesTable.get() || !get_StoresLate()) return 0;
    const FileRecord& stored = *file->get_StoredRecord();
    const FileRecord& record = *file->get_Record();
    if (stored.key != record.key || position >= stored.length || std::max(end, record.length) <= stored.length)
        return 0;
    return std::min(stored.length, end);
}

void VolumeOnFile::StoreLength(I_File_Embedded* file) {
    const FileRecord& stored = *file->get_StoredRecord();
    const FileRecord& record = *file->get_Record();
    const bool newSegments = record.rootSegment != stored.rootSegment || record.segmentCount != stored.segmentCount;
    if (newSegments) {
        // The map gives the new segments to the file before its record counts them; a map that
        // has given up segments since would take them from records on disk that still count
        // them, so then the old order stays.
        if (mFreedSinceStored) return;
        mMap->Flush();
    }
    StoreGrownRecords(newSegments);
}

void VolumeOnFile::NoteRecordChange(I_File_Embedded* file) {
    if (file != mFilesTable.get() && mChangedSet.insert(file).second) mChangedRecords.push_back(file);
}

void VolumeOnFile::StoreGrownRecords(bool mapStored) {
    StorePendingLengths();
    std::vector<I_File_Embedded*> ahead;
    std::vector<I_File_Embedded*> heldBack;
    std::vector<I_File_Embedded*> waiting;
    for (I_File_Embedded* file : mChangedRecords) {
        const FileRecord& record = *file->get_Record();
        const FileRecord& stored = *file->get_StoredRecord();
        if (record == stored) continue;
        // A file whose record on the disk has another key, or none, waits for the whole table.
        if (stored.key != record.key || file->get_RecordIndex() == I_File_Embedded::kNoRecord) {
            waiting.push_back(file);
            continue;
        }
        const bool sameSegments =
            record.rootSegment == stored.rootSegment && record.segmentCount == stored.segmentCount;
        if (record.length >= stored.length && (sameSegments || mapStored))
            ahead.push_back(file);
        else
            heldBack.push_back(file);
    }
    const auto putBack = [&] {
        for (I_File_Embedded* file : heldBack)
            mFilesTable->WriteRecord(*file->get_Record(), file->get_RecordIndex(), false);
    };
    try {
        for (I_File_Embedded* file : heldBack)
            mFilesTable->WriteRecord(*file->get_StoredRecord(), file->get_RecordIndex(), false);
        mFilesTable->WriteCachedPages();
    } catch (...) {
        // The table in memory goes on holding what the files hold; the failure is the writer's.
        putBack();
        throw;
    }
    putBack();
    for (I_File_Embedded* file : ahead) *file->get_StoredRecord() = *file->get_Record();
    // Only the files held back and those waiting still differ from the disk.
    mChangedRecords = std::move(heldBack);
    mChangedRecords.insert(mChangedRecords.end(), waiting.begin(), waiting.end());
    mChangedSet.clear();
    mChangedSet.insert(mChangedRecords.begin(), mChangedRecords.end());
}

void VolumeOnFile::StoreFilesTable() {
    StorePendingLengths();
    mFilesTable->WriteCachedPages();
    MarkRecordsStored();
}

void VolumeOnFile::MarkRecordsStored() {
    for (I_File_Embedded* file : mChangedRecords) *file->get_StoredRecord() = *file->get_Record();
    mChangedRecords.clear();
    mChangedSet.clear();
}

void VolumeOnFile::ForEachEmbeddedFile(const EmbeddedFileVisitor& visit) {
    const u32 n = mFilesTable->get_RecordCount();
    for (u32 i = 1; i < n; ++i) {
        FileRecord record;
        mFilesTable->ReadRecord(i, &record);
        if (record.key == 0) continue;
        smart_ptr<File_Embedded_OnFile> file(new File_Embedded_OnFile(this, record.key, i));
        file->File::Open();
        visit(smart_ptr<I_Volume>(this), smart_ptr<I_File_Embedded>(file.get()));
    }
}

}  // namespace kor
