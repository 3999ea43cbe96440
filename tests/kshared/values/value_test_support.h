#pragma once

#include <string>
#include <string_view>

#include "kshared/base/utf8.h"
#include "kshared/values/value.h"

namespace kor::test {

// The value's text as UTF-8, through the buffer form of `get_String`.
inline std::string Text(const I_Value& value) {
    std::u16string text(value.get_StringLength() + 1, u'\0');
    const UChar* end = value.get_String(text.data(), static_cast<i32>(text.size()));
    return Utf16ToUtf8(std::u16string_view(text.data(), static_cast<size_t>(end - text.data())));
}

inline void PutText(I_Value& value, std::string_view text) { value.put_String(text.data(), text.data() + text.size()); }

}  // namespace kor::test
