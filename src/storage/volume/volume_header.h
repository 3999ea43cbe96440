#pragma once

#include "kshared/base/unknown.h"
#include "kshared/io/file.h"

namespace kor {

// What a volume's owner keeps at offset 1024 of the header area (the database header of the
// first volume). The volume puts the file's position at 1024 before either call.
class I_VolumeHeaderCustom {
public:
    virtual void Load(I_File* file, bool swapped) = 0;
    virtual void Save(I_File* file, bool swapped) = 0;

protected:
    ~I_VolumeHeaderCustom() = default;
};

// The 20 bytes at the start of a volume.
class I_VolumeHeader : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 2252;

    // Takes a loaded or set marker of 0xFFFF as swapped, then answers swapped.
    virtual bool get_NeedSwap() = 0;
    virtual void Load() = 0;
    virtual void Save() = 0;
    virtual I_VolumeHeaderCustom* get_CustomHeader() const = 0;
    virtual void put_CustomHeader(I_VolumeHeaderCustom* custom) = 0;
    virtual bool get_SwapMarker() const = 0;
    virtual void put_SwapMarker(bool swapped) = 0;
    virtual u32 get_SegmentSize() const = 0;
    virtual void put_SegmentSize(u32 size) = 0;
    virtual u32 get_MapSize() const = 0;
    virtual void put_MapSize(u32 segments) = 0;
    virtual u32 get_FileCount() const = 0;
    virtual void put_FileCount(u32 count) = 0;
    virtual bool get_OpenFlag() const = 0;
    virtual void put_OpenFlag(bool open) = 0;
    virtual u32 get_FilesTableSegment() const = 0;
    virtual void put_FilesTableSegment(u32 segment) = 0;
};

// The volume header over the volume's file:
//
//   0  u16 byte-order marker: 0 little-endian, 0xFFFF big-endian (reads alike both ways)
//   2  u16 open flag: 1 while open; never reversed, and 0 in a big-endian volume
//   4  u32 segment size S
//   8  u32 map size M: segments 1 .. M hold the segment map
//  12  u32 embedded file count, the files table included
//  16  u32 segment of the files table's first bytes
class VolumeOnFileHeader final : public Unknown_Imp<I_VolumeHeader> {
public:
    static constexpr u32 kSize = 20;
    static constexpr u16 kSwappedMarker = 0xFFFF;
    static constexpr u64 kCustomHeaderOffset = 1024;
    static constexpr u32 kDefaultSegmentSize = 32768;

    // The volume owns the file and outlives the header.
    explicit VolumeOnFileHeader(I_File* file) : mFile(file) {}

    bool get_NeedSwap() override;
    // Fewer than 20 bytes in the file is not a volume: 0x59509.
    void Load() override;
    // Writes nothing on a file open for reading only.
    void Save() override;
    I_VolumeHeaderCustom* get_CustomHeader() const override { return mCustom; }
    void put_CustomHeader(I_VolumeHeaderCustom* custom) override { mCustom = custom; }
    bool get_SwapMarker() const override { return mMarker == kSwappedMarker; }
    void put_SwapMarker(bool swapped) override { mMarker = swapped ? kSwappedMarker : 0; }
    u32 get_SegmentSize() const override { return mSegmentSize; }
    void put_SegmentSize(u32 size) override { mSegmentSize = size; }
    u32 get_MapSize() const override { return mMapSize; }
    void put_MapSize(u32 segments) override { mMapSize = segments; }
    u32 get_FileCount() const override { return mFileCount; }
    void put_FileCount(u32 count) override { mFileCount = count; }
    bool get_OpenFlag() const override { return mOpenFlag != 0; }
    void put_OpenFlag(bool open) override { mOpenFlag = open ? 1 : 0; }
    u32 get_FilesTableSegment() const override { return mFilesTableSegment; }
    void put_FilesTableSegment(u32 segment) override { mFilesTableSegment = segment; }

    // The swapped state without looking at the marker again.
    bool get_IsSwapped() const { return mSwapped; }

private:
    I_File* mFile;
    I_VolumeHeaderCustom* mCustom = nullptr;
    bool mSwapped = false;  // the marker's verdict at the last load or create
    u16 mMarker = 0;
    u16 mOpenFlag = 0;
    u32 mSegmentSize = kDefaultSegmentSize;
    u32 mMapSize = 0;
    u32 mFileCount = 0;
    u32 mFilesTableSegment = 0;
};

}  // namespace kor
