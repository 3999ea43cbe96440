#pragma once

#include <limits>
#include <type_traits>

#include "kshared/base/types.h"

namespace kor {

// Refuses an integer result that its width cannot hold: 0x62507 with the operation written out
// ("9223372036854775807 + 1") and the type it does not fit. `op` is null for a one-argument
// function named `name`.
[[noreturn]] void ThrowIntegerOverflow(i64 a, const char* op, i64 b, bool wide, const char* name = nullptr);

// The results of integer arithmetic, refused where they leave the width.
template <class Int>
Int CheckedAdd(Int a, Int b) {
    Int out;
    if (__builtin_add_overflow(a, b, &out)) ThrowIntegerOverflow(a, "+", b, sizeof(Int) == 8);
    return out;
}

template <class Int>
Int CheckedSubtract(Int a, Int b) {
    Int out;
    if (__builtin_sub_overflow(a, b, &out)) ThrowIntegerOverflow(a, "-", b, sizeof(Int) == 8);
    return out;
}

template <class Int>
Int CheckedMultiply(Int a, Int b) {
    Int out;
    if (__builtin_mul_overflow(a, b, &out)) ThrowIntegerOverflow(a, "*", b, sizeof(Int) == 8);
    return out;
}

// Truncated toward zero; `b` is not 0.
template <class Int>
Int CheckedDivide(Int a, Int b) {
    if (b == -1 && a == std::numeric_limits<Int>::min()) ThrowIntegerOverflow(a, "/", b, sizeof(Int) == 8);
    return static_cast<Int>(a / b);
}

// -a, or |a| for `absolute`.
template <class Int>
Int CheckedNegate(Int a, const char* name) {
    if (a == std::numeric_limits<Int>::min()) ThrowIntegerOverflow(a, nullptr, 0, sizeof(Int) == 8, name);
    return static_cast<Int>(-a);
}

// Integer results wrap around in two's complement at their width. The arithmetic runs on
// the unsigned type, where overflow is defined, and converts back.
template <class Int>
constexpr Int WrapAdd(Int a, Int b) noexcept {
    using U = std::make_unsigned_t<Int>;
    return static_cast<Int>(static_cast<U>(a) + static_cast<U>(b));
}

template <class Int>
constexpr Int WrapSubtract(Int a, Int b) noexcept {
    using U = std::make_unsigned_t<Int>;
    return static_cast<Int>(static_cast<U>(a) - static_cast<U>(b));
}

template <class Int>
constexpr Int WrapMultiply(Int a, Int b) noexcept {
    using U = std::make_unsigned_t<Int>;
    return static_cast<Int>(static_cast<U>(a) * static_cast<U>(b));
}

// The negation of the smallest integer is that integer itself.
template <class Int>
constexpr Int WrapNegate(Int a) noexcept {
    return WrapSubtract(Int{0}, a);
}

// Truncated toward zero; `b` is not 0. The smallest integer divided by -1 wraps to itself.
template <class Int>
constexpr Int WrapDivide(Int a, Int b) noexcept {
    return b == -1 ? WrapNegate(a) : static_cast<Int>(a / b);
}

// With the sign of the dividend; `b` is not 0. Any integer leaves 0 by -1.
template <class Int>
constexpr Int WrapRemainder(Int a, Int b) noexcept {
    return b == -1 ? Int{0} : static_cast<Int>(a % b);
}

}  // namespace kor
