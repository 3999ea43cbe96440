/*
 * Puts ICU behind the locale interface: a name is checked or resolved to an id, and that id then
 * steers collation and case mapping. The constructor does not check its name, so a caller that
 * wants bad names refused runs `CheckLocaleName` first. Lower and upper casing share one routine,
 * which does nothing when handed a status that has already failed.
 */
#include "text/locale_icu.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "text/collator_icu.h"

namespace kor {

namespace {

std::string ChooseId(const char* localeId) {
    if (localeId != nullptr) return localeId;
    const char* id = uloc_getDefault();
    // Comparing 11 characters makes this a prefix test, so an id with something after
    // "en_US_POSIX" becomes "en_US" too.
    if (std::strncmp(id, "en_US_POSIX", 11) == 0 || std::strcmp(id, "c") == 0 || *id == 0) return "en_US";
    return id;
}

}  // namespace

bool IsKnownLocaleName(const char* localeId) {
    // Null is refused first because ICU would read it as the default locale. The country is
    // optional: "de" passes on its language alone.
    if (localeId == nullptr || *uloc_getISO3Language(localeId) == '\0') return false;
    char country[ULOC_COUNTRY_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getCountry(localeId, country, ULOC_COUNTRY_CAPACITY, &status);
    return U_SUCCESS(status) && (*country == '\0' || *uloc_getISO3Country(localeId) != '\0');
}

void CheckLocaleName(const char* localeId) {
    if (IsKnownLocaleName(localeId)) return;
    throw ksql::xKSQLException(ksql::err::kInvalidParameterValue,
                               String(u"\"") + String(localeId != nullptr ? localeId : "") +
                                   String(u"\" is no locale name: give a language, and a country if one is meant, "
                                          u"as in \"de\" or \"en_US\"."));
}

Locale_ICU::Locale_ICU(const char* localeId) : mId(ChooseId(localeId)) {}

I_Collator* Locale_ICU::CreateCollator() const {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* handle = ucol_open(mId.c_str(), &status);
    if (handle == nullptr) return nullptr;
    return new Collator_ICU(handle);
}

i32 Locale_ICU::MapCase(bool upper, UChar* destination, i32 capacity, const UChar* source, i32 length,
                        TextStatus& status) const {
    if (TextFailed(status)) return 0;
    if (source == nullptr || destination == nullptr || capacity < 0) {
        status = kTextIllegalArgument;
        return 0;
    }
    if (length < 0) length = u_strlen(source);
    const bool inPlace = destination == source;
    // In place, the result may not outgrow the source: upper-casing "ß" with length 1 and capacity
    // 10 gives `room` 1, but "SS" needs 2, so the call reports overflow, answers 1 and leaves the
    // text as it was.
    const i32 room = inPlace ? std::min(capacity, length) : capacity;
    // Mapped beside both texts, so that a source that overlaps the destination stays whole.
    constexpr i32 kSmall = 256;
    UChar small[kSmall];
    std::unique_ptr<UChar[]> large;
    UChar* scratch = small;
    if (room > kSmall) {
        large.reset(new UChar[static_cast<size_t>(room)]);
        scratch = large.get();
    }
    UErrorCode code = U_ZERO_ERROR;
    const i32 n = upper ? u_strToUpper(scratch, room, source, length, mId.c_str(), &code)
                        : u_strToLower(scratch, room, source, length, mId.c_str(), &code);
    // On overflow ICU answers the full length needed, hence the test against `room`; a result that
    // fills `room` exactly passes.
    if (n > room || (U_FAILURE(code) && code != U_BUFFER_OVERFLOW_ERROR)) {
        status = U_FAILURE(code) && code != U_BUFFER_OVERFLOW_ERROR ? code : kTextBufferOverflow;
        return inPlace ? length : 0;
    }
    u_memcpy(destination, scratch, n);
    // A result as long as `capacity` gets no terminator, so callers must go by the returned
    // length.
    if (n < capacity) destination[n] = 0;
    status = kTextOK;
    return n;
}

i32 Locale_ICU::ToLower(UChar* destination, i32 capacity, const UChar* source, i32 length, TextStatus& status) const {
    return MapCase(false, destination, capacity, source, length, status);
}

i32 Locale_ICU::ToUpper(UChar* destination, i32 capacity, const UChar* source, i32 length, TextStatus& status) const {
    return MapCase(true, destination, capacity, source, length, status);
}

}  // namespace kor
