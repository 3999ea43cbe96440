/*
 * Converts text between UTF-8 and UTF-16, one code point at a time. The pointer versions do the
 * work in a caller's buffer and return the count written; the string versions allocate for the
 * worst case, call them and shrink the result. Ill-formed input never stops a conversion, since a
 * replacement character takes its place.
 */
#include "kshared/base/utf8.h"

namespace kor {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

i32 Utf8ToUtf16(const char* text, i32 length, UChar* destination) noexcept {
    UChar* out = destination;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = b;
            ++p;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the
        // replacement branch, as a stray continuation byte does.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            *out++ = kReplacement;
            ++p;
            continue;
        }
        const unsigned char* q = p + 1;
        int taken = 0;
        while (taken < extra && q < end && IsContinuation(*q)) {
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (*q & 0x3F);
            ++q, ++taken;
        }
        // Rejects truncated sequences, overlong forms such as E0 80 80, surrogates and values past
        // U+10FFFF.
        if (taken < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // The maximal ill-formed prefix becomes one replacement character.
            *out++ = kReplacement;
            // Moves on by at least one byte, so the loop ends. The byte that broke the sequence is
            // not skipped: in E2 82 41, the 41 is then read as a letter.
            p = taken == 0 ? p + 1 : q;
            continue;
        }
        if (cp < 0x10000) {
            *out++ = static_cast<UChar>(cp);
        } else {
            // Four bytes give two units, so the output never outruns the input.
            cp -= 0x10000;
            *out++ = static_cast<UChar>(0xD800 + (cp >> 10));
            *out++ = static_cast<UChar>(0xDC00 + (cp & 0x3FF));
        }
        p = q;
    }
    return static_cast<i32>(out - destination);
}

i32 Utf16ToUtf8(const UChar* text, i32 length, char* destination) noexcept {
    char* out = destination;
    for (i32 i = 0; i < length; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra increment steps over
            // the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            *out++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out++ = static_cast<char>(0xC0 | (cp >> 6));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (cp >> 12));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (cp >> 18));
            *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return static_cast<i32>(out - destination);
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    out.resize(static_cast<size_t>(Utf8ToUtf16(text.data(), static_cast<i32>(text.size()), out.data())));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    // A single unit gives at most three bytes, and a surrogate pair gives four for its two units.
    std::string out(text.size() * 3, '\0');
    out.resize(static_cast<size_t>(Utf16ToUtf8(text.data(), static_cast<i32>(text.size()), out.data())));
    return out;
}

}  // namespace kor
