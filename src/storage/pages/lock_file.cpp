/*
 * Moves lock words as raw bytes, past the number methods that would apply the volume's byte order.
 */
#include "storage/pages/lock_file.h"

namespace kor {

u32 Lock_File::ReadWord(RecID recID) {
    u32 word = 0;
    // Record 3 takes bytes 8 to 11, so it needs a length of 12.
    if (Offset(recID) + 4 <= get_Length()) Read(&word, Offset(recID), 4);
    return word;
}

void Lock_File::WriteWord(RecID recID, u32 word) { Write(&word, Offset(recID), 4); }

}  // namespace kor
