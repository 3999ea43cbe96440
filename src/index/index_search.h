#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/base/types.h"
#include "kshared/values/value.h"

namespace kor {

// Where the key of one insert, remove or value search stands against a page. Negative: it
// sorts before the page; 0: it belongs on it; positive: after it. The not-unique pages add
// codes for the pages of a big chain (the chain's value sorts after or before the key, the
// RecID lies beyond the chain's page).
enum EPosition : i32 {
    kPosNotTested = static_cast<i32>(0x80000000),
    kPosBeforeChain = -4,
    kPosBelowChainPage = -2,
    kPosBefore = -1,
    kPosOnPage = 0,
    kPosAfter = 1,
    kPosAboveChainPage = 2,
    kPosAfterChain = 4,
};

// The state of one insert, remove or value search, built by the index and read and written by
// its page kinds.
struct IndexSearchState {
    IndexSearchState(const I_Value* key, RecID recID, bool insert) : key(key), recID(recID), insert(insert) {}

    const I_Value* key;
    RecID recID;  // 0 when only the value counts
    bool insert;
    bool findLast = false;
    u32 compareParam = 0;     // 0 compares whole values
    bool positioned = false;  // the page that takes the entry was just made for it
    u32 lowPage = 0;
    u32 highPage = 0;
    u32 lastTestedPage = 0;
    i32 position = kPosNotTested;
    u8 byteValue = 0;                 // the byte index's key
    const I_Value* altKey = nullptr;  // written into a new entry in place of the key
    bool keyChanged = false;          // an insert made a new key, or a remove took a key's last RecID
    // Where on leaf page `guessPage` the key likely stands, from the first keys of that page and
    // the next: the entry search starts there. Only a starting point, never trusted.
    u32 guessPage = 0;
    u32 guessEntry = 0;
};

// A position of an entry in an index.
struct BookMark {
    enum Kind : u32 { kBeforeFirst = 0, kPlace = 1, kAfterLast = 2 };
    // An entry index that stands for "past the last entry of the page": readers take the whole
    // page, whatever its number of entries.
    static constexpr u16 kPastLastEntry = 0xFFFF;

    static BookMark Place(u32 page, u16 entry) { return BookMark{kPlace, page, entry}; }
    static BookMark Before() { return BookMark{kBeforeFirst, 0, 0}; }
    static BookMark After() { return BookMark{kAfterLast, 0xFFFFFFFF, 0xFFFF}; }

    Kind kind = kBeforeFirst;
    u32 page = 0;
    u16 entry = 0;
};

// The walk of one range search: where it starts and ends, the leaf pages it covers and a size
// hint for the result (never a cut: every match is collected up to the caller's limit).
struct BookMarkRange {
    BookMark start;
    BookMark end;
    u32 firstPage = 0;
    u32 lastPage = 0;
    u32 count = 0;
    u32 compareParam = 0;
};

// The index of the first element not less than `key` in an ascending array, or n.
inline u32 LowerBound(u32 key, const u32* items, u32 n) {
    u32 lo = 0, hi = n;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (items[mid] < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The index of the first element not greater than `key` in a descending array, or n.
inline u32 LowerBoundDescending(u32 key, const u32* items, u32 n) {
    u32 lo = 0, hi = n;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (items[mid] > key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The first of [0, n) for which `before` is false, where `before` is true for a prefix of the
// range and false after it, probing out from `guess` in growing steps: a good guess finds the
// place in a few probes next to it, a bad one costs at most about twice a binary search.
template <class Before>
u32 SearchFromGuess(u32 n, u32 guess, Before before) {
    if (n == 0) return 0;
    if (guess >= n) guess = n - 1;
    // The answer lies in [lo, hi].
    u32 lo = 0, hi = n;
    if (before(guess)) {
        lo = guess + 1;
        for (u32 step = 1; lo + step - 1 < n; step <<= 1) {
            const u32 probe = lo + step - 1;
            if (!before(probe)) {
                hi = probe;
                break;
            }
            lo = probe + 1;
        }
    } else {
        hi = guess;
        for (u32 step = 1; hi >= step; step <<= 1) {
            const u32 probe = hi - step;
            if (before(probe)) {
                lo = probe + 1;
                break;
            }
            hi = probe;
        }
    }
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace kor
