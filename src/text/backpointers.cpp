/*
 * Points the foundation library's text hooks at ICU. InitBackpointers runs the whole sequence: the
 * string factory, the text routines, the makers of converters and locales, then the default
 * settings. Routines that take a narrow text widen it first with StToUTF16, both collation hooks
 * end in Collate, and the two default-code-page conversions share one converter per thread. The
 * hooks are plain assignments without a lock, so they must be in place before other threads use
 * them.
 */
#include "text/backpointers.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <new>

#include "kshared/text/conversion.h"
#include "kshared/text/unicode_routines.h"
#include "text/converter_icu.h"
#include "text/locale/localizable_sys.h"
#include "text/locale_icu.h"
#include "text/string_factory.h"

namespace kor {

namespace {

// The narrow encoding of texts that name none. Fixed, so that the engine reads and writes
// the same bytes whatever the process's locale settings.
constexpr const char* kDefaultEncoding = "UTF-8";

// The converter of the default encoding, kept for the thread: a default-code-page
// conversion is far too frequent to open one each time.
I_Converter& DefaultConverter() {
    // An ICU converter carries conversion state and must not serve two threads at once, so every
    // thread opens its own on its first call and closes it when the thread ends.
    thread_local std::unique_ptr<I_Converter> converter = CreateConverter();
    return *converter;
}

// Orders two texts by the given collator, else by the one of the process default settings, else by
// code points. A caller that passes null therefore may see the order change once default settings
// exist.
i32 Collate(const UChar* a, i32 lengthA, const UChar* b, i32 lengthB, const I_Collator* collator) {
    // Declared outside the branch so that the settings object, which lends the collator, is held
    // until Compare has returned.
    smart_ptr<I_Localizable> settings;
    if (collator == nullptr) {
        settings = GetLocalizableSys();
        if (settings) collator = settings->get_Collator();
    }
    if (collator == nullptr) {
        // No default settings yet: code point order stands in.
        const i32 order = u_strCompare(a, lengthA, b, lengthB, true);
        // u_strCompare answers a difference of any size, reduced here to -1, 0 or 1: 25 gives 1 -
        // 0 = 1, and -3 gives 0 - 1 = -1. Its last argument asks for code point order, which puts
        // U+10000 (units D800 DC00) after U+FFFD, where plain unit order would put it before.
        return (order > 0) - (order < 0);
    }
    TextStatus status = kTextOK;
    return collator->Compare(a, lengthA, b, lengthB, status);
}

}  // namespace

void InstallUnicodeRoutines() {
    // The signature's length and the status may be left out.
    pku_detectUnicodeSignature = [](const char* source, i32 length, i32* signatureLength, TextStatus* status) {
        // ICU needs a status to write to, so a local one stands in for a null pointer. A failure
        // already in the caller's status is passed on, and ICU then returns without looking at the
        // bytes.
        auto code = static_cast<UErrorCode>(status != nullptr ? *status : kTextOK);
        const char* name = ucnv_detectUnicodeSignature(source, length, signatureLength, &code);
        if (status != nullptr) *status = code;
        return name;
    };
    pku_isalpha = [](i32 c) -> bool { return u_isalpha(c); };
    pku_isdigit = [](i32 c) -> bool { return u_isdigit(c); };
    pku_isspace = [](i32 c) -> bool { return u_isspace(c); };
    pku_strchr = [](const UChar* text, UChar unit) { return u_strchr(text, unit); };
    pku_strrchr = [](const UChar* text, UChar unit) { return u_strrchr(text, unit); };
    pku_strcmp_uu = [](const UChar* a, const UChar* b) -> int { return u_strcmp(a, b); };
    // The widened copy is a temporary that lives to the end of this expression, long enough for
    // the comparison. Its pointer must not be kept in a variable beyond that; the same holds for
    // the other mixed routines below.
    pku_strcmp_ua = [](const UChar* a, const char* b) -> int { return u_strcmp(a, StToUTF16(b, -1).get_Result()); };
    pku_strcmp_au = [](const char* a, const UChar* b) -> int { return u_strcmp(StToUTF16(a, -1).get_Result(), b); };
    pku_strcoll_uu = Collate;
    pku_strcoll_ss = [](const String& a, const String& b, const I_Collator* collator) {
        return Collate(a.c_str(), a.length(), b.c_str(), b.length(), collator);
    };
    pku_strcpy_uu = [](UChar* destination, const UChar* source) { return u_strcpy(destination, source); };
    pku_strcpy_ua = [](UChar* destination, const char* source) {
        // The answer is the destination, as with strcpy, so nothing returned points into the
        // temporary.
        return u_strcpy(destination, StToUTF16(source, -1).get_Result());
    };
    // Full case folding, independent of locale: "Straße" and "STRASSE" compare equal although
    // their lengths differ.
    pku_stricmp_uu = [](const UChar* a, const UChar* b) -> int { return u_strcasecmp(a, b, U_FOLD_CASE_DEFAULT); };
    pku_stricmp_ua = [](const UChar* a, const char* b) -> int {
        return u_strcasecmp(a, StToUTF16(b, -1).get_Result(), U_FOLD_CASE_DEFAULT);
    };
    pku_stricmp_au = [](const char* a, const UChar* b) -> int {
        return u_strcasecmp(StToUTF16(a, -1).get_Result(), b, U_FOLD_CASE_DEFAULT);
    };
    pku_strlen = [](const UChar* text) -> i32 { return u_strlen(text); };
    // Appends up to n units and then a zero, so the destination needs room for its present text
    // plus n + 1 units.
    pku_strncat = [](UChar* destination, const UChar* source, i32 n) { return u_strncat(destination, source, n); };
    pku_strncmp_uu = [](const UChar* a, const UChar* b, i32 n) -> int { return u_strncmp(a, b, n); };
    pku_strncmp_ua = [](const UChar* a, const char* b, i32 n) -> int {
        return u_strncmp(a, StToUTF16(b, -1).get_Result(), n);
    };
    pku_strncmp_au = [](const char* a, const UChar* b, i32 n) -> int {
        return u_strncmp(StToUTF16(a, -1).get_Result(), b, n);
    };
    // As with strncpy, a source of n or more units leaves the destination without a closing zero.
    pku_strncpy = [](UChar* destination, const UChar* source, i32 n) { return u_strncpy(destination, source, n); };
    // Meant for ICU's invariant characters only, since no converter is involved. With `terminate`
    // the zero goes to index n, so n = 5 needs room for 6. A null source leaves the destination
    // untouched, without even the zero.
    pku_u2a = [](const UChar* source, char* destination, i32 n, bool terminate) {
        if (source == nullptr) return;
        u_UCharsToChars(source, destination, n);
        if (terminate) destination[n] = 0;
    };
    pku_a2u = [](const char* source, UChar* destination, i32 n, bool terminate) {
        if (source == nullptr) return;
        u_charsToUChars(source, destination, n);
        if (terminate) destination[n] = 0;
    };
    pku_strFromWCS = [](UChar* destination, i32 capacity, i32* length, const wchar_t* source, i32 sourceLength,
                        TextStatus* status) {
        // The status is required here and goes both ways: a failure passed in stops ICU at once.
        // When the text does not fit, ICU reports an overflow and still stores the full length
        // needed.
        auto code = static_cast<UErrorCode>(*status);
        UChar* result = u_strFromWCS(destination, capacity, length, source, sourceLength, &code);
        *status = code;
        return result;
    };
    pku_strToWCS = [](wchar_t* destination, i32 capacity, i32* length, const UChar* source, i32 sourceLength,
                      TextStatus* status) {
        auto code = static_cast<UErrorCode>(*status);
        wchar_t* result = u_strToWCS(destination, capacity, length, source, sourceLength, &code);
        *status = code;
        return result;
    };
    // Maps one unit to one unit, so "ß" stays as it is and half of a surrogate pair comes back
    // unchanged.
    pku_toupper = [](UChar unit) { return static_cast<UChar>(u_toupper(unit)); };

    pFromUnicodeToDefaultCP = [](const UChar* source, i32 length, char* destination, i32 capacity) {
        // Here any negative length means a zero-terminated text; ICU's own conversion takes only
        // -1 in that sense.
        if (source != nullptr && length < 0) length = u_strlen(source);
        TextStatus status = kTextOK;
        return DefaultConverter().FromUnicode(destination, capacity, source, length, status);
    };
    pFromDefaultCPToUnicode = [](const char* source, i32 length, UChar* destination, i32 capacity) {
        TextStatus status = kTextOK;
        return DefaultConverter().ToUnicode(destination, capacity, source, length, status);
    };
}

void InstallInternalFactories() {
    // Names the encoding instead of using the constructor without arguments, which would open
    // ICU's default converter and so could depend on the process. If the object cannot be
    // allocated the maker answers null; an unknown encoding name still yields an object, one
    // without a converter.
    internal::pCreateConverter = []() -> I_Converter* { return new (std::nothrow) Converter_ICU(kDefaultEncoding); };
    internal::pCreateConverter_a = [](const char* encoding) -> I_Converter* {
        return new (std::nothrow) Converter_ICU(encoding);
    };
    internal::pCreateLocale = [](const char* localeId) -> I_Locale* { return new (std::nothrow) Locale_ICU(localeId); };
}

void InitBackpointers() {
    // The string factory comes first so that the steps after it can already make strings; the
    // default settings come last, when routines and makers are all in place.
    String::sFactory = get_StringFactory();
    InstallUnicodeRoutines();
    InstallInternalFactories();
    InstallLocalizableSys();
}

}  // namespace kor
