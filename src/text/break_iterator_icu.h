#pragma once

#include <unicode/ubrk.h>

#include "kshared/base/smart_ptr.h"
#include "kshared/base/unknown.h"
#include "kshared/text/text_services.h"

namespace kor {

// The word boundaries of one text at a time, by the rules of a locale.
//
// The ICU iterator is opened on the first text and then pointed at each later one, since
// opening it loads the locale's break rules and a by-words index sets one text per record.
class BreakIterator_ICU final : public Unknown_Imp<I_BreakIterator> {
public:
    // `locale` is borrowed and must outlive the iterator; null means ICU's default locale.
    explicit BreakIterator_ICU(const I_Locale* locale) noexcept : mLocale(locale) {}
    BreakIterator_ICU(const BreakIterator_ICU&) = delete;
    BreakIterator_ICU& operator=(const BreakIterator_ICU&) = delete;

    // A text that ICU cannot take (null with units, longer than 2^31 - 1 units, end before
    // begin) leaves the iterator without text.
    void SetText(const UChar* begin, const UChar* end) override;
    // Both answer -1 while there is no text.
    i32 First() override;
    i32 Next() override;

private:
    ~BreakIterator_ICU() override;

    void Close() noexcept;

    const I_Locale* mLocale;
    UBreakIterator* mHandle = nullptr;
    bool mHasText = false;
};

// A new word-break iterator for `locale` (borrowed; null: ICU's default), without text.
smart_ptr<I_BreakIterator> CreateBreakIterator(const I_Locale* locale);

}  // namespace kor
