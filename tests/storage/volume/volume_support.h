#pragma once

#include <vector>

#include "kshared/base/exception.h"
#include "kshared/base/smart_ptr.h"
#include "storage/volume/files_table.h"
#include "storage/volume/volume.h"
#include "storage/volume/volume_on_file.h"

namespace kor::test {

// A created RAM volume with the given segment size and byte order.
smart_ptr<I_Volume> MakeRamVolume(u32 segmentSize, bool bigEndian = false);

VolumeOnFile& Imp(const smart_ptr<I_Volume>& volume);

// The whole volume file as it stands.
std::vector<u8> RawBytes(const smart_ptr<I_Volume>& volume);
// A RAM volume, closed, whose file holds `bytes`.
smart_ptr<I_Volume> RamVolumeFrom(const std::vector<u8>& bytes);

// The embedded file of the key, opened.
smart_ptr<I_File> OpenFile(const smart_ptr<I_Volume>& volume, u64 key);
std::vector<u8> ReadAll(I_File* file);

}  // namespace kor::test
