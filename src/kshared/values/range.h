#pragma once

#include "kshared/base/arrays.h"
#include "kshared/values/value.h"

namespace kor {

// An interval of values for a search: each bound present or absent, each present bound
// inclusive or not. An absent bound is open and its flag false; with both absent the range
// holds every value.
class KSHARED_API Range final : public Unknown_Imp<I_Unknown> {
public:
    Range(bool leftInclusive, smart_ptr<I_Value> left, smart_ptr<I_Value> right, bool rightInclusive);

    const smart_ptr<I_Value>& get_LeftValue() const noexcept { return mLeft; }
    const smart_ptr<I_Value>& get_RightValue() const noexcept { return mRight; }
    bool get_IsLeftInclusive() const noexcept { return mLeftInclusive; }
    bool get_IsRightInclusive() const noexcept { return mRightInclusive; }
    // The type of the bounds, or `kTypeEmpty` when both are absent.
    VALUE_TYPE get_Type() const noexcept;

    // No value lies within: the left bound above the right, or on it with an end excluded.
    bool get_IsEmpty() const;
    // Whether `value` lies within; a NULL value never does.
    bool Contains(const I_Value& value) const;

    // For plans that are shown: "[1, 5)", "(, 5]", "[a, )".
    String get_String() const;

    // The same range with each bound of another type converted to `type` (`ConvertValue`);
    // itself when both bounds are of that type already.
    smart_ptr<Range> ConvertToType(VALUE_TYPE type);

    // The values in both ranges, possibly empty.
    static smart_ptr<Range> Intersect(const Range& a, const Range& b);

private:
    bool mLeftInclusive;
    bool mRightInclusive;
    smart_ptr<I_Value> mLeft;
    smart_ptr<I_Value> mRight;
};

using RangeList = ArrayOfSmartPtrs<Range>;

// The values in a range of the first list and one of the second, as a list of the non-empty
// pairwise intersections; null when there is none.
KSHARED_API smart_ptr<RangeList> DoIntersection(const RangeList& a, const RangeList& b);

}  // namespace kor
