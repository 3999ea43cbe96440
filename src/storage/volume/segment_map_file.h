#pragma once

#include "kshared/base/unknown.h"
#include "kshared/io/file.h"

namespace kor {

class VolumeOnFile;

// The bytes of the segment map seen as a file: volume offsets 4096 up to the end of segment M,
// read and written straight through the volume's file. Its length follows the header's map
// size; a transfer is cut at the map's end.
class SegmentMapFile_Base : public File {
public:
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    String get_Name() const override;
    String get_Path() const override;
    void Flush() override;

protected:
    explicit SegmentMapFile_Base(VolumeOnFile* volume) : mVolume(volume) {}
    ~SegmentMapFile_Base() override = default;

    void DoCreate() override {}
    void DoOpen() override {}
    void DoClose() override {}
    void DoThrowOut() override {}
    void DoPutLength(u64) override {}
    u32 DoRead(void* buffer, u64 position, u32 count) override;
    u32 DoWrite(const void* buffer, u64 position, u32 count) override;
    u64 DoGetLengthOfOpened() const override;
    u64 DoGetLengthOfClosed() const override { return DoGetLengthOfOpened(); }

private:
    u32 Clip(u64 position, u32 count) const;

    VolumeOnFile* mVolume;
};

class SegmentMapFile final : public Unknown_Over<SegmentMapFile_Base, I_File, I_Storage, I_AspectHost> {
public:
    explicit SegmentMapFile(VolumeOnFile* volume) : Unknown_Over(volume) {}
};

}  // namespace kor
