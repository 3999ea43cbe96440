#pragma once

#include <concepts>
#include <string_view>

#include "kshared/base/api.h"
#include "kshared/base/types.h"

namespace kor {

// Numbers as UTF-16 decimal text and back, the same in every C locale.
//
// The writers put the text and a terminating zero at `buffer` and return the place of that
// zero. Room needed, zero included: 12 units for 32 bits, 21 for 64 bits, 32 for `u_ftos`.
KSHARED_API UChar* u_ltou(i32 value, UChar* buffer) noexcept;
KSHARED_API UChar* u_ultous(u32 value, UChar* buffer) noexcept;
KSHARED_API UChar* u_lltou(i64 value, UChar* buffer) noexcept;
KSHARED_API UChar* u_ulltous(u64 value, UChar* buffer) noexcept;
// The shortest text that reads back as the same number, with "." as the decimal point:
// "0.1", "1e+20", "-inf", "nan".
KSHARED_API UChar* u_ftos(double value, UChar* buffer) noexcept;
KSHARED_API UChar* u_ftos(float value, UChar* buffer) noexcept;

// The readers take the leading number of a text (length -1: up to the zero unit) after
// white space, with an optional sign, and give 0 when there is none. The 64-bit readers
// saturate as the C library's do; the 32-bit ones keep the low 32 bits of their 64-bit
// counterpart, so u_utol reads "4294967295" as -1 and u_ustoul reads "-1" as 4294967295.
KSHARED_API i32 u_utol(const UChar* text, i32 length = -1) noexcept;
KSHARED_API u32 u_ustoul(const UChar* text, i32 length = -1) noexcept;
KSHARED_API i64 u_utoll(const UChar* text, i32 length = -1) noexcept;
KSHARED_API u64 u_ustoull(const UChar* text, i32 length = -1) noexcept;
KSHARED_API double u_utof(const UChar* text, i32 length = -1) noexcept;

// The decimal text of a number, held by value; it converts to `const UChar*` for the
// length of the expression that made it, so several can fill one exception's texts.
struct NumberText {
    UChar text[24];
    u8 length;

    operator const UChar*() const noexcept { return text; }
    std::u16string_view view() const noexcept { return {text, length}; }
};

KSHARED_API NumberText SignedNumberText(i64 value) noexcept;
KSHARED_API NumberText UnsignedNumberText(u64 value) noexcept;

template <std::integral T>
NumberText ToUCharPtr(T value) noexcept {
    if constexpr (std::is_signed_v<T>) {
        return SignedNumberText(value);
    } else {
        return UnsignedNumberText(value);
    }
}

// The two upper-case hexadecimal digits of each byte value, zero-terminated: sHex[0xAB] is "AB".
KSHARED_API extern const char sHex[256][3];

}  // namespace kor
