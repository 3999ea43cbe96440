#pragma once

#include "kshared/text/text_services.h"

namespace kor {

// The SQL LIKE test: "_" stands for one code unit, "%" for any run of them, and the escape
// unit makes the unit after it literal. Lengths of -1 mean zero-terminated.
//
// Only 1 is a match. 0 means the pattern failed against the text before any "%"; -1 means
// the text ran out before the pattern did, or no place after a "%" could start a match.
//
// A pattern is matched with backtracking to its latest "%" only, so the work is bounded by
// the product of the two lengths and no pattern can exhaust the stack.
i32 LikeMatch(const UChar* text, i32 textLength, const UChar* pattern, i32 patternLength, UChar escape);

// The same with the literal characters of the pattern, escaped ones too, compared by `collator`,
// each surrogate pair as one character.
i32 LikeMatchCollated(const UChar* text, i32 textLength, const UChar* pattern, i32 patternLength, UChar escape,
                      const I_Collator& collator);

}  // namespace kor
