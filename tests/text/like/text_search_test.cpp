/*
 * Checks the text helpers on short literals: prefix, suffix and substring tests, case mapping in
 * place, and the listing of encoding names. A length of -1 stands for zero-terminated text, and a
 * null collator or locale is accepted.
 */
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <memory>
#include <string>

#include "kor/text.h"
#include "kshared/text/conversion.h"

namespace kor {
namespace {

// Primary strength ignores case and accents. The caller owns the collator, which stays in use
// after the locale that made it is destroyed on return.
std::unique_ptr<I_Collator> PrimaryCollator() {
    std::unique_ptr<I_Locale> locale = CreateLocale("en_US");
    std::unique_ptr<I_Collator> collator(locale->CreateCollator());
    TextStatus status = 0;
    collator->SetAttribute(UCOL_STRENGTH, UCOL_PRIMARY, status);
    return collator;
}

TEST(TextSearch, PrefixesAndSuffixesCompareUnderTheCollator) {
    const auto primary = PrimaryCollator();
    const UChar* text = u"Résumé written";
    EXPECT_TRUE(ku_strStartsWith(text, -1, u"", -1, primary.get()));
    EXPECT_TRUE(ku_strStartsWith(text, -1, u"resume", -1, primary.get()));
    // Without a collator, case and accents count, so the same prefix fails.
    EXPECT_FALSE(ku_strStartsWith(text, -1, u"resume", -1, nullptr));
    EXPECT_TRUE(ku_strStartsWith(text, -1, text, -1, nullptr));
    EXPECT_FALSE(ku_strStartsWith(u"ab", -1, u"abc", -1, primary.get()));
    EXPECT_TRUE(ku_strEndsWith(text, -1, u"WRITTEN", -1, primary.get()));
    // The length 6 cuts the text to "Résumé", so its end is "sumé" and not "written".
    EXPECT_TRUE(ku_strEndsWith(text, 6, u"sumé", 4, nullptr));
    EXPECT_FALSE(ku_strEndsWith(nullptr, -1, u"x", -1, primary.get()));
    // A null text has a null suffix, though no "x".
    EXPECT_TRUE(ku_strEndsWith(nullptr, -1, nullptr, -1, primary.get()));
}

TEST(TextSearch, ContainsLooksForTheCodeUnitsThemselves) {
    const auto primary = PrimaryCollator();
    const UChar* text = u"Résumé written";
    EXPECT_EQ(ku_strContains(text, -1, u"sum", -1, primary.get()), text + 2);
    EXPECT_EQ(ku_strContains(text, -1, u"SUM", -1, primary.get()), nullptr);
    // The first 4 units are "Résu", and a match may not run past them.
    EXPECT_EQ(ku_strContains(text, 4, u"umé", -1, primary.get()), nullptr);
}

TEST(CaseMapping, MapsInPlaceByLocaleAndNeverGrowsTheText) {
    std::u16string text = u"Ärger IM Büro";
    EXPECT_EQ(ku_strlwr(text.data(), -1, nullptr), 13);
    EXPECT_EQ(text, u"ärger im büro");
    // Only the first 5 units are mapped; the rest stays lower case.
    EXPECT_EQ(ku_strupr(text.data(), 5, nullptr), 5);
    EXPECT_EQ(text, u"ÄRGER im büro");

    const std::unique_ptr<I_Locale> turkish = CreateLocale("tr");
    std::u16string dotted = u"I";
    EXPECT_EQ(ku_strlwr(dotted.data(), 1, turkish.get()), 1);
    EXPECT_EQ(dotted, u"ı");

    // The upper case of "ß" is "SS": one unit more than there is room for.
    std::u16string sharp = u"straße";
    EXPECT_EQ(ku_strupr(sharp.data(), -1, nullptr), 6);
    // The whole text stays as it was, not mapped up to the "ß".
    EXPECT_EQ(sharp, u"straße");
}

TEST(AvailableEncodings, ListsTheNamesOfAStandard) {
    const smart_ptr<StringList> iana = GetAvailableEncodings("IANA");
    ASSERT_TRUE(iana);
    auto has = [](const StringList& list, const char* name) {
        for (const String* item : list)
            if (item->caseCompare(name) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has(*iana, "windows-1251"));
    EXPECT_TRUE(has(*iana, "UTF-8"));
    EXPECT_GT(iana->get_Count(), 100u);
    // An unknown standard gives an empty list, not a null pointer.
    const smart_ptr<StringList> none = GetAvailableEncodings("no such standard");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_Count(), 0u);
}

}  // namespace
}  // namespace kor
