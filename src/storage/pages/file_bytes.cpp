#include "storage/pages/file_bytes.h"

#include <algorithm>

#include "storage/cache.h"

namespace kor {

void MoveFileBytes(I_LogicalFile& file, u64 from, u64 to, u64 count) {
    u8 block[kPageSize];
    if (to > from) {
        // Upwards the last block goes first, so nothing is overwritten before it is read.
        while (count != 0) {
            const u32 chunk = u32(std::min<u64>(kPageSize, count));
            count -= chunk;
            file.Read(block, from + count, chunk);
            file.Write(block, to + count, chunk);
        }
    } else if (to < from) {
        for (u64 done = 0; done < count;) {
            const u32 chunk = u32(std::min<u64>(kPageSize, count - done));
            file.Read(block, from + done, chunk);
            file.Write(block, to + done, chunk);
            done += chunk;
        }
    }
}

}  // namespace kor
