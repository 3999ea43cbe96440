/*
 * Turns positions in the segment map into volume offsets by adding the header area, and passes
 * clipped transfers to the volume's file, holding no bytes itself.
 */
#include "storage/volume/segment_map_file.h"

#include <algorithm>

#include "storage/volume/volume_header.h"
#include "storage/volume/volume_on_file.h"

namespace kor {

String SegmentMapFile_Base::get_Name() const { return String("SegmentMapFile"); }

String SegmentMapFile_Base::get_Path() const { return String("SegmentMapFile"); }

void SegmentMapFile_Base::Flush() { mVolume->get_OSFile()->Flush(); }

// Computed afresh on each call, so a raised map size counts at once; widened first, as the product
// may pass 32 bits.
u64 SegmentMapFile_Base::DoGetLengthOfOpened() const {
    const VolumeOnFileHeader& header = mVolume->get_HeaderImp();
    return u64(header.get_MapSize()) * header.get_SegmentSize();
}

// The early return keeps the subtraction from wrapping. With a length of 32768, position 32760 and
// count 16 give 8.
u32 SegmentMapFile_Base::Clip(u64 position, u32 count) const {
    const u64 length = DoGetLengthOfOpened();
    if (position >= length) return 0;
    return u32(std::min<u64>(count, length - position));
}

u32 SegmentMapFile_Base::DoRead(void* buffer, u64 position, u32 count) {
    return mVolume->get_OSFile()->Read(buffer, position + VolumeOnFile::kHeaderAreaSize, Clip(position, count));
}

u32 SegmentMapFile_Base::DoWrite(const void* buffer, u64 position, u32 count) {
    const u32 n = Clip(position, count);
    return n == 0 ? 0 : mVolume->get_OSFile()->Write(buffer, position + VolumeOnFile::kHeaderAreaSize, n);
}

}  // namespace kor
