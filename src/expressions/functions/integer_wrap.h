#pragma once

#include <type_traits>

namespace kor {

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
