/*
 * Builds an in-memory volume whose pages go through one cache shared by the test program, then
 * closes it or copies out its raw file through the `I_Unknown` face.
 */
#include "fields/blob/cached_volume.h"

#include "kshared/io/file_ram.h"
#include "storage/cache.h"
#include "storage/volume/volume_on_file.h"

namespace kor::test {

namespace {

Cache& TestCache() {
    static Cache cache(16 * kPageSize, kPageSize, 1);
    return cache;
}

I_Volume& Face(I_Unknown* volume) { return *static_cast<I_Volume*>(volume->QueryInterface(I_Volume::kIID)); }

}  // namespace

smart_ptr<I_Unknown> MakeCachedTestVolume() {
    smart_ptr<I_Volume> volume(new VolumeOnFile(0, new File_RAM(), VolumeCaches{&TestCache(), nullptr, nullptr}));
    volume->put_SegmentSize(1024);
    volume->Create();
    return smart_ptr<I_Unknown>(volume.get());
}

void CloseTestVolume(I_Unknown* volume) { Face(volume).Close(); }

std::vector<u8> TestVolumeBytes(I_Unknown* volume) {
    // `Read` below takes the bytes straight from the file, past the cache, so pages still dirty
    // there would be missing from the copy.
    Face(volume).Flush();
    I_File* file = dynamic_cast<VolumeOnFile&>(Face(volume)).get_OSFile();
    std::vector<u8> raw(file->get_Length());
    if (!raw.empty()) file->Read(raw.data(), u64(0), u32(raw.size()));
    return raw;
}

}  // namespace kor::test
