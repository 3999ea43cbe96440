/*
 * Exercises QuickSort and BinarySearch on arrays of pointers to long values. Both take a first and
 * a last pointer that are inclusive, and the search answers a position counted from 1, with 0 for
 * not found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kor/value_sort.h"
#include "kshared/values/value.h"
#include "kshared/values/value_factory.h"

namespace kor {
namespace {

// Long values and the raw pointers the functions take.
struct Values {
    // `held` owns the values and keeps their creation order; sorting rearranges `pointers` alone,
    // which is the order Numbers reports.
    explicit Values(const std::vector<i64>& numbers) {
        for (i64 n : numbers) {
            held.push_back(internal::CreateValue(kTypeLong));
            held.back()->put_LLong(n);
            pointers.push_back(held.back().get());
        }
    }
    std::vector<i64> Numbers() const {
        std::vector<i64> numbers;
        for (const I_Value* v : pointers) numbers.push_back(v->get_LLong());
        return numbers;
    }
    I_Value** first() { return pointers.data(); }
    // Points at the last element, not past it, so the list must not be empty.
    I_Value** last() { return pointers.data() + pointers.size() - 1; }

    std::vector<smart_ptr<I_Value>> held;
    std::vector<I_Value*> pointers;
};

TEST(QuickSort, SortsAscendingAndKeepsEveryElement) {
    Values reversed({5, 4, 3, 2, 1});
    QuickSort(reversed.first(), reversed.last());
    EXPECT_EQ(reversed.Numbers(), (std::vector<i64>{1, 2, 3, 4, 5}));

    Values equal({7, 7});
    QuickSort(equal.first(), equal.last());
    EXPECT_EQ(equal.Numbers(), (std::vector<i64>{7, 7}));
    // Equal numbers would hide one pointer overwriting the other, so identity is checked too.
    EXPECT_NE(equal.pointers[0], equal.pointers[1]);

    std::mt19937 random(7);
    std::vector<i64> numbers(1000);
    // Gives -100 to 99, so 1000 draws must repeat values. The cast comes before the subtraction
    // because the generator's result is unsigned.
    for (i64& n : numbers) n = static_cast<i64>(random() % 200) - 100;
    Values many(numbers);
    QuickSort(many.first(), many.last());
    // Sorted after `many` was built from the unsorted numbers, as the reference result.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(many.Numbers(), numbers);

    Values one({3});
    QuickSort(one.first(), one.last());
    EXPECT_EQ(one.Numbers(), (std::vector<i64>{3}));
}

TEST(BinarySearch, FindsEachElementOfASortedRangeAndNothingElse) {
    Values single({4});
    const auto probe = internal::CreateValue(kTypeLong);
    probe->put_LLong(4);
    EXPECT_EQ(BinarySearch(single.first(), single.last(), probe.get()), 1u);
    probe->put_LLong(5);
    EXPECT_EQ(BinarySearch(single.first(), single.last(), probe.get()), 0u);

    Values sorted({1, 3, 5, 7, 9, 11});
    // Position p holds 2p - 1, and 2p falls in the gap after it: 5 is found at 3, while 6 gives 0.
    // The last pass tries 12, above the whole range.
    for (u32 position = 1; position <= 6; ++position) {
        probe->put_LLong(2 * position - 1);
        EXPECT_EQ(BinarySearch(sorted.first(), sorted.last(), probe.get()), position);
        probe->put_LLong(2 * position);
        EXPECT_EQ(BinarySearch(sorted.first(), sorted.last(), probe.get()), 0u);
    }
    probe->put_LLong(0);
    EXPECT_EQ(BinarySearch(sorted.first(), sorted.last(), probe.get()), 0u);
}

}  // namespace
}  // namespace kor
