/*
 * Orders printable ASCII texts from small rank tables instead of asking ICU for each comparison.
 * Build refuses a collator whose settings or tailoring could make a character weigh otherwise in
 * company than alone, ranks the 95 characters at each level through a clone, and tries the result
 * on sample pairs. Compare then reads only those ranks. They must be built before Compare or
 * MatchesCollator is called, and they do not follow later changes to the collator.
 */
#include "text/ascii_collation.h"

#include <unicode/uset.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <memory>
#include <string>

namespace kor {

namespace {

struct CloseCollator {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
struct CloseSet {
    void operator()(USet* set) const { uset_close(set); }
};

// The bounds equal kFirst and kLast: a character that passes can index the rank tables once kFirst
// is subtracted, so the two must change together.
bool IsPrintable(UChar c) noexcept { return c >= 0x20 && c <= 0x7E; }

// Gives exactly -1, 0 or 1, the values of UCollationResult, because Agrees tests for equality with
// ICU's answer: Order(3, 7) is 0 - 1 = -1.
i32 Order(i32 x, i32 y) noexcept { return (x > y) - (x < y); }

}  // namespace

UCollator* CloneCollator(const UCollator* collator, UErrorCode& code) {
#if U_ICU_VERSION_MAJOR_NUM >= 71
    return ucol_clone(collator, &code);
#else
    return ucol_safeClone(collator, nullptr, nullptr, &code);
#endif
}

bool AsciiCollation::HasSimpleSettings(const UCollator* collator) {
    UErrorCode code = U_ZERO_ERROR;
    auto setting = [&](UColAttribute attribute) { return ucol_getAttribute(collator, attribute, &code); };
    const bool plain = setting(UCOL_ALTERNATE_HANDLING) == UCOL_NON_IGNORABLE &&
                       setting(UCOL_NUMERIC_COLLATION) == UCOL_OFF && setting(UCOL_CASE_LEVEL) == UCOL_OFF &&
                       setting(UCOL_CASE_FIRST) == UCOL_OFF && setting(UCOL_FRENCH_COLLATION) == UCOL_OFF &&
                       setting(UCOL_STRENGTH) <= UCOL_TERTIARY;
    // A failure stays in `code` through the later reads, so one test after the whole chain covers
    // each setting that was read.
    return U_SUCCESS(code) && plain;
}

// Hands each range of single characters of `set` to `range`, which may refuse it; false when
// it does, when `set` holds a string of printable ASCII alone, which may match inside such a
// text, or when it cannot be read.
namespace {

template <class Range>
bool AllowsAsciiTexts(const USet* set, Range range) {
    UChar text[64];
    for (i32 i = 0, n = uset_getItemCount(set); i < n; ++i) {
        UChar32 start = 0, end = 0;
        UErrorCode code = U_ZERO_ERROR;
        const i32 length = uset_getItem(set, i, &start, &end, text, 64, &code);
        if (U_FAILURE(code)) return false;
        if (length == 0 ? !range(start, end) : std::all_of(text, text + length, IsPrintable)) return false;
    }
    return true;
}

}  // namespace

bool AsciiCollation::HasSimpleTailoring(const UCollator* collator, std::u16string& tailored) {
    UErrorCode code = U_ZERO_ERROR;
    const std::unique_ptr<USet, CloseSet> set(ucol_getTailoredSet(collator, &code));
    if (U_FAILURE(code) || !set) return false;
    // A tailored character of its own only moves, and its rank follows it.
    return AllowsAsciiTexts(set.get(), [&](UChar32 start, UChar32 end) {
        for (UChar32 c = std::max<UChar32>(start, kFirst); c <= std::min<UChar32>(end, kLast); ++c)
            tailored.push_back(static_cast<UChar>(c));
        return true;
    });
}

bool AsciiCollation::HasNoContractions(const UCollator* collator) {
    UErrorCode code = U_ZERO_ERROR;
    const std::unique_ptr<USet, CloseSet> contractions(uset_openEmpty()), expansions(uset_openEmpty());
    ucol_getContractionsAndExpansions(collator, contractions.get(), expansions.get(), true, &code);
    if (U_FAILURE(code) ||
        !AllowsAsciiTexts(contractions.get(), [](UChar32 start, UChar32 end) { return start > kLast || end < kFirst; }))
        return false;
    for (UChar c = kFirst; c <= kLast; ++c)
        if (uset_contains(expansions.get(), c)) return false;
    return true;
}

bool AsciiCollation::RankAt(const UCollator* collator, UColAttributeValue strength, u8* ranks) {
    UErrorCode code = U_ZERO_ERROR;
    // The strength is changed on a clone, so the caller's collator keeps its own setting while it
    // is ranked at another level.
    const std::unique_ptr<UCollator, CloseCollator> at(CloneCollator(collator, code));
    if (U_FAILURE(code) || !at) return false;
    ucol_setAttribute(at.get(), UCOL_STRENGTH, strength, &code);
    if (U_FAILURE(code)) return false;
    UChar chars[kCount];
    for (u32 i = 0; i < kCount; ++i) chars[i] = static_cast<UChar>(kFirst + i);
    // No character may weigh nothing at this level.
    for (UChar c : chars)
        if (ucol_strcoll(at.get(), &c, 1, nullptr, 0) != UCOL_GREATER) return false;
    // Characters that are equal at this level end up side by side in no fixed order, which does no
    // harm since they share a rank.
    std::sort(chars, chars + kCount,
              [&](UChar x, UChar y) { return ucol_strcoll(at.get(), &x, 1, &y, 1) == UCOL_LESS; });
    u8 rank = 1;
    ranks[chars[0] - kFirst] = rank;
    for (u32 i = 1; i < kCount; ++i) {
        if (ucol_strcoll(at.get(), &chars[i - 1], 1, &chars[i], 1) != UCOL_EQUAL) ++rank;
        ranks[chars[i] - kFirst] = rank;
    }
    return true;
}

bool AsciiCollation::Build(const UCollator* collator) {
    std::u16string tailored;
    if (collator == nullptr || !HasSimpleSettings(collator) || !HasSimpleTailoring(collator, tailored)) return false;
    UErrorCode code = U_ZERO_ERROR;
    const UColAttributeValue strength = ucol_getAttribute(collator, UCOL_STRENGTH, &code);
    if (U_FAILURE(code)) return false;
    // Needed only for the check below. The highest rank is the number of distinct weights, and the
    // secondary level can only split primary groups, never join them: 69 groups at both levels
    // means none was split, 70 at the second means one was.
    u8 secondary[kCount];
    if (!RankAt(collator, UCOL_PRIMARY, mPrimary) || !RankAt(collator, UCOL_SECONDARY, secondary)) return false;
    // Characters of one primary weight must not differ at the secondary level.
    if (*std::max_element(mPrimary, mPrimary + kCount) != *std::max_element(secondary, secondary + kCount))
        return false;
    mTertiaryCounts = strength >= UCOL_TERTIARY;
    if (mTertiaryCounts && !RankAt(collator, UCOL_TERTIARY, mTertiary)) return false;
    // A few pairs each time, the tailored characters among them: a character that would expand,
    // or weigh otherwise in a pair than alone, shows there.
    const std::u16string sample = tailored + u"aAbZz09 -_.~!";
    for (UChar x : sample)
        for (UChar y : sample)
            if (!Agrees(collator, x, y)) return false;
    return true;
}

bool AsciiCollation::Agrees(const UCollator* collator, UChar x, UChar y) const {
    auto agrees = [&](const UChar* a, i32 la, const UChar* b, i32 lb) {
        i32 order = 2;
        return Compare(a, la, b, lb, order) && order == ucol_strcoll(collator, a, la, b, lb);
    };
    const UChar xy[] = {x, y}, yx[] = {y, x};
    // Swapping the pair shows a character that weighs otherwise beside another, and the last test
    // shows the length rule: "ab" against "a" must give 1 on both sides.
    return agrees(&x, 1, &y, 1) && agrees(xy, 2, yx, 2) && agrees(xy, 2, &x, 1);
}

bool AsciiCollation::MatchesCollator(const UCollator* collator) const {
    // Asked first because the pairs below cannot show a contraction of three or more characters.
    if (!HasNoContractions(collator)) return false;
    for (UChar x = kFirst; x <= kLast; ++x)
        for (UChar y = kFirst; y <= kLast; ++y)
            if (!Agrees(collator, x, y)) return false;
    return true;
}

bool AsciiCollation::Compare(const UChar* a, i32 la, const UChar* b, i32 lb, i32& order) const noexcept {
    const i32 n = std::min(la, lb);
    i32 d = 0;
    while (d < n && a[d] == b[d]) {
        if (!IsPrintable(a[d])) return false;
        ++d;
    }
    // Both tails are checked to their ends before any weight is compared, so `order` stays
    // untouched on refusal and each table index below is in range.
    for (i32 i = d; i < la; ++i)
        if (!IsPrintable(a[i])) return false;
    for (i32 i = d; i < lb; ++i)
        if (!IsPrintable(b[i])) return false;
    // Every character weighs at every level, and the shared front weighs the same on both sides.
    for (i32 i = d; i < n; ++i) {
        const u8 x = mPrimary[a[i] - kFirst], y = mPrimary[b[i] - kFirst];
        if (x != y) {
            order = Order(x, y);
            return true;
        }
    }
    // Length decides before any tertiary weight: for "A" against "aa" the one shared position has
    // equal primary ranks, so the result is Order(1, 2) = -1, whatever the case of the letters.
    if (la != lb) {
        order = Order(la, lb);
        return true;
    }
    order = 0;
    if (mTertiaryCounts) {
        for (i32 i = d; i < n; ++i) {
            const u8 x = mTertiary[a[i] - kFirst], y = mTertiary[b[i] - kFirst];
            if (x != y) {
                order = Order(x, y);
                break;
            }
        }
    }
    return true;
}

}  // namespace kor
