#pragma once

#include <unicode/ucol.h>

#include "kshared/base/types.h"

namespace kor {

// The sort keys a collator writes for texts of printable ASCII whose characters each weigh
// one byte at the primary level, written from tables instead of through ICU: the same bytes,
// byte for byte.
//
// Such a key is the characters' primary bytes, a separator, the bytes of a run of common
// secondary weights as long as the text, a separator, and the tertiary weights: a character's
// own byte where it is not the common weight, and the bytes of each run of common weights,
// which depend on the run's length and on whether the text ends after it; then the closing
// zero. The tables are learned from the keys the collator itself writes for single
// characters and for runs, and are then checked against its keys for every pair of
// characters and for random texts: a collator whose keys do not follow them is refused.
class AsciiSortKeys {
public:
    // False, and nothing to use, when the collator is refused; it must have the simple rules
    // that `AsciiCollation` asks for, at tertiary strength.
    bool Build(const UCollator* collator);

    // The length of the key of `text`, its closing zero included, written into `out` when it
    // fits `capacity`; -1 when the text holds a character the tables do not know, or is
    // longer than they go.
    i32 SortKey(const UChar* text, i32 length, u8* out, i32 capacity) const noexcept;

private:
    static constexpr UChar kFirst = 0x20;
    static constexpr UChar kLast = 0x7E;
    static constexpr u32 kCount = kLast - kFirst + 1;
    static constexpr i32 kMaxUnits = 127;
    static constexpr u32 kRunRoom = 7;

    // The bytes of a run of common weights.
    struct Run {
        u8 size = 0;
        u8 bytes[kRunRoom] = {};
    };

    bool Learn(const UCollator* collator);
    bool MatchesCollator(const UCollator* collator) const;

    u8 mPrimary[kCount] = {};   // 0: a character the tables do not know
    u8 mTertiary[kCount] = {};  // 0: the common weight
    Run mSecondary[kMaxUnits + 1];
    Run mTertiaryAtEnd[kMaxUnits + 1];
    Run mTertiaryBeforeOwn[kMaxUnits + 1];
};

}  // namespace kor
