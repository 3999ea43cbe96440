#pragma once

#include "storage/logical_file.h"

namespace kor {

// Moves `count` bytes of a logical file from `from` to `to` as they are, through a buffer
// of one page on the stack; the ranges may overlap.
void MoveFileBytes(I_LogicalFile& file, u64 from, u64 to, u64 count);

}  // namespace kor
