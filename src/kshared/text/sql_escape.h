#pragma once

#include "kshared/base/api.h"
#include "kshared/base/types.h"

namespace kor {

// `text` as the body of a single-quoted SQL string, which the scanner reads back as the same
// text: each apostrophe and each backslash is doubled, and nothing else gets a backslash.
// With `escapeControls` backspace, tab, line feed, form feed and carriage return are written
// as \b, \t, \n, \f and \r as well, so that the literal stays on one line.
//
// A length of -1 means zero-terminated; a null text is empty. The result is a new
// zero-terminated text, to be given back through `FreeStringU`.
KSHARED_API UChar* EscapeStringU(const UChar* text, bool escapeControls, i32 length = -1);
KSHARED_API void FreeStringU(UChar* text) noexcept;

}  // namespace kor
