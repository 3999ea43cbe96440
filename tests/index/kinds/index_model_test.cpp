/*
 * Runs long random sequences of inserts and removes on an index and on a plain multimap, and
 * compares the two. The tests differ in how keys arrive: at random, in rising order, or many
 * records moved to one key. Each keeps a map or vector from RecID to key beside the model, because
 * a remove needs both. Check then compares counts, iteration, equality and range searches, and
 * runs again after the index is reopened. The random generators have fixed seeds, so a failing
 * case can be repeated.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "index/support/index_fixture.h"

namespace kor::test {
namespace {

struct ModelCase {
    const char* name;
    EIndexKind kind;
    VALUE_TYPE type;
    bool swapped;
    Place place;
    i64 lowKey;
    i64 highKey;
    // Counts passes of the loop, not changes: in the random test, a pass that draws a RecID
    // already in use changes nothing. The test of equal keys ignores it and works on a fixed
    // number of records.
    u32 operations;
};

using Model = std::multimap<i64, RecID>;

// The RecIDs of the model within [low, high] (bounds optional), in key order and, within a
// key, ascending.
std::vector<RecID> ModelRange(const Model& model, const i64* low, bool lowIn, const i64* high, bool highIn) {
    std::vector<RecID> out;
    std::map<i64, std::vector<RecID>> byKey;
    for (const auto& [k, r] : model) byKey[k].push_back(r);
    for (auto& [k, rs] : byKey) {
        if (low && (k < *low || (k == *low && !lowIn))) continue;
        if (high && (k > *high || (k == *high && !highIn))) continue;
        std::sort(rs.begin(), rs.end());
        out.insert(out.end(), rs.begin(), rs.end());
    }
    return out;
}

// Removes the single pair of k and r; erasing by key would drop every record of k. It returns
// right after the erase, since m is no longer valid for the loop's next step. A pair that is not
// there leaves the model unchanged.
void EraseFromModel(Model& model, i64 k, RecID r) {
    for (auto m = model.lower_bound(k); m != model.end() && m->first == k; ++m)
        if (m->second == r) {
            model.erase(m);
            return;
        }
}

// Brings an expected answer from key order into the RecID order in which a bit set is read: 3, 5,
// 4 becomes 3, 4, 5. It works on a copy, so the caller can still compare the key order.
std::vector<RecID> Sorted(std::vector<RecID> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class IndexModel : public ::testing::TestWithParam<ModelCase> {
protected:
    // Highest RecID any test here uses. It is also the size passed to the searches that answer
    // with bit sets, so a test with higher RecIDs must raise it.
    static constexpr RecID kMaxRecID = 40000;

    // The ASSERT macros leave only this function when they fail, so each caller has to ask
    // HasFatalFailure before it goes on. The model must match the index at the moment of the call.
    void Check(IndexPlace& ix, const Model& model, std::mt19937& rng) {
        const ModelCase& c = GetParam();
        I_Index& index = *ix.index;
        std::set<i64> keys;
        for (const auto& [k, r] : model) keys.insert(k);
        ASSERT_EQ(index.get_RecordCount(), model.size());
        ASSERT_EQ(index.get_KeyCount(), keys.size());

        // The whole index in key order, by the iterator and by the unbounded range.
        const std::vector<RecID> all = ModelRange(model, nullptr, false, nullptr, false);
        smart_ptr<I_IndexIterator> it = index.CreateIterator();
        std::vector<RecID> walked;
        // RecID 0 ends the walk, which is why the tests number their records from 1.
        for (RecID r = it->First(); r != 0; r = it->NextRecID()) walked.push_back(r);
        ASSERT_EQ(walked, all);
        ASSERT_EQ(Items(index.FindAllAsArraySet().get()), all);

        // Bounds a little outside the keys held, within what the key type can hold.
        const bool byteKeys = c.type == kTypeByte;
        // The two extra keys on each side give certain misses. Keys 3 .. 6 are probed with 1 .. 8,
        // while byte keys 0 .. 255 cannot be widened and stay as they are.
        std::uniform_int_distribution<i64> pick(byteKeys ? std::max<i64>(0, c.lowKey - 2) : c.lowKey - 2,
                                                byteKeys ? std::min<i64>(255, c.highKey + 2) : c.highKey + 2);
        for (int n = 0; n < 60; ++n) {
            const i64 k = pick(rng);
            const std::vector<RecID> expected = ModelRange(model, &k, true, &k, true);
            u32 count = 0;
            ASSERT_EQ(index.Contains(ix.Value(k), &count), !expected.empty()) << k;
            ASSERT_EQ(count, expected.size()) << k;
            ASSERT_EQ(Bits(index.FindEqual(ix.Value(k), kMaxRecID).get()), Sorted(expected)) << k;
            ASSERT_EQ(Items(index.FindEqualAsArraySet(ix.Value(k)).get()), expected) << k;

            i64 a = pick(rng), b = pick(rng);
            if (a > b) std::swap(a, b);
            const bool aIn = rng() % 2 == 0, bIn = rng() % 2 == 0;
            const int shape = static_cast<int>(rng() % 4);  // both bounds, no left, no right, point
            // A point range holds something only if both ends are included: with a and b both 7
            // and one flag false, the model expects nothing, and so must the index.
            if (shape == 3) b = a;
            // Both bounds are cloned because the range needs them side by side, each with its own
            // value.
            smart_ptr<I_Value> left = shape == 1 ? nullptr : ix.Value(a).Clone(true);
            smart_ptr<I_Value> right = shape == 2 ? nullptr : ix.Value(b).Clone(true);
            const Range range(aIn, left, right, bIn);
            const std::vector<RecID> inRange =
                ModelRange(model, shape == 1 ? nullptr : &a, aIn, shape == 2 ? nullptr : &b, bIn);
            ASSERT_EQ(Items(index.FindRangeAsArraySet(range).get()), inRange) << a << " " << b << " " << shape;
            ASSERT_EQ(Bits(index.FindRange(range, kMaxRecID).get()), Sorted(inRange));
        }
        ASSERT_TRUE(index.Diagnose(nullptr, 0));
    }
};

TEST_P(IndexModel, AgreesWithAModelThroughRandomInsertsAndRemoves) {
    const ModelCase& c = GetParam();
    IndexPlace ix(c.kind, c.type, c.swapped, c.place);
    std::mt19937 rng(1234);
    std::uniform_int_distribution<i64> keyOf(c.lowKey, c.highKey);
    std::uniform_int_distribution<RecID> recOf(1, kMaxRecID);
    Model model;
    std::map<RecID, i64> valueOf;  // each record holds one value
    std::set<i64> uniqueKeys;
    std::map<i64, u32> countOf;
    for (u32 op = 0; op < c.operations; ++op) {
        // An empty index forces an insert, so the remove branch always has a victim to pick.
        const bool insert = valueOf.empty() || rng() % 100 < 62;
        if (insert) {
            const RecID r = recOf(rng);
            const i64 k = keyOf(rng);
            if (valueOf.count(r) != 0) continue;
            if (c.kind == EIndexKind::kUnique && uniqueKeys.count(k) != 0) {
                // A refused insert must leave the index as it was. The model is not touched here,
                // so an entry left behind would show in the next count or look-up.
                EXPECT_THROW(ix.index->Insert(&ix.Value(k), r), xIndexError);
                continue;
            }
            ix.index->Insert(&ix.Value(k), r);
            model.emplace(k, r);
            valueOf[r] = k;
            uniqueKeys.insert(k);
            ++countOf[k];
        } else {
            auto victim = valueOf.begin();
            std::advance(victim, static_cast<long>(rng() % valueOf.size()));
            const auto [r, k] = *victim;
            ix.index->Remove(&ix.Value(k), r);
            EraseFromModel(model, k, r);
            // For the other kinds k may still belong to further records, and the set is never read
            // for them.
            if (c.kind == EIndexKind::kUnique) uniqueKeys.erase(k);
            // Keys whose count falls to 0 are taken out, so that being in the map means being
            // held, as the look-up below assumes.
            if (--countOf[k] == 0) countOf.erase(k);
            valueOf.erase(victim);
        }
        // A look-up between the changes finds what the pages hold now, however they were
        // split, merged or renumbered since the last search.
        const i64 probe = keyOf(rng);
        // Uses find, since countOf[probe] would add an entry of 0 and make a missing key look
        // held.
        const auto held = countOf.find(probe);
        u32 count = 0;
        ASSERT_EQ(ix.index->Contains(ix.Value(probe), &count), held != countOf.end()) << op << " " << probe;
        ASSERT_EQ(count, held != countOf.end() ? held->second : 0u) << op << " " << probe;
        if (op % 4000 == 3999) {
            Check(ix, model, rng);
            if (HasFatalFailure()) return;
        }
    }
    // Covers the changes since the last check inside the loop: with 6000 operations, that one can
    // come no later than operation 3999.
    Check(ix, model, rng);
    if (HasFatalFailure()) return;
    ix.Reopen();
    Check(ix, model, rng);
}

// Keys that come in order mostly go to the page the key before went to, which is read again
// where it lies; the removes between them change the pages, split and renumber them.
TEST_P(IndexModel, AgreesWithAModelWhenKeysComeInOrder) {
    const ModelCase& c = GetParam();
    IndexPlace ix(c.kind, c.type, c.swapped, c.place);
    std::mt19937 rng(99);
    const i64 span = c.highKey - c.lowKey + 1;
    Model model;
    std::map<RecID, i64> valueOf;
    RecID next = 0;
    for (u32 op = 0; op < c.operations; ++op) {
        if (valueOf.empty() || rng() % 100 < 80) {
            // Unique keys climb the range once; the others climb it again and again.
            if (next == kMaxRecID || (c.kind == EIndexKind::kUnique && i64(next) == span)) break;
            const RecID r = ++next;
            // Wraps at the end of the range: keys 3 .. 6 have a span of 4, so r 4 gets key 6 and r
            // 5 key 3 again. As r is never reused, a unique index meets no key twice, even after
            // removes.
            const i64 k = c.lowKey + i64(r - 1) % span;
            ix.index->Insert(&ix.Value(k), r);
            model.emplace(k, r);
            valueOf[r] = k;
        } else {
            // Mostly the record added last, else any.
            auto victim = std::prev(valueOf.end());
            // The highest RecID still held is the one added last. Half of the removes take it, the
            // other half take any record.
            if (rng() % 2 == 0) victim = std::next(valueOf.begin(), static_cast<long>(rng() % valueOf.size()));
            const auto [r, k] = *victim;
            ix.index->Remove(&ix.Value(k), r);
            EraseFromModel(model, k, r);
            valueOf.erase(victim);
        }
    }
    Check(ix, model, rng);
    if (HasFatalFailure()) return;
    ix.Reopen();
    Check(ix, model, rng);
}

// An update of many records gives them one key: their old entries go, and the new ones come in
// RecID order, each after the last of the key's chain of pages. Look-ups of other keys between
// them move the search elsewhere.
// Only an index of equal keys holds chains: the cases of that kind.
class IndexModelOfEqualKeys : public IndexModel {};

TEST_P(IndexModelOfEqualKeys, AgreesWithAModelWhenOneKeyTakesManyRecordsInOrder) {
    const ModelCase& c = GetParam();
    IndexPlace ix(c.kind, c.type, c.swapped, c.place);
    std::mt19937 rng(31);
    std::uniform_int_distribution<i64> keyOf(c.lowKey, c.highKey);
    constexpr RecID kRecords = 12000;
    Model model;
    // One element more than there are records, so that a RecID is its own index; element 0 stays
    // unused.
    std::vector<i64> valueOf(kRecords + 1);
    for (RecID r = 1; r <= kRecords; ++r) {
        valueOf[r] = keyOf(rng);
        ix.index->Insert(&ix.Value(valueOf[r]), r);
        model.emplace(valueOf[r], r);
    }
    // Moves 6000, then 4000, then 2400 records to a newly drawn key. The rounds overlap: record 30
    // is moved in all three.
    for (const RecID step : {2u, 3u, 5u}) {
        const i64 key = keyOf(rng);
        for (RecID r = step; r <= kRecords; r += step) {
            // Needs the old key, which the loop below overwrites. All removes come first, so the
            // new entries then arrive in one rising run of RecIDs.
            ix.index->Remove(&ix.Value(valueOf[r]), r);
            EraseFromModel(model, valueOf[r], r);
        }
        for (RecID r = step; r <= kRecords; r += step) {
            ix.index->Insert(&ix.Value(key), r);
            model.emplace(key, r);
            valueOf[r] = key;
            // The answer is not used; the call only interrupts the run of inserts. With step 2 it
            // comes at every 194th RecID.
            if (r % 97 == 0) ix.index->Contains(ix.Value(keyOf(rng)));
        }
        Check(ix, model, rng);
        if (HasFatalFailure()) return;
    }
    ix.Reopen();
    Check(ix, model, rng);
}

// The width of the key range decides how often keys repeat: -30000 .. 30000 leaves most keys with
// few records, while -1 .. 0 puts every record under one of two keys. Names become part of the
// test names, so they must be unique and hold only letters, digits and underscores.
const ModelCase kCases[] = {
    {"NotUniqueManyKeys", EIndexKind::kNotUnique, kTypeLong, false, Place::kPageFile, -3000, 3000, 20000},
    {"NotUniqueManyKeysSwapped", EIndexKind::kNotUnique, kTypeLong, true, Place::kPageFile, -3000, 3000, 20000},
    {"NotUniqueMostlyDistinct", EIndexKind::kNotUnique, kTypeLong, false, Place::kPageFile, -30000, 30000, 20000},
    {"NotUniqueChains", EIndexKind::kNotUnique, kTypeLong, false, Place::kPageFile, -1, 0, 24000},
    {"NotUniqueChainsSwapped", EIndexKind::kNotUnique, kTypeLong, true, Place::kPageFile, 0, 2, 24000},
    {"NotUniqueDoubles", EIndexKind::kNotUnique, kTypeDouble, true, Place::kPageFile, -400, 400, 8000},
    {"UniqueLong", EIndexKind::kUnique, kTypeLong, false, Place::kPageFile, -20000, 20000, 20000},
    {"UniqueLongSwapped", EIndexKind::kUnique, kTypeLong, true, Place::kPageFile, -20000, 20000, 20000},
    {"UniqueLLong", EIndexKind::kUnique, kTypeLLong, true, Place::kPageFile, -20000, 20000, 6000},
    {"Byte", EIndexKind::kByte, kTypeByte, false, Place::kPageFile, 0, 255, 12000},
    {"ByteSwapped", EIndexKind::kByte, kTypeByte, true, Place::kPageFile, 0, 255, 12000},
    {"NotUniqueOnRam", EIndexKind::kNotUnique, kTypeLong, true, Place::kRam, -2, 2, 20000},
    {"UniqueOnRam", EIndexKind::kUnique, kTypeLong, true, Place::kRam, -9000, 9000, 8000},
    {"ByteOnRam", EIndexKind::kByte, kTypeByte, true, Place::kRam, 0, 9, 14000},
    {"ByteFewValues", EIndexKind::kByte, kTypeByte, true, Place::kPageFile, 3, 6, 14000},
};

INSTANTIATE_TEST_SUITE_P(Kinds, IndexModel, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Picks by kind and not by name, so a new kNotUnique case in kCases joins the test of equal keys
// by itself.
std::vector<ModelCase> CasesOfEqualKeys() {
    std::vector<ModelCase> cases;
    for (const ModelCase& c : kCases)
        if (c.kind == EIndexKind::kNotUnique) cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexModelOfEqualKeys, ::testing::ValuesIn(CasesOfEqualKeys()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kor::test
