#pragma once

#include <vector>

#include "index/index.h"
#include "kshared/base/arrays.h"
#include "kshared/values/value.h"

namespace kor {

// A test of one value against a condition fixed when the test is made: the per-record test
// of the field searches that read the records one by one, and the per-key test of the index
// searches by pattern. A predicate knows values only, never fields or records.
//
// A predicate keeps what it needs under its own references; the values it is given to test
// are never kept. Set-up work (copying bounds, compiling a pattern, sorting a list) happens
// once in the constructor, so that a test allocates nothing of its own.
class Predicate_Field : public Unknown_Imp<I_ValueTest> {
public:
    using I_ValueTest::Test;
    // A null value satisfies nothing.
    bool Test(const smart_ptr<I_Value>& value) { return value && Test(*value); }

protected:
    ~Predicate_Field() override = default;
};

using ValueArray = ArrayOfSmartPtrs<I_Value>;

// The value equals x by the values' own three-way order (`Compare` in mode 0); a NULL value
// equals a NULL x, which is how the search for NULLs of a calculated field works.
class Predicate_Field_Equal_Value final : public Predicate_Field {
public:
    explicit Predicate_Field_Equal_Value(smart_ptr<I_Value> x);
    bool Test(const I_Value& value) override;

private:
    smart_ptr<I_Value> mValue;
};

// The complement of `Predicate_Field_Equal_Value`: a NULL x makes it the test for non-NULLs.
class Predicate_Field_Not_Equal_Value final : public Predicate_Field {
public:
    explicit Predicate_Field_Not_Equal_Value(smart_ptr<I_Value> x);
    bool Test(const I_Value& value) override;

private:
    smart_ptr<I_Value> mValue;
};

// The values of a list, asked whether one of them equals a tested value. Null items are left
// out. A long list of numbers, dates or times of one kind is sorted once and searched by
// halves; any other list is walked in its order.
class ValueListMatcher {
public:
    explicit ValueListMatcher(smart_ptr<ValueArray> list);
    bool Matches(const I_Value& value) const;
    u32 get_Count() const noexcept { return static_cast<u32>(mItems.size()); }

private:
    // Shorter lists are walked: a few comparisons cost less than the search's set-up.
    static constexpr size_t kWalkLimit = 8;

    smart_ptr<ValueArray> mList;         // keeps the items alive
    std::vector<const I_Value*> mItems;  // the non-null items, sorted when mSorted
    VALUE_CATEGORY mCategory = kCategoryNone;
    bool mSorted = false;
};

// One value of a list equals the tested value; a null or empty list accepts nothing.
class Predicate_Field_Equal_Values final : public Predicate_Field {
public:
    explicit Predicate_Field_Equal_Values(smart_ptr<ValueArray> list);
    bool Test(const I_Value& value) override;

private:
    ValueListMatcher mItems;
};

}  // namespace kor
