/*
 * Checks the ICU wrappers for locales, collators and converters, and the free routines that
 * convert, copy and compare narrow and wide text. The wrappers report trouble through a TextStatus
 * passed in by the caller, which has to be set back to kTextOK after a failure before it serves
 * another call. Narrow text is taken as UTF-8 where no encoding is named.
 */
#include <gtest/gtest.h>

#include <unicode/ucnv.h>
#include <unicode/uloc.h>

#include <cstring>
#include <memory>
#include <string>

#include "kshared/text/conversion.h"
#include "kshared/text/unicode_routines.h"
#include "text/converter_icu.h"
#include "text/locale_icu.h"

namespace kor {
namespace {

using namespace std::literals;

TEST(Locale_ICU, TakesUsEnglishForThePosixLocale) {
    const char* saved = uloc_getDefault();
    // ICU owns the name behind the pointer, so it is copied before the default changes.
    const std::string previous = saved;
    UErrorCode status = U_ZERO_ERROR;
    // The default locale belongs to the whole process and must be put back for other tests.
    uloc_setDefault("en_US_POSIX", &status);
    EXPECT_STREQ(Locale_ICU().get_LocaleName(), "en_US");
    uloc_setDefault(previous.c_str(), &status);
    EXPECT_STREQ(Locale_ICU("sv").get_LocaleName(), "sv");
}

TEST(Locale_ICU, CaseMappingInPlaceThatWouldGrowChangesNothing) {
    const Locale_ICU locale("de");
    UChar text[8] = u"stra\u00DFe";
    TextStatus status = kTextOK;
    // The result "STRASSE" needs 7 units and the buffer has 8, but in place a longer result is
    // refused all the same: the old length 6 comes back with an overflow status.
    EXPECT_EQ(locale.ToUpper(text, 8, text, 6, status), 6);
    EXPECT_EQ(status, kTextBufferOverflow);
    EXPECT_EQ(std::u16string_view(text), u"stra\u00DFe");

    // Into a separate buffer with room it grows as it should.
    UChar upper[8] = {};
    // The status still holds the overflow of the call before, and ICU functions do nothing when
    // handed a failure.
    status = kTextOK;
    EXPECT_EQ(locale.ToUpper(upper, 8, text, 6, status), 7);
    EXPECT_EQ(std::u16string_view(upper), u"STRASSE");

    const Locale_ICU turkish("tr");
    UChar dotted[4] = u"Iı";
    status = kTextOK;
    EXPECT_EQ(turkish.ToLower(dotted, 4, dotted, -1, status), 2);
    EXPECT_EQ(std::u16string_view(dotted), u"ıı");
}

TEST(Locale_ICU, CollatorsFollowTheLocale) {
    const std::unique_ptr<I_Collator> english(Locale_ICU("en_US").CreateCollator());
    const std::unique_ptr<I_Collator> swedish(Locale_ICU("sv").CreateCollator());
    ASSERT_TRUE(english && swedish);
    TextStatus status = kTextOK;
    // English sorts ä with a, whereas in Swedish it is a letter of its own after z.
    EXPECT_LT(english->Compare(u"\u00E4", -1, u"z", -1, status), 0);
    EXPECT_GT(swedish->Compare(u"\u00E4", -1, u"z", -1, status), 0);
    EXPECT_LT(english->Compare(u"a", -1, u"B", -1, status), 0);
    EXPECT_FALSE(english->IsEqual(nullptr));
    EXPECT_FALSE(english->IsEqual(swedish.get()));
    // A second object of the same locale is equal to the first, so equality does not go by
    // address.
    const std::unique_ptr<I_Collator> again(Locale_ICU("en_US").CreateCollator());
    EXPECT_TRUE(english->IsEqual(again.get()));
}

TEST(Converter_ICU, ReportsItsKindAndTheNameItWasOpenedWith) {
    struct Case {
        const char* name;
        bool notUTF16;
        i32 type;
    };
    const Case cases[] = {
        {"UTF-16", false, UCNV_UTF16},
        {"UTF-16BE", false, UCNV_UTF16_BigEndian},
        {"UTF-16LE", false, UCNV_UTF16_LittleEndian},
        {"ISO-8859-1", true, UCNV_LATIN_1},
    };
    for (const Case& c : cases) {
        const Converter_ICU converter(c.name);
        EXPECT_EQ(converter.get_IsNotUTF16(), c.notUTF16) << c.name;
        EXPECT_EQ(converter.get_Type(), c.type) << c.name;
        EXPECT_EQ(converter.get_Name().toUTF8(), c.name);
    }
    // Unlike String, which throws for an unknown encoding, the converter is still made. It answers
    // type -1 and size 0, and a conversion sets a failure status.
    Converter_ICU unknown("no-such-encoding");
    EXPECT_EQ(unknown.get_Type(), -1);
    EXPECT_EQ(unknown.get_MaxCharSize(), 0);
    TextStatus status = kTextOK;
    char out[4];
    EXPECT_EQ(unknown.FromUnicode(out, 4, u"a", 1, status), 0);
    EXPECT_TRUE(TextFailed(status));
}

TEST(TextRoutines, DefaultCodePageIsUtf8) {
    UChar wide[8];
    // With a length of -1 the conversion ends at the zero byte, so y is not read and three bytes
    // give two units.
    EXPECT_EQ(pFromDefaultCPToUnicode("\xC3\xA4x\0y", -1, wide, 8), 2);
    EXPECT_EQ(std::u16string_view(wide, 2), u"\u00E4x");
    char narrow[8] = {};
    EXPECT_EQ(pFromUnicodeToDefaultCP(u"\u00E4x", -1, narrow, 8), 3);
    EXPECT_STREQ(narrow, "\xC3\xA4x");
    EXPECT_EQ(CreateConverter()->get_Type(), UCNV_UTF8);
}

TEST(TextRoutines, InvariantCopiesWriteExactlyTheCountAsked) {
    char narrow[4] = {'#', '#', '#', '#'};
    // The last argument asks for a terminator, which goes after the count: with 2 it lands at
    // index 2, so the buffer needs room for one more than the count.
    pku_u2a(u"abc", narrow, 2, false);
    EXPECT_EQ(std::string(narrow, 4), "ab##");
    // A null source writes nothing, not even the terminator asked for.
    pku_u2a(nullptr, narrow, 2, true);
    EXPECT_EQ(std::string(narrow, 4), "ab##");
    pku_u2a(u"abc", narrow, 2, true);
    EXPECT_EQ(std::string(narrow, 4), "ab\0#"s);
    UChar wide[3] = {u'#', u'#', u'#'};
    pku_a2u("xy", wide, 2, false);
    EXPECT_EQ(std::u16string_view(wide, 3), u"xy#");
}

TEST(TextRoutines, ComparisonsWithNarrowTextConvertItFirst) {
    EXPECT_EQ(pku_strcmp_ua(u"\u00E4", "\xC3\xA4"), 0);
    // The bytes C3 84 are Ä, so the case is folded beyond ASCII too.
    EXPECT_EQ(pku_stricmp_au("\xC3\x84", u"\u00E4"), 0);
    // The limit takes in the third character, where X comes before Y; with a limit of 2 the texts
    // are equal.
    EXPECT_LT(pku_strncmp_ua(u"abX", "abY", 3), 0);
    EXPECT_EQ(pku_strncmp_ua(u"abX", "abY", 2), 0);
    EXPECT_EQ(pku_toupper(u'\u00E4'), u'\u00C4');
    i32 signature = 0;
    TextStatus status = kTextOK;
    EXPECT_STREQ(pku_detectUnicodeSignature("\xEF\xBB\xBFx", 4, &signature, &status), "UTF-8");
    EXPECT_EQ(signature, 3);
}

}  // namespace
}  // namespace kor
