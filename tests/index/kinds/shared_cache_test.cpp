/*
 * Runs sixty indexes against one small shared cache and compares each with a std::multimap model
 * after adding, after removing and after reopening. SharedCacheIndexes owns the cache, the files,
 * one key value per index and the index objects. Each new record goes to all the indexes in turn,
 * so that indexes which kept pages between operations would soon leave none for the others.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

using Model = std::multimap<i64, RecID>;

// Many indexes, each in a file of its own, all on one cache with far fewer pages than there
// are indexes: an index between two operations holds no page of the cache.
struct SharedCacheIndexes {
    static constexpr u32 kCachePages = 12;

    SharedCacheIndexes(EIndexKind kind, u32 count) : kind(kind), cache((kCachePages - 1) * kPageSize, kPageSize, 1) {
        for (u32 i = 0; i < count; ++i) {
            files.push_back(new File_RAM());
            // The pointer is not kept here: Reopen gets the aspect back from the file through
            // GetCachedAspect.
            new File_Aspect_Cached(files.back().get(), &cache);
            keys.push_back(internal::CreateValue(kTypeLong));
        }
        Make();
        for (auto& index : indexes) index->Create();
    }
    ~SharedCacheIndexes() { indexes.clear(); }

    void Make() {
        indexes.clear();
        for (u32 i = 0; i < files.size(); ++i)
            indexes.push_back(CreateIndex(kind, *keys[i], files[i].get(), String("index_1")));
    }
    // Closes every index, lets the cache forget their pages and opens them again.
    void Reopen() {
        // Close has to come before ReleasePages, so that the indexes are done with their pages
        // when the cache forgets them.
        for (auto& index : indexes) index->Close();
        for (auto& file : files) cache.ReleasePages(GetCachedAspect(file.get()), true);
        Make();
        for (auto& index : indexes) index->Open();
    }
    // Each index has one value object, so a second call for the same i overwrites what the first
    // one returned.
    I_Value& Value(u32 i, i64 v) {
        keys[i]->put_LLong(v);
        return *keys[i];
    }

    EIndexKind kind;
    // Declared ahead of the files, so it is destroyed after them: their aspects were given its
    // address.
    Cache cache;
    std::vector<smart_ptr<I_File>> files;
    std::vector<smart_ptr<I_Value>> keys;
    std::vector<smart_ptr<I_Index>> indexes;
};

std::vector<RecID> ModelEqual(const Model& model, i64 key) {
    std::vector<RecID> out;
    for (auto [it, end] = model.equal_range(key); it != end; ++it) out.push_back(it->second);
    std::sort(out.begin(), out.end());
    return out;
}

class IndexesOnASmallCache : public testing::TestWithParam<EIndexKind> {};

TEST_P(IndexesOnASmallCache, AddFindAndRemoveAcrossMoreIndexesThanCachePages) {
    constexpr u32 kIndexes = 5 * SharedCacheIndexes::kCachePages;
    SharedCacheIndexes place(GetParam(), kIndexes);
    const bool unique = GetParam() == EIndexKind::kUnique;
    std::vector<Model> models(kIndexes);
    std::mt19937 random(4242);
    RecID next = 1;
    // Enough entries that each index grows to several leaf pages.
    for (u32 round = 0; round < 1200; ++round) {
        for (u32 i = 0; i < kIndexes; ++i) {
            // next runs to 1200 here, so next * 7 stays below 10007 and no unique key repeats; the
            // non-unique keys average 4 records each.
            const i64 key = unique ? i64(next) * 7 % 10007 : i64(random() % 300);
            place.indexes[i]->Insert(&place.Value(i, key), next);
            models[i].emplace(key, next);
        }
        ++next;
    }
    auto check = [&] {
        for (u32 i = 0; i < kIndexes; ++i) {
            ASSERT_EQ(place.indexes[i]->get_RecordCount(), models[i].size()) << i;
            // In the unique case 7 and 1001 are held, by records 1 and 143, and the rest are
            // misses; in the other case 1001 lies beyond the keys.
            for (i64 key : {i64(0), i64(7), i64(151), i64(299), i64(1001)}) {
                const smart_ptr<BitSet> found = place.indexes[i]->FindEqual(place.Value(i, key), next);
                ASSERT_EQ(Bits(found.get()), ModelEqual(models[i], key)) << "index " << i << " key " << key;
            }
        }
    };
    check();
    for (u32 i = 0; i < kIndexes; ++i) {
        for (auto it = models[i].begin(); it != models[i].end();) {
            if (it->second % 3 == 0) {
                place.indexes[i]->Remove(&place.Value(i, it->first), it->second);
                // erase gives the next entry, so this branch must not step on as the other one
                // does.
                it = models[i].erase(it);
            } else {
                ++it;
            }
        }
    }
    check();
    place.Reopen();
    check();
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexesOnASmallCache, testing::Values(EIndexKind::kNotUnique, EIndexKind::kUnique),
                         [](const auto& info) { return info.param == EIndexKind::kUnique ? "Unique" : "NotUnique"; });

}  // namespace
}  // namespace kor::test
