/*
 * Checks conversion between byte encodings and UTF-16 in both directions, with the encoding given
 * by name, by a converter or left at UTF-8, and the creation of locales. Results are compared with
 * literals, including ill-formed input and unknown encoding names.
 */
#include "kshared/text/conversion.h"

#include "kshared/base/exception.h"

#include <gtest/gtest.h>

#include <string>

namespace kor {
namespace {

using namespace std::literals;

TEST(Conversion, RoundTripsLongTextThroughANamedEncoding) {
    std::u16string text;
    std::string cp1251;
    for (int i = 0; i < 100000; ++i) {
        text += u"\u0416z";  // Ж is 0xC6 in windows-1251
        cp1251 += "\xC6z";
    }
    const StFromUTF16 narrow(text.data(), static_cast<i32>(text.size()), "windows-1251");
    EXPECT_EQ(narrow.view(), cp1251);
    const StToUTF16 wide(cp1251.data(), static_cast<i32>(cp1251.size()), "windows-1251");
    EXPECT_EQ(wide.view(), text);
    EXPECT_EQ(wide.get_Result()[wide.get_Length()], 0);
}

TEST(Conversion, DefaultsToUtf8AndReplacesWhatIsIllFormed) {
    // The first three bytes form the euro sign; 0xFF can never occur in UTF-8 and becomes one
    // U+FFFD. The lone surrogate below likewise turns into the three bytes of U+FFFD.
    const StToUTF16 wide("\xE2\x82\xAC\xFF", 4);
    EXPECT_EQ(wide.view(), u"\u20AC\uFFFD");
    const StFromUTF16 lone(
        u"a\xD800"
        u"b",
        3);
    EXPECT_EQ(lone.view(),
              "a\xEF\xBF\xBD"
              "b");
    const StToUTF16 viaConverter("\xC3\xA4", 2, GetConverter_UTF8());
    EXPECT_EQ(viaConverter.view(), u"\u00E4");
    const StFromUTF16 fromString(String(u"\u00E4"));
    EXPECT_EQ(fromString.view(), "\xC3\xA4");
}

TEST(Conversion, ConvertReusesTheObjectForEachText) {
    StToUTF16 converter(4, "UTF-16BE");
    // UTF-16BE text contains zero bytes, so its length in bytes has to be passed.
    EXPECT_EQ(std::u16string_view(converter.Convert("\0a\0b", 4)), u"ab");
    EXPECT_EQ(std::u16string_view(converter.Convert("\x04\x16\0z\0z", 6)), u"\u0416zz");
    EXPECT_EQ(converter.Convert(nullptr), u""sv);
    EXPECT_EQ(converter.get_Length(), 0);
}

TEST(Conversion, UnknownEncodingsAreRefused) {
    EXPECT_THROW(StToUTF16("x", 1, "no-such-encoding"), xException);
    EXPECT_THROW(StFromUTF16(u"x", 1, "no-such-encoding"), xException);
    // CreateConverter itself does not throw for an unknown name but gives a converter of type -1.
    EXPECT_EQ(CreateConverter("no-such-encoding")->get_Type(), -1);
}

TEST(Conversion, LocalesComeFromTheInstalledMaker) {
    const std::unique_ptr<I_Locale> swedish = CreateLocale("sv");
    ASSERT_TRUE(swedish);
    EXPECT_STREQ(swedish->get_LocaleName(), "sv");
    EXPECT_TRUE(CreateLocale());
}

}  // namespace
}  // namespace kor
