#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "database/schema/sys_item_rows.h"

namespace kor::test {
namespace {

// Parent -> its (description, row) pairs.
using Model = std::map<RecID, std::set<std::pair<RecID, RecID>>>;

std::set<std::pair<RecID, RecID>> ChildrenOf(const SysItemRows& rows, RecID parent) {
    std::set<std::pair<RecID, RecID>> children;
    rows.ForEachChild(parent, [&](const SysItemRows::Child& child) {
        EXPECT_TRUE(children.emplace(child.description, child.row).second) << "row " << child.row << " twice";
    });
    return children;
}

void ExpectSame(const SysItemRows& rows, const Model& model, RecID parents) {
    size_t count = 0;
    for (RecID parent = 0; parent <= parents; ++parent) {
        const auto found = model.find(parent);
        const std::set<std::pair<RecID, RecID>> expected = found == model.end() ? decltype(expected){} : found->second;
        ASSERT_EQ(ChildrenOf(rows, parent), expected) << "under parent " << parent;
        count += expected.size();
    }
    ASSERT_EQ(rows.get_Count(), count);
    size_t visited = 0;
    rows.ForEach([&](RecID parent, const SysItemRows::Child& child) {
        ++visited;
        EXPECT_TRUE(model.contains(parent) && model.at(parent).contains({child.description, child.row}));
    });
    ASSERT_EQ(visited, count);
}

// The index built from the rows at open, with rows added and deleted after, must answer as a
// plain map of each parent's rows: also for parents past the last row of the build, for
// parents without rows and for deletions of rows that are not there.
TEST(SysItemRows, AnswersAsAMapOfEachParentsRowsThroughAddsAndDeletes) {
    std::mt19937 random(29);
    constexpr RecID kLast = 400, kParents = kLast + 50;
    for (int round = 0; round < 4; ++round) {
        Model model;
        std::vector<SysItemRows::Entry> entries;
        for (RecID row = 1; row <= kLast; ++row) {
            if (random() % 5 == 0) continue;  // a deleted record
            // Mostly the rows of one parent follow each other; some point past the end.
            const RecID parent = random() % 10 == 0 ? RecID(random() % kParents) : row / 16;
            const RecID description = RecID(random() % 6);
            entries.push_back({parent, {description, row}});
            model[parent].emplace(description, row);
        }
        SysItemRows rows;
        rows.Build(entries, kLast);
        ExpectSame(rows, model, kParents);
        RecID next = kLast + 1;
        for (int step = 0; step < 600; ++step) {
            if (random() % 2 == 0) {
                const RecID parent = RecID(random() % kParents), description = RecID(random() % 6);
                rows.Add(parent, description, next);
                model[parent].emplace(description, next++);
            } else {
                const RecID parent = RecID(random() % kParents), row = RecID(random() % next);
                rows.Remove(parent, row);
                auto& children = model[parent];
                for (auto child = children.begin(); child != children.end(); ++child)
                    if (child->second == row) {
                        children.erase(child);
                        break;
                    }
                if (children.empty()) model.erase(parent);
            }
            if (step % 100 == 0) ExpectSame(rows, model, kParents);
        }
        ExpectSame(rows, model, kParents);
    }
}

}  // namespace
}  // namespace kor::test
