/*
 * Cuts a text into words, sorts them by collation, drops repeated neighbours and answers exact
 * lookups by scanning the list.
 */
#include "index/string/word_array.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "kshared/text/unicode_routines.h"

namespace kor {

WordArray::WordArray(I_BreakIterator& breaker, const UChar* begin, const UChar* end, const I_Collator* collator) {
    const i32 length = static_cast<i32>(end - begin);
    breaker.SetText(begin, end);
    i32 from = breaker.First();
    if (from < 0) return;
    for (i32 to = breaker.Next(); to >= 0 && to <= length; from = to, to = breaker.Next()) {
        if (to <= from) continue;
        UChar32 c;
        i32 at = from;
        // Decodes a whole code point within the stretch, so a letter stored as a surrogate pair is
        // tested as one character.
        U16_NEXT(begin, at, to, c);
        if (u_isalnum(c)) mWords.push_back(Word{begin + from, static_cast<u32>(to - from)});
    }
    const auto less = [collator](const Word& a, const Word& b) {
        return pku_strcoll_uu(a.start, static_cast<i32>(a.length), b.start, static_cast<i32>(b.length), collator) < 0;
    };
    // Stability matters: words that compare equal keep their text order, so std::unique below
    // retains the first of each run.
    std::stable_sort(mWords.begin(), mWords.end(), less);
    const auto same = [collator](const Word& a, const Word& b) {
        return a.length == b.length &&
               pku_strcoll_uu(a.start, static_cast<i32>(a.length), b.start, static_cast<i32>(b.length), collator) == 0;
    };
    mWords.erase(std::unique(mWords.begin(), mWords.end(), same), mWords.end());
}

bool WordArray::Holds(const UChar* start, u32 length) const {
    // Compares code units, not collation: even if the collator ignores case, an array holding only
    // "Cat" answers false for "cat".
    return std::any_of(mWords.begin(), mWords.end(), [&](const Word& w) {
        return w.length == length && std::equal(w.start, w.start + length, start);
    });
}

}  // namespace kor
