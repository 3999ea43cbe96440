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
    static bool AcceptsNumber(bool bounded, i64 bound, i64 value) { return !bounded || bound <= value; }
};
struct PolicyLeftExclude {
    static bool Accepts(const I_Value* bound, const I_Value& value) {
        return bound == nullptr || bound->Compare(value, kCompareCollated) < 0;
    }
    static bool AcceptsNumber(bool bounded, i64 bound, i64 value) { return !bounded || bound < value; }
};
struct PolicyRightInclude {
    static bool Accepts(const I_Value* bound, const I_Value& value) {
        return bound == nullptr || bound->Compare(value, kCompareCollated) >= 0;
    }
    static bool AcceptsNumber(bool bounded, i64 bound, i64 value) { return !bounded || bound >= value; }
};
struct PolicyRightExclude {
    static bool Accepts(const I_Value* bound, const I_Value& value) {
        return bound == nullptr || bound->Compare(value, kCompareCollated) > 0;
    }
    static bool AcceptsNumber(bool bounded, i64 bound, i64 value) { return !bounded || bound > value; }
};

// The bounds of a range as numbers, when every bound given is a Long or every one a LLong: a
// value of that same type is then compared as a number, as the bounds' own comparison compares
// two numbers of one type, without asking the bounds.
struct IntegerBounds {
    IntegerBounds(const I_Value* lower, const I_Value* upper);

    // The value's number, when it is of the bounds' type.
    bool Read(const I_Value& value, i64& number) const {
        if (type == kTypeEmpty || value.get_Type() != type || value.get_ByteLength() != bytes) return false;
        if (bytes == sizeof(i32)) {
            i32 narrow;
            __builtin_memcpy(&narrow, value.begin(), sizeof narrow);
            number = narrow;
        } else {
            __builtin_memcpy(&number, value.begin(), sizeof number);
        }
        return true;
    }

    VALUE_TYPE type = kTypeEmpty;  // none: the bounds are compared as values
    u32 bytes = 0;
    bool hasLower = false, hasUpper = false;
    i64 lower = 0, upper = 0;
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
          mHoldsNothing((lower && lower->get_IsNull()) || (upper && upper->get_IsNull())),
          mNumbers(mLower.get(), mUpper.get()) {}

    bool Test(const I_Value& value) override {
        if (mHoldsNothing || value.get_IsNull()) return false;
        if (i64 number; mNumbers.Read(value, number))
            return Left::AcceptsNumber(mNumbers.hasLower, mNumbers.lower, number) &&
                   Right::AcceptsNumber(mNumbers.hasUpper, mNumbers.upper, number);
        return Left::Accepts(mLower.get(), value) && Right::Accepts(mUpper.get(), value);
    }

private:
    smart_ptr<I_Value> mLower;
    smart_ptr<I_Value> mUpper;
    bool mHoldsNothing;
    IntegerBounds mNumbers;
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
