/*
 * Checks the signature bytes that the Get_FileSignature functions hand out against literals, then
 * feeds them to pku_detectUnicodeSignature, which must give back the encoding's name and the
 * signature's length. The second test gives the detector cut-off or unmarked bytes.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "kshared/text/file_signatures.h"
#include "kshared/text/unicode_routines.h"

namespace kor {
namespace {

using namespace std::literals;

TEST(FileSignatures, EachMarkIsRecognisedAsItsOwnEncoding) {
    struct Case {
        const char* (*get)(i32&) noexcept;
        std::string_view bytes;
        const char* detected;
    };
    // The sv suffix keeps the two zero bytes of the UTF-32LE mark, at which a view of a plain
    // pointer would stop. That mark begins with the UTF-16LE one, so the longer must win when all
    // four bytes are given.
    const Case cases[] = {
        {Get_FileSignature_UTF_16, "\xFF\xFE"sv, "UTF-16LE"},
        {Get_FileSignature_UTF_32, "\xFF\xFE\x00\x00"sv, "UTF-32LE"},
        {Get_FileSignature_UTF_8, "\xEF\xBB\xBF"sv, "UTF-8"},
        {Get_FileSignature_UTF_7, "+/v8-"sv, "UTF-7"},
        {Get_FileSignature_UTF_SCCU, "\x0E\xFE\xFF"sv, "SCSU"},
        {Get_FileSignature_UTF_BOCU_1, "\xFB\xEE\x28"sv, "BOCU-1"},
        {Get_FileSignature_UTF_EBCDIC, "\xDD\x73\x66\x73"sv, "UTF-EBCDIC"},
    };
    for (const Case& c : cases) {
        i32 count = -1;
        const char* bytes = c.get(count);
        // Asserted, because the detector below reads count bytes from this pointer.
        ASSERT_EQ(std::string_view(bytes, static_cast<size_t>(count)), c.bytes) << c.detected;

        i32 length = -1;
        TextStatus status = kTextOK;
        EXPECT_STREQ(pku_detectUnicodeSignature(bytes, count, &length, &status), c.detected);
        EXPECT_EQ(length, count) << c.detected;
        EXPECT_FALSE(TextFailed(status));
    }
}

TEST(FileSignatures, DetectionSeesOnlyTheBytesItIsGiven) {
    i32 count = 0;
    const char* utf32 = Get_FileSignature_UTF_32(count);
    i32 length = -1;
    TextStatus status = kTextOK;
    // A file of two bytes holds no UTF-32 mark, whatever lies behind them in memory.
    EXPECT_STREQ(pku_detectUnicodeSignature(utf32, 2, &length, &status), "UTF-16LE");
    EXPECT_EQ(length, 2);

    // Two of the three UTF-8 bytes are no mark. The length still holds 2 from the call above, so 0
    // shows that it is written on a miss too.
    EXPECT_EQ(pku_detectUnicodeSignature("\xEF\xBB", 2, &length, &status), nullptr);
    EXPECT_EQ(length, 0);
    // The status pointer may be null.
    EXPECT_EQ(pku_detectUnicodeSignature("<?xml", 5, &length, nullptr), nullptr);
    EXPECT_EQ(length, 0);
}

}  // namespace
}  // namespace kor
