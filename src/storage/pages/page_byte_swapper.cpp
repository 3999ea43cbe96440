/*
 * Reverses values byte by byte in place, so the arrays need no alignment and a second call with
 * the same count restores them.
 */
#include "storage/pages/page_byte_swapper.h"

#include <utility>

namespace kor {

void SwapULongArray(void* values, u32 count) {
    u8* bytes = static_cast<u8*>(values);
    for (u32 i = 0; i < count; ++i, bytes += 4) {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
}

void SwapUShortArray(void* values, u32 count) {
    u8* bytes = static_cast<u8*>(values);
    for (u32 i = 0; i < count; ++i, bytes += 2) std::swap(bytes[0], bytes[1]);
}

}  // namespace kor
