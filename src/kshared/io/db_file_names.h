#pragma once

#include <array>

#include "kshared/base/api.h"
#include "kshared/base/string.h"

namespace kor {

// The extensions of a database's files, with their dots, zero-terminated UTF-16. A host
// may point them elsewhere before it opens databases; `SetDefaultExtentions` restores them.
KSHARED_API extern const UChar* gDescriptionExt;    // ".kdb"
KSHARED_API extern const UChar* gMainDataFileExt;   // ".dat"
KSHARED_API extern const UChar* gBlobsDataFileExt;  // ".blb"
KSHARED_API extern const UChar* gIndexDataFileExt;  // ".ind"

KSHARED_API void SetDefaultExtentions();

// The file names of a database, in volume order.
enum DbFileName : u32 {
    kDbDescriptionFile = 0,
    kDbDataFile = 1,
    kDbBlobsFile = 2,
    kDbIndexFile = 3,
    kDbBaseName = 4,  // the name without any extension
    kDbFileNameCount = 5,
};

// The names of a database's files from its base name, which may already carry the
// description extension: "shop" and "shop.kdb" both give "shop.kdb", "shop.dat",
// "shop.blb", "shop.ind" and "shop".
KSHARED_API std::array<String, kDbFileNameCount> MakeDbFileNames(const String& baseName);

}  // namespace kor
