/*
 * Defines the library's replaceable UTF-16 routines as function pointers that start out null,
 * beside ku_memset, which has a body of its own and works at any time. A call through a pointer
 * that is still null is undefined, so code that may run early has to test the pointer first. The
 * null initializers are constant and take effect before any dynamic initializer runs, so a pointer
 * filled during start-up is not reset afterwards.
 */
#include "kshared/text/unicode_routines.h"

#include <algorithm>

namespace kor {

const char* (*pku_detectUnicodeSignature)(const char*, i32, i32*, TextStatus*) = nullptr;
bool (*pku_isalpha)(i32) = nullptr;
bool (*pku_isdigit)(i32) = nullptr;
bool (*pku_isspace)(i32) = nullptr;
UChar* (*pku_strchr)(const UChar*, UChar) = nullptr;
UChar* (*pku_strrchr)(const UChar*, UChar) = nullptr;
int (*pku_strcmp_uu)(const UChar*, const UChar*) = nullptr;
int (*pku_strcmp_ua)(const UChar*, const char*) = nullptr;
int (*pku_strcmp_au)(const char*, const UChar*) = nullptr;
i32 (*pku_strcoll_uu)(const UChar*, i32, const UChar*, i32, const I_Collator*) = nullptr;
i32 (*pku_strcoll_ss)(const String&, const String&, const I_Collator*) = nullptr;
UChar* (*pku_strcpy_uu)(UChar*, const UChar*) = nullptr;
UChar* (*pku_strcpy_ua)(UChar*, const char*) = nullptr;
int (*pku_stricmp_uu)(const UChar*, const UChar*) = nullptr;
int (*pku_stricmp_ua)(const UChar*, const char*) = nullptr;
int (*pku_stricmp_au)(const char*, const UChar*) = nullptr;
i32 (*pku_strlen)(const UChar*) = nullptr;
UChar* (*pku_strncat)(UChar*, const UChar*, i32) = nullptr;
int (*pku_strncmp_uu)(const UChar*, const UChar*, i32) = nullptr;
int (*pku_strncmp_ua)(const UChar*, const char*, i32) = nullptr;
int (*pku_strncmp_au)(const char*, const UChar*, i32) = nullptr;
UChar* (*pku_strncpy)(UChar*, const UChar*, i32) = nullptr;
void (*pku_u2a)(const UChar*, char*, i32, bool) = nullptr;
void (*pku_a2u)(const char*, UChar*, i32, bool) = nullptr;
UChar* (*pku_strFromWCS)(UChar*, i32, i32*, const wchar_t*, i32, TextStatus*) = nullptr;
wchar_t* (*pku_strToWCS)(wchar_t*, i32, i32*, const UChar*, i32, TextStatus*) = nullptr;
UChar (*pku_toupper)(UChar) = nullptr;

i32 (*pFromUnicodeToDefaultCP)(const UChar*, i32, char*, i32) = nullptr;
i32 (*pFromDefaultCPToUnicode)(const char*, i32, UChar*, i32) = nullptr;

UChar* ku_memset(UChar* destination, UChar unit, i32 count) noexcept {
    // The count is in units, not bytes. With a count of 0 or less the destination is not touched,
    // only returned.
    if (count > 0) std::fill_n(destination, count, unit);
    return destination;
}

}  // namespace kor
