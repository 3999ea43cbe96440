/*
 * Drives a string index and a std::map of RecIDs to texts through the same random inserts and
 * removes and demands the same answers from both. A test fills the index from pool, takes collator
 * from the index's settings and calls Check, which works out the expected results from the map
 * with that collator. Check runs again after Reopen, when the index has to work from its stored
 * pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "index/string/string_fixture.h"
#include "index/support/index_fixture.h"
#include "kor/text.h"
#include "kshared/text/unicode_routines.h"

namespace kor::test {
namespace {

struct ModelCase {
    const char* locale;
    bool swapped;
};

// Both tests keep their RecIDs at or below this, and Check passes it to the finds whose results go
// through Bits.
constexpr RecID kMaxRecID = 5000;

// Texts with accents, letter-case twins, an empty text, and long texts past what a key holds
// that share their first few hundred characters.
std::vector<std::u16string> TextPool() {
    const std::vector<std::u16string> words = {u"apple",    u"Apple", u"äpple",  u"zebra", u"ärlig", u"öga",
                                               u"ångström", u"alpha", u"émile",  u"eagle", u"ole",   u"olé",
                                               u"z",        u"å",     u"Zürich", u"ab"};
    std::vector<std::u16string> pool = words;
    pool.push_back(u"");
    for (size_t i = 0; i + 1 < words.size(); i += 3) pool.push_back(words[i] + u" " + words[i + 1]);
    std::u16string base;
    while (base.size() < 300) base += u"ärlig öga ";
    // The repeated part has ten characters, so base holds exactly 300 and the tails lie past a
    // key's end: these five texts share one key, and only their whole texts order them.
    for (const char16_t* tail : {u"alpha", u"beta", u"zeta", u"äpple", u""}) pool.push_back(base + tail);
    pool.push_back(base.substr(0, 126));  // exactly a key's length, a prefix of the long ones
    pool.push_back(std::u16string(130, u'x') + u"end");
    pool.push_back(std::u16string(126, u'x') + u"\U0001F600" + u"x");  // a pair across the key's end
    return pool;
}

class StringIndexModel : public ::testing::TestWithParam<ModelCase> {
protected:
    // Zero means equal to the collator even where the spelling differs, so expectations go through
    // this and not through ==.
    int Collate(const std::u16string& a, const std::u16string& b) const {
        return pku_strcoll_uu(a.data(), static_cast<i32>(a.size()), b.data(), static_cast<i32>(b.size()), collator);
    }
    // Walks the map in RecID order, so the result is ascending, which the comparisons with the
    // sorted list and with the vectors from Bits rely on.
    std::vector<RecID> Where(const std::map<RecID, std::u16string>& model, auto test) const {
        std::vector<RecID> out;
        for (const auto& [r, text] : model)
            if (test(text)) out.push_back(r);
        return out;
    }

    // The ASSERT macros leave only this method, so a caller that goes on afterwards must look at
    // HasFatalFailure first.
    void Check(StringIndexPlace& ix, const std::map<RecID, std::u16string>& model, std::mt19937& rng) {
        I_Index& index = *ix.index;
        ASSERT_EQ(index.get_RecordCount(), model.size());
        ASSERT_TRUE(index.Diagnose(nullptr, 0));

        // Keys ascend and together hold every record once; within a key, records come in the
        // order of their whole texts.
        const auto keys = KeysOf(index);
        std::vector<RecID> all;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i > 0) {
                ASSERT_LT(Collate(keys[i - 1].first, keys[i].first), 0) << i;
            }
            const std::vector<RecID>& ids = keys[i].second;
            for (size_t j = 1; j < ids.size(); ++j) {
                const int order = Collate(model.at(ids[j - 1]), model.at(ids[j]));
                // Texts that collate equal fall back to ascending RecIDs, so a record has just one
                // right place under its key.
                ASSERT_TRUE(order < 0 || (order == 0 && ids[j - 1] < ids[j])) << i << " " << j;
            }
            all.insert(all.end(), ids.begin(), ids.end());
        }
        std::sort(all.begin(), all.end());
        // A record under two keys would appear twice here and a lost one not at all; either breaks
        // the comparison.
        ASSERT_EQ(all, Where(model, [](const auto&) { return true; }));

        for (const std::u16string& text : pool) {
            const auto expected = Where(model, [&](const auto& t) { return Collate(t, text) == 0; });
            u32 count = 0;
            ASSERT_EQ(index.Contains(ix.Text(text), &count), !expected.empty());
            ASSERT_EQ(count, expected.size());
            ASSERT_EQ(Bits(index.FindEqual(ix.Text(text), kMaxRecID).get()), expected);
        }
        for (const std::u16string prefix : {u"a", u"ä", u"öga", u"ärlig öga ärlig", u"x", u""}) {
            const auto expected = Where(model, [&](const auto& t) {
                return ku_strStartsWith(t.data(), static_cast<i32>(t.size()), prefix.data(),
                                        static_cast<i32>(prefix.size()), collator);
            });
            ASSERT_EQ(Bits(index.FindStartsWith(ix.Text(prefix), kMaxRecID).get()), expected);
        }
        // In the default pool "zeta" and "xend" occur only past a key's end, so finding them takes
        // the whole texts, while "le" ends short ones such as "eagle".
        for (const std::u16string part : {u"zeta", u"le", u"xend"}) {
            const auto ends = Where(model, [&](const auto& t) {
                return ku_strEndsWith(t.data(), static_cast<i32>(t.size()), part.data(), static_cast<i32>(part.size()),
                                      collator);
            });
            ASSERT_EQ(Bits(index.FindEndsWith(ix.Text(part), kMaxRecID).get()), ends);
            const auto contains = Where(model, [&](const auto& t) {
                return ku_strContains(t.data(), static_cast<i32>(t.size()), part.data(), static_cast<i32>(part.size()),
                                      collator) != nullptr;
            });
            ASSERT_EQ(Bits(index.FindContains(ix.Text(part), kMaxRecID).get()), contains);
        }
        // Ranges between short texts; within a range, records come in the order of their texts.
        const std::vector<std::u16string> bounds = {u"a", u"alpha", u"b", u"e", u"öga", u"z", u"zz", u"ä"};
        for (int n = 0; n < 20; ++n) {
            std::u16string a = bounds[rng() % bounds.size()], b = bounds[rng() % bounds.size()];
            // Judged by the collator, as the lower bound depends on the locale: for "ä" and "z"
            // en_US keeps the order, while sv sorts "ä" after "z" and swaps.
            if (Collate(a, b) > 0) std::swap(a, b);
            const bool aIn = rng() % 2 == 0, bIn = rng() % 2 == 0;
            std::vector<std::pair<std::u16string, RecID>> inRange;
            for (const auto& [r, t] : model) {
                const int ca = Collate(t, a), cb = Collate(t, b);
                // With a and b equal, a record is in range only if both ends are included; one
                // open end makes the range empty.
                if ((ca > 0 || (aIn && ca == 0)) && (cb < 0 || (bIn && cb == 0))) inRange.emplace_back(t, r);
            }
            // inRange was filled in RecID order, and the stable sort keeps that order among equal
            // texts, as the index does within a key.
            std::stable_sort(inRange.begin(), inRange.end(),
                             [&](const auto& x, const auto& y) { return Collate(x.first, y.first) < 0; });
            std::vector<RecID> expected;
            for (const auto& item : inRange) expected.push_back(item.second);
            const Range range(aIn, ix.Text(a).Clone(true), ix.Text(b).Clone(true), bIn);
            ASSERT_EQ(Items(index.FindRangeAsArraySet(range).get()), expected);
        }
    }

    std::vector<std::u16string> pool = TextPool();
    // Null until a test takes it from its index's settings, which must come before the first
    // Check.
    const I_Collator* collator = nullptr;
};

TEST_P(StringIndexModel, AgreesWithACollatedModelThroughRandomInsertsAndRemoves) {
    const ModelCase& c = GetParam();
    StringIndexPlace ix(c.locale, c.swapped);
    collator = ix.settings->get_Collator();
    std::mt19937 rng(77);
    std::uniform_int_distribution<RecID> recOf(1, kMaxRecID);
    std::map<RecID, std::u16string> model;
    for (u32 op = 0; op < 6000; ++op) {
        if (model.empty() || rng() % 100 < 60) {
            const RecID r = recOf(rng);
            if (model.count(r) != 0) continue;
            const std::u16string& text = pool[rng() % pool.size()];
            ix.Insert(text, r);
            model[r] = text;
        } else {
            auto victim = model.begin();
            std::advance(victim, static_cast<long>(rng() % model.size()));
            ix.Remove(victim->first);
            model.erase(victim);
        }
        if (op % 2000 == 1999) {
            Check(ix, model, rng);
            if (HasFatalFailure()) return;
        }
    }
    ix.Reopen();
    Check(ix, model, rng);
    if (HasFatalFailure()) return;
    // Emptied, the index gives its pages back.
    while (!model.empty()) {
        ix.Remove(model.begin()->first);
        model.erase(model.begin());
    }
    EXPECT_EQ(ix.index->get_KeyCount(), 0u);
    EXPECT_EQ(ix.index->get_LeafPageCount(), 0u);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// Texts that come in collated order mostly go to the page the text before went to, whose
// entries are then known without walking them again; removes between them change the page.
TEST_P(StringIndexModel, AgreesWithACollatedModelWhenTextsComeInOrder) {
    const ModelCase& c = GetParam();
    StringIndexPlace ix(c.locale, c.swapped);
    collator = ix.settings->get_Collator();
    pool.clear();
    for (u32 i = 0; i < 400; ++i) {
        // Five digits throughout, from 10000 to 12793, make the order of the texts the order of
        // the numbers, so the pool ascends.
        const std::string text = "item " + std::to_string(10000 + i * 7) + (i % 3 == 0 ? " ärlig" : "");
        pool.emplace_back(text.begin(), text.end());
    }
    std::mt19937 rng(5);
    std::map<RecID, std::u16string> model;
    RecID next = 0;
    // A round uses up at most one RecID, so 4000 rounds stay under kMaxRecID; the second condition
    // keeps the limit if the count is raised.
    for (u32 op = 0; op < 4000 && next < kMaxRecID; ++op) {
        if (model.empty() || rng() % 100 < 80) {
            const RecID r = ++next;
            // Record 401 gets the first text again, so later passes add records to keys made
            // before.
            const std::u16string& text = pool[(r - 1) % pool.size()];
            ix.Insert(text, r);
            model[r] = text;
        } else {
            // The highest RecID in the model is the latest insert still standing, so about half of
            // the removes hit close to where the inserts are working; the others take a random
            // record.
            auto victim = std::prev(model.end());
            if (rng() % 2 == 0) victim = std::next(model.begin(), static_cast<long>(rng() % model.size()));
            ix.Remove(victim->first);
            model.erase(victim);
        }
    }
    Check(ix, model, rng);
    if (HasFatalFailure()) return;
    ix.Reopen();
    Check(ix, model, rng);
}

INSTANTIATE_TEST_SUITE_P(LocalesAndByteOrders, StringIndexModel,
                         ::testing::Values(ModelCase{"en_US", false}, ModelCase{"sv", false}, ModelCase{"en_US", true},
                                           ModelCase{"sv", true}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in such a
                             // name and wants it unique, so both parts go in, as in en_US_Swapped.
                             return std::string(info.param.locale) + (info.param.swapped ? "_Swapped" : "_Native");
                         });

}  // namespace
}  // namespace kor::test
