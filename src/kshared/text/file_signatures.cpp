/*
 * Gives the byte-order marks of Unicode encodings, directly or by encoding name. The lookup by
 * name scans a table of functions, and the one that matches supplies both the bytes and the count.
 * Use the count rather than strlen, since a mark may contain zero bytes.
 */
#include "kshared/text/file_signatures.h"

namespace kor {

namespace {

template <size_t N>
const char* Give(const char (&bytes)[N], i32& count) noexcept {
    // N comes from the array type, so zero bytes inside a mark count too: the UTF-32 literal has N
    // = 5 and gives 4, where strlen would give 2.
    count = static_cast<i32>(N - 1);  // without the literal's terminator
    return bytes;
}

// Folds only `name`, so the table's names must be upper case. Both texts must end together:
// "UTF-16LE" fails against "UTF-16" at the L.
bool SameName(const char* name, const char* upper) noexcept {
    for (;; ++name, ++upper) {
        const char c = *name >= 'a' && *name <= 'z' ? static_cast<char>(*name - 'a' + 'A') : *name;
        if (c != *upper) return false;
        if (c == 0) return true;
    }
}

}  // namespace

const char* Get_FileSignature_UTF_16(i32& count) noexcept { return Give("\xFF\xFE", count); }
// Its first two bytes are the whole UTF-16 mark, so code that detects marks has to try this one
// first.
const char* Get_FileSignature_UTF_32(i32& count) noexcept { return Give("\xFF\xFE\x00\x00", count); }
const char* Get_FileSignature_UTF_8(i32& count) noexcept { return Give("\xEF\xBB\xBF", count); }
const char* Get_FileSignature_UTF_7(i32& count) noexcept { return Give("\x2B\x2F\x76\x38\x2D", count); }
const char* Get_FileSignature_UTF_SCCU(i32& count) noexcept { return Give("\x0E\xFE\xFF", count); }
const char* Get_FileSignature_UTF_BOCU_1(i32& count) noexcept { return Give("\xFB\xEE\x28", count); }
const char* Get_FileSignature_UTF_EBCDIC(i32& count) noexcept { return Give("\xDD\x73\x66\x73", count); }

const char* Get_FileSignature_ByName(const char* encoding, i32& count) noexcept {
    using Maker = const char* (*)(i32&) noexcept;
    struct Entry {
        const char* name;
        Maker mark;
    };
    static constexpr Entry kEntries[] = {
        {"UTF-16", Get_FileSignature_UTF_16},         {"UTF16", Get_FileSignature_UTF_16},
        {"UTF-32", Get_FileSignature_UTF_32},         {"UTF32", Get_FileSignature_UTF_32},
        {"UTF-8", Get_FileSignature_UTF_8},           {"UTF8", Get_FileSignature_UTF_8},
        {"UTF-7", Get_FileSignature_UTF_7},           {"UTF7", Get_FileSignature_UTF_7},
        {"SCSU", Get_FileSignature_UTF_SCCU},         {"BOCU-1", Get_FileSignature_UTF_BOCU_1},
        {"UTF-EBCDIC", Get_FileSignature_UTF_EBCDIC},
    };
    if (encoding == nullptr || *encoding == 0) return Get_FileSignature_UTF_16(count);
    for (const Entry& entry : kEntries)
        if (SameName(encoding, entry.name)) return entry.mark(count);
    count = 0;
    return "";
}

}  // namespace kor
