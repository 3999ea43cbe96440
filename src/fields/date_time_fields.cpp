/*
 * Converts search values and range bounds to a date or time field's own type, and makes the
 * field's values with the database's format. Conversion works on an empty clone of `mValue`, so
 * `CreateValue` must have run before a value of another type is converted, and the field's current
 * value is not touched.
 */
#include "fields/date_time_fields.h"

#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/database.h"
#include "kshared/values/range.h"
#include "kshared/values/value_factory.h"

namespace kor {

const DTFormat* FldDateTime_Imp::get_DatabaseFormat() const {
    smart_ptr<I_Table> table = get_Table();
    smart_ptr<I_Database> database = table ? table->get_Database() : nullptr;
    return database ? database->get_DTFormat() : nullptr;
}

namespace {

String WholeTextOf(const I_Value& value) {
    String text;
    // The buffer has one unit more than the text for the terminator; `releaseBuffer` then sets the
    // length without it.
    const i32 units = i32(value.get_StringLength());
    value.get_String(text.getBuffer(units + 1), units + 1);
    text.releaseBuffer(units);
    return text;
}

}  // namespace

smart_ptr<I_Value> FldDateTime_Imp::ConvertBound(const smart_ptr<I_Value>& value) const {
    smart_ptr<I_Value> converted = mValue->Clone(false);
    // A null text has no characters to read, so it goes to `Assign` with the other types.
    if (value->get_Category() == kCategoryString && !value->get_IsNull())
        converted->put_String(WholeTextOf(*value));
    else
        converted->Assign(*value);
    return converted;
}

smart_ptr<I_Value> FldDateTime_Imp::ConvertValue(const smart_ptr<I_Value>& value) const {
    if (!value || value->get_Type() == get_Type()) return value;
    return ConvertBound(value);
}

smart_ptr<Range> FldDateTime_Imp::ConvertRange(const smart_ptr<Range>& range) const {
    if (!range) return range;
    // Each bound is judged on its own: BETWEEN may give a date and a text.
    const smart_ptr<I_Value>& left = range->get_LeftValue();
    const smart_ptr<I_Value>& right = range->get_RightValue();
    const bool leftFits = !left || left->get_Type() == get_Type();
    const bool rightFits = !right || right->get_Type() == get_Type();
    // When neither bound needs converting the caller's range itself is returned; otherwise a new
    // one is built and the caller's stays unchanged.
    if (leftFits && rightFits) return range;
    return new Range(range->get_IsLeftInclusive(), leftFits ? left : ConvertBound(left),
                     rightFits ? right : ConvertBound(right), range->get_IsRightInclusive());
}

template <VALUE_TYPE Code>
void DateTimeField<Code>::CreateValue(VALUE_TYPE, u16 flags, const smart_ptr<I_PropertyContainer>&) {
    smart_ptr<I_Value> value =
        internal::CreateValue(Code, (flags & kFieldNullable) ? kValueNullable : kValueFlagsNone, get_DatabaseFormat());
    if (!value) throw xInternalError(err::kInvalidParameter, "No value class for a date or time field", mName);
    mValue = value;
    mOldValue = mValue->Clone(false);
}

// These match the `extern template` lines of the header, which keep other sources from
// instantiating the classes. A further type code declared there needs its line here, or linking
// fails.
template class DateTimeField<kTypeDate>;
template class DateTimeField<kTypeTime>;
template class DateTimeField<kTypeDateTime>;

}  // namespace kor
