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

}  // namespace kor
