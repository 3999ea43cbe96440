/*
 * Turns ranges of values into predicates that test one value at a time. The two inclusive flags of
 * a range pick one of four template instances, and bounds that share the type Long or LLong are
 * also kept as numbers, so that a value of that type is tested without asking the bounds. A list
 * of ranges accepts a value as soon as one range does.
 */
#include "search/range_predicates.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

// The members are set only after the given bounds have passed, so an early return leaves `type` at
// kTypeEmpty and Read refuses every value. A Long 5 with an LLong 9 ends that way, as does a NULL
// bound.
IntegerBounds::IntegerBounds(const I_Value* lowerBound, const I_Value* upperBound) {
    if (lowerBound == nullptr && upperBound == nullptr) return;
    const I_Value& any = lowerBound != nullptr ? *lowerBound : *upperBound;
    const VALUE_TYPE kind = any.get_Type();
    const u32 size = kind == kTypeLong ? sizeof(i32) : kind == kTypeLLong ? sizeof(i64) : 0;
    if (size == 0) return;
    i64 numbers[2] = {0, 0};
    const I_Value* bounds[2] = {lowerBound, upperBound};
    for (int i = 0; i < 2; ++i) {
        const I_Value* bound = bounds[i];
        if (bound == nullptr) continue;
        if (bound->get_IsNull() || bound->get_Type() != kind || bound->get_ByteLength() != size) return;
        // Both types share the i64 members. An absent bound keeps the 0 set above, which hasLower
        // or hasUpper tells apart from a real bound of 0.
        numbers[i] = bound->get_LLong();
    }
    type = kind;
    bytes = size;
    hasLower = lowerBound != nullptr;
    hasUpper = upperBound != nullptr;
    lower = numbers[0];
    upper = numbers[1];
}

Predicate_Field* MakeRangePredicate(const smart_ptr<Range>& range) {
    if (!range) throw xInternalError(err::kInvalidParameter, "The range test", "needs a range");
    const smart_ptr<I_Value>& lower = range->get_LeftValue();
    const smart_ptr<I_Value>& upper = range->get_RightValue();
    if (range->get_IsLeftInclusive()) {
        if (range->get_IsRightInclusive())
            return new Predicate_Field_Range<PolicyLeftInclude, PolicyRightInclude>(lower, upper);
        return new Predicate_Field_Range<PolicyLeftInclude, PolicyRightExclude>(lower, upper);
    }
    if (range->get_IsRightInclusive())
        return new Predicate_Field_Range<PolicyLeftExclude, PolicyRightInclude>(lower, upper);
    return new Predicate_Field_Range<PolicyLeftExclude, PolicyRightExclude>(lower, upper);
}

Predicate_Field_Ranges::Predicate_Field_Ranges(const smart_ptr<RangeList>& ranges)
    : mRanges(ranges ? ranges->get_Count() : 0) {
    if (!ranges) return;
    for (const smart_ptr<Range>& range : *ranges)
        if (range) mRanges.AddItem(smart_ptr<Predicate_Field>(MakeRangePredicate(range)));
}

bool Predicate_Field_Ranges::Test(const I_Value& value) {
    for (const smart_ptr<Predicate_Field>& range : mRanges)
        if (range->Test(value)) return true;
    return false;
}

Predicate_Field_ValuesAndRanges::Predicate_Field_ValuesAndRanges(smart_ptr<ValueArray> values,
                                                                 const smart_ptr<RangeList>& ranges)
    : Predicate_Field_Ranges(ranges), mValues(std::move(values)) {}

bool Predicate_Field_ValuesAndRanges::Test(const I_Value& value) {
    return Predicate_Field_Ranges::Test(value) || mValues.Matches(value);
}

}  // namespace kor
