#pragma once

#include <unicode/ucol.h>

#include <string>

#include "kshared/base/types.h"

namespace kor {

// A copy of `collator` with its current settings, closed by the caller; null on failure.
UCollator* CloneCollator(const UCollator* collator, UErrorCode& code);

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
//
// Building asks the collator little: its settings, its tailored characters, the order of the
// single characters and a few dozen pairs. The thorough check over every pair and every
// contraction of the collator is `MatchesCollator`.
class AsciiCollation {
public:
    // Builds the weights of `collator` as it is set now; false, and nothing to use, when the
    // collator is refused.
    bool Build(const UCollator* collator);
    // Whether the built weights give the collator's order for every pair of characters, and the
    // collator has no contraction or expansion over them at all.
    bool MatchesCollator(const UCollator* collator) const;

    // The order of two texts when both are printable ASCII: -1, 0 or 1 in `order`, and true;
    // false, with `order` untouched, when either text holds another character.
    bool Compare(const UChar* a, i32 la, const UChar* b, i32 lb, i32& order) const noexcept;

private:
    static constexpr UChar kFirst = 0x20;
    static constexpr UChar kLast = 0x7E;
    static constexpr u32 kCount = kLast - kFirst + 1;

    static bool HasSimpleSettings(const UCollator* collator);
    // False when the collator's tailoring holds a string of these characters; the tailored
    // characters among them are added to `tailored`.
    static bool HasSimpleTailoring(const UCollator* collator, std::u16string& tailored);
    static bool HasNoContractions(const UCollator* collator);
    // The ranks of the characters at `strength`: equal characters share a rank.
    static bool RankAt(const UCollator* collator, UColAttributeValue strength, u8* ranks);
    // Whether the weights order `x` and `y`, `xy` and `yx`, and `xy` and `x` as the collator does.
    bool Agrees(const UCollator* collator, UChar x, UChar y) const;

    u8 mPrimary[kCount] = {};
    u8 mTertiary[kCount] = {};
    bool mTertiaryCounts = true;  // false at primary or secondary strength
};

}  // namespace kor
