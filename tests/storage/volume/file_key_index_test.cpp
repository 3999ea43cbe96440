#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "storage/volume/file_key_index.h"

namespace kor::test {
namespace {

// The index answers as a plain map through inserts, changes and removals, also while it grows,
// with keys that crowd a few slots and removals that leave holes inside runs of probes.
TEST(FileKeyIndex, AnswersAsAMapThroughInsertsChangesAndRemovals) {
    std::mt19937_64 random(3);
    for (const u64 spread : {u64(40), u64(1) << 40, ~u64(0)}) {
        FileKeyIndex index;
        std::unordered_map<u64, u32> model;
        auto key = [&] { return random() % spread + 1; };
        for (u32 step = 0; step < 20000; ++step) {
            const u64 k = key();
            switch (random() % 4) {
                case 0:
                case 1: {
                    u32& held = index.Insert(k, step);
                    const auto [it, added] = model.try_emplace(k, step);
                    ASSERT_EQ(held, it->second);
                    if (random() % 3 == 0) held = it->second = step + 7;
                    break;
                }
                case 2:
                    index.Erase(k);
                    model.erase(k);
                    break;
                default: {
                    const auto it = model.find(k);
                    ASSERT_EQ(index.Find(k), it == model.end() ? FileKeyIndex::kNone : it->second) << k;
                }
            }
            ASSERT_EQ(index.get_Count(), model.size());
        }
        for (const auto& [k, i] : model) ASSERT_EQ(index.Find(k), i) << k;
        EXPECT_EQ(index.Find(0), FileKeyIndex::kNone);
        index.Clear();
        EXPECT_EQ(index.Find(model.empty() ? 1 : model.begin()->first), FileKeyIndex::kNone);
    }
}

}  // namespace
}  // namespace kor::test
