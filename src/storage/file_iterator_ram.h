#pragma once

#include "kshared/io/file_ram.h"
#include "storage/file_iterator.h"

namespace kor {

// An iterator over a file in memory. It reads and writes the file directly and hands out
// its pages in place: the file keeps them in chunks that never move.
class FileIterator_RAM final : public FileIterator_imp {
public:
    explicit FileIterator_RAM(File_RAM_Base* file);

    smart_ptr<I_FileIterator> Clone() const override;
    // The file's own bytes from the position on, at most to the end of its chunk.
    PageHandle LockPage(u32 size, bool forRead) override;

private:
    File_RAM_Base* mRamFile;  // the same object as the held file
};

}  // namespace kor
