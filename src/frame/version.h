#pragma once

#include "kshared/base/api.h"
#include "kshared/base/types.h"

namespace kor {

// The format version that this engine writes into every database header.
inline constexpr u16 kCurrentFormatVersion = 0x260;

// The format version of databases this engine writes: 608.
KOR_API u16 GetCurrentVersion() noexcept;

}  // namespace kor
