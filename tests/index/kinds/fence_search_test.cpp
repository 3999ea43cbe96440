#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

// The first key on logical page `logical`, read through a view of its own.
i32 FirstKeyOf(IndexPlace& ix, u32 logical) {
    std::unique_ptr<IndexPageView> view = ix.Imp().get_Store().CreateView();
    if (!view->Load(logical)) return 0;
    i32 key;
    std::memcpy(&key, view->get_Data() + Index_NotUnique_Page::kHeaderSize, sizeof key);
    return key;
}

// Every key 10, 20, ... 10 × n appended in ascending order, the key k with RecID k / 10; answers
// them as a model.
std::map<i64, RecID> AppendKeys(IndexPlace& ix, u32 n) {
    std::map<i64, RecID> keys;
    for (u32 k = 1; k <= n; ++k) {
        ix.index->Insert(&ix.Value(10 * k), k);
        keys[10 * k] = k;
    }
    return keys;
}

// Each key of the map is found with exactly its RecID. The keys are asked in a shuffled order:
// a search that starts from the page of the key before would step to the next page without
// asking the pages beyond it.
void ExpectEveryKeyFound(IndexPlace& ix, const std::map<i64, RecID>& keys) {
    std::vector<std::pair<i64, RecID>> order(keys.begin(), keys.end());
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (const auto& [key, recID] : order) {
        ASSERT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(key)).get()), std::vector<RecID>{recID}) << key;
    }
}

// A not-unique page of 4-byte keys, each with one RecID, takes (4096 - 4) / 12 = 341 keys, and
// keys appended in ascending order fill one page after the other. So leaf page 2 holds 10 ..
// 3410, page 3 holds 3420 .. 6820, and so on.
constexpr u32 kKeysPerPage = 341;

TEST(FenceSearch, FindsKeysAfterTheFirstKeyOfAPageChangesAndPagesComeAndGo) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    const u32 n = 5 * kKeysPerPage;
    std::map<i64, RecID> keys = AppendKeys(ix, n);
    // Every page is searched once, so that its first key is known.
    ExpectEveryKeyFound(ix, keys);
    ASSERT_EQ(FirstKeyOf(ix, 3), 3420);

    // From page 2, a key after all of it goes to the front of page 3, which is full: page 3 is
    // split and keeps the new key with the first 171 of its keys; the pages after it move up.
    ASSERT_TRUE(ix.index->Contains(ix.Value(100)));
    ix.index->Insert(&ix.Value(3415), 9000);
    keys[3415] = 9000;
    ASSERT_EQ(FirstKeyOf(ix, 3), 3415);
    ASSERT_EQ(FirstKeyOf(ix, 4), 3420 + 171 * 10);
    ASSERT_TRUE(ix.index->Contains(ix.Value(10 * n)));
    ExpectEveryKeyFound(ix, keys);

    // Emptying page 2 frees it and every later page moves down one number.
    for (u32 k = 1; k <= kKeysPerPage; ++k) {
        ix.index->Remove(&ix.Value(10 * k), k);
        keys.erase(10 * k);
    }
    ASSERT_EQ(FirstKeyOf(ix, 2), 3415);
    ExpectEveryKeyFound(ix, keys);
    for (const i64 missing : std::vector<i64>{0, 10, 3410, 3416, 10 * i64{n} + 10})
        EXPECT_FALSE(ix.index->Contains(ix.Value(missing))) << missing;
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));

    ix.Reopen();
    ExpectEveryKeyFound(ix, keys);
}

TEST(FenceSearch, FindsAValueWhosePageBecameABigChain) {
    IndexPlace ix(EIndexKind::kNotUnique, kTypeLong, false);
    const u32 n = 3 * kKeysPerPage;
    std::map<i64, RecID> keys = AppendKeys(ix, n);
    ExpectEveryKeyFound(ix, keys);

    // 5000 more RecIDs of the first key of page 3 make it a chain of pages of its own.
    const i64 chained = 3420;
    for (RecID r = 10000; r < 15000; ++r) ix.index->Insert(&ix.Value(chained), r);
    u32 count = 0;
    ASSERT_TRUE(ix.index->Contains(ix.Value(chained), &count));
    EXPECT_EQ(count, 5001u);
    keys.erase(chained);
    ExpectEveryKeyFound(ix, keys);
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

// The search that starts from a guess finds the same place as a binary search, for every
// place, from every guess, also one beyond the range; a guess next to the place costs a few
// probes, a wrong one not much more than a binary search.
TEST(SearchFromGuess, FindsTheFirstEntryNotBeforeTheKeyFromAnyGuess) {
    for (u32 n = 0; n <= 40; ++n) {
        u32 depth = 0;
        while ((1u << depth) <= n) ++depth;
        for (u32 place = 0; place <= n; ++place) {
            for (u32 guess = 0; guess <= n + 1; ++guess) {
                u32 probes = 0;
                const u32 found = SearchFromGuess(n, guess, [&](u32 i) {
                    EXPECT_LT(i, n);
                    ++probes;
                    return i < place;
                });
                ASSERT_EQ(found, place) << "n " << n << " guess " << guess;
                const u32 off = guess > place ? guess - place : place - guess;
                if (off <= 1) {
                    EXPECT_LE(probes, 4u) << "n " << n << " place " << place << " guess " << guess;
                }
                EXPECT_LE(probes, 2 * depth + 1) << "n " << n << " place " << place << " guess " << guess;
            }
        }
    }
}

struct GuessCase {
    const char* name;
    VALUE_TYPE type;
    bool swapped;
    i64 (*keyOf)(i64 x);
    i64 lowX;
    i64 highX;
};

class GuessedLookups : public ::testing::TestWithParam<GuessCase> {};

// Keys far from evenly spread, many of them repeated, so that guesses between the first keys of
// a page and the next miss by many entries: every key finds all its RecIDs, and the keys next
// to them that are not there find none, through the pages a guess reads and through those it
// does not. Files of the other byte order keep their fences in it.
TEST_P(GuessedLookups, FindWhatAModelHolds) {
    const GuessCase& c = GetParam();
    IndexPlace ix(EIndexKind::kNotUnique, c.type, c.swapped);
    std::mt19937 rng(11);
    std::uniform_int_distribution<i64> xOf(c.lowX, c.highX);
    std::map<i64, std::vector<RecID>> model;
    for (RecID r = 1; r <= 6000; ++r) {
        const i64 key = c.keyOf(xOf(rng));
        ix.index->Insert(&ix.Value(key), r);
        model[key].push_back(r);
    }
    ASSERT_GT(ix.Imp().get_LeafPageCount(), 5u);
    // Twice: the first pass learns the fences, the second searches by them.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<i64> probes;
        for (const auto& entry : model) {
            probes.push_back(entry.first);
            for (const i64 near : {entry.first - 1, entry.first + 1})
                if (model.count(near) == 0) probes.push_back(near);
        }
        std::shuffle(probes.begin(), probes.end(), std::mt19937(pass));
        for (const i64 key : probes) {
            const auto it = model.find(key);
            const std::vector<RecID> expected = it != model.end() ? it->second : std::vector<RecID>{};
            ASSERT_EQ(Items(ix.index->FindEqualAsArraySet(ix.Value(key)).get()), expected) << key;
            const smart_ptr<BitSet> bits = ix.index->FindEqual(ix.Value(key), 6001);
            ASSERT_EQ(bits ? bits->get_Count() : 0u, expected.size()) << key;
        }
        // Every leaf page was read once: the second pass steps over all of them by their fences.
        const IndexPageFences* fences = ix.Imp().get_Store().get_Fences();
        ASSERT_TRUE(fences != nullptr && fences->get_AllKnownFrom(ix.Imp().get_FirstLeafPage()));
    }
    EXPECT_TRUE(ix.index->Diagnose(nullptr, 0));
}

const GuessCase kGuessCases[] = {
    {"LongSquares", kTypeLong, false, [](i64 x) { return x * (x < 0 ? -x : x); }, -20000, 20000},
    {"LLongCubesOtherOrder", kTypeLLong, true, [](i64 x) { return x * x * x; }, -20000, 20000},
    {"UShortSquares", kTypeUShort, false, [](i64 x) { return x * x; }, 0, 255},
};

INSTANTIATE_TEST_SUITE_P(Keys, GuessedLookups, ::testing::ValuesIn(kGuessCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LockstepCase {
    const char* name;
    EIndexKind kind;
    i64 lowKey;
    i64 highKey;
};

class FenceLockstep : public ::testing::TestWithParam<LockstepCase> {};

// The same inserts, removes and look-ups on an index over a page file, whose store keeps the
// first key of each page, and on one over a store that keeps none and so loads every page it
// searches: both find what a model holds and make the same pages, byte for byte, with the same
// marks.
TEST_P(FenceLockstep, MakesTheSamePagesAsASearchThatLoadsEveryPage) {
    const LockstepCase& c = GetParam();
    IndexPlace fenced(c.kind, kTypeLong, false, Place::kPageFile);
    IndexPlace plain(c.kind, kTypeLong, false, Place::kRam);
    ASSERT_NE(fenced.Imp().get_Store().get_Fences(), nullptr);
    ASSERT_EQ(plain.Imp().get_Store().get_Fences(), nullptr);
    std::mt19937 rng(99);
    std::uniform_int_distribution<i64> keyOf(c.lowKey, c.highKey);
    std::map<RecID, i64> valueOf;
    std::map<i64, u32> countOf;
    RecID next = 1;
    for (int op = 0; op < 30000; ++op) {
        if (valueOf.empty() || rng() % 100 < 70) {
            const i64 k = keyOf(rng);
            if (c.kind == EIndexKind::kUnique && countOf.count(k) != 0) continue;
            fenced.index->Insert(&fenced.Value(k), next);
            plain.index->Insert(&plain.Value(k), next);
            ++countOf[k];
            valueOf[next++] = k;
        } else {
            auto victim = valueOf.lower_bound(1 + rng() % (next - 1));
            if (victim == valueOf.end()) victim = valueOf.begin();
            fenced.index->Remove(&fenced.Value(victim->second), victim->first);
            plain.index->Remove(&plain.Value(victim->second), victim->first);
            if (--countOf[victim->second] == 0) countOf.erase(victim->second);
            valueOf.erase(victim);
        }
        // A look-up leaves the work page elsewhere, where the next change starts its search.
        const i64 probe = keyOf(rng);
        u32 a = 0, b = 0;
        ASSERT_EQ(fenced.index->Contains(fenced.Value(probe), &a), plain.index->Contains(plain.Value(probe), &b));
        ASSERT_EQ(a, b) << probe;
        ASSERT_EQ(a, countOf.count(probe) != 0 ? countOf[probe] : 0u) << probe;
    }
    IndexPageStore& fencedStore = fenced.Imp().get_Store();
    IndexPageStore& plainStore = plain.Imp().get_Store();
    const u32 pages = fencedStore.get_DataPageCount();
    ASSERT_EQ(pages, plainStore.get_DataPageCount());
    ASSERT_GT(pages, 10u);
    std::unique_ptr<IndexPageView> left = fencedStore.CreateView();
    std::unique_ptr<IndexPageView> right = plainStore.CreateView();
    for (u32 p = 1; p <= pages; ++p) {
        ASSERT_EQ(fencedStore.get_Marks(p), plainStore.get_Marks(p)) << p;
        ASSERT_TRUE(left->Load(p) && right->Load(p));
        ASSERT_EQ(std::memcmp(left->get_Data(), right->get_Data(), IndexPageStore::kPageSize), 0) << p;
    }
}

const LockstepCase kLockstepCases[] = {
    {"MostlyDistinct", EIndexKind::kNotUnique, -30000, 30000},
    {"ManyRepeats", EIndexKind::kNotUnique, -300, 300},
    {"Chains", EIndexKind::kNotUnique, 0, 2},
    {"Unique", EIndexKind::kUnique, -30000, 30000},
};

INSTANTIATE_TEST_SUITE_P(Keys, FenceLockstep, ::testing::ValuesIn(kLockstepCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kor::test
