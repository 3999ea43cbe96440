#pragma once

#include <vector>

#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"

namespace kor::test {

// A created volume over a RAM file whose embedded files go through a page cache of the test
// program, as those of a disk volume do: their pages take the ciphers of their files. Kept as
// its `I_Unknown` face, for a `TestTable`.
smart_ptr<I_Unknown> MakeCachedTestVolume();
void CloseTestVolume(I_Unknown* volume);
// Every byte of the volume's file, after the cache wrote its dirty pages.
std::vector<u8> TestVolumeBytes(I_Unknown* volume);

}  // namespace kor::test
