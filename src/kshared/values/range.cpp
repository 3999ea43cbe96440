/*
 * Decides which values an interval holds and cuts intervals with each other, with `SmartCompare`
 * as the one measure of order. The constructor clears the inclusive flag of an absent bound, and
 * the other methods build on that. `DoIntersection` applies `Range::Intersect` to the pairs of two
 * lists and drops the empty results. No method changes a range once it is built; conversion and
 * intersection make new ones that may share the bound values.
 */
#include "kshared/values/range.h"

#include "kshared/values/value_factory.h"

namespace kor {

// The flags are declared before the pointers and so are set first, while `left` and `right` still
// hold the bounds. With the pointers declared first, the flags would be worked out from pointers
// already moved away.
Range::Range(bool leftInclusive, smart_ptr<I_Value> left, smart_ptr<I_Value> right, bool rightInclusive)
    : mLeftInclusive(left && leftInclusive),
      mRightInclusive(right && rightInclusive),
      mLeft(std::move(left)),
      mRight(std::move(right)) {}

VALUE_TYPE Range::get_Type() const noexcept {
    if (mLeft) return mLeft->get_Type();
    return mRight ? mRight->get_Type() : kTypeEmpty;
}

bool Range::get_IsEmpty() const {
    if (!mLeft || !mRight) return false;
    const int order = SmartCompare(mLeft.get(), mRight.get());
    return order > 0 || (order == 0 && !(mLeftInclusive && mRightInclusive));
}

bool Range::Contains(const I_Value& value) const {
    // `SmartCompare` puts NULL before other values, so without this line NULL would lie in a range
    // that has no left bound.
    if (value.get_IsNull()) return false;
    if (mLeft) {
        const int order = SmartCompare(&value, mLeft.get());
        if (order < 0 || (order == 0 && !mLeftInclusive)) return false;
    }
    if (mRight) {
        const int order = SmartCompare(&value, mRight.get());
        if (order > 0 || (order == 0 && !mRightInclusive)) return false;
    }
    return true;
}

String Range::get_String() const {
    String text(mLeftInclusive ? u"[" : u"(");
    if (mLeft) text += mLeft->get_String();
    text += u", ";
    if (mRight) text += mRight->get_String();
    text += mRightInclusive ? u"]" : u")";
    return text;
}

smart_ptr<Range> Range::ConvertToType(VALUE_TYPE type) {
    // The bounds may be of two types (BETWEEN 1.5 AND 2): each is judged on its own.
    const bool leftFits = !mLeft || mLeft->get_Type() == type;
    const bool rightFits = !mRight || mRight->get_Type() == type;
    if (leftFits && rightFits) return smart_ptr<Range>(this);
    // An absent bound counts as fitting, so a null pointer is never dereferenced here.
    smart_ptr<I_Value> left = leftFits ? mLeft : ConvertValue(*mLeft, type);
    smart_ptr<I_Value> right = rightFits ? mRight : ConvertValue(*mRight, type);
    return make_counted<Range>(mLeftInclusive, std::move(left), std::move(right), mRightInclusive);
}

smart_ptr<Range> Range::Intersect(const Range& a, const Range& b) {
    // The tighter of two bounds on one side; `sign` 1 keeps the greater, -1 the smaller.
    auto tighter = [](const smart_ptr<I_Value>& x, bool xIncl, const smart_ptr<I_Value>& y, bool yIncl, int sign,
                      smart_ptr<I_Value>& bound, bool& inclusive) {
        if (!x || !y) {
            bound = x ? x : y;
            inclusive = x ? xIncl : yIncl;
            return;
        }
        // For [1, 5) and (1, 3] the left bounds tie at 1, and a tie is inclusive only when both
        // are, so 1 is excluded. On the right, 5 against 3 gives 1, times -1 is -1, so 3 wins with
        // its own flag: (1, 3].
        const int order = SmartCompare(x.get(), y.get()) * sign;
        bound = order >= 0 ? x : y;
        inclusive = order > 0 ? xIncl : order < 0 ? yIncl : xIncl && yIncl;
    };
    smart_ptr<I_Value> left, right;
    bool leftInclusive = false, rightInclusive = false;
    tighter(a.mLeft, a.mLeftInclusive, b.mLeft, b.mLeftInclusive, 1, left, leftInclusive);
    tighter(a.mRight, a.mRightInclusive, b.mRight, b.mRightInclusive, -1, right, rightInclusive);
    return make_counted<Range>(leftInclusive, std::move(left), std::move(right), rightInclusive);
}

// The lists {[1, 5], [8, 9]} and {[4, 8]} give {[4, 5], [8, 8]}, in the order of `a`, then of `b`.
smart_ptr<RangeList> DoIntersection(const RangeList& a, const RangeList& b) {
    smart_ptr<RangeList> result = make_counted<RangeList>();
    for (const smart_ptr<Range>& x : a) {
        if (!x) continue;
        for (const smart_ptr<Range>& y : b) {
            if (!y) continue;
            smart_ptr<Range> both = Range::Intersect(*x, *y);
            if (!both->get_IsEmpty()) result->AddItem(std::move(both));
        }
    }
    return result->get_IsEmpty() ? nullptr : result;
}

}  // namespace kor
