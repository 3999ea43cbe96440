#pragma once

#include "kshared/base/api.h"
#include "kshared/base/string.h"
#include "kshared/text/text_services.h"

namespace kor {

// The UTF-16 routines of this library. The engine fills the pointers with its own
// implementations when the host installs it; until then they are null. Narrow arguments
// are UTF-8, lengths of -1 mean zero-terminated, and the comparisons are in code unit order.
KSHARED_API extern const char* (*pku_detectUnicodeSignature)(const char* source, i32 length, i32* signatureLength,
                                                             TextStatus* status);
KSHARED_API extern bool (*pku_isalpha)(i32 codePoint);
KSHARED_API extern bool (*pku_isdigit)(i32 codePoint);
KSHARED_API extern bool (*pku_isspace)(i32 codePoint);
KSHARED_API extern UChar* (*pku_strchr)(const UChar* text, UChar unit);
KSHARED_API extern UChar* (*pku_strrchr)(const UChar* text, UChar unit);
KSHARED_API extern int (*pku_strcmp_uu)(const UChar* a, const UChar* b);
KSHARED_API extern int (*pku_strcmp_ua)(const UChar* a, const char* b);
KSHARED_API extern int (*pku_strcmp_au)(const char* a, const UChar* b);
// Collated order, -1, 0 or 1; a null collator means that of the process default settings.
KSHARED_API extern i32 (*pku_strcoll_uu)(const UChar* a, i32 lengthA, const UChar* b, i32 lengthB,
                                         const I_Collator* collator);
KSHARED_API extern i32 (*pku_strcoll_ss)(const String& a, const String& b, const I_Collator* collator);
KSHARED_API extern UChar* (*pku_strcpy_uu)(UChar* destination, const UChar* source);
KSHARED_API extern UChar* (*pku_strcpy_ua)(UChar* destination, const char* source);
// Ignore letter case (default case folding).
KSHARED_API extern int (*pku_stricmp_uu)(const UChar* a, const UChar* b);
KSHARED_API extern int (*pku_stricmp_ua)(const UChar* a, const char* b);
KSHARED_API extern int (*pku_stricmp_au)(const char* a, const UChar* b);
KSHARED_API extern i32 (*pku_strlen)(const UChar* text);
KSHARED_API extern UChar* (*pku_strncat)(UChar* destination, const UChar* source, i32 count);
KSHARED_API extern int (*pku_strncmp_uu)(const UChar* a, const UChar* b, i32 count);
KSHARED_API extern int (*pku_strncmp_ua)(const UChar* a, const char* b, i32 count);
KSHARED_API extern int (*pku_strncmp_au)(const char* a, const UChar* b, i32 count);
KSHARED_API extern UChar* (*pku_strncpy)(UChar* destination, const UChar* source, i32 count);
// Invariant (ASCII) characters only, `count` of them; `terminate` adds a zero after them.
// A null source writes nothing.
KSHARED_API extern void (*pku_u2a)(const UChar* source, char* destination, i32 count, bool terminate);
KSHARED_API extern void (*pku_a2u)(const char* source, UChar* destination, i32 count, bool terminate);
KSHARED_API extern UChar* (*pku_strFromWCS)(UChar* destination, i32 capacity, i32* length, const wchar_t* source,
                                            i32 sourceLength, TextStatus* status);
KSHARED_API extern wchar_t* (*pku_strToWCS)(wchar_t* destination, i32 capacity, i32* length, const UChar* source,
                                            i32 sourceLength, TextStatus* status);
KSHARED_API extern UChar (*pku_toupper)(UChar unit);

// Writes `count` copies of `unit` from `destination` on (none for a count below 1) and
// returns `destination`. Needs no engine.
KSHARED_API UChar* ku_memset(UChar* destination, UChar unit, i32 count) noexcept;

// Between UTF-16 and the default narrow encoding (UTF-8). Both return the length of the
// result, which may exceed the capacity; nothing past the capacity is written.
KSHARED_API extern i32 (*pFromUnicodeToDefaultCP)(const UChar* source, i32 length, char* destination, i32 capacity);
KSHARED_API extern i32 (*pFromDefaultCPToUnicode)(const char* source, i32 length, UChar* destination, i32 capacity);

}  // namespace kor
