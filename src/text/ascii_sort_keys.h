#pragma once

#include <unicode/ucol.h>

#include <atomic>
#include <mutex>
#include <string>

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
// characters, and checked against its keys for a few texts; the runs of each length are
// learned from its keys at their first use, so that what is asked of the collator follows
// the texts keyed. `MatchesCollator` is the thorough check.
class AsciiSortKeys {
public:
    AsciiSortKeys() = default;
    AsciiSortKeys(const AsciiSortKeys&) = delete;
    AsciiSortKeys& operator=(const AsciiSortKeys&) = delete;

    // False, and nothing to use, when the collator is refused; it must have the simple rules
    // that `AsciiCollation` asks for, at tertiary strength, and it must outlive the tables,
    // which ask it for runs later. Builds once.
    bool Build(const UCollator* collator);
    // Whether the keys are the collator's for the empty text, every pair of characters and
    // random texts up to the longest the tables take.
    bool MatchesCollator(const UCollator* collator) const;

    // The length of the key of `text`, its closing zero included, written into `out` when it
    // fits `capacity`; -1 when the text holds a character the tables do not know, or is
    // longer than they go. Safe from several threads at once.
    i32 SortKey(const UChar* text, i32 length, u8* out, i32 capacity) const;

private:
    static constexpr UChar kFirst = 0x20;
    static constexpr UChar kLast = 0x7E;
    static constexpr u32 kCount = kLast - kFirst + 1;
    static constexpr i32 kMaxUnits = 127;
    static constexpr u32 kRunRoom = 7;
    static constexpr u32 kPlain = u'a' - kFirst;  // the character the runs are learned from
    enum RunState : u8 { kUnknown, kLearned, kRefused };

    // The bytes of a run of common weights.
    struct Run {
        u8 size = 0;
        u8 bytes[kRunRoom] = {};
    };

    bool Learn(const UCollator* collator);
    // The runs of `n` common weights, learned when first asked for; false when the collator's
    // keys do not follow them, and then texts that need them go to ICU.
    bool HasRuns(i32 n) const;
    bool LearnRuns(i32 n) const;
    bool Agrees(const UCollator* collator, const std::u16string& text) const;

    u8 mPrimary[kCount] = {};   // 0: a character the tables do not know
    u8 mTertiary[kCount] = {};  // 0: the common weight
    u32 mOwn = kCount;          // a character of another tertiary weight, for the runs before one
    const UCollator* mSource = nullptr;
    mutable std::mutex mLearning;
    mutable std::atomic<u8> mRunState[kMaxUnits + 1] = {};
    mutable Run mSecondary[kMaxUnits + 1];
    mutable Run mTertiaryAtEnd[kMaxUnits + 1];
    mutable Run mTertiaryBeforeOwn[kMaxUnits + 1];
};

}  // namespace kor
