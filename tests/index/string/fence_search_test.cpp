#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "frame/error_codes.h"
#include "index/string/string_fixture.h"
#include "kshared/text/unicode_routines.h"
#include "support/code_of.h"

namespace kor::test {
namespace {

struct FenceCase {
    const char* name;
    const char* locale;
    i32 strength;  // -1: the locale's own
    const char* encoding;
    bool swapped;
    bool unique = false;
    bool byWords = false;
};

void PrintTo(const FenceCase& c, std::ostream* os) { *os << c.name; }

std::u16string Number(u32 n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Texts whose order differs by locale and strength: letter-case and accent twins, numbers, keys
// that share their first forty characters (so that the sort-key prefixes of the page fences tie
// and the collator decides), and one key with records enough for a chain of pages.
std::u16string RandomText(std::mt19937& rng) {
    const std::u16string number = Number(rng() % 4000);
    switch (rng() % 8) {
        case 0:
            return u"Item " + number;
        case 1:
            return u"ítem " + number;
        case 2:
            return u"Ärende " + number;
        case 3:
            return u"a shared beginning of forty characters, then " + number;
        case 4:
        case 5:
            return u"zz one key on many pages";
        default:
            return u"item " + number;
    }
}

// The records of a model, grouped by texts that collate equal, groups in collation order and
// records of a group ascending.
using Groups = std::vector<std::pair<std::u16string, std::vector<RecID>>>;

Groups GroupsOf(const std::map<RecID, std::u16string>& records, const I_Collator* collator) {
    auto less = [collator](const std::u16string& a, const std::u16string& b) {
        return pku_strcoll_uu(a.data(), static_cast<i32>(a.size()), b.data(), static_cast<i32>(b.size()), collator) < 0;
    };
    std::multimap<std::u16string, RecID, decltype(less)> ordered(less);
    for (const auto& [r, text] : records) ordered.emplace(text, r);
    Groups groups;
    for (auto it = ordered.begin(); it != ordered.end();) {
        const auto [first, last] = ordered.equal_range(it->first);
        groups.emplace_back(first->first, std::vector<RecID>{});
        for (auto at = first; at != last; ++at) groups.back().second.push_back(at->second);
        std::sort(groups.back().second.begin(), groups.back().second.end());
        it = last;
    }
    return groups;
}

void ExpectOrder(I_Index& index, const Groups& expected, const I_Collator* collator) {
    const auto keys = KeysOf(index);
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::u16string& key = keys[i].first;
        const std::u16string& text = expected[i].first;
        ASSERT_EQ(pku_strcoll_uu(key.data(), static_cast<i32>(key.size()), text.data(), static_cast<i32>(text.size()),
                                 collator),
                  0)
            << i;
        ASSERT_EQ(keys[i].second, expected[i].second) << i;
    }
}

// Logical page by logical page, the same bytes and the same chain marks.
void ExpectSamePages(Index_String& a, Index_String& b) {
    ASSERT_EQ(a.get_RecordCount(), b.get_RecordCount());
    ASSERT_EQ(a.get_KeyCount(), b.get_KeyCount());
    IndexPageStore& sa = a.get_Store();
    IndexPageStore& sb = b.get_Store();
    ASSERT_EQ(sa.get_DataPageCount(), sb.get_DataPageCount());
    std::unique_ptr<IndexPageView> va = sa.CreateView();
    std::unique_ptr<IndexPageView> vb = sb.CreateView();
    for (u32 p = 1; p <= sa.get_DataPageCount(); ++p) {
        ASSERT_TRUE(va->Load(p) && vb->Load(p)) << p;
        ASSERT_EQ(sa.get_Marks(p), sb.get_Marks(p)) << p;
        ASSERT_EQ(std::memcmp(va->get_Data(), vb->get_Data(), IndexPageStore::kPageSize), 0) << "page " << p;
    }
}

class FenceSearch : public ::testing::TestWithParam<FenceCase> {};

// Two indexes take the same random inserts and removes: one over a page file, whose page
// stamps let its searches choose pages by their fences, and one over a store without stamps,
// whose searches read page after page. They must leave the same bytes on every page, refuse the
// same duplicates, hold their keys in the collator's order and every record under the key that
// its text collates equal to; also after both are opened again and the fences start from nothing.
TEST_P(FenceSearch, ChoosesThePagesThatThePageByPageSearchChooses) {
    const FenceCase& c = GetParam();
    const StyleOptions options{c.byWords, c.byWords ? 0 : -1, nullptr};
    StringIndexPlace fenced(c.locale, c.swapped, c.unique, options, c.encoding);
    StringIndexPlace plain(c.locale, c.swapped, c.unique, options, c.encoding, true);
    for (StringIndexPlace* place : {&fenced, &plain})
        if (c.strength >= 0) place->settings->put_CollationAttribute(UCOL_STRENGTH, c.strength);
    const I_Collator* collator = fenced.settings->get_Collator();
    std::mt19937 rng(2024);
    std::map<RecID, std::u16string> model;
    constexpr RecID kMaxRecID = 12000;
    auto run = [&](u32 ops) {
        for (u32 op = 0; op < ops; ++op) {
            if (model.empty() || rng() % 100 < 75) {
                const RecID r = 1 + rng() % kMaxRecID;
                if (model.count(r) != 0) continue;
                const std::u16string text = RandomText(rng);
                const u32 refusedFenced = CodeOf([&] { fenced.Insert(text, r); });
                const u32 refusedPlain = CodeOf([&] { plain.Insert(text, r); });
                ASSERT_EQ(refusedFenced, refusedPlain) << op;
                if (refusedFenced == 0)
                    model[r] = text;
                else
                    ASSERT_EQ(refusedFenced, err::kDuplicateKey);
            } else {
                auto victim = model.begin();
                std::advance(victim, static_cast<long>(rng() % model.size()));
                fenced.Remove(victim->first);
                plain.Remove(victim->first);
                model.erase(victim);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        run(8000);
        if (HasFatalFailure()) return;
        ExpectSamePages(fenced.Imp(), plain.Imp());
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fenced.index->Diagnose(nullptr, 0));
        // By words a record stands under each of its words: the pages alone are compared.
        if (!c.byWords) ExpectOrder(*fenced.index, GroupsOf(model, collator), collator);
        if (HasFatalFailure()) return;
        if (round == 1) {
            fenced.Reopen();
            plain.Reopen();
        }
    }
    if (c.byWords) return;
    // Every key is found where the fences lead.
    for (const auto& group : GroupsOf(model, collator)) {
        u32 count = 0;
        ASSERT_TRUE(fenced.index->Contains(fenced.Text(group.first), &count));
        ASSERT_EQ(count, group.second.size());
    }
    EXPECT_FALSE(fenced.index->Contains(fenced.Text(u"not a key")));
}

INSTANTIATE_TEST_SUITE_P(LocalesStrengthsAndEncodings, FenceSearch,
                         ::testing::Values(FenceCase{"Default", "en_US", -1, nullptr, false},
                                           FenceCase{"SwedishSecondarySwapped", "sv", UCOL_SECONDARY, nullptr, true},
                                           FenceCase{"GermanPrimaryLatin1", "de", UCOL_PRIMARY, "ISO-8859-1", false},
                                           FenceCase{"IdenticalUtf8", "en_US", UCOL_IDENTICAL, "UTF-8", false},
                                           FenceCase{"UniqueSwedish", "sv", -1, nullptr, false, true},
                                           FenceCase{"ByWords", "en_US", -1, nullptr, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An index thrown out and made again under another locale orders its keys by the new one:
// nothing of the pages it had before guides its searches.
TEST(FenceSearch, ARefilledIndexFollowsTheNewLocale) {
    StringIndexPlace ix("en_US", false);
    std::vector<std::u16string> texts;
    for (u32 n = 0; n < 3000; ++n) texts.push_back((n % 2 ? u"ä " : u"z ") + Number(n));
    for (u32 n = 0; n < texts.size(); ++n) ix.Insert(texts[n], n + 1);
    ASSERT_GT(ix.index->get_LeafPageCount(), 10u);
    ix.index->ThrowOut();
    ix.settings->put_LocaleName("sv");
    ix.index->Create();
    for (u32 n = 0; n < texts.size(); ++n) ix.index->Insert(&ix.Text(texts[n]), n + 1);
    std::map<RecID, std::u16string> model;
    for (u32 n = 0; n < texts.size(); ++n) model[n + 1] = texts[n];
    const I_Collator* collator = ix.settings->get_Collator();
    ExpectOrder(*ix.index, GroupsOf(model, collator), collator);
    // In Swedish "ä" sorts after "z".
    EXPECT_EQ(KeysOf(*ix.index).front().first, u"z 0");
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// A fence stays with its page while pages come and go before it; a page that comes takes a
// fence that knows nothing, also where it reuses the place of one that went.
TEST(SortKeyFences, KeepEachFenceWithItsPage) {
    SortKeyFences fences;
    fences.Reset(3);
    for (u32 p = 1; p <= 3; ++p) fences[p].physical = 10 * p;
    fences.OnPageAdded(2);  // 10, new, 20, 30
    fences.OnPageFreed(4);  // 10, new, 20
    fences[2].physical = 40;
    fences.OnPageFreed(1);  // 40, 20
    fences.OnPageAdded(3);  // 40, 20, new in the place of 10
    std::vector<u32> physicals;
    for (u32 p = 1; p <= 3; ++p) physicals.push_back(fences[p].physical);
    EXPECT_EQ(physicals, (std::vector<u32>{40, 20, 0}));
    // Out of step with the page count: nothing is known.
    fences.Follow(4);
    EXPECT_EQ(fences[1].physical, 0u);
}

// The collation of the field changes in place, the index kept: its searches judge by the new
// strength, also where the fences taken before would have led elsewhere.
TEST(FenceSearch, FollowsAChangeOfStrengthInPlace) {
    StringIndexPlace ix("en_US", false);
    for (u32 n = 0; n < 3000; ++n) ix.Insert(u"item " + Number(n), n + 1);
    ASSERT_GT(ix.index->get_LeafPageCount(), 10u);
    EXPECT_FALSE(ix.index->Contains(ix.Text(u"ITEM 1234")));
    ix.settings->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    // In no order, so that no search starts from the page next to the one it needs.
    std::vector<u32> probes(3000);
    for (u32 n = 0; n < probes.size(); ++n) probes[n] = n;
    std::shuffle(probes.begin(), probes.end(), std::mt19937(5));
    for (const u32 n : probes) {
        u32 count = 0;
        ASSERT_TRUE(ix.index->Contains(ix.Text(u"ITEM " + Number(n)), &count)) << n;
        EXPECT_EQ(count, 1u);
    }
}

}  // namespace
}  // namespace kor::test
