#pragma once

#include "kshared/base/types.h"

namespace kor::err {

// Failures of files of the file system; the first text is always the file's path.
// The second text, where there is one, tells why.
inline constexpr u32 kFileNotFound = 0x59502;  // opening a file that does not exist
inline constexpr u32 kFileInUse = 0x59504;     // another open of the file holds it, in this process or another
inline constexpr u32 kFileNotOpen = 0x59505;   // reading, writing or sizing a closed file
inline constexpr u32 kFileIoFailed = 0x59506;  // anything else the system refused or cut short

// A null or wrong argument; the text names the operation.
inline constexpr u32 kNullArgument = 0x99513;

}  // namespace kor::err
