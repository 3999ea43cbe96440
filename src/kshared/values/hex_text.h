#pragma once

#include <string_view>
#include <vector>

#include "kshared/base/api.h"
#include "kshared/base/string.h"

namespace kor {

// Bytes as upper-case hexadecimal digits, two for each byte. With `lineBreaks` a line end
// and `indentation` tabs come before every 32 bytes; without, the digits form one run.
KSHARED_API String DataToHexString(const u8* data, u32 length, bool lineBreaks = false, u32 indentation = 0);
KSHARED_API void AppendHex(const u8* data, u32 length, std::u16string& out);

// The bytes of a hexadecimal text: digits in either case, white space anywhere between
// them, an empty text for no bytes. Any other character or an odd count of digits throws
// `err::kValueError` with the text.
KSHARED_API std::vector<u8> DataFromHexString(std::u16string_view text);
// The same into `bytes`, which is emptied first and keeps its room: a reader of many values
// reuses one buffer.
KSHARED_API void DataFromHexString(std::u16string_view text, std::vector<u8>& bytes);

}  // namespace kor
