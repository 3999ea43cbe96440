/*
 * Zeroes the buffer in place on request, keeping its size.
 */
#include "kshared/compress/compressor.h"

#include <algorithm>

namespace kor {

void Compressor::ResetBuffer(bool clear) {
    if (clear) std::fill(mBuffer.begin(), mBuffer.end(), 0);
}

}  // namespace kor
