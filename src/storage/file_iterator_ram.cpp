/*
 * Reads, writes and locks a file in memory without a buffer of its own.
 */
#include "storage/file_iterator_ram.h"

#include <algorithm>

#include "storage/cache.h"

namespace kor {

FileIterator_RAM::FileIterator_RAM(File_RAM_Base* file) : FileIterator_imp(file), mRamFile(file) {}

smart_ptr<I_FileIterator> FileIterator_RAM::Clone() const {
    auto* copy = new FileIterator_RAM(mRamFile);
    copy->mPos = mPos;
    return smart_ptr<I_FileIterator>(copy);
}

PageHandle FileIterator_RAM::LockPage(u32 size, bool) {
    // With 3 bytes left in the chunk, a request for 8 gets a handle over 3.
    const u32 room = File_RAM_Base::kChunkSize - u32(mPos % File_RAM_Base::kChunkSize);
    return PageHandle(mRamFile->GetPageDataFromPos(mPos), std::min(size, room));
}

}  // namespace kor
