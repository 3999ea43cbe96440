#pragma once

#include <cstring>
#include <string_view>

#include "kshared/values/value.h"

// What the value classes share inside the library: number texts, the order of values of
// different classes, and the error of an unreadable text.
namespace kor::values {

// The longest number text: an 8-bit copy of a UTF-16 number and the widest written double.
inline constexpr i32 kNumberTextMax = 64;

// The text without blanks around it as 8-bit characters, or false when it is longer than
// `kNumberTextMax` or holds anything beyond ASCII.
bool NarrowNumberText(const UChar* begin, const UChar* end, char* out, i32& length) noexcept;

// Readers of a whole text of any length (blanks around it allowed); false when it is no such
// number.
bool ParseSigned(const UChar* begin, const UChar* end, i64 min, i64 max, i64& result);
bool ParseUnsigned(const UChar* begin, const UChar* end, u64 max, u64& result);
bool ParseDouble(const UChar* begin, const UChar* end, double& result);
bool ParseFloat(const UChar* begin, const UChar* end, float& result);
// 1 and 0, any integer (non-zero is true), or "true" and "false" in any letter case.
bool ParseBoolean(const UChar* begin, const UChar* end, bool& result);

// The writers put the text at `out` (room for `kNumberTextMax` units) and return its end.
UChar* WriteSigned(i64 value, UChar* out) noexcept;
UChar* WriteUnsigned(u64 value, UChar* out) noexcept;
// The shortest text that reads back as the same number; a zero of either sign shows as 0.
UChar* WriteDouble(double value, UChar* out) noexcept;
UChar* WriteFloat(float value, UChar* out) noexcept;

// Copies a written text into a caller's buffer, cut to `capacity - 1` units, with a zero.
UChar* CopyText(const UChar* text, i32 length, UChar* buffer, i32 capacity) noexcept;

// Throws `err::kValueError` for a text that `value` cannot read.
[[noreturn]] void ThrowBadText(const I_Value& value, const UChar* begin, const UChar* end);
// Throws `err::kValueError` for an assignment without a conversion.
[[noreturn]] void ThrowNoConversion(const I_Value& target, const I_Value& source);

// Three-way comparison for the mixed cases: values of different types, or of different
// classes of one type. Neither is NULL.
int CompareMixed(const I_Value& a, const I_Value& b, COMPARE_TYPE mode);

template <class T>
constexpr int ThreeWay(const T& a, const T& b) noexcept {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Saturating conversions from a real to an integer, cut toward zero; NaN gives 0.
i64 DoubleToSigned(double value) noexcept;
u64 DoubleToUnsigned(double value) noexcept;

// Reverses `size` bytes in place.
inline void ReverseBytes(u8* bytes, u32 size) noexcept {
    for (u32 i = 0, j = size - 1; i < j; ++i, --j) std::swap(bytes[i], bytes[j]);
}

template <class T>
inline T LoadImage(const void* image, bool swap) noexcept {
    T value;
    std::memcpy(&value, image, sizeof(T));
    if (swap) ReverseBytes(reinterpret_cast<u8*>(&value), sizeof(T));
    return value;
}

template <class T>
inline void StoreImage(T value, void* image, bool swap) noexcept {
    if (swap) ReverseBytes(reinterpret_cast<u8*>(&value), sizeof(T));
    std::memcpy(image, &value, sizeof(T));
}

}  // namespace kor::values
