#pragma once

#include "kshared/values/range.h"
#include "search/predicate_field.h"

namespace kor {

// The bound policies of a range test. Each compares its bound with the tested value by the
// bound's own `Compare` (mode 0); an absent bound accepts every value, leaving its end open.
struct PolicyLeftInclude {
    static bool Accepts(const I_Value* bound, const I_Value& value) {
        return bound == nullptr || bound->Compare(value, kCompareCollated) <= 0;
    }
};
struct PolicyLeftExclude {
    static bool Accepts(const I_Value* bound, const I_Value& value) {
        return bound == nullptr || bound->Compare(value, kCompareCollated) < 0;
    }
};
struct PolicyRightInclude {
    static bool Accepts(const I_Value* bound, const I_Value& value) {
        return bound == nullptr || bound->Compare(value, kCompareCollated) >= 0;
    }
};
struct PolicyRightExclude {
    static bool Accepts(const I_Value* bound, const I_Value& value) {
        return bound == nullptr || bound->Compare(value, kCompareCollated) > 0;
    }
};

// The values between two bounds. A null bound is absent. A bound that holds NULL (an unset
// parameter, a division by zero) bounds nothing, so the range holds no value at all: it is
// not an open end. A NULL value lies in no range.
//
// The bounds are copies: the searches change the values they are given.
template <class Left, class Right>
class Predicate_Field_Range final : public Predicate_Field, private Left, private Right {
public:
    Predicate_Field_Range(const smart_ptr<I_Value>& lower, const smart_ptr<I_Value>& upper)
        : mLower(lower ? lower->Clone(true) : nullptr),
          mUpper(upper ? upper->Clone(true) : nullptr),
          mHoldsNothing((lower && lower->get_IsNull()) || (upper && upper->get_IsNull())) {}

    bool Test(const I_Value& value) override {
        if (mHoldsNothing || value.get_IsNull()) return false;
        return Left::Accepts(mLower.get(), value) && Right::Accepts(mUpper.get(), value);
    }

private:
    smart_ptr<I_Value> mLower;
    smart_ptr<I_Value> mUpper;
    bool mHoldsNothing;
};

// The test of one range, by its two inclusive flags. Answers an object not yet referenced:
// the caller takes the first reference.
Predicate_Field* MakeRangePredicate(const smart_ptr<Range>& range);

using RangePredicateList = ArrayOfSmartPtrs<Predicate_Field>;

// The value lies in one of the ranges of a list, asked in list order. Null ranges are left out;
// a null or empty list accepts nothing.
class Predicate_Field_Ranges : public Predicate_Field {
public:
    explicit Predicate_Field_Ranges(const smart_ptr<RangeList>& ranges);
    bool Test(const I_Value& value) override;

private:
    RangePredicateList mRanges;
};

// The value lies in one of the ranges or equals one of the values, the ranges asked first.
class Predicate_Field_ValuesAndRanges final : public Predicate_Field_Ranges {
public:
    Predicate_Field_ValuesAndRanges(smart_ptr<ValueArray> values, const smart_ptr<RangeList>& ranges);
    bool Test(const I_Value& value) override;

private:
    ValueListMatcher mValues;
};

}  // namespace kor
