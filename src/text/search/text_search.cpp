/*
 * Tells whether a text starts with, ends with or contains another. Lengths are settled by Measure
 * first; the prefix and suffix tests then hand two pieces of equal length to SameUnder, which uses
 * the caller's collator, else the system's, else plain units. The search for a part uses no
 * collator.
 */
#include <unicode/ustring.h>

#include "kor/text.h"
#include "kshared/text/conversion.h"

namespace kor {

namespace {

i32 Measure(const UChar* text, i32 length) {
    if (text == nullptr) return 0;
    return length >= 0 ? length : u_strlen(text);
}

bool SameUnder(const I_Collator* collator, const UChar* a, const UChar* b, i32 length) {
    // Declared outside the condition so that the system stays referenced while its collator
    // compares.
    smart_ptr<I_Localizable> system;
    if (collator == nullptr && (system = GetLocalizableSys())) collator = system->get_Collator();
    if (collator == nullptr) return u_strncmp(a, b, length) == 0;
    TextStatus status = 0;
    return collator->Compare(a, length, b, length, status) == 0;
}

}  // namespace

bool ku_strStartsWith(const UChar* text, i32 length, const UChar* prefix, i32 prefixLength,
                      const I_Collator* collator) {
    length = Measure(text, length);
    prefixLength = Measure(prefix, prefixLength);
    if (prefixLength > length) return false;
    return prefixLength == 0 || SameUnder(collator, text, prefix, prefixLength);
}

bool ku_strEndsWith(const UChar* text, i32 length, const UChar* suffix, i32 suffixLength, const I_Collator* collator) {
    length = Measure(text, length);
    suffixLength = Measure(suffix, suffixLength);
    if (suffixLength > length) return false;
    // With "report.txt" (10 units) and ".txt" (4 units) the comparison starts at unit 6.
    return suffixLength == 0 || SameUnder(collator, text + (length - suffixLength), suffix, suffixLength);
}

const UChar* ku_strContains(const UChar* text, i32 length, const UChar* part, i32 partLength, const I_Collator*) {
    if (text == nullptr || part == nullptr) return nullptr;
    return u_strFindFirst(text, Measure(text, length), part, Measure(part, partLength));
}

}  // namespace kor
