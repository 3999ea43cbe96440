#pragma once

#include <bit>
#include <cstring>

#include "kshared/base/types.h"

namespace kor::stored {

// Numbers of a volume are little-endian, or big-endian when the volume is swapped; these read
// and write them in either order whatever the host's own order is.

namespace detail {

inline u16 Swapped(u16 v) { return __builtin_bswap16(v); }
inline u32 Swapped(u32 v) { return __builtin_bswap32(v); }
inline u64 Swapped(u64 v) { return __builtin_bswap64(v); }

// The number as it lies in memory, turned when the stored order is not the host's.
template <class T>
inline T Load(const u8* p, bool bigEndian) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return bigEndian != (std::endian::native == std::endian::big) ? Swapped(v) : v;
}

template <class T>
inline void Store(u8* p, T v, bool bigEndian) {
    if (bigEndian != (std::endian::native == std::endian::big)) v = Swapped(v);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace detail

inline u16 LoadU16(const u8* p, bool bigEndian) { return detail::Load<u16>(p, bigEndian); }
inline u32 LoadU32(const u8* p, bool bigEndian) { return detail::Load<u32>(p, bigEndian); }
inline u64 LoadU64(const u8* p, bool bigEndian) { return detail::Load<u64>(p, bigEndian); }

inline void StoreU16(u8* p, u16 v, bool bigEndian) { detail::Store(p, v, bigEndian); }
inline void StoreU32(u8* p, u32 v, bool bigEndian) { detail::Store(p, v, bigEndian); }
inline void StoreU64(u8* p, u64 v, bool bigEndian) { detail::Store(p, v, bigEndian); }

}  // namespace kor::stored
