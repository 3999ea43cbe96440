/*
 * Evaluates a parameter marker by looking up its bound value afresh on each access. Prepare, which
 * Check also runs, stores the array of values, and the typed getters then go through Bind, which
 * validates the entry and refreshes the node's type and NULL flag. Asking for a value before
 * Prepare therefore throws, while the type and length state can be asked for earlier.
 */
#include "sql/expressions/bound_parameter.h"

#include "expressions/environment/environment.h"
#include "frame/error_codes.h"
#include "kshared/io/stream.h"
#include "kshared/values/value.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

I_Value& ENode_Const_Bind::Bind() {
    if (!mValues) throw xDynamicSQLError(err::kNoBoundValues);
    const ArrayOfSmartPtrs<I_Value>& values = *mValues;
    // Markers count from 1, so with three bound values the numbers 1 to 3 pass, and 0 and 4 throw.
    if (mNumber == 0 || mNumber > values.get_Count()) throw xDynamicSQLError(err::kParameterNumberInvalid);
    const smart_ptr<I_Value>& value = values.get_Item(mNumber);
    if (!value) throw xDynamicSQLError(err::kParameterNumberInvalid);
    // A value object keeps its kind: a new one is classified, and a text or binary one again
    // for its length; the kind is kept only once the value passed.
    if (mValue.get() != value.get() || mDataType == kDataString) {
        switch (value->get_Category()) {
            case kCategorySigned:
            case kCategoryUnsigned:
                mDataType = kDataInteger;
                break;
            case kCategoryReal:
                mDataType = kDataDouble;
                break;
            case kCategoryString:
            case kCategoryBinary:
                mDataType = kDataString;
                mLengthState = kLengthFixed;
                mMaxLength = value->get_Length();
                break;
            case kCategoryDate:
                mDataType = kDataDate;
                break;
            case kCategoryTime:
                mDataType = kDataTime;
                break;
            case kCategoryDateTime:
                mDataType = kDataDateTime;
                break;
            default:
                throw xDynamicSQLError(err::kParameterNumberInvalid);
        }
        if (mValue.get() != value.get()) mValue = value;
    }
    // Read on every call, outside the test above, because the same object may turn NULL between
    // runs.
    mIsNull = value->get_IsNull();
    return *value;
}

ENodeDataType ENode_Const_Bind::get_DataType() {
    // Before Prepare there are no values to look at, and Bind would throw.
    if (mPrepared) Bind();
    return mDataType;
}

i32 ENode_Const_Bind::get_Long(RecID) { return static_cast<i32>(Bind().get_LLong()); }

i64 ENode_Const_Bind::get_LLong(RecID) { return Bind().get_LLong(); }

double ENode_Const_Bind::get_Double(RecID) { return Bind().get_Double(); }

std::optional<String> ENode_Const_Bind::get_String(RecID, i32 limit) {
    // Bind has to come first: it sets the NULL flag tested next.
    I_Value& value = Bind();
    if (mIsNull) return std::nullopt;
    return value.get_String(limit);
}

UChar* ENode_Const_Bind::CopyString(RecID, UChar* buffer, u32 capacity) {
    I_Value& value = Bind();
    if (buffer == nullptr || capacity == 0) return buffer;
    if (mIsNull) {
        // NULL is written as an empty text, so a caller that must tell the two apart needs the
        // NULL flag or get_String.
        buffer[0] = 0;
        return buffer;
    }
    return value.get_String(buffer, static_cast<i32>(capacity));
}

ELengthState ENode_Const_Bind::get_LengthState() {
    // Before a statement binds the marker, as when the walker builds a comparison over it, its
    // text may have any length.
    if (!mPrepared) return kLengthUnbounded;
    Bind();
    return mDataType == kDataString ? kLengthFixed : kLengthNotComputed;
}

u32 ENode_Const_Bind::get_MaxLength(RecID) {
    I_Value& value = Bind();
    if (mDataType == kDataString) return value.get_Length();
    // For numbers and dates this is the length of their text form, not of the stored value.
    return value.get_StringLength();
}

VALUE_TYPE ENode_Const_Bind::get_FieldType(u16& flag, u32& length) {
    I_Value& value = Bind();
    flag = 1;
    length = mDataType == kDataString ? value.get_Length() : 0;
    return value.get_Type();
}

smart_ptr<I_ENode> ENode_Const_Bind::Prepare(Environment* environment) {
    mPrepared = true;
    // Without an environment the array is cleared, so the Bind below throws. Binding here reports
    // a missing or unusable value before the first evaluation.
    mValues = environment != nullptr ? environment->boundValues : nullptr;
    Bind();
    return nullptr;
}

// The caller shares the bound object, so a change made through the result is seen by later
// evaluations.
smart_ptr<I_Value> ENode_Const_Bind::MakeValue() { return smart_ptr<I_Value>(&Bind()); }

void ENode_Const_Bind::DumpValue(I_OStream& stream) {
    DumpLine(stream, "ENode_Const_Bind");
    DumpIndentGuard deeper(stream);
    DumpNumberLine(stream, static_cast<i32>(mNumber));
}

void ENode_Const_Bind::Check(SqlEnvironment* env) { Prepare(env); }

smart_ptr<I_ENode> CreateConstBind(u32 number) { return make_counted<ENode_Const_Bind>(number); }

}  // namespace kor::ksql
