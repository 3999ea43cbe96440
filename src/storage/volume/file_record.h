#pragma once

#include "kshared/base/types.h"
#include "storage/volume/stored_number.h"

namespace kor {

// One record of a volume's files table, record i at position 24 × i:
//
//   0  u32 root segment of the file's segment tree, 0 without segments
//   4  u32 segment count
//   8  u64 length in bytes
//  16  u64 key, 0 for a free record: a u32 (bits 0-31), then two u16 (bits 32-47, 48-63),
//      each reversed on its own in a big-endian volume
struct FileRecord {
    static constexpr u32 kSize = 24;

    u32 rootSegment = 0;
    u32 segmentCount = 0;
    u64 length = 0;
    u64 key = 0;

    bool operator==(const FileRecord&) const = default;

    void Encode(u8* out, bool bigEndian) const {
        stored::StoreU32(out + 0, rootSegment, bigEndian);
        stored::StoreU32(out + 4, segmentCount, bigEndian);
        stored::StoreU64(out + 8, length, bigEndian);
        stored::StoreU32(out + 16, u32(key), bigEndian);
        stored::StoreU16(out + 20, u16(key >> 32), bigEndian);
        stored::StoreU16(out + 22, u16(key >> 48), bigEndian);
    }
    static FileRecord Decode(const u8* in, bool bigEndian) {
        FileRecord r;
        r.rootSegment = stored::LoadU32(in + 0, bigEndian);
        r.segmentCount = stored::LoadU32(in + 4, bigEndian);
        r.length = stored::LoadU64(in + 8, bigEndian);
        r.key = u64(stored::LoadU32(in + 16, bigEndian)) | u64(stored::LoadU16(in + 20, bigEndian)) << 32 |
                u64(stored::LoadU16(in + 22, bigEndian)) << 48;
        return r;
    }
};

}  // namespace kor
