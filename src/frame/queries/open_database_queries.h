#pragma once

#include "kor/database.h"
#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"

namespace kor {

// The open databases of the process, as the registry of databases lists them: by 1-based
// number in order of registration, or by name in any letter case, whole or without its
// extension ("shop" finds "shop.kdb"). Null when there is none.
KOR_API smart_ptr<I_Database> get_Database(u32 number);
KOR_API smart_ptr<I_Database> get_Database(const UChar* name);

}  // namespace kor
