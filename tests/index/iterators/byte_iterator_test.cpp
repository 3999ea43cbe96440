#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

using Entry = std::pair<u32, RecID>;  // byte value, RecID

// A byte index against a plain model: the entries in key order, RecIDs ascending in a key.
struct ByteModel {
    explicit ByteModel(bool swapped) : ix(EIndexKind::kByte, kTypeByte, swapped) {}

    void Insert(u32 b, RecID r) {
        ix.index->Insert(&ix.Value(b), r);
        model.emplace(b, r);
    }
    void Remove(std::multimap<u32, RecID>::iterator at) {
        ix.index->Remove(&ix.Value(at->first), at->second);
        model.erase(at);
    }
    std::vector<Entry> Expected() const {
        std::vector<Entry> out;
        for (const auto& [b, r] : model) out.emplace_back(b, r);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Every way of walking the index visits each record once, in key order, and raises the
    // key-ended flag exactly where the byte value changes.
    void Check() {
        const std::vector<Entry> expected = Expected();
        smart_ptr<I_IndexIterator> it = ix.index->CreateIterator();
        smart_ptr<I_Value> v = it->CreateValue();
        auto here = [&](RecID r) {
            it->GetValue(*v);
            return Entry(v->get_Byte(), r);
        };

        std::vector<Entry> forward;
        std::vector<bool> forwardEnds;
        bool ended = false;
        for (RecID r = it->First(); r != 0; r = it->NextRecID(&ended)) {
            forward.push_back(here(r));
            forwardEnds.push_back(ended);
            ASSERT_EQ(it->get_RecIDCount(), model.count(forward.back().first));
        }
        ASSERT_EQ(forward, expected);
        for (size_t i = 1; i < forward.size(); ++i)
            ASSERT_EQ(forwardEnds[i], forward[i].first != forward[i - 1].first) << "at " << i;

        std::vector<Entry> backward;
        if (!expected.empty()) {
            ASSERT_TRUE(it->MoveToPage(ix.Imp().get_DataPageCount(), false));
            for (RecID r = it->get_RecID(); r != 0; r = it->PreviousRecID()) backward.push_back(here(r));
        }
        ASSERT_EQ(backward, std::vector<Entry>(expected.rbegin(), expected.rend()));

        // By keys: the first record of each value, and a seek to each value from the start.
        std::vector<Entry> firsts;
        for (size_t i = 0; i < expected.size(); ++i)
            if (i == 0 || expected[i].first != expected[i - 1].first) firsts.push_back(expected[i]);
        std::vector<Entry> byKeys;
        for (RecID r = it->First(); r != 0; r = it->NextKey()) byKeys.push_back(here(r));
        ASSERT_EQ(byKeys, firsts);
        for (const Entry& first : firsts) {
            it->First();
            ASSERT_EQ(it->SeekValue(ix.Value(first.first)), first.second) << "value " << first.first;
        }
        ASSERT_TRUE(ix.index->Diagnose(nullptr, 0));
    }

    IndexPlace ix;
    std::multimap<u32, RecID> model;
};

// Random inserts and removes, over all 256 values and over a few values with runs of many
// pages; whole values are emptied now and then so that runs disappear and come back.
TEST(ByteIterator, WalksEveryRecordOnceInKeyOrderAfterRandomChanges) {
    struct Case {
        std::vector<u32> values;
        u32 rounds;
    };
    const Case cases[] = {{{}, 6000}, {{0, 9, 255}, 8000}, {{7}, 3000}};
    for (const Case& c : cases) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.values.size() << " values, swapped " << swapped);
            ByteModel m(swapped);
            std::mt19937 random(c.rounds + swapped);
            auto pick = [&] { return c.values.empty() ? u32(random() % 256) : c.values[random() % c.values.size()]; };
            RecID next = 1;
            for (u32 phase = 0; phase < 4; ++phase) {
                for (u32 i = 0; i < c.rounds; ++i) {
                    if (m.model.empty() || random() % 3 != 0) {
                        m.Insert(pick(), next);
                        next += 1 + random() % 3;
                    } else {
                        auto at = m.model.begin();
                        std::advance(at, random() % m.model.size());
                        m.Remove(at);
                    }
                }
                m.Check();
                if (HasFatalFailure()) return;
                // Empty one value and thin out another.
                const u32 gone = pick();
                for (auto at = m.model.find(gone); at != m.model.end() && at->first == gone;) m.Remove(at++);
                const u32 thin = pick();
                u32 n = 0;
                for (auto at = m.model.find(thin); at != m.model.end() && at->first == thin;)
                    if (n++ % 4 != 0)
                        m.Remove(at++);
                    else
                        ++at;
                // Keep only the largest RecIDs of a value: its first pages lose all theirs.
                const u32 tail = pick();
                for (auto at = m.model.find(tail); at != m.model.end() && at->first == tail && m.model.count(tail) > 3;)
                    m.Remove(at++);
                m.Check();
                if (HasFatalFailure()) return;
            }
            // Down to nothing.
            while (!m.model.empty()) m.Remove(m.model.begin());
            m.Check();
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace kor::test
