#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "index/string/string_fixture.h"
#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

std::vector<std::u16string> KeyTexts(I_Index& index) {
    std::vector<std::u16string> out;
    for (const auto& key : KeysOf(index)) out.push_back(key.first);
    return out;
}

u32 ErrorOf(auto&& action) {
    try {
        action();
    } catch (const xIndexError& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

TEST(StringIndexFactory, MakesStringIndexesOfKindsFourAndFiveOnly) {
    smart_ptr<Value_string> text = CreateValue_String(0, 20);
    smart_ptr<I_Value> number = internal::CreateValue(kTypeLong);
    CachedFile file(false);
    EXPECT_FALSE(CreateStringIndex(3, *text, file.file.get(), String("i")));
    EXPECT_FALSE(CreateStringIndex(4, *number, file.file.get(), String("i")));
    EXPECT_FALSE(CreateStringIndex(4, *text, nullptr, String("i")));
    EXPECT_FALSE(CreateStringIndex(4, *text, file.file.get(), String("i"))->get_IsUnique());
    EXPECT_TRUE(CreateStringIndex(5, *text, file.file.get(), String("i"))->get_IsUnique());
}

TEST(StringIndex, OrdersKeysByTheLocaleOfTheField) {
    struct Case {
        const char* locale;
        std::vector<std::u16string> order;
    } cases[] = {
        {"en_US", {u"apa", u"äpple", u"zebra"}},
        {"sv", {u"apa", u"zebra", u"äpple"}},
    };
    for (const Case& c : cases) {
        StringIndexPlace ix(c.locale, false);
        ix.Insert(u"zebra", 1);
        ix.Insert(u"äpple", 2);
        ix.Insert(u"apa", 3);
        EXPECT_EQ(KeyTexts(*ix.index), c.order) << c.locale;
        ix.Reopen();
        EXPECT_EQ(KeyTexts(*ix.index), c.order) << c.locale;
    }
}

TEST(StringIndex, KeepsAnEmptyTextAsAKeyOfItsOwn) {
    StringIndexPlace ix("en_US", false);
    ix.Insert(u"b", 1);
    ix.Insert(u"", 2);
    ix.Insert(u"a", 3);
    EXPECT_EQ(KeyTexts(*ix.index), (std::vector<std::u16string>{u"", u"a", u"b"}));
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u""), 10).get()), std::vector<RecID>{2});
    ix.Remove(2);
    EXPECT_EQ(ix.index->get_KeyCount(), 2u);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// The page stays loaded between the change and the search, so the search reads the entries
// through what the change left of the page's offsets.
TEST(StringIndex, FindsEveryOtherKeyRightAfterOneIsAddedOrRemoved) {
    const std::vector<std::u16string> texts = {u"aa", u"b", u"cccc", u"dd", u"e"};
    for (size_t gone = 0; gone < texts.size(); ++gone) {
        StringIndexPlace ix("en_US", false);
        for (size_t i = 0; i < texts.size(); ++i)
            if (i != gone) ix.Insert(texts[i], static_cast<RecID>(i + 1));
        for (size_t i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(ix.index->Contains(ix.Text(texts[i])) == (i != gone)) << "added " << gone << ", " << i;
        ix.Insert(texts[gone], static_cast<RecID>(gone + 1));
        ix.Remove(static_cast<RecID>(gone + 1));
        for (size_t i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(ix.index->Contains(ix.Text(texts[i])) == (i != gone)) << "removed " << gone << ", " << i;
    }
}

// The page layout, byte for byte, in both byte orders: keys "" {3} and "ab" {1, 2}. The key
// bytes are the text as the field keeps it; only the numbers follow the file's order.
TEST(StringIndex, WritesItsPagesAsLaidOutInEitherByteOrder) {
    for (const bool swapped : {false, true}) {
        StringIndexPlace ix("en_US", swapped, false, {}, nullptr, true);
        ix.Insert(u"ab", 1);
        ix.Insert(u"", 3);
        ix.Insert(u"ab", 2);
        ix.index->Flush();
        auto u32At = [&](const u8* p) {
            u32 v;
            std::memcpy(&v, p, 4);
            return swapped ? __builtin_bswap32(v) : v;
        };
        auto u16At = [&](const u8* p) {
            u16 v;
            std::memcpy(&v, p, 2);
            return swapped ? __builtin_bswap16(v) : v;
        };
        const u8* page = ix.store->DiskPage(ix.store->get_PhysicalIndex(2));
        EXPECT_EQ(u16At(page + 0), 2u);
        EXPECT_EQ(u16At(page + 2), 3u);
        EXPECT_EQ(page[4], 0u);
        EXPECT_EQ(u32At(page + 5), 1u);
        EXPECT_EQ(page[9], 4u);
        const UChar ab[2] = {u'a', u'b'};
        EXPECT_EQ(std::memcmp(page + 10, ab, 4), 0);
        EXPECT_EQ(u32At(page + 14), 2u);
        EXPECT_EQ(u32At(page + 4092), 3u);
        EXPECT_EQ(u32At(page + 4088), 1u);
        EXPECT_EQ(u32At(page + 4084), 2u);
        EXPECT_TRUE(std::all_of(page + 18, page + 4084, [](u8 b) { return b == 0; })) << swapped;
    }
}

// A search value without the field's locale settings is ordered as the keys are, not by
// its code units.
TEST(StringIndex, SearchesWithAValueOfOtherSettingsInTheFieldsOrder) {
    StringIndexPlace ix("sv", false);
    const std::vector<std::u16string> texts = {u"apa", u"Bil", u"cykel", u"dörr", u"Zebra", u"ärm", u"Öga"};
    for (size_t i = 0; i < texts.size(); ++i) ix.Insert(texts[i], static_cast<RecID>(i + 1));
    smart_ptr<Value_string> bare = CreateValue_String(0, 20);
    for (const std::u16string& text : texts) {
        bare->put_String(text.data(), text.data() + text.size());
        EXPECT_TRUE(ix.index->Contains(*bare)) << std::string(text.begin(), text.end());
    }
}

// Counts that run past the page are refused, not followed; a wrong key length is found by
// the diagnosis.
TEST(StringIndex, RefusesAPageWhoseEntriesRunOutOfIt) {
    struct Case {
        const char* name;
        u32 offset;
        u8 byte;
        bool refused;
    } cases[] = {{"values count", 1, 0x7F, true}, {"RecIDs count", 3, 0x0F, true}, {"key length", 4, 0xFF, false}};
    for (const Case& c : cases) {
        StringIndexPlace ix("en_US", false, false, {}, nullptr, true);
        for (RecID r = 1; r <= 20; ++r) ix.Insert(std::u16string(40, u'a' + static_cast<char16_t>(r)), r);
        ix.index->Flush();
        ix.disk->bytes[size_t{ix.store->get_PhysicalIndex(2)} * 4096 + c.offset] = c.byte;
        ix.Reopen();
        if (c.refused) {
            EXPECT_THROW(ix.index->Contains(ix.Text(std::u16string(40, u'c'))), xIndexError) << c.name;
            EXPECT_THROW(KeysOf(*ix.index), xIndexError) << c.name;
        }
        EXPECT_FALSE(ix.index->Diagnose(nullptr, 0)) << c.name;
    }
}

TEST(StringIndex, AnswersNullForAPatternSearchOnAnEmptyIndex) {
    StringIndexPlace ix("en_US", false);
    EXPECT_FALSE(ix.index->FindStartsWith(ix.Text(u""), 10));
    EXPECT_FALSE(ix.index->FindEndsWith(ix.Text(u"a"), 10));
    EXPECT_FALSE(ix.index->FindContains(ix.Text(u"a"), 10));
}

// A key holds the longest prefix of whole characters that fits an entry; the records behind
// it are told apart by their whole texts.
TEST(StringIndex, CutsLongTextsAtWholeCharactersAndDecidesOnTheWholeText) {
    const std::u16string pair = u"\U0001F600";
    const std::u16string head = std::u16string(126, u'q') + pair;  // the pair spans the 127th unit
    StringIndexPlace ix("en_US", false, true);
    ix.Insert(head + u"one", 1);
    ix.Insert(head + u"two", 2);
    EXPECT_EQ(KeyTexts(*ix.index), std::vector<std::u16string>{std::u16string(126, u'q')});
    EXPECT_EQ(ErrorOf([&] { ix.Insert(head + u"one", 3); }), err::kDuplicateKey);
    EXPECT_EQ(ix.index->get_RecordCount(), 2u);
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(head + u"two"), 10).get()), std::vector<RecID>{2});
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(std::u16string(126, u'q')), 10).get()), std::vector<RecID>{});
    EXPECT_EQ(Bits(ix.index->FindEndsWith(ix.Text(u"one"), 10).get()), std::vector<RecID>{1});
    ix.Remove(1);
    ix.Insert(head + u"one", 3);
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(head + u"one"), 10).get()), std::vector<RecID>{3});
}

// A range bound inside texts that share one key takes only the records whose whole text
// lies in the range, in the order of their texts.
TEST(StringIndex, DecidesRangeBordersWithinACutKeyOnTheWholeTexts) {
    const std::u16string base(200, u'k'), key(127, u'k');
    StringIndexPlace ix("en_US", false);
    ix.Insert(base + u"alpha", 1);
    ix.Insert(base + u"beta", 2);
    ix.Insert(base + u"zeta", 3);
    ix.Insert(base, 4);
    ix.Insert(u"b", 5);
    auto text = [&](const std::u16string& t) { return ix.Text(t).Clone(true); };
    struct Case {
        const char* name;
        Range range;
        std::vector<RecID> expected;
    } cases[] = {
        {"both bounds cut", Range(true, text(base + u"b"), text(base + u"y"), true), {2}},
        {"exclusive cut low", Range(false, text(base + u"alpha"), nullptr, false), {2, 3}},
        {"inclusive cut high", Range(false, nullptr, text(base + u"beta"), true), {5, 4, 1, 2}},
        {"exclusive bound equal to the key", Range(false, text(key), nullptr, false), {4, 1, 2, 3}},
        {"inclusive high bound equal to the key", Range(false, nullptr, text(key), true), {5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Items(ix.index->FindRangeAsArraySet(c.range).get()), c.expected) << c.name;
        std::vector<RecID> sorted = c.expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Bits(ix.index->FindRange(c.range, 10).get()), sorted) << c.name;
    }
}

TEST(StringIndex, RefusesASecondEqualTextWhenUnique) {
    StringIndexPlace ix("en_US", true, true);
    ix.Insert(u"kestrel", 1);
    EXPECT_EQ(ErrorOf([&] { ix.index->Insert(&ix.Text(u"kestrel"), 2); }), err::kDuplicateKey);
    EXPECT_EQ(ix.index->get_RecordCount(), 1u);
    EXPECT_EQ(ErrorOf([&] { ix.index->Insert(&ix.Text(u"kestrel"), 0); }), err::kZeroRecID);
}

// 372 keys of one UTF-16 unit take 11 bytes each with their RecIDs: the page is full to its
// last byte, and an equal text is refused before the page is split for it.
TEST(StringIndex, RefusesAnEqualTextOfAFullPageWithoutSplittingIt) {
    StringIndexPlace ix("en_US", false, true);
    constexpr u32 kKeys = 372;
    for (RecID r = 1; r <= kKeys; ++r) ix.Insert(std::u16string(1, static_cast<char16_t>(0x4E00 + r)), r);
    ASSERT_EQ(ix.index->get_LeafPageCount(), 1u);
    EXPECT_EQ(ErrorOf([&] { ix.index->Insert(&ix.Text(u"\u4E05"), 900); }), err::kDuplicateKey);
    EXPECT_EQ(ix.index->get_LeafPageCount(), 1u);
    EXPECT_EQ(ix.index->get_RecordCount(), kKeys);
    ix.Insert(u"kestrel", 901);
    EXPECT_EQ(ix.index->get_LeafPageCount(), 2u);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// With a storage encoding the keys hold the encoded text, cut to whole characters of it, and
// are read back as UTF-16.
TEST(StringIndex, KeepsKeysInTheStorageEncoding) {
    struct Case {
        const char* encoding;
        u32 keyChars;  // the characters of a long text that fit a key
    } cases[] = {{"windows-1251", 255}, {"UTF-8", 127}};
    for (const Case& c : cases) {
        StringIndexPlace ix("en_US", false, false, {}, c.encoding);
        const std::u16string longText(300, u'ж');
        ix.Insert(u"привет", 1);
        ix.Insert(longText, 2);
        ix.Insert(u"мир", 3);
        ix.Reopen();
        EXPECT_EQ(KeyTexts(*ix.index), (std::vector<std::u16string>{longText.substr(0, c.keyChars), u"мир", u"привет"}))
            << c.encoding;
        EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"мир"), 10).get()), std::vector<RecID>{3});
        EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(longText), 10).get()), std::vector<RecID>{2});
        EXPECT_EQ(Bits(ix.index->FindStartsWith(ix.Text(u"при"), 10).get()), std::vector<RecID>{1});
    }
}

// Many keys of a few hundred bytes split and merge pages; every change is found again.
TEST(StringIndex, FindsEveryKeyAfterPagesSplitAndMerge) {
    StringIndexPlace ix("en_US", false);
    auto text = [](u32 i) {
        return std::u16string(100, u'a' + static_cast<char16_t>(i % 26)) + u"#" +
               std::u16string(1, u'0' + static_cast<char16_t>(i / 26));
    };
    for (u32 i = 0; i < 200; ++i) ix.Insert(text(i), i + 1);
    EXPECT_GT(ix.index->get_LeafPageCount(), 5u);
    for (u32 i = 0; i < 200; i += 2) ix.Remove(i + 1);
    for (u32 i = 0; i < 200; ++i)
        ASSERT_EQ(Bits(ix.index->FindEqual(ix.Text(text(i)), 300).get()),
                  i % 2 == 0 ? std::vector<RecID>{} : std::vector<RecID>{i + 1})
            << i;
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// A text of more records than a page holds lives on a chain of pages between its neighbours.
TEST(StringIndex, KeepsATextOfManyRecordsOnAChainBetweenItsNeighbours) {
    StringIndexPlace ix("sv", true);
    for (RecID r = 1; r <= 3000; ++r) ix.Insert(r % 3 == 0 ? u"mitt" : (r % 3 == 1 ? u"ända" : u"början"), r);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
    ix.Reopen();
    const auto keys = KeysOf(*ix.index);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].first, u"mitt");
    std::vector<RecID> mitt;
    for (RecID r = 3; r <= 3000; r += 3) mitt.push_back(r);
    EXPECT_EQ(keys[1].second, mitt);
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"mitt"), 3001).get()), mitt);
    u32 count = 0;
    EXPECT_TRUE(ix.index->Contains(ix.Text(u"ända"), &count));
    EXPECT_EQ(count, 1000u);
    for (RecID r = 1; r <= 3000; ++r)
        if (r % 3 != 0 || r > 30) ix.Remove(r);
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(u"mitt"), 3001).get()),
              (std::vector<RecID>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
    EXPECT_EQ(ix.index->get_LeafPageCount(), 1u);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// Long texts that share their key are told apart by their whole texts also once that key's
// records fill a big chain: a unique index still refuses a text it holds.
TEST(StringIndex, RefusesAHeldLongTextWhoseKeyLivesOnABigChain) {
    StringIndexPlace ix("en_US", false, true);
    const std::u16string prefix(200, u'q');
    const auto text = [&](RecID r) {
        const std::string digits = std::to_string(r);
        return prefix + std::u16string(digits.begin(), digits.end());
    };
    // Records in ascending order fill the chain's last page, which a larger RecID would then
    // have to leave for a page of its own; the refusals come before that page is added too.
    std::unique_ptr<Index_Page_imp> last = ix.Imp().CreatePageObject();
    RecID texts = 0;
    do {
        ++texts;
        ix.Insert(text(texts), texts);
        ASSERT_TRUE(last->LoadByLogicalIndex(ix.Imp().get_DataPageCount()));
    } while (texts < 3000 && (texts <= 1100 || last->get_FreeSpace() >= 4));
    last->Unload();
    ASSERT_LT(texts, 3000u);
    ASSERT_TRUE(ix.Imp().IsFirstOfChain(2));
    const u32 pages = ix.index->get_LeafPageCount();
    for (const RecID held : {RecID{1}, texts / 2, texts}) {
        ix.records->texts[5000] = text(held);
        EXPECT_EQ(ErrorOf([&] { ix.index->Insert(&ix.Text(text(held)), 5000); }), err::kDuplicateKey) << held;
        EXPECT_EQ(ErrorOf([&] { ix.index->Insert(&ix.Text(text(held)), texts / 2 + 1000); }), err::kDuplicateKey);
    }
    ix.records->texts.erase(5000);
    EXPECT_EQ(ix.index->get_LeafPageCount(), pages);
    EXPECT_EQ(ix.index->get_RecordCount(), texts);
    u32 count = 0;
    EXPECT_TRUE(ix.index->Contains(ix.Text(text(texts / 2)), &count));
    EXPECT_EQ(count, 1u);
    ix.Insert(text(5000), 5000);
    EXPECT_EQ(Bits(ix.index->FindEqual(ix.Text(text(5000)), 6000).get()), std::vector<RecID>{5000});
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// Appending keys in order fills an empty index; a key of many RecIDs gets a chain.
TEST(StringIndexIterator, FillsAnEmptyIndexByAppendingKeysInOrder) {
    StringIndexPlace ix("en_US", false);
    smart_ptr<I_IndexIterator> it = ix.index->CreateIterator();
    it->AppendKey(ix.Text(u"alpha"), 2);
    it->AppendRecID(4);
    it->AppendRecID(9);
    it->AppendKey(ix.Text(std::u16string(200, u'b')), 1500);
    for (RecID r = 1; r <= 1500; ++r) it->AppendRecID(r + 100);
    it->AppendKey(ix.Text(u"gamma"), 1);
    it->AppendRecID(1);
    const auto keys = KeysOf(*ix.index);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (std::pair<std::u16string, std::vector<RecID>>{u"alpha", {4, 9}}));
    EXPECT_EQ(keys[1].first, std::u16string(127, u'b'));
    EXPECT_EQ(keys[1].second.size(), 1500u);
    EXPECT_EQ(keys[2], (std::pair<std::u16string, std::vector<RecID>>{u"gamma", {1}}));
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

}  // namespace
}  // namespace kor::test
