// Texts of printable ASCII compare by a table of the collator's weights; every other text, and
// every collator whose rules the table cannot follow, through ICU. Both must give ICU's order.

#include <gtest/gtest.h>

#include <unicode/ucol.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "text/ascii_collation.h"
#include "text/ascii_sort_keys.h"
#include "text/collator_icu.h"
#include "text/locale_icu.h"

namespace kor {
namespace {

struct Setting {
    UColAttribute attribute;
    UColAttributeValue value;
};

struct Collation {
    const char* locale;
    std::vector<Setting> settings;
    bool table;  // whether the weights can stand for the collator
};

std::unique_ptr<Collator_ICU> Make(const Collation& c) {
    std::unique_ptr<Collator_ICU> collator(static_cast<Collator_ICU*>(Locale_ICU(c.locale).CreateCollator()));
    for (const Setting& s : c.settings) {
        TextStatus status = kTextOK;
        collator->SetAttribute(s.attribute, s.value, status);
    }
    return collator;
}

int Sign(int x) { return (x > 0) - (x < 0); }

const Collation kCollations[] = {
    {"en_US", {}, true},
    {"de", {}, true},
    {"sv", {}, true},
    {"tr", {}, true},
    {"ja", {}, true},
    {"en_US", {{UCOL_STRENGTH, UCOL_PRIMARY}}, true},
    {"en_US", {{UCOL_STRENGTH, UCOL_SECONDARY}}, true},
    {"da", {}, false},  // "aa" is a letter of its own
    {"cs", {}, false},  // so is "ch"
    {"en_US", {{UCOL_NUMERIC_COLLATION, UCOL_ON}}, false},
    {"en_US", {{UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED}}, false},
    {"en_US", {{UCOL_CASE_FIRST, UCOL_UPPER_FIRST}}, false},
    {"en_US", {{UCOL_STRENGTH, UCOL_IDENTICAL}}, false},
};

TEST(AsciiCollation, StandsOnlyForCollatorsWhoseCharactersWeighAlone) {
    for (const Collation& c : kCollations) {
        SCOPED_TRACE(testing::Message() << c.locale << " with " << c.settings.size() << " settings");
        const std::unique_ptr<Collator_ICU> collator = Make(c);
        const auto* handle = static_cast<const UCollator*>(collator->get_Handle());
        AsciiCollation table;
        EXPECT_EQ(table.Build(handle), c.table);
        // What a build checks is a sample: every pair, and every contraction of the collator.
        if (c.table) {
            EXPECT_TRUE(table.MatchesCollator(handle));
        }
    }
}

// Case, punctuation and digits, prefixes and empty texts, accents and other scripts beside
// plain letters, and random texts over a small alphabet, so that most pairs share a front, and
// some as long as an index key or longer.
std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts = {u"",
                                         u" ",
                                         u"a",
                                         u"A",
                                         u"b",
                                         u"B",
                                         u"ab",
                                         u"aB",
                                         u"Ab",
                                         u"a b",
                                         u"a-b",
                                         u"a_b",
                                         u"item 1",
                                         u"item 12",
                                         u"item 2",
                                         u"Item 1",
                                         u"item1",
                                         u"item 10",
                                         u"~",
                                         u"!",
                                         u"0",
                                         u"9",
                                         u"z",
                                         u"Z",
                                         u"aa",
                                         u"ch",
                                         u"cz",
                                         u"h",
                                         u"resume",
                                         u"r\u00E9sum\u00E9",
                                         u"Resume",
                                         u"r\u00E9sume",
                                         u"cote",
                                         u"c\u00F4te",
                                         u"\u00C5",
                                         u"\u0436",
                                         u"a\u0301",
                                         u"\u00E1",
                                         u"a\tb",
                                         u"ab\u0000",
                                         u"abc\u007F",
                                         u"abcd\u0080",
                                         u"\uFF41bcd",
                                         u"abcd\u001Fefg",
                                         u"abcd\u01FFefg"};
    const std::u16string alphabet = u"aAbBcChH0 1-_.zZ\u00E9~";
    const std::u16string plain = u"aA 0bBzZ9";
    std::mt19937 random(29);
    for (int i = 0; i < 400; ++i) {
        std::u16string text;
        // Every tenth text long and of letters, digits and blanks alone.
        const std::u16string& letters = i % 10 == 0 ? plain : alphabet;
        for (size_t n = random() % (i % 10 == 0 ? 140 : 7); n > 0; --n)
            text.push_back(letters[random() % (random() % 4 == 0 ? letters.size() : 3)]);
        texts.push_back(text);
    }
    return texts;
}

TEST(AsciiCollation, CollatorsCompareEveryTextAsICUDoes) {
    const std::vector<std::u16string> texts = Texts();
    for (const Collation& c : kCollations) {
        SCOPED_TRACE(testing::Message() << c.locale << " with " << c.settings.size() << " settings");
        const std::unique_ptr<Collator_ICU> collator = Make(c);
        const auto* handle = static_cast<const UCollator*>(collator->get_Handle());
        int differences = 0;
        for (const std::u16string& x : texts) {
            for (const std::u16string& y : texts) {
                TextStatus status = kTextOK;
                const int ours = collator->Compare(x.data(), i32(x.size()), y.data(), i32(y.size()), status);
                const int theirs = ucol_strcoll(handle, x.data(), i32(x.size()), y.data(), i32(y.size()));
                if (Sign(ours) != Sign(theirs) && ++differences <= 5)
                    ADD_FAILURE() << "order of \"" << std::string(x.begin(), x.end()) << "\" and \""
                                  << std::string(y.begin(), y.end()) << "\": " << ours << ", ICU " << theirs;
            }
        }
        EXPECT_EQ(differences, 0);
    }
}

TEST(AsciiSortKeys, CollatorsWriteEveryKeyAsICUDoes) {
    for (const Collation& c : kCollations) {
        SCOPED_TRACE(testing::Message() << c.locale << " with " << c.settings.size() << " settings");
        const std::unique_ptr<Collator_ICU> collator = Make(c);
        const auto* handle = static_cast<const UCollator*>(collator->get_Handle());
        if (c.table && c.settings.empty()) {
            AsciiSortKeys keys;
            EXPECT_TRUE(keys.Build(handle));
            EXPECT_TRUE(keys.MatchesCollator(handle));
        }
        int differences = 0;
        for (const std::u16string& text : Texts()) {
            u8 ours[1024], theirs[1024];
            const i32 n = collator->SortKey(text.data(), i32(text.size()), ours, i32(sizeof ours));
            const i32 m = ucol_getSortKey(handle, text.data(), i32(text.size()), theirs, i32(sizeof theirs));
            if ((n != m || std::memcmp(ours, theirs, size_t(m)) != 0) && ++differences <= 5)
                ADD_FAILURE() << "key of \"" << std::string(text.begin(), text.end()) << "\"";
        }
        EXPECT_EQ(differences, 0);
    }
}

// A setting changed after the weights were built is followed at the next comparison.
TEST(AsciiCollation, FollowsASettingChangedAfterItsFirstUse) {
    const std::unique_ptr<Collator_ICU> collator = Make({"en_US", {}, true});
    const std::u16string a = u"item 10", b = u"item 9";
    TextStatus status = kTextOK;
    EXPECT_LT(collator->Compare(a.data(), i32(a.size()), b.data(), i32(b.size()), status), 0);
    collator->SetAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    EXPECT_GT(collator->Compare(a.data(), i32(a.size()), b.data(), i32(b.size()), status), 0);
    collator->SetAttribute(UCOL_NUMERIC_COLLATION, UCOL_OFF, status);
    collator->SetAttribute(UCOL_STRENGTH, UCOL_PRIMARY, status);
    const std::u16string upper = u"ITEM 10";
    EXPECT_EQ(collator->Compare(a.data(), i32(a.size()), upper.data(), i32(upper.size()), status), 0);
    // The weights are shared by collators of one locale and settings only: another of the
    // locale still tells case apart.
    const std::unique_ptr<Collator_ICU> other = Make({"en_US", {}, true});
    EXPECT_LT(other->Compare(a.data(), i32(a.size()), upper.data(), i32(upper.size()), status), 0);
}

// The runs of a key are learned at their first use: threads that key texts of many lengths at
// once, on a locale no other test uses, get ICU's bytes.
TEST(AsciiSortKeys, ThreadsLearningRunsAtOnceGetICUKeys) {
    const std::unique_ptr<Collator_ICU> collator = Make({"fr", {}, true});
    const auto* handle = static_cast<const UCollator*>(collator->get_Handle());
    std::atomic<int> differences{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int n = 1; n <= 130; ++n) {
                std::u16string text(size_t(n), u"aAb "[t]);
                if (n % 3 == 0) text.push_back(u'Q');
                u8 ours[1024], theirs[1024];
                const i32 size = collator->SortKey(text.data(), i32(text.size()), ours, i32(sizeof ours));
                const i32 m = ucol_getSortKey(handle, text.data(), i32(text.size()), theirs, i32(sizeof theirs));
                if (size != m || std::memcmp(ours, theirs, size_t(m)) != 0) ++differences;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace kor
