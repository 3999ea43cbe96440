#pragma once

#include <cstddef>

#include "kshared/base/types.h"

namespace kor {

// A cut of a UTF-16 text by a count of code units never splits a character beyond the basic
// plane: an end that falls between the two units of one moves before it, a start after it,
// so that the cut keeps the whole characters that lie in its units.
constexpr bool IsLeadUnit(UChar unit) noexcept { return (unit & 0xFC00) == 0xD800; }
constexpr bool IsTrailUnit(UChar unit) noexcept { return (unit & 0xFC00) == 0xDC00; }

constexpr bool SplitsPair(const UChar* text, size_t length, size_t at) noexcept {
    return at > 0 && at < length && IsLeadUnit(text[at - 1]) && IsTrailUnit(text[at]);
}
constexpr size_t WholeEnd(const UChar* text, size_t length, size_t end) noexcept {
    return SplitsPair(text, length, end) ? end - 1 : end;
}
constexpr size_t WholeStart(const UChar* text, size_t length, size_t start) noexcept {
    return SplitsPair(text, length, start) ? start + 1 : start;
}

}  // namespace kor
