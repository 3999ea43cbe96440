/*
 * Fits search values and ranges to the type of a field, so that a search compares true values and
 * not ones changed by a conversion. For integer types a value first becomes a Number, is checked
 * against the type's limits in WideInt, and only then is written into a key of the field's class.
 * Other types go through the field's own conversion. A null result from MatchingKey or
 * MatchingRange means that nothing can match, and IntegerIntervals turns the resulting integer
 * keys and ranges into sorted intervals.
 */
#include "fields/search_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kor {

namespace {

// Beyond this a double is far outside every integer type; below it, its whole part fits
// the wide integer exactly.
constexpr double kFar = 1180591620717411303424.0;  // 2^70

// The true value of a number: whole, or a real with a fraction (or far out). A NaN is a
// number that equals and bounds nothing.
struct Number {
    bool valid = true;
    // Says which member below counts: `integer` when true, `real` when false. Neither does when
    // `valid` is false.
    bool whole = true;
    WideInt integer = 0;
    double real = 0;
};

Number FromDouble(double d) {
    Number n;
    if (std::isnan(d)) {
        n.valid = false;
    } else if (std::fabs(d) < kFar && std::floor(d) == d) {
        n.integer = static_cast<WideInt>(d);
    } else {
        n.whole = false;
        n.real = d;
    }
    return n;
}

// The number a value holds, or nothing for a value that is no number (a date, a binary
// value), which the field's own conversion then takes.
std::optional<Number> NumberOf(const I_Value& value) {
    switch (value.get_Category()) {
        case kCategorySigned: {
            Number n;
            n.integer = value.get_LLong();
            return n;
        }
        case kCategoryUnsigned: {
            Number n;
            n.integer = value.get_ULLong();
            return n;
        }
        case kCategoryReal:
            return FromDouble(value.get_Double());
        case kCategoryString: {
            // A text that holds no number throws, as its conversion would.
            Number n = FromDouble(value.get_Double());
            constexpr WideInt kExactDoubles = WideInt(1) << 53;
            // The limit itself is included because the text 9007199254740993, which is 2^53 + 1,
            // reads as the double 2^53.
            if (n.valid && n.whole && (n.integer >= kExactDoubles || n.integer <= -kExactDoubles)) {
                // Above 2^53 the double has lost digits that the text still holds.
                const WideInt exact = n.integer < 0 ? WideInt(value.get_LLong()) : WideInt(value.get_ULLong());
                // The integer reading is taken only if it rounds to the same double. For a text
                // beyond 64 bits it can't, and the double's value stays.
                if (static_cast<double>(exact) == static_cast<double>(n.integer)) n.integer = exact;
            }
            return n;
        }
        default:
            return std::nullopt;
    }
}

// Expects a number that fits 64 bits, signed or unsigned. Values above INT64_MAX need the unsigned
// setter, and negative ones the signed.
void PutInteger(I_Value& key, WideInt x) {
    if (x < 0)
        key.put_LLong(static_cast<i64>(x));
    else
        key.put_ULLong(static_cast<u64>(x));
}

// Works on a clone, so the key has the class of the field's value while that value itself is not
// written. `x` must already lie within the type's limits.
smart_ptr<I_Value> MakeKey(const I_FieldEx& field, WideInt x) {
    smart_ptr<I_Value> key = field.get_Value()->Clone(false);
    PutInteger(*key, x);
    return key;
}

// The number of a value as the field's type sees it: its true value, or what the field's
// conversion makes of a value that is no number.
Number NumberFor(const I_FieldEx& field, const smart_ptr<I_Value>& value) {
    if (std::optional<Number> n = NumberOf(*value)) return *n;
    Number n;
    n.integer = IntegerOf(*field.ConvertValue(value));
    return n;
}

// kOpen means the bound excludes no value of the type; kAt means `at` holds the bound as a whole
// number that itself belongs to the range.
enum class BoundFit { kOpen, kAt, kBeyond };  // kBeyond: no value of the type passes it

struct FittedBound {
    BoundFit fit = BoundFit::kOpen;
    WideInt at = 0;
};

// Turns a lower bound into the smallest integer that passes it: above 3 gives 4, and above or from
// 2.5 gives 3, as no integer equals a fraction. For a Byte, from -5 is open and above 255 gives
// 256, which is beyond.
FittedBound FitLower(const Number& n, bool inclusive, WideInt min, WideInt max) {
    if (!n.valid) return {BoundFit::kBeyond};
    WideInt low;
    if (n.whole) {
        low = inclusive ? n.integer : n.integer + 1;
    } else {
        // Far reals are settled before the cast below, which could not hold them.
        if (n.real <= -kFar) return {BoundFit::kOpen};
        if (n.real >= kFar) return {BoundFit::kBeyond};
        low = static_cast<WideInt>(std::ceil(n.real));
    }
    if (low <= min) return {BoundFit::kOpen};
    if (low > max) return {BoundFit::kBeyond};
    return {BoundFit::kAt, low};
}

// The mirror of FitLower, giving the largest integer that passes: below 3 or up to 2.5 gives 2.
// For a Byte, up to 300 is open and below 0 gives -1, which is beyond.
FittedBound FitUpper(const Number& n, bool inclusive, WideInt min, WideInt max) {
    if (!n.valid) return {BoundFit::kBeyond};
    WideInt high;
    if (n.whole) {
        high = inclusive ? n.integer : n.integer - 1;
    } else {
        if (n.real >= kFar) return {BoundFit::kOpen};
        if (n.real <= -kFar) return {BoundFit::kBeyond};
        high = static_cast<WideInt>(std::floor(n.real));
    }
    if (high >= max) return {BoundFit::kOpen};
    if (high < min) return {BoundFit::kBeyond};
    return {BoundFit::kAt, high};
}

bool IsTextOf(const I_Value& value) { return value.get_Category() == kCategoryString; }

}  // namespace

// Answers `value` itself unless both it and the field's value are texts, so a null bound passes
// through unchanged.
smart_ptr<I_Value> TextInFieldClass(const I_FieldEx& field, const smart_ptr<I_Value>& value) {
    const smart_ptr<I_Value> model = field.get_Value();
    if (!value || !model || !IsTextOf(*model) || !IsTextOf(*value)) return value;
    smart_ptr<I_Value> converted = model->Clone(false);
    // Room for every unit even in a multi-byte storage encoding: a bound longer than the
    // field's texts keeps all of its text.
    converted->put_Allocated(4 * (value->get_StringLength() + 1));
    // The room has to be set before this, or a long bound could lose its end and compare
    // differently.
    converted->Assign(*value);
    return converted;
}

// False means that the type is not handled as an integer, and then `min` and `max` are left
// untouched.
bool IntegerLimitsOf(VALUE_TYPE type, WideInt& min, WideInt& max) {
    switch (type) {
        case kTypeByte:
            min = 0, max = UINT8_MAX;
            return true;
        case kTypeShort:
            min = INT16_MIN, max = INT16_MAX;
            return true;
        case kTypeUShort:
            min = 0, max = UINT16_MAX;
            return true;
        case kTypeMedium:
        case kTypeLong:
            min = INT32_MIN, max = INT32_MAX;
            return true;
        case kTypeUMedium:
        case kTypeULong:
        case kTypeRecID:
        case kTypeObjectPtr:
            min = 0, max = UINT32_MAX;
            return true;
        case kTypeLLong:
        case kTypeOID:
            min = INT64_MIN, max = INT64_MAX;
            return true;
        case kTypeULLong:
            min = 0, max = UINT64_MAX;
            return true;
        default:
            return false;
    }
}

// Reads unsigned values through the unsigned getter, so that those above INT64_MAX do not turn
// negative.
WideInt IntegerOf(const I_Value& key) {
    return key.get_Category() == kCategoryUnsigned ? WideInt(key.get_ULLong()) : WideInt(key.get_LLong());
}

smart_ptr<I_Value> MatchingKey(const I_FieldEx& field, const smart_ptr<I_Value>& value) {
    if (!value || value->get_IsNull()) return nullptr;
    WideInt min, max;
    if (IntegerLimitsOf(field.get_Type(), min, max)) {
        const Number n = NumberFor(field, value);
        // For a Byte field 300, 2.5 and NaN all end here, since no stored value can equal them.
        // Converting them first could turn them into a number that does match.
        if (!n.valid || !n.whole || n.integer < min || n.integer > max) return nullptr;
        return MakeKey(field, n.integer);
    }
    smart_ptr<I_Value> key = field.ConvertValue(value);
    if (!key || key->get_IsNull()) return nullptr;
    // A key longer than the field can store equals none of its texts: 12 characters against a
    // limit of 10 give null.
    const smart_ptr<I_Value> model = field.get_Value();
    // A Text value's room grows with what it holds: no length is beyond a Text field.
    if (IsTextOf(*key) && IsTextOf(*model) && model->get_Type() != kTypeText &&
        key->get_Length() > model->get_MaxChars())
        return nullptr;
    return key;
}

smart_ptr<Range> MatchingRange(const I_FieldEx& field, const smart_ptr<Range>& range) {
    if (!range) return nullptr;
    const smart_ptr<I_Value>& left = range->get_LeftValue();
    const smart_ptr<I_Value>& right = range->get_RightValue();
    // A bound that holds NULL makes the range match nothing, unlike a missing bound, which leaves
    // that side open.
    if ((left && left->get_IsNull()) || (right && right->get_IsNull())) return nullptr;
    WideInt min, max;
    if (!IntegerLimitsOf(field.get_Type(), min, max)) {
        smart_ptr<Range> converted = field.ConvertRange(range);
        if (!converted) return nullptr;
        const smart_ptr<I_Value>& low = converted->get_LeftValue();
        const smart_ptr<I_Value>& high = converted->get_RightValue();
        // Both bounds are brought to the field's text class. They may refer into the old range, so
        // neither is used once `converted` is replaced.
        if ((low && IsTextOf(*low)) || (high && IsTextOf(*high)))
            converted = make_counted<Range>(converted->get_IsLeftInclusive(), TextInFieldClass(field, low),
                                            TextInFieldClass(field, high), converted->get_IsRightInclusive());
        // Tested after the conversion, because that is when the bounds have the form they are
        // compared in.
        if (converted->get_IsEmpty()) return nullptr;
        return converted;
    }
    const FittedBound low =
        left ? FitLower(NumberFor(field, left), range->get_IsLeftInclusive(), min, max) : FittedBound{};
    const FittedBound high =
        right ? FitUpper(NumberFor(field, right), range->get_IsRightInclusive(), min, max) : FittedBound{};
    if (low.fit == BoundFit::kBeyond || high.fit == BoundFit::kBeyond) return nullptr;
    const bool hasLow = low.fit == BoundFit::kAt, hasHigh = high.fit == BoundFit::kAt;
    // Above 2 and below 3 become 3 and 2, which cross, so no integer lies between them.
    if (hasLow && hasHigh && low.at > high.at) return nullptr;
    // Fitted bounds are always inclusive, and an open side has neither a value nor the inclusive
    // flag. On a Byte field, above 2.5 up to 300 becomes from 3 with no upper bound.
    return make_counted<Range>(hasLow, hasLow ? MakeKey(field, low.at) : nullptr,
                               hasHigh ? MakeKey(field, high.at) : nullptr, hasHigh);
}

// Expects keys and ranges that are not null and already fit the integer type, as MatchingKey and
// MatchingRange give them. The limits of the type stand in for missing bounds.
std::vector<IntegerInterval> IntegerIntervals(VALUE_TYPE type, const std::vector<smart_ptr<I_Value>>& keys,
                                              const std::vector<smart_ptr<Range>>& ranges) {
    WideInt min = 0, max = 0;
    IntegerLimitsOf(type, min, max);
    std::vector<IntegerInterval> intervals;
    intervals.reserve(keys.size() + ranges.size());
    for (const smart_ptr<I_Value>& key : keys) {
        const WideInt x = IntegerOf(*key);
        intervals.push_back({x, x});
    }
    for (const smart_ptr<Range>& range : ranges) {
        const smart_ptr<I_Value>& left = range->get_LeftValue();
        const smart_ptr<I_Value>& right = range->get_RightValue();
        // Exclusive bounds move inwards by one, so above 3 and below 7 become 4 to 6. WideInt
        // keeps the step from wrapping at the ends of the 64-bit types.
        const WideInt low = left ? IntegerOf(*left) + (range->get_IsLeftInclusive() ? 0 : 1) : min;
        const WideInt high = right ? IntegerOf(*right) - (range->get_IsRightInclusive() ? 0 : 1) : max;
        if (low <= high) intervals.push_back({low, high});
    }
    // Sorting by the lower end lets the merge below compare each interval with the last merged one
    // only.
    std::sort(intervals.begin(), intervals.end(),
              [](const IntegerInterval& a, const IntegerInterval& b) { return a.low < b.low; });
    std::vector<IntegerInterval> merged;
    for (const IntegerInterval& interval : intervals) {
        // The + 1 also joins neighbours: 1 to 3 and 4 to 6 become 1 to 6, while 1 to 3 and 5 to 6
        // stay apart. Taking the larger upper end matters when one interval lies inside another,
        // as 2 to 4 in 1 to 9.
        if (!merged.empty() && interval.low <= merged.back().high + 1)
            merged.back().high = std::max(merged.back().high, interval.high);
        else
            merged.push_back(interval);
    }
    return merged;
}

}  // namespace kor
