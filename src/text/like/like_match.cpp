#include "text/like/like_match.h"

#include <unicode/utf16.h>

#include <string>

namespace kor {

namespace {

constexpr UChar kAnyOne = u'_';
constexpr UChar kAnyRun = u'%';

i32 Measure(const UChar* text, i32 length) {
    if (text == nullptr) return 0;
    return length >= 0 ? length : static_cast<i32>(std::char_traits<UChar>::length(text));
}

// The units that a literal character of the pattern and the text character it is tried
// against take up.
struct Steps {
    i32 pattern = 1;
    i32 text = 1;
};

// Code units compared as they are: a surrogate pair matches where each of its units does.
struct ExactUnits {
    bool Same(const UChar* p, const UChar*, const UChar* t, const UChar*, Steps&) const { return *p == *t; }
};

// The units of the character at `at`: 2 for a whole surrogate pair, else 1.
i32 CharacterUnits(const UChar* at, const UChar* end) {
    return U16_IS_LEAD(*at) && at + 1 < end && U16_IS_TRAIL(at[1]) ? 2 : 1;
}

// Characters compared by a collator, a surrogate pair as the one character it is, never as two
// halves. An escaped character is compared so too: the escape takes a wildcard's meaning away
// and leaves the comparison as it is.
struct CollatedUnits {
    const I_Collator& collator;
    bool Same(const UChar* p, const UChar* pEnd, const UChar* t, const UChar* tEnd, Steps& steps) const {
        steps = {CharacterUnits(p, pEnd), CharacterUnits(t, tEnd)};
        TextStatus status = 0;
        return collator.Compare(p, steps.pattern, t, steps.text, status) == 0;
    }
};

template <class Units>
i32 Match(const UChar* text, i32 textLength, const UChar* pattern, i32 patternLength, UChar escape,
          const Units& units) {
    const UChar* t = text;
    const UChar* const tEnd = text + Measure(text, textLength);
    const UChar* p = pattern;
    const UChar* const pEnd = pattern + Measure(pattern, patternLength);

    // The pattern after the latest run of "%", and the text place its current try began at.
    const UChar* starP = nullptr;
    const UChar* starT = nullptr;

    // The next text place from `from` on where the pattern after "%" may start, or null.
    auto nextCandidate = [&](const UChar* from) -> const UChar* {
        const bool anyUnit = *starP == escape || *starP == kAnyOne;
        Steps steps;
        for (; from < tEnd; ++from)
            if (anyUnit || units.Same(starP, pEnd, from, tEnd, steps)) return from;
        return nullptr;
    };
    // After a failed unit: try the next place after the latest "%", else give up.
    auto backtrack = [&]() -> bool {
        if (starP == nullptr) return false;
        const UChar* candidate = nextCandidate(starT + 1);
        if (candidate == nullptr) return false;
        starT = candidate;
        t = candidate;
        p = starP;
        return true;
    };

    while (t < tEnd) {
        if (p == pEnd) {
            if (backtrack()) continue;
            return starP ? -1 : 0;
        }
        const UChar unit = *p;
        bool same;
        Steps steps;
        if (unit == escape) {
            same = p + 1 < pEnd && units.Same(p + 1, pEnd, t, tEnd, steps);
            if (same) p += 1 + steps.pattern, t += steps.text;
        } else if (unit == kAnyRun) {
            while (p < pEnd && *p == kAnyRun) ++p;
            if (p == pEnd) return 1;
            starP = p;
            starT = nextCandidate(t);
            if (starT == nullptr) return -1;
            t = starT;
            continue;
        } else if (unit == kAnyOne) {
            same = true;
            ++p, ++t;
        } else {
            same = units.Same(p, pEnd, t, tEnd, steps);
            if (same) p += steps.pattern, t += steps.text;
        }
        if (same) continue;
        if (backtrack()) continue;
        return starP ? -1 : 0;
    }
    // Where "%" is the escape unit it starts an escape, never a run.
    while (p < pEnd && *p == kAnyRun && escape != kAnyRun) ++p;
    return p == pEnd ? 1 : -1;
}

}  // namespace

i32 LikeMatch(const UChar* text, i32 textLength, const UChar* pattern, i32 patternLength, UChar escape) {
    return Match(text, textLength, pattern, patternLength, escape, ExactUnits{});
}

i32 LikeMatchCollated(const UChar* text, i32 textLength, const UChar* pattern, i32 patternLength, UChar escape,
                      const I_Collator& collator) {
    return Match(text, textLength, pattern, patternLength, escape, CollatedUnits{collator});
}

}  // namespace kor
