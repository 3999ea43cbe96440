#pragma once

#include <vector>

#include "kshared/base/types.h"
#include "kshared/text/text_services.h"

namespace kor {

// The words cut from one text, in ascending collation order, each distinct word once. The
// words point into the text, which must outlive the array.
class WordArray {
public:
    struct Word {
        const UChar* start;
        u32 length;  // in UTF-16 code units
    };

    // Splits [begin, end) at the breaker's word boundaries, keeping each stretch that starts
    // with a letter or digit, and sorts the words by `collator` (borrowed; null: the default
    // settings'). Of words of one length that collate equal, the first in the text stays.
    WordArray(I_BreakIterator& breaker, const UChar* begin, const UChar* end, const I_Collator* collator);

    u32 get_Count() const { return static_cast<u32>(mWords.size()); }
    bool get_IsEmpty() const { return mWords.empty(); }
    const Word& operator[](u32 i) const { return mWords[i]; }
    // Whether a word of the array has exactly these code units.
    bool Holds(const UChar* start, u32 length) const;

private:
    std::vector<Word> mWords;
};

}  // namespace kor
