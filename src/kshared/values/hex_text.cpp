/*
 * Turns bytes into upper-case hexadecimal text and such text back into bytes. `DataToHexString`
 * only splits the input into lines and leaves the digits to `AppendHex`; the reader that returns a
 * vector runs the one that fills a caller's buffer.
 */
#include "kshared/values/hex_text.h"

#include <string>

#include "kshared/base/exception.h"
#include "kshared/values/value_errors.h"

namespace kor {

namespace {

constexpr char16_t kDigits[] = u"0123456789ABCDEF";
constexpr u32 kBytesPerLine = 32;

int DigitValue(char16_t c) noexcept {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

bool IsSpace(char16_t c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

void AppendHex(const u8* data, u32 length, std::u16string& out) {
    out.reserve(out.size() + 2 * size_t{length});
    for (u32 i = 0; i < length; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 15]);
    }
}

// Without line breaks the first pass writes all `length` bytes and leaves the loop. With them, 40
// bytes give a line of 32 and a line of 8, each after its own line end. No bytes give an empty
// text either way.
String DataToHexString(const u8* data, u32 length, bool lineBreaks, u32 indentation) {
    std::u16string text;
    for (u32 start = 0; start < length; start += kBytesPerLine) {
        if (lineBreaks) {
            text.push_back(u'\n');
            text.append(indentation, u'\t');
        }
        AppendHex(data + start, lineBreaks ? std::min(kBytesPerLine, length - start) : length, text);
        if (!lineBreaks) break;
    }
    return String(std::u16string_view(text));
}

std::vector<u8> DataFromHexString(std::u16string_view text) {
    std::vector<u8> bytes;
    DataFromHexString(text, bytes);
    return bytes;
}

void DataFromHexString(std::u16string_view text, std::vector<u8>& bytes) {
    bytes.clear();
    bytes.reserve(text.size() / 2);
    // -1 means that no digit is waiting. White space leaves it alone, so a blank may split a pair:
    // "2 F" keeps 2, then stores 2 << 4 | 15 = 47.
    int high = -1;
    for (const char16_t c : text) {
        if (IsSpace(c)) continue;
        const int digit = DigitValue(c);
        if (digit < 0) throw xValueError(err::kValueError, std::u16string(text).c_str(), u"hexadecimal");
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<u8>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) throw xValueError(err::kValueError, std::u16string(text).c_str(), u"hexadecimal");
}

}  // namespace kor
