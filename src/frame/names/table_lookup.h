#pragma once

#include "kor/table.h"
#include "kshared/base/arrays.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

// The first table of `tables`, from position 1, whose name equals `name` without regard to
// letter case; null when none does.
smart_ptr<I_Table> FindTableByName(const ArrayOfSmartPtrs<I_Table>& tables, const String& name);

}  // namespace kor
