#include "text/like/like_match.h"

#include <string>

namespace kor {

namespace {

constexpr UChar kAnyOne = u'_';
constexpr UChar kAnyRun = u'%';

i32 Measure(const UChar* text, i32 length) {
    if (text == nullptr) return 0;
    return length >= 0 ? length : static_cast<i32>(std::char_traits<UChar>::length(text));
}

// Code units compared as they are.
struct ExactUnits {
    bool Same(UChar pattern, UChar text) const { return pattern == text; }
};

// Code units compared by a collator. An escaped unit is compared so too: the escape takes a
// wildcard's meaning away and leaves the comparison as it is.
struct CollatedUnits {
    const I_Collator& collator;
    bool Same(UChar pattern, UChar text) const {
        TextStatus status = 0;
        return collator.Compare(&pattern, 1, &text, 1, status) == 0;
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
        const UChar next = *starP;
        const bool anyUnit = next == escape || next == kAnyOne;
        for (; from < tEnd; ++from)
            if (anyUnit || units.Same(next, *from)) return from;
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
        if (unit == escape) {
            same = p + 1 < pEnd && units.Same(p[1], *t);
            if (same) p += 2, ++t;
        } else if (unit == kAnyRun) {
            while (p < pEnd && *p == kAnyRun) ++p;
            if (p == pEnd) return 1;
            starP = p;
            starT = nextCandidate(t);
            if (starT == nullptr) return -1;
            t = starT;
            continue;
        } else {
            same = unit == kAnyOne || units.Same(unit, *t);
            if (same) ++p, ++t;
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
