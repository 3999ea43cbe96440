#pragma once

#include "kshared/base/api.h"
#include "kshared/base/arrays.h"
#include "kshared/text/text_services.h"

namespace kor {

// UTF-16 helpers for hosts. A length of -1 means zero-terminated; a null text is empty.

// True when `text` begins (ends) with `affix` under `collator`; an empty affix always
// does, a longer one never. A null collator is that of the process default settings.
KOR_API bool ku_strStartsWith(const UChar* text, i32 length, const UChar* prefix, i32 prefixLength,
                              const I_Collator* collator);
KOR_API bool ku_strEndsWith(const UChar* text, i32 length, const UChar* suffix, i32 suffixLength,
                            const I_Collator* collator);
// The first place of `part` in `text`, found by code units whatever the collator, or null.
KOR_API const UChar* ku_strContains(const UChar* text, i32 length, const UChar* part, i32 partLength,
                                    const I_Collator* collator);

// Maps `text` to lower (upper) case in place under `locale` (null: the process default's)
// and answers its new length. A mapping that would make the text longer changes nothing.
KOR_API i32 ku_strlwr(UChar* text, i32 length, const I_Locale* locale);
KOR_API i32 ku_strupr(UChar* text, i32 length, const I_Locale* locale);

// A counted list of texts that owns them.
class StringList final : public Unknown_Imp<I_Unknown>, public ArrayOfPtrs<String> {};

// The names of every encoding that the converters know, as the naming standard `standard`
// ("IANA", "MIME" ...) names them; encodings without a name there are left out. Null when
// the converters cannot be listed.
KOR_API smart_ptr<StringList> GetAvailableEncodings(const char* standard);

}  // namespace kor
