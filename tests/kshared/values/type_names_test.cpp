/*
 * Checks that type names and type codes map to each other, and that bytes and hex text do too. The
 * name test walks a list of codes, turns each into its name and reads that name back. The hex test
 * covers reading, refusal of bad text, and writing in plain and in broken lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "kshared/base/exception.h"
#include "kshared/values/hex_text.h"
#include "kshared/values/type_names.h"

namespace kor {
namespace {

// Widens char by char, which is right only for ASCII text.
std::u16string Wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

TEST(TypeNames, EveryFieldTypeNameReadsBackAsItsCode) {
    for (VALUE_TYPE code : {kTypeBoolean,   kTypeByte,  kTypeShort,    kTypeUShort,  kTypeMedium,   kTypeUMedium,
                            kTypeLong,      kTypeULong, kTypeLLong,    kTypeULLong,  kTypeFloat,    kTypeDouble,
                            kTypeDate,      kTypeTime,  kTypeDateTime, kTypeString,  kTypeVarChar,  kTypeFixedBinary,
                            kTypeVarBinary, kTypeBLOB,  kTypeText,     kTypePicture, kTypeObjectPtr}) {
        const std::string_view name = TypeCodeName(code);
        EXPECT_LE(name.size(), 20u);
        EXPECT_EQ(String2TypeCode(Wide(name)), code) << name;
        ASSERT_NE(GetInternalTypeCodeString(code), nullptr);
    }
    EXPECT_EQ(String2TypeCode(u"varchar"), kTypeVarChar);
    // The whole word must match: a known name with an extra character gives kTypeEmpty, not the
    // code of its beginning.
    EXPECT_EQ(String2TypeCode(u"Varchar2"), kTypeEmpty);
    EXPECT_STREQ(TypeCodeName(kTypeBLOB), "BLOB");
    EXPECT_STREQ(GetInternalTypeCodeString(kTypeULLong), "ULLONG");
    EXPECT_STREQ(GetInternalTypeCodeString(kTypeObjectPtr), "OBJECTPTR");
}

TEST(HexText, ReadsDigitsOfEitherCaseAroundWhiteSpace) {
    EXPECT_EQ(DataFromHexString(u" 0a Ff\n\t10 "), (std::vector<u8>{0x0A, 0xFF, 0x10}));
    EXPECT_TRUE(DataFromHexString(u"").empty());
    EXPECT_THROW(DataFromHexString(u"0G"), xException);
    // Three digits leave the last byte half written, so an odd count is refused just as a wrong
    // digit is.
    EXPECT_THROW(DataFromHexString(u"ABC"), xException);
    std::u16string text;
    // The zero byte must come out as two digits, or the text could not be split into bytes again.
    const u8 bytes[] = {0x00, 0x9F, 0xE1};
    AppendHex(bytes, 3, text);
    EXPECT_EQ(text, u"009FE1");
    EXPECT_EQ(DataToHexString(bytes, 3).toU16(), u"009FE1");
    std::vector<u8> many(40, 0xA5);
    // This layout starts with a line break and two tabs; the reader skips white space, so the
    // broken lines still read back to the same 40 bytes.
    const String lines = DataToHexString(many.data(), 40, true, 2);
    EXPECT_EQ(lines.toU16().substr(0, 3), u"\n\t\t");
    EXPECT_EQ(DataFromHexString(lines.view()), many);
}

}  // namespace
}  // namespace kor
