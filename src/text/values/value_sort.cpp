#include "kor/value_sort.h"

#include <utility>

#include "kshared/values/value.h"

namespace kor {

namespace {

int Compare(const I_Value* a, const I_Value* b) { return a->Compare(*b, kCompareCollated); }

// Moves the element at `i` down the heap of the first `end` elements, each parent not
// below its children.
void SiftDown(I_Value** items, size_t i, size_t end) {
    for (;;) {
        size_t child = 2 * i + 1;
        if (child >= end) return;
        if (child + 1 < end && Compare(items[child], items[child + 1]) < 0) ++child;
        if (Compare(items[i], items[child]) >= 0) return;
        std::swap(items[i], items[child]);
        i = child;
    }
}

}  // namespace

// A heap sort: no extra memory and no quadratic case.
void QuickSort(I_Value** first, I_Value** last) {
    if (first == nullptr || last == nullptr || last <= first) return;
    const size_t count = static_cast<size_t>(last - first) + 1;
    for (size_t i = count / 2; i-- > 0;) SiftDown(first, i, count);
    for (size_t end = count - 1; end > 0; --end) {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end);
    }
}

u32 BinarySearch(I_Value** first, I_Value** last, const I_Value* value) {
    if (first == nullptr || last == nullptr || value == nullptr || last < first) return 0;
    size_t low = 0;
    size_t high = static_cast<size_t>(last - first);
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int order = Compare(value, first[mid]);
        if (order == 0) return static_cast<u32>(mid + 1);
        if (order < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return Compare(value, first[low]) == 0 ? static_cast<u32>(low + 1) : 0;
}

}  // namespace kor
