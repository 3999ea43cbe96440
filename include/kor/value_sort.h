#pragma once

#include "kshared/base/api.h"
#include "kshared/base/types.h"

namespace kor {

class I_Value;

// Both take an array of values by its first and its LAST element, both included, and
// order by the values' own `Compare` (collated).

// Sorts ascending in place; equal values may change places.
KOR_API void QuickSort(I_Value** first, I_Value** last);

// The position (from 1) of an element equal to `value` in a range sorted ascending, or 0.
KOR_API u32 BinarySearch(I_Value** first, I_Value** last, const I_Value* value);

}  // namespace kor
