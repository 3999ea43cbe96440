#pragma once

#include "kshared/base/api.h"
#include "kshared/base/types.h"

namespace kor {

// The byte-order marks that start a text file in a Unicode encoding. Each gives its bytes,
// which stay valid for the life of the process, and stores their count in `count`.
//
//   UTF-16      FF FE            (little-endian)
//   UTF-32      FF FE 00 00      (little-endian)
//   UTF-8       EF BB BF
//   UTF-7       2B 2F 76 38 2D
//   SCSU        0E FE FF
//   BOCU-1      FB EE 28
//   UTF-EBCDIC  DD 73 66 73
KSHARED_API const char* Get_FileSignature_UTF_16(i32& count) noexcept;
KSHARED_API const char* Get_FileSignature_UTF_32(i32& count) noexcept;
KSHARED_API const char* Get_FileSignature_UTF_8(i32& count) noexcept;
KSHARED_API const char* Get_FileSignature_UTF_7(i32& count) noexcept;
KSHARED_API const char* Get_FileSignature_UTF_SCCU(i32& count) noexcept;
KSHARED_API const char* Get_FileSignature_UTF_BOCU_1(i32& count) noexcept;
KSHARED_API const char* Get_FileSignature_UTF_EBCDIC(i32& count) noexcept;

// The mark that a text file written in `encoding` starts with, by the name in any letter case:
// none (or empty), "UTF-16" and "UTF16" give the UTF-16 mark; "UTF-32", "UTF32", "UTF-8", "UTF8",
// "UTF-7", "UTF7", "SCSU", "BOCU-1" and "UTF-EBCDIC" the mark of that encoding. Any other name,
// "UTF-16LE" among them, has no mark: the result is empty, with a count of 0.
KSHARED_API const char* Get_FileSignature_ByName(const char* encoding, i32& count) noexcept;

}  // namespace kor
