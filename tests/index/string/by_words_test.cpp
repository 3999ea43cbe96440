/*
 * Checks which keys a string index makes of a text's words, how the record is then found and
 * counted, and what its removal leaves. Texts go in through StringIndexPlace, which also remembers
 * them so that the index can read whole texts back and Remove can pass the same text again.
 * KeyTexts lists the resulting keys, while Bits and Items turn find results into RecIDs to
 * compare.
 */
#include <gtest/gtest.h>

#include "index/string/string_fixture.h"
#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

// Drops the RecIDs that KeysOf collects but keeps the index's own order, so a comparison with the
// result checks the collation as well as the set of keys.
std::vector<std::u16string> KeyTexts(I_Index& index) {
    std::vector<std::u16string> out;
    for (const auto& key : KeysOf(index)) out.push_back(key.first);
    return out;
}

// A length of -1 and null words count as not given: StringIndexPlace then adds no such property to
// the style, while a length of 0 would still add one.
StyleOptions Words(i32 ignoreLength = -1, const char16_t* ignoreWords = nullptr) {
    return StyleOptions{true, ignoreLength, ignoreWords};
}

TEST(ByWordsIndex, KeysEachTakenWordOnceInCollatedOrder) {
    // The text's words all have three letters, so a limit of 3 drops them all and 2 drops none: a
    // word as long as the limit is still short. Ignoring "The" leaves "the" in place.
    struct Case {
        const char* name;
        StyleOptions options;
        std::vector<std::u16string> keys;
    } cases[] = {
        {"every word is short", Words(3), {}},
        {"short words go", Words(2), {u"and", u"cat", u"hat", u"the"}},
        {"ignored words go", Words(-1, u"the and"), {u"cat", u"hat"}},
        {"ignored words match exactly", Words(-1, u"The"), {u"and", u"cat", u"hat", u"the"}},
    };
    for (const Case& c : cases) {
        StringIndexPlace ix("en_US", false, false, c.options);
        ix.Insert(u"the cat and the hat", 7);
        EXPECT_EQ(KeyTexts(*ix.index), c.keys) << c.name;
        // The record counts once in each case, also in the first, where none of its words becomes
        // a key.
        EXPECT_EQ(ix.index->get_RecordCount(), 1u) << c.name;
        EXPECT_TRUE(ix.index->get_IsByWords());
    }
}

TEST(ByWordsIndex, FindsARecordByEachOfItsWordsButNotByShortOrIgnoredOnes) {
    // "på" has two characters and falls to the length limit, "äng" with three stays, and "och"
    // falls to the word list.
    StringIndexPlace ix("sv", true, false, Words(2, u"och"));
    ix.Insert(u"Katten och hatten, på äng!", 1);
    ix.Insert(u"hatten", 2);
    ix.Reopen();
    EXPECT_EQ(ix.index->get_RecordCount(), 2u);
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"Katten"), 10).get()), std::vector<RecID>{1});
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"hatten"), 10).get()), (std::vector<RecID>{1, 2}));
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"äng"), 10).get()), std::vector<RecID>{1});
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"på"), 10).get()), std::vector<RecID>{});
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"och"), 10).get()), std::vector<RecID>{});
    EXPECT_EQ(Bits(ix.index->FindStartsWith(ix.Text(u"hat"), 10).get()), (std::vector<RecID>{1, 2}));
    // Record 2 still stands under "hatten", so that key outlives the removal, while "Katten" and
    // "äng" go with their last record.
    ix.Remove(1);
    EXPECT_EQ(KeyTexts(*ix.index), std::vector<std::u16string>{u"hatten"});
    EXPECT_EQ(ix.index->get_RecordCount(), 1u);
}

TEST(ByWordsIndex, KeepsAValueWithoutLettersOrDigitsWhole) {
    StringIndexPlace ix("en_US", false, false, Words());
    ix.Insert(u"---", 1);
    EXPECT_EQ(KeyTexts(*ix.index), std::vector<std::u16string>{u"---"});
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"---"), 10).get()), std::vector<RecID>{1});
}

TEST(ByWordsIndex, CountsANullValueWithoutKeys) {
    StringIndexPlace ix("en_US", false, false, Words());
    // Set on the key directly, because ix.Insert would pass through Text, which puts a string into
    // the value.
    ix.key->put_IsNull(true);
    ix.index->Insert(ix.key.get(), 4);
    EXPECT_EQ(ix.index->get_RecordCount(), 1u);
    EXPECT_EQ(ix.index->get_KeyCount(), 0u);
}

TEST(ByWordsIndex, TellsTheWordsOfATextAsItTakesThem) {
    StringIndexPlace words("en_US", false, false, Words(1));
    EXPECT_EQ(words.index->get_Options(String(u"b a b")), String(u""));
    EXPECT_EQ(words.index->get_Options(String(u"bb, aa; bb")), String(u"aa bb"));
    // Only taken words are told: the key that "---" gets as a whole value on insert has no
    // counterpart here.
    EXPECT_EQ(words.index->get_Options(String(u"...")), String(u""));
    StringIndexPlace whole("en_US", false);
    EXPECT_EQ(whole.index->get_Options(String(u"b a")), String(u""));
}

// A word written once composed and once decomposed is one word to the collator: the record
// enters its key once and leaves it again, also in a unique index.
TEST(ByWordsIndex, TakesTwoSpellingsOfOneWordAsOneKey) {
    const std::u16string text = u"caf\u00E9 bar cafe\u0301";
    EXPECT_EQ(StringIndexPlace("en_US", false, false, Words()).index->get_Options(String(text.c_str())),
              String(u"bar caf\u00E9"));
    for (const bool unique : {false, true}) {
        StringIndexPlace ix("en_US", false, unique, Words());
        ix.Insert(text, 7);
        ix.Insert(u"caf\u00E9s", 8);
        EXPECT_EQ(KeyTexts(*ix.index), (std::vector<std::u16string>{u"bar", u"caf\u00E9", u"caf\u00E9s"})) << unique;
        EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"cafe\u0301"), 10).get()), std::vector<RecID>{7}) << unique;
        ix.Remove(7);
        EXPECT_EQ(KeyTexts(*ix.index), std::vector<std::u16string>{u"caf\u00E9s"}) << unique;
        EXPECT_EQ(ix.index->get_RecordCount(), 1u);
        EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
    }
}

// Long words that share the longest key an entry holds are one key to the pages: the record
// enters it once and leaves it once, and in a unique index only another record's equal word
// is refused.
TEST(ByWordsIndex, KeysLongWordsOfOneTextThatShareTheirCutKeyOnce) {
    const std::u16string prefix(200, u'q');
    const std::u16string a = prefix + u"a", b = prefix + u"b";
    for (const bool unique : {false, true}) {
        StringIndexPlace ix("en_US", false, unique, Words());
        ix.Insert(a + u" " + b, 7);
        EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(b), 10).get()), std::vector<RecID>{7}) << unique;
        ix.records->texts[8] = b;
        u32 code = 0;
        try {
            ix.index->Insert(&ix.Text(b), 8);
        } catch (const xIndexError& e) {
            code = e.get_ErrorCode();
        }
        EXPECT_EQ(code, unique ? err::kDuplicateKey : 0u);
        ix.Remove(7);
        EXPECT_EQ(ix.index->get_KeyCount(), unique ? 0u : 1u) << unique;
        // In the index that is not unique, b's entry under the shared key remains, yet a must not
        // be found: the whole text decides, not the cut key.
        EXPECT_EQ(ix.index->FindEqual(ix.Text(a), 10), nullptr) << unique;
        EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
    }
}

TEST(ByWordsIndex, RefusesAWordThatAnotherRecordGaveWhenUnique) {
    StringIndexPlace ix("en_US", false, true, Words());
    ix.Insert(u"red fox", 1);
    try {
        ix.Insert(u"blue fox", 2);
        FAIL();
    } catch (const xIndexError& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kDuplicateKey);
    }
    EXPECT_EQ(ix.index->get_RecordCount(), 1u);
    // The words taken before the refused one stay.
    EXPECT_EQ(KeyTexts(*ix.index), (std::vector<std::u16string>{u"blue", u"fox", u"red"}));
}

// A record stands under each of its words, so a range may hold more entries than records.
TEST(ByWordsIndex, ReturnsEveryWordOfARangeWhateverTheRecordCount) {
    StringIndexPlace ix("en_US", false, false, Words());
    ix.Insert(u"alpha beta", 1);
    ix.Insert(u"gamma", 2);
    EXPECT_EQ(Items(ix.index->FindAllAsArraySet().get()), (std::vector<RecID>{1, 1, 2}));
    // Text refills and returns the one shared key, so each bound needs its own clone; otherwise
    // both would be the same value. "alpha" falls before "b", which leaves beta of record 1 and
    // gamma of record 2.
    const Range range(true, ix.Text(u"b").Clone(true), ix.Text(u"h").Clone(true), true);
    EXPECT_EQ(Items(ix.index->FindRangeAsArraySet(range).get()), (std::vector<RecID>{1, 2}));
    EXPECT_EQ(Items(ix.index->FindRangeAsArraySet(range, 1).get()), std::vector<RecID>{1});
}

// A word longer than a key is keyed by its prefix and found by its whole text.
TEST(ByWordsIndex, FindsAWordLongerThanAKeyByItsWholeText) {
    StringIndexPlace ix("en_US", false, false, Words());
    // The two words differ only in character 301, past what a key holds, so both records share a
    // key and only their whole texts tell them apart.
    const std::u16string a = std::u16string(300, u'w') + u"a", b = std::u16string(300, u'w') + u"b";
    ix.Insert(u"x " + a, 1);
    ix.Insert(b + u" y", 2);
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(b), 10).get()), std::vector<RecID>{2});
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(a), 10).get()), std::vector<RecID>{1});
}

}  // namespace
}  // namespace kor::test
