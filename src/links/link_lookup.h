#pragma once

#include "kor/link.h"
#include "kshared/base/arrays.h"

namespace kor {

// The first link of `links`, from position 1, whose name equals `name` without regard to
// letter case; null when none does or there is no array.
smart_ptr<I_Link> FindLinkByName(const smart_ptr<ArrayOfSmartPtrs<I_Link>>& links, const String& name);

}  // namespace kor
