#pragma once

#include <string>
#include <string_view>

#include "kshared/base/api.h"

namespace kor {

// Appends `text` to `out` fit for XML: "&", "<" and ">" become "&amp;", "&lt;" and "&gt;", every
// code unit below 0x20 and from 0x7F to 0x9F a reference "&#xHH;" of two hexadecimal digits, and
// with `quote` the quotation mark "&#x22;" as well; every other unit stays.
KSHARED_API void AppendXmlEncoded(std::u16string& out, std::u16string_view text, bool quote = false);

}  // namespace kor
