/*
 * Walks the word boundaries of a text with ICU. SetText opens the ICU handle on first use and
 * reuses it afterwards; First and Next then answer offsets in UTF-16 units from the start of the
 * text. ICU reads the caller's memory in place, so the text must stay unchanged until the walk
 * ends.
 */
#include "text/break_iterator_icu.h"

#include <limits>

namespace kor {

BreakIterator_ICU::~BreakIterator_ICU() { Close(); }

void BreakIterator_ICU::Close() noexcept {
    if (mHandle != nullptr) ubrk_close(mHandle);
    mHandle = nullptr;
    mHasText = false;
}

void BreakIterator_ICU::SetText(const UChar* begin, const UChar* end) {
    mHasText = false;
    const auto units = end - begin;
    if (units < 0 || units > std::numeric_limits<i32>::max() || (begin == nullptr && units != 0)) return;
    // ICU takes no null text, even an empty one.
    static constexpr UChar kEmpty[1] = {0};
    const UChar* text = begin != nullptr ? begin : kEmpty;
    const auto length = static_cast<i32>(units);

    UErrorCode status = U_ZERO_ERROR;
    if (mHandle == nullptr) {
        const char* localeId = mLocale != nullptr ? mLocale->get_LocaleName() : nullptr;
        mHandle = ubrk_open(UBRK_WORD, localeId, text, length, &status);
        if (U_FAILURE(status)) {
            // Leaves no handle behind, so the next SetText tries to open again. A failure in the
            // other branch keeps the handle and only withholds the text.
            Close();
            return;
        }
    } else {
        ubrk_setText(mHandle, text, length, &status);
        if (U_FAILURE(status)) return;
    }
    mHasText = true;
}

i32 BreakIterator_ICU::First() { return mHasText ? ubrk_first(mHandle) : UBRK_DONE; }

i32 BreakIterator_ICU::Next() { return mHasText ? ubrk_next(mHandle) : UBRK_DONE; }

smart_ptr<I_BreakIterator> CreateBreakIterator(const I_Locale* locale) {
    return smart_ptr<I_BreakIterator>(new BreakIterator_ICU(locale));
}

}  // namespace kor
