#pragma once

#include "kor/engine.h"

namespace kor {

// The format version that this engine writes into every database header.
inline constexpr u16 kCurrentFormatVersion = 0x260;

}  // namespace kor
