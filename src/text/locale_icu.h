#pragma once

#include <string>

#include "kshared/text/text_services.h"

namespace kor {

// Whether ICU knows the language of `localeId`, and its country when it names one: a name
// outside them would sort and map case as the root locale does while it is shown as given.
bool IsKnownLocaleName(const char* localeId);
// Throws 0x22023 with the name for a name that is not known.
void CheckLocaleName(const char* localeId);

// A locale id, with the collators and case mappings of that locale.
class Locale_ICU final : public I_Locale {
public:
    // Null takes ICU's default locale; the POSIX locale, which sorts "B" before "a", is
    // taken as "en_US".
    explicit Locale_ICU(const char* localeId = nullptr);

    const char* get_LocaleName() const override { return mId.c_str(); }
    I_Collator* CreateCollator() const override;
    // Both may work in place. A result that does not fit the capacity, or that would grow
    // a text mapped in place, is not written: the answer is then what the destination
    // holds (the source length in place, else 0) and the status is a buffer overflow.
    i32 ToLower(UChar* destination, i32 capacity, const UChar* source, i32 length, TextStatus& status) const override;
    i32 ToUpper(UChar* destination, i32 capacity, const UChar* source, i32 length, TextStatus& status) const override;

private:
    i32 MapCase(bool upper, UChar* destination, i32 capacity, const UChar* source, i32 length,
                TextStatus& status) const;

    std::string mId;
};

}  // namespace kor
