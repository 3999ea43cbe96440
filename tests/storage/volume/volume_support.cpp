/*
 * Makes RAM volumes, new or from a saved image, and reads whole files into vectors for the tests.
 * Lengths are passed as u32, so contents must stay below 4 GiB.
 */
#include "storage/volume/volume_support.h"

namespace kor::test {

smart_ptr<I_Volume> MakeRamVolume(u32 segmentSize, bool bigEndian) {
    smart_ptr<I_Volume> volume = CreateVolume(i32(kStorageRAM), 0);
    volume->put_SegmentSize(segmentSize);
    volume->put_NeedSwap(bigEndian);
    volume->Create();
    return volume;
}

// The volume must be a VolumeOnFile, as the cast is dereferenced unchecked.
VolumeOnFile& Imp(const smart_ptr<I_Volume>& volume) { return *dynamic_cast<VolumeOnFile*>(volume.get()); }

std::vector<u8> RawBytes(const smart_ptr<I_Volume>& volume) {
    I_File* file = Imp(volume).get_OSFile();
    // Works on an open or closed volume and leaves the file in the state it found.
    const bool wasOpen = file->get_IsOpen();
    if (!wasOpen) file->Open();
    std::vector<u8> bytes(file->get_Length());
    if (!bytes.empty()) file->Read(bytes.data(), 0, u32(bytes.size()));
    if (!wasOpen) file->Close();
    return bytes;
}

smart_ptr<I_Volume> RamVolumeFrom(const std::vector<u8>& bytes) {
    smart_ptr<I_Volume> volume = CreateVolume(i32(kStorageRAM), 0);
    I_File* file = Imp(volume).get_OSFile();
    file->Create();
    if (!bytes.empty()) file->Write(bytes.data(), 0, u32(bytes.size()));
    // Closed again, so that the caller can open the volume, which takes its settings from the
    // bytes.
    file->Close();
    return volume;
}

smart_ptr<I_File> OpenFile(const smart_ptr<I_Volume>& volume, u64 key) {
    smart_ptr<I_File> file = volume->CreateEmbeddedFile(key);
    file->Open();
    return file;
}

std::vector<u8> ReadAll(I_File* file) {
    std::vector<u8> bytes(file->get_Length());
    if (!bytes.empty()) file->Read(bytes.data(), 0, u32(bytes.size()));
    return bytes;
}

}  // namespace kor::test
