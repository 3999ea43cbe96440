#pragma once

#include <string>
#include <string_view>

#include "kshared/base/api.h"
#include "kshared/base/types.h"

namespace kor {

// UTF-8 to UTF-16 over the whole given text: a zero byte is kept, and each ill-formed
// sequence becomes U+FFFD.
KSHARED_API std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
KSHARED_API std::string Utf16ToUtf8(std::u16string_view text);

// The same conversions into a caller's buffer, which must hold the most the text can give:
// `length` units for UTF-8 to UTF-16, 3 * `length` bytes for UTF-16 to UTF-8. Both return
// the number written and add no terminating zero.
KSHARED_API i32 Utf8ToUtf16(const char* text, i32 length, UChar* destination) noexcept;
KSHARED_API i32 Utf16ToUtf8(const UChar* text, i32 length, char* destination) noexcept;

}  // namespace kor
