#pragma once

#include <unicode/ucol.h>

#include "kshared/base/types.h"

namespace kor {

// The order a collator gives texts of printable ASCII (U+0020 to U+007E), worked out from two
// weights of each character: a text then compares by its characters' primary weights, and
// when those are all equal by their tertiary weights, as the collator's sort keys would. The
// weights are the ranks the collator itself gives the single characters, so that a tailoring
// that moves a letter moves it here too.
//
// It holds only where each of those characters is one collation element of its own: the
// collator is refused when it has a contraction, prefix or expansion over them, makes one
// ignorable, tells two of equal primary weight apart at the secondary level, or has a setting
// that weighs more than single characters (numeric order, shifted punctuation, a case level,
// case first, backwards secondaries, a quaternary or identical strength). A refused collator
// compares every text through ICU.
class AsciiCollation {
public:
    // Builds the weights of `collator` as it is set now; false, and nothing to use, when the
    // collator is refused. The result is checked against the collator over pairs of texts.
    bool Build(const UCollator* collator);

    // The order of two texts when both are printable ASCII: -1, 0 or 1 in `order`, and true;
    // false, with `order` untouched, when either text holds another character.
    bool Compare(const UChar* a, i32 la, const UChar* b, i32 lb, i32& order) const noexcept;

private:
    static constexpr UChar kFirst = 0x20;
    static constexpr UChar kLast = 0x7E;
    static constexpr u32 kCount = kLast - kFirst + 1;

    // Whether the collator's settings and rules keep each character one element of its own.
    static bool HasSimpleRules(const UCollator* collator);
    // The ranks of the characters at `strength`: equal characters share a rank.
    static bool RankAt(const UCollator* collator, UColAttributeValue strength, u8* ranks);
    bool MatchesCollator(const UCollator* collator) const;

    u8 mPrimary[kCount] = {};
    u8 mTertiary[kCount] = {};
    bool mTertiaryCounts = true;  // false at primary or secondary strength
};

}  // namespace kor
