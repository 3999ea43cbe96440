/*
 * Maps a text to lower or upper case in its own buffer, by the given locale or else by that of the
 * system's localizable object.
 */
#include <string>

#include "kor/text.h"
#include "kshared/text/conversion.h"

namespace kor {

namespace {

enum class Case { kLower, kUpper };

i32 MapInPlace(Case target, UChar* text, i32 length, const I_Locale* locale) {
    if (text == nullptr) return 0;
    // Held to the end of the function, because the locale taken from it is a bare pointer.
    smart_ptr<I_Localizable> system;
    if (locale == nullptr && (system = GetLocalizableSys())) locale = system->get_Locale();
    if (length < 0) length = static_cast<i32>(std::char_traits<UChar>::length(text));
    // Without any locale the text stays unchanged.
    if (locale == nullptr) return length;
    TextStatus status = 0;
    return target == Case::kLower ? locale->ToLower(text, length, text, length, status)
                                  : locale->ToUpper(text, length, text, length, status);
}

}  // namespace

i32 ku_strlwr(UChar* text, i32 length, const I_Locale* locale) {
    return MapInPlace(Case::kLower, text, length, locale);
}

i32 ku_strupr(UChar* text, i32 length, const I_Locale* locale) {
    return MapInPlace(Case::kUpper, text, length, locale);
}

}  // namespace kor
