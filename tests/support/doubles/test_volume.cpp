/*
 * Creates RAM volumes and hands out their embedded files by key, passing the volume around as
 * `I_Unknown`.
 */
#include "storage/volume/volume.h"

namespace kor::test {

smart_ptr<I_Unknown> MakeTestRamVolume(bool bigEndian) {
    smart_ptr<I_Volume> volume = CreateVolume(i32(kStorageRAM), 0);
    volume->put_NeedSwap(bigEndian);
    volume->Create();
    return smart_ptr<I_Unknown>(volume.get());
}

smart_ptr<I_File> MakeTestVolumeFile(I_Unknown* volume, u64 key) {
    // A volume without the `I_Volume` face yields a null file.
    auto* face = static_cast<I_Volume*>(volume->QueryInterface(I_Volume::kIID));
    return face != nullptr ? face->CreateEmbeddedFile(key) : nullptr;
}

}  // namespace kor::test
