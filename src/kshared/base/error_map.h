#pragma once

#include "kshared/base/api.h"
#include "kshared/base/types.h"

namespace kor {

// One error code of a message map. The code and the name are fixed; the text comes from
// the message files at start-up and is owned by the map (null until then).
struct ErrorEntry {
    u32 code;
    const char* name;
    UChar* text;
};

// The codes that RAISE may use for errors of a host's own procedures, both ends included.
// No engine code lies in this range.
inline constexpr u32 gUserErrorRangeStart = 0x45000;
inline constexpr u32 gUserErrorRangeEnd = 0x45FFF;

// The kernel's codes, ordered by code.
KSHARED_API extern ErrorEntry gErrorMap[];
KSHARED_API extern const u32 gErrorMapSize;
// The entry of `code`, or null when the kernel's map lacks it.
KSHARED_API ErrorEntry* FindErrorEntry(u32 code) noexcept;
// The entry whose name is `name` (ASCII letters in any case), or null.
KSHARED_API ErrorEntry* FindErrorEntry(const char* name) noexcept;

namespace ksql {
KSHARED_API extern ErrorEntry gErrorMap[];
KSHARED_API extern const u32 gErrorMapSize;
KSHARED_API ErrorEntry* FindErrorEntry(u32 code) noexcept;
KSHARED_API ErrorEntry* FindErrorEntry(const char* name) noexcept;
}  // namespace ksql

}  // namespace kor
