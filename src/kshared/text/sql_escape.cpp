/*
 * Turns text into the body of a single-quoted SQL literal. EscapeStringU measures the text, counts
 * the units that grow, allocates once and then writes; FreeStringU takes the result back.
 */
#include "kshared/text/sql_escape.h"

#include <cstddef>

namespace kor {

namespace {

// The unit written after a backslash for `unit`, or 0 when it stands as it is.
UChar EscapeOf(UChar unit, bool escapeControls) noexcept {
    if (unit == u'\\') return u'\\';
    if (!escapeControls) return 0;
    switch (unit) {
        case u'\b':
            return u'b';
        case u'\t':
            return u't';
        case u'\n':
            return u'n';
        case u'\f':
            return u'f';
        case u'\r':
            return u'r';
        default:
            return 0;
    }
}

}  // namespace

// Works in two passes that must agree on which units become two, because the first one alone sizes
// the buffer.
UChar* EscapeStringU(const UChar* text, bool escapeControls, i32 length) {
    size_t units = 0;
    if (text != nullptr) {
        if (length < 0)
            while (text[units] != 0) ++units;
        else
            units = static_cast<size_t>(length);
    }
    size_t extra = 0;
    for (size_t i = 0; i < units; ++i)
        if (text[i] == u'\'' || EscapeOf(text[i], escapeControls) != 0) ++extra;

    auto* result = new UChar[units + extra + 1];
    UChar* out = result;
    for (size_t i = 0; i < units; ++i) {
        const UChar unit = text[i];
        if (unit == u'\'') {
            *out++ = u'\'';
            *out++ = u'\'';
        } else if (const UChar escaped = EscapeOf(unit, escapeControls); escaped != 0) {
            *out++ = u'\\';
            *out++ = escaped;
        } else {
            *out++ = unit;
        }
    }
    *out = 0;
    return result;
}

// Matches the new[] in EscapeStringU and accepts null, as delete[] does.
void FreeStringU(UChar* text) noexcept { delete[] text; }

}  // namespace kor
