#pragma once

#include "kshared/base/types.h"

namespace kor::err {

// Failures of files of the file system; the first text is always the file's path.
inline constexpr u32 kFileNotFound = 0x59502;    // opening a file that does not exist
inline constexpr u32 kFileCannotOpen = 0x59504;  // no access, no location, or in use by another process
inline constexpr u32 kFileNotOpen = 0x59505;     // reading, writing or sizing a closed file
inline constexpr u32 kFileIoFailed = 0x59506;    // a read, write or resize the system refused or cut short

// A null or wrong argument; the text names the operation.
inline constexpr u32 kNullArgument = 0x99513;

}  // namespace kor::err
