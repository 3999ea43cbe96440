#pragma once

#include <cstring>

#include "kshared/base/types.h"

namespace kor::stored {

// Numbers of a volume are little-endian, or big-endian when the volume is swapped; these read
// and write them in either order whatever the host's own order is.

inline u16 LoadU16(const u8* p, bool bigEndian) {
    return bigEndian ? u16(u16(p[0]) << 8 | p[1]) : u16(u16(p[1]) << 8 | p[0]);
}

inline u32 LoadU32(const u8* p, bool bigEndian) {
    u32 v = 0;
    for (int i = 0; i < 4; ++i) v |= u32(p[bigEndian ? 3 - i : i]) << (8 * i);
    return v;
}

inline u64 LoadU64(const u8* p, bool bigEndian) {
    u64 v = 0;
    for (int i = 0; i < 8; ++i) v |= u64(p[bigEndian ? 7 - i : i]) << (8 * i);
    return v;
}

inline void StoreU16(u8* p, u16 v, bool bigEndian) {
    for (int i = 0; i < 2; ++i) p[bigEndian ? 1 - i : i] = u8(v >> (8 * i));
}

inline void StoreU32(u8* p, u32 v, bool bigEndian) {
    for (int i = 0; i < 4; ++i) p[bigEndian ? 3 - i : i] = u8(v >> (8 * i));
}

inline void StoreU64(u8* p, u64 v, bool bigEndian) {
    for (int i = 0; i < 8; ++i) p[bigEndian ? 7 - i : i] = u8(v >> (8 * i));
}

}  // namespace kor::stored
