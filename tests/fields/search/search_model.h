#pragma once

// A column and a plain model of it: the records' values (or NULL) in a vector, dead records
// beside live ones, and each search answered by walking the vector. The model knows nothing
// of indexes, conversions or bit sets, so that both roads of a field's searches can be held
// against it.
//
// A column kind is a traits struct:
//   kType                   the field's type
//   Model                   a value, stored or searched for, by its true value (ordered by <, ==)
//   RandomStored(random)    a value the field can hold, from a small pool so that values repeat
//   RandomSearched(random)  a value to search for: also values the field cannot hold
//   Store(field, value)     puts the value into the field's current value
//   Value(value)            an I_Value that holds the searched-for value
// Other column kinds add their traits and a line to the type list of the tests.

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "kor/field.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/range.h"

namespace kor::test {

template <class Kind>
struct ColumnModel {
    using Model = typename Kind::Model;

    // Index 0 stands for RecID 1.
    std::vector<std::optional<Model>> values;
    std::vector<bool> alive;

    u32 get_Slots() const { return u32(values.size()); }

    // The live records of the selection (none: every live record) that `test` accepts; NULLs
    // are handed over as nullopt.
    template <class Test>
    std::set<RecID> Where(const BitSet* selection, Test test) const {
        std::set<RecID> found;
        for (RecID rec = 1; rec <= get_Slots(); ++rec) {
            if (!alive[rec - 1] || (selection && !selection->Include(rec))) continue;
            if (test(values[rec - 1])) found.insert(rec);
        }
        return found;
    }

    std::set<RecID> Equal(const BitSet* selection, const std::optional<Model>& x) const {
        return Where(selection, [&](const auto& v) { return v && x && *v == *x; });
    }
    std::set<RecID> NotEqual(const BitSet* selection, const std::optional<Model>& x) const {
        return Where(selection, [&](const auto& v) { return v && x && !(*v == *x); });
    }
    // Bounds: nullopt is an open end.
    static bool InRange(const Model& v, const std::optional<Model>& low, bool lowIn, const std::optional<Model>& high,
                        bool highIn) {
        if (low && (lowIn ? v < *low : !(*low < v))) return false;
        if (high && (highIn ? *high < v : !(v < *high))) return false;
        return true;
    }
    std::set<RecID> InRange(const BitSet* selection, const std::optional<Model>& low, bool lowIn,
                            const std::optional<Model>& high, bool highIn) const {
        return Where(selection, [&](const auto& v) { return v && InRange(*v, low, lowIn, high, highIn); });
    }
    std::set<RecID> Nulls(const BitSet* selection) const {
        return Where(selection, [](const auto& v) { return !v; });
    }
    // The lowest record of each distinct value, NULL being one value of its own.
    std::set<RecID> Distinct(const BitSet* selection) const {
        std::set<RecID> firsts;
        std::map<Model, RecID> seen;
        bool nullSeen = false;
        for (RecID rec : Where(selection, [](const auto&) { return true; })) {
            const auto& v = values[rec - 1];
            if (!v) {
                if (!nullSeen) firsts.insert(rec);
                nullSeen = true;
            } else if (seen.emplace(*v, rec).second) {
                firsts.insert(rec);
            }
        }
        return firsts;
    }
};

inline std::set<RecID> Members(const smart_ptr<BitSet>& set) {
    std::set<RecID> members;
    if (set) set->ForEach_1_Bit([&](RecID rec) { members.insert(rec); });
    return members;
}

inline std::vector<RecID> Members(const smart_ptr<ArraySet>& set) {
    return set ? std::vector<RecID>(set->begin(), set->end()) : std::vector<RecID>();
}

}  // namespace kor::test
