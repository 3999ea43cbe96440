#pragma once

#include <functional>

#include "kshared/base/api.h"
#include "kshared/io/file.h"
#include "kshared/io/storage.h"
#include "kshared/io/stream.h"
#include "kshared/props/link_rules.h"

namespace kor {

class I_File_Embedded;
class I_SegmentMap;
class I_VolumeHeader;

// Whether segments a volume hands out or moves away from are overwritten with zeros:
// kFollowVolume takes the volume's setting for new segments (allocation) or freed ones (moves).
enum class ZeroMode : u32 { kFollowVolume = 0, kZero = 1, kNoZero = 2 };

// One operating-system file holding many embedded files: a 4096-byte header area, then
// segments of S bytes, numbered from 1. Segments 1 .. M hold the segment map; the files
// table is an embedded file of its own.
class KOR_API I_Volume : public virtual I_Storage {
public:
    static constexpr InterfaceID kIID = 2251;
    using EmbeddedFileVisitor = std::function<void(const smart_ptr<I_Volume>&, const smart_ptr<I_File_Embedded>&)>;

    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(I_Location* location) = 0;
    virtual u32 get_SegmentSize() const = 0;
    // Before `Create` only.
    virtual void put_SegmentSize(u32 size) = 0;
    // Before `Create`: true makes a big-endian volume.
    virtual void put_NeedSwap(bool swapped) = 0;
    virtual bool get_NeedSwap() const = 0;
    // Whole segments after the header area.
    virtual u32 get_SegmentCount() const = 0;
    virtual smart_ptr<I_SegmentMap> get_SegmentMap() const = 0;
    virtual bool get_ZeroNewSegments() const = 0;
    virtual void put_ZeroNewSegments(bool zero) = 0;
    virtual bool get_ZeroFreedSegments() const = 0;
    virtual void put_ZeroFreedSegments(bool zero) = 0;
    virtual smart_ptr<I_VolumeHeader> get_Header() const = 0;
    // The embedded file objects of the volume; the files table is the first.
    virtual u32 get_OpenFileCount() const = 0;
    virtual smart_ptr<I_File_Embedded> get_OpenFile(u32 index) const = 0;
    virtual u16 get_Number() const = 0;
    // Closes the file without writing anything more, the cached pages of its files dropped:
    // for a volume that is thrown out next, whose close has failed. Nothing when it is closed.
    virtual void Abandon() = 0;
    // Moves the last used segments into free ones inside the file and cuts the file.
    virtual void Compact() = 0;
    // Checks the segment tree of every open embedded file; without a stream, stops at the
    // first fault.
    virtual bool Diagnose(I_OStream* out, u32 level) = 0;

    // A new embedded file object for the key (see EmbeddedFileKey), neither created nor opened.
    // Key 0 and the files table's own key are refused.
    virtual smart_ptr<I_File> CreateEmbeddedFile(u64 key) = 0;
    virtual void RegisterEmbeddedFile(I_File_Embedded* file) = 0;
    virtual void DeleteEmbeddedFile(I_File_Embedded* file, ZeroMode zeroMode) = 0;
    virtual void SetEmbeddedFileLength(I_File_Embedded* file, u64 length, ZeroMode allocation, ZeroMode freeing) = 0;
    virtual u32 ReadEmbeddedFile(I_File_Embedded* file, void* buffer, u64 position, u32 count) = 0;
    virtual u32 WriteEmbeddedFile(I_File_Embedded* file, const void* buffer, u64 position, u32 count) = 0;
    virtual void FlushEmbeddedFile(I_File_Embedded* file) = 0;
    // Opens a passing object for each file of the files table in record order, the files
    // table itself left out.
    virtual void ForEachEmbeddedFile(const EmbeddedFileVisitor& visit) = 0;
};

// A closed volume on disk (types 0 and 1) or in RAM (type 2, `kStorageRAM`); null for any
// other type.
KOR_API smart_ptr<I_Volume> CreateVolume(i32 storageType, u16 number);

// Makes the unopened operating-system file under each disk volume made from now on; null
// goes back to a `FileWin`. A file of another kind (one that counts or fails its transfers)
// sees every byte a database moves on disk.
using DiskFileMaker = smart_ptr<I_File> (*)();
KOR_API void put_DiskFileMaker(DiskFileMaker maker);

// The key of an embedded file: the owning table's ID in the low 32 bits, then the file's kind
// and its index as two 16-bit halves, as the files table stores them. A field's files take its
// field ID as the index; a table's own files take 0.
inline u64 EmbeddedFileKey(i32 owner, u16 kind, u16 index) {
    return u64(u32(owner)) | u64(kind) << 32 | u64(index) << 48;
}

}  // namespace kor
