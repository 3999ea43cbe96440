/*
 * Checks the name hash and the HashMap that finds objects by name in any letter case. The map is
 * given names and addresses of objects that live outside it, so the fixture keeps both beside the
 * map. The tests go from single lookups through names of equal hash and equal names to growth,
 * renaming and removal. The last ones check the stamp that tells readers of a change, the doubling
 * of the room, and the cost per name.
 */
#include "frame/hash_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace kor {
namespace {

TEST(HashName, MatchesTheKnownValuesInEveryLetterCase) {
    EXPECT_EQ(HashName(u"abc", 3), 0x19FF69AFu);
    EXPECT_EQ(HashName(u"ABC", 3), 0x19FF69AFu);
    // A length of -1 means that the name runs to its terminating zero.
    EXPECT_EQ(HashName(u"aBc", -1), 0x19FF69AFu);
    EXPECT_EQ(HashName(u"a", 1), 0xB9235B42u);
    EXPECT_EQ(HashName(u"", 0), 0u);
    // A null name gives 0 even with a length that is not zero.
    EXPECT_EQ(SuperFastHash(nullptr, 4), 0u);
}

std::u16string Numbered(const char16_t* prefix, int number) {
    std::u16string name = prefix;
    for (const char c : std::to_string(number)) name += static_cast<char16_t>(c);
    return name;
}

// Names kept alive beside the map, as objects keep their own.
class NameMap : public testing::Test {
protected:
    // A deque does not move its elements when it grows at the end, so the references handed out
    // earlier stay valid. A vector would move them.
    const String& Keep(const char16_t* name) { return mNames.emplace_back(name); }

    // Two different names of one hash, found by trying names until two collide.
    std::pair<std::u16string, std::u16string> CollidingNames() {
        std::unordered_map<u32, std::u16string> seen;
        // The loop needs no bound: a u32 has 2^32 values, so some two names must share one. With a
        // hash that spreads well this takes names in the order of 2^16.
        for (int i = 0;; ++i) {
            std::u16string name = Numbered(u"n", i);
            const u32 hash = HashName(name.c_str(), static_cast<i32>(name.size()));
            // When the hash is already there, emplace changes nothing and gives the earlier entry,
            // whose name differs from this one by its number.
            const auto [it, fresh] = seen.emplace(hash, name);
            if (!fresh) return {it->second, name};
        }
    }

    // Declared before mMap and so destroyed after it: the names outlive the map that was given
    // them.
    std::deque<String> mNames;
    HashMap mMap;
    int mTable = 1, mField = 2, mView = 3;
};

TEST_F(NameMap, FindsAnObjectByItsNameInAnyCase) {
    EXPECT_EQ(mMap.Find(String(u"Person")), nullptr);
    mMap.Add(Keep(u"Person"), &mTable);
    mMap.Add(Keep(u"email"), &mField);
    EXPECT_EQ(mMap.Find(String(u"PERSON")), &mTable);
    EXPECT_EQ(mMap.FindChars(u"eMail", -1), &mField);
    // Just the first five units are read, so the X does not count.
    EXPECT_EQ(mMap.FindChars(u"emailX", 5), &mField);
    EXPECT_EQ(mMap.Find(String(u"persons")), nullptr);
}

TEST_F(NameMap, FindsNamesBeyondAsciiByTheirCaseToo) {
    struct Case {
        std::u16string kept;
        std::u16string asked;
        bool found;
    };
    const std::u16string longName(70, u'q');
    const std::u16string longUpper(70, u'Q');
    const Case cases[] = {
        {u"Items", u"iTEMS", true},
        {u"Items", u"Item", false},
        {u"Items", u"Items_", false},
        {longName, longUpper, true},
        {longName, longUpper + u"Q", false},
        // The Kelvin sign lowers and folds to k: either spelling finds the other.
        {u"kelvin", u"\u212Aelvin", true},
        {u"\u212Aelvin", u"KELVIN", true},
        {u"\u00C9mile", u"\u00E9MILE", true},
        {u"\u00C9mile", u"EMILE", false},
        {u"\u0394\u03AD\u03BB\u03C4\u03B1", u"\u03B4\u03AD\u03BB\u03C4\u03B1", true},
    };
    const auto hash = [](const std::u16string& name) { return HashName(name.c_str(), i32(name.size())); };
    for (const Case& c : cases) {
        // A map for each case, so that a name kept by an earlier one cannot be found.
        HashMap map;
        const String& kept = Keep(c.kept.c_str());
        map.Add(kept, &mTable);
        EXPECT_EQ(map.Find(String(c.asked.c_str())) == &mTable, c.found) << kept.toUTF8();
        // Names that match must have one hash, or the lookup would miss them. That the others
        // differ in hash holds for the pairs listed here and is no general rule, as CollidingNames
        // shows.
        EXPECT_EQ(hash(c.kept) == hash(c.asked), c.found) << kept.toUTF8();
    }
}

TEST_F(NameMap, KeepsNamesOfOneHashApart) {
    const auto [first, second] = CollidingNames();
    mMap.Add(Keep(first.c_str()), &mTable);
    mMap.Add(Keep(second.c_str()), &mField);
    mMap.Add(Keep(u"other"), &mView);
    EXPECT_EQ(mMap.Find(String(first.c_str())), &mTable);
    EXPECT_EQ(mMap.Find(String(second.c_str())), &mField);

    // Remove wants the name and the object to belong together. mView is in the map, but under
    // another name, so nothing is taken out.
    EXPECT_FALSE(mMap.Remove(String(first.c_str()), &mView));
    EXPECT_TRUE(mMap.Remove(String(first.c_str()), &mTable));
    EXPECT_EQ(mMap.Find(String(first.c_str())), nullptr);
    EXPECT_EQ(mMap.Find(String(second.c_str())), &mField);
    EXPECT_EQ(mMap.get_Count(), 2u);
}

TEST_F(NameMap, FindsTheLastAddedOfTwoEqualNames) {
    mMap.Add(Keep(u"total"), &mTable);
    mMap.Add(Keep(u"TOTAL"), &mField);
    EXPECT_EQ(mMap.Find(String(u"Total")), &mField);
    // Taking out the later of the two uncovers the earlier one, which was hidden but still held.
    EXPECT_TRUE(mMap.Remove(String(u"total"), &mField));
    EXPECT_EQ(mMap.Find(String(u"Total")), &mTable);
}

// The map grows and items move into the places of removed ones; neither changes which of two
// equal names is found, nor loses a name.
TEST_F(NameMap, KeepsTheOrderOfEqualNamesAsItGrowsAndShrinks) {
    std::deque<int> objects(60);
    mMap.Add(Keep(u"total"), &mTable);
    for (int i = 0; i < 30; ++i) mMap.Add(Keep(Numbered(u"f", i).c_str()), &objects[i]);
    // This is item 32. The room has gone from 10 to 20 to 40 since the first total was added, and
    // it doubles once more at item 41.
    mMap.Add(Keep(u"TOTAL"), &mField);
    for (int i = 30; i < 60; ++i) mMap.Add(Keep(Numbered(u"f", i).c_str()), &objects[i]);
    for (int i = 0; i < 60; i += 3) EXPECT_TRUE(mMap.Remove(String(Numbered(u"F", i).c_str()), &objects[i]));
    // 62 names went in, two totals and 60 numbered ones, and every third of the 60 came out: 62 -
    // 20 = 42.
    EXPECT_EQ(mMap.get_Count(), 42u);
    EXPECT_EQ(mMap.Find(String(u"Total")), &mField);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(mMap.Find(String(Numbered(u"f", i).c_str())), i % 3 == 0 ? nullptr : &objects[i]) << i;
    EXPECT_TRUE(mMap.Remove(String(u"total"), &mField));
    EXPECT_EQ(mMap.Find(String(u"TOTAL")), &mTable);
    EXPECT_TRUE(mMap.Remove(String(u"total"), &mTable));
    EXPECT_EQ(mMap.Find(String(u"total")), nullptr);
}

TEST_F(NameMap, RenamesOnlyWhatItHolds) {
    mMap.Add(Keep(u"old"), &mTable);
    // The name is held but for another object, so the map stays as it was and does not take up the
    // new name.
    EXPECT_FALSE(mMap.Rename(String(u"old"), Keep(u"new"), &mField));
    EXPECT_EQ(mMap.get_Count(), 1u);
    EXPECT_TRUE(mMap.Rename(String(u"OLD"), Keep(u"new"), &mTable));
    EXPECT_EQ(mMap.Find(String(u"old")), nullptr);
    EXPECT_EQ(mMap.Find(String(u"New")), &mTable);
    EXPECT_EQ(mMap.get_Count(), 1u);
}

// A reader that keeps what it found trusts it while the stamp stays: every change of the map,
// and a renewal, gives a stamp that no map showed before; looking up and failing changes
// nothing.
TEST_F(NameMap, TakesANewStampAtEachChangeAndNoOtherMapShowsIt) {
    std::vector<u64> seen{mMap.get_Stamp()};
    // Compares with all stamps seen so far, not just the last one, so a stamp that came back after
    // some steps would fail as well.
    const auto stampChanged = [&](const char* step) {
        const u64 stamp = mMap.get_Stamp();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), stamp), 0) << step;
        seen.push_back(stamp);
    };
    const HashMap other;
    EXPECT_NE(other.get_Stamp(), mMap.get_Stamp());
    seen.push_back(other.get_Stamp());
    mMap.Add(Keep(u"t"), &mTable);
    stampChanged("add");
    const u64 added = mMap.get_Stamp();
    EXPECT_EQ(mMap.Find(String(u"T")), &mTable);
    EXPECT_FALSE(mMap.Remove(String(u"t"), &mField));
    EXPECT_FALSE(mMap.Rename(String(u"u"), Keep(u"v"), &mTable));
    EXPECT_EQ(mMap.get_Stamp(), added);
    EXPECT_TRUE(mMap.Rename(String(u"t"), Keep(u"t_old"), &mTable));
    stampChanged("rename");
    mMap.Renew();
    stampChanged("renew");
    EXPECT_TRUE(mMap.Remove(String(u"t_old"), &mTable));
    stampChanged("remove");
    // A map made later does not start from a stamp that was already shown, so a reader cannot
    // mistake it for the earlier one.
    const HashMap later;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), later.get_Stamp()), 0);
}

TEST_F(NameMap, DoublesItsRoomWhenFull) {
    std::deque<int> objects(41);
    EXPECT_EQ(mMap.get_Room(), 10u);
    u32 room = 10;
    for (int i = 0; i < 41; ++i) {
        // The room grows when an item comes that no longer fits, not when the last place is taken:
        // ten items leave it at 10 and the eleventh makes it 20. With 41 items it reaches 80.
        if (static_cast<u32>(i) == room) room *= 2;
        mMap.Add(Keep(Numbered(u"field", i).c_str()), &objects[i]);
        EXPECT_EQ(mMap.get_Room(), room) << "after " << i + 1 << " items";
    }
    for (int i = 0; i < 41; ++i) {
        EXPECT_EQ(mMap.Find(String(Numbered(u"FIELD", i).c_str())), &objects[i]);
    }
}

// The columns of a wide table come one after another: adding a name costs the same in a map of
// any size, as does taking names out again. Times are compared at two sizes, the best of three
// each, so that a busy machine does not decide.
TEST_F(NameMap, AddsAndRemovesAtTheSameCostInAMapOfAnySize) {
    constexpr int kSmall = 4096;
    constexpr int kLarge = 8 * kSmall;
    std::deque<String> names;
    for (int i = 0; i < kLarge; ++i) names.emplace_back(Numbered(u"column_", i).c_str());
    std::deque<int> objects(kLarge);
    const auto secondsPerName = [&](int count) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            HashMap map;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) map.Add(names[i], &objects[i]);
            // Takes out the even numbers, which is half of the names. The last index, count - 1,
            // is odd for both sizes, so its name must still be found.
            for (int i = 0; i < count; i += 2) map.Remove(names[i], &objects[i]);
            // The clock is read before the checks below, so their cost is not counted.
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            EXPECT_EQ(map.get_Count(), u32(count / 2));
            EXPECT_EQ(map.Find(names[count - 1]), &objects[count - 1]);
        }
        return best / count;
    };
    const double small = secondsPerName(kSmall);
    const double large = secondsPerName(kLarge);
    // The large map has eight times the names. If adding or removing walked through the whole map,
    // the time per name would grow about eightfold; the limit of 3 leaves room for slower memory
    // access at the larger size.
    EXPECT_LE(large / small, 3.0) << small * kSmall << " s for " << kSmall << " names, " << large * kLarge << " s for "
                                  << kLarge;
}

}  // namespace
}  // namespace kor
