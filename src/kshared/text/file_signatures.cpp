#include "kshared/text/file_signatures.h"

namespace kor {

namespace {

template <size_t N>
const char* Give(const char (&bytes)[N], i32& count) noexcept {
    count = static_cast<i32>(N - 1);  // without the literal's terminator
    return bytes;
}

}  // namespace

const char* Get_FileSignature_UTF_16(i32& count) noexcept { return Give("\xFF\xFE", count); }
const char* Get_FileSignature_UTF_32(i32& count) noexcept { return Give("\xFF\xFE\x00\x00", count); }
const char* Get_FileSignature_UTF_8(i32& count) noexcept { return Give("\xEF\xBB\xBF", count); }
const char* Get_FileSignature_UTF_7(i32& count) noexcept { return Give("\x2B\x2F\x76\x38\x2D", count); }
const char* Get_FileSignature_UTF_SCCU(i32& count) noexcept { return Give("\x0E\xFE\xFF", count); }
const char* Get_FileSignature_UTF_BOCU_1(i32& count) noexcept { return Give("\xFB\xEE\x28", count); }
const char* Get_FileSignature_UTF_EBCDIC(i32& count) noexcept { return Give("\xDD\x73\x66\x73", count); }

}  // namespace kor
