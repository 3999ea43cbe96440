/*
 * Converts one operand to a requested type by writing it into a value of that type, owned by the
 * node, and reading the answer back out. The constructor rejects types without a result kind and
 * makes a first target; Prepare makes it again with the database's date format. The getters go
 * through Convert, which picks the conversion, overwrites the target and sets the NULL state. For
 * text targets the numeric getters first go through CopyString, so that the declared length
 * applies before a number is read.
 */
#include "expressions/functions/cast/cast_node.h"

#include <algorithm>

#include "expressions/environment/environment.h"
#include "fields/search_keys.h"
#include "fields/string_fields.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/text/number_text.h"
#include "kshared/values/date_time.h"
#include "kshared/values/value_factory.h"
#include "kshared/values/value_support.h"
#include "text/values/string_to_value.h"

namespace kor {

namespace {

// The kind of result a value of `type` gives, or none for the types CAST does not make.
std::optional<ENodeDataType> KindOf(VALUE_TYPE type) noexcept {
    // Signed and unsigned integers share one kind, which is why the methods below test mType for
    // kTypeULLong themselves.
    switch (type) {
        case kTypeBoolean:
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong:
        case kTypeULLong:
            return kDataInteger;
        case kTypeFloat:
        case kTypeDouble:
            return kDataDouble;
        case kTypeString:
        case kTypeVarChar:
        case kTypeText:
            return kDataString;
        case kTypeDate:
            return kDataDate;
        case kTypeTime:
            return kDataTime;
        case kTypeDateTime:
            return kDataDateTime;
        default:
            return std::nullopt;
    }
}

// An empty optional compares unequal to the kind, so an unsupported type simply gives false.
bool IsText(VALUE_TYPE type) noexcept { return KindOf(type) == kDataString; }

}  // namespace

ENode_Func_Cast::ENode_Func_Cast(smart_ptr<I_ENode> operand, VALUE_TYPE type, u32 length)
    : ENode_Func(std::move(operand)), mType(type), mLength(length) {
    put_Name("CAST");
    put_Limits(1, 1);
    const std::optional<ENodeDataType> kind = KindOf(type);
    if (!kind) throw xMethodError(err::kWrongArgumentKind, String("CAST"), String(ToUCharPtr(static_cast<u32>(type))));
    put_FixedDataType(*kind);
    // No environment is known yet, so date and time targets start without a format.
    MakeTarget(nullptr);
}

void ENode_Func_Cast::MakeTarget(const DTFormat* format) {
    WideInt min = 0, max = 0;
    // Decides the road Convert takes. The call to IntegerLimitsOf matters only for its answer; the
    // limits it fills in are not used here. Text types and kTypeULLong leave the flag false.
    mRefusesOutOfRange = (mType != kTypeULLong && IntegerLimitsOf(mType, min, max)) || mType == kTypeFloat ||
                         mType == kTypeDouble || mType == kTypeDate || mType == kTypeTime || mType == kTypeDateTime;
    switch (mType) {
        case kTypeDate:
        case kTypeTime:
        case kTypeDateTime:
            mTarget = internal::CreateValue(mType, kValueNullable, format);
            break;
        default:
            // A text is held in a value that grows with it; the declared length cuts it when
            // it is read, so that no declared length reserves room of its own.
            mTarget = IsText(mType) ? internal::CreateValue(kTypeText, kValueNullable)
                                    : internal::CreateValue(mType, kValueNullable);
            break;
    }
}

smart_ptr<I_ENode> ENode_Func_Cast::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    // Either pointer may be null, and the target is then made without a format.
    const DTFormat* format =
        environment != nullptr && environment->database != nullptr ? environment->database->get_DTFormat() : nullptr;
    MakeTarget(format);
    return nullptr;
}

// The returned pointer refers to the node's single target, so it holds the converted value only
// until the next call; a null return means the result is NULL. The last branch serves what the
// others leave: numbers cast to text, and integers cast to unsigned 64 bits.
const I_Value* ENode_Func_Cast::Convert(RecID recID) {
    const ENodeDataType kind = Argument(1).get_DataType();
    // Reals from 2^63 to below 2^64 are valid here but do not fit an i64, so the operand is read
    // as a double. Its NULL state is asked after that read.
    if (mType == kTypeULLong && kind == kDataDouble) {
        const double d = Argument(1).get_Double(recID);
        if (Argument(1).IsNull())
            mTarget->put_IsNull(true);
        else
            CastRealToUnsigned64(*mTarget, d);
    } else if (mRefusesOutOfRange || mType == kTypeBoolean || kind == kDataString || IsDateKind(kind))
        WriteResultInRange(*mTarget, Argument(1), recID, EFraction::kCut);
    else
        StringToDateTimeValue(mTarget, smart_ptr<I_ENode>(&Argument(1)), recID);
    mIsNull = mTarget->get_IsNull();
    return mIsNull ? nullptr : mTarget.get();
}

i64 ENode_Func_Cast::get_LLong(RecID recID) {
    // The number is read from the text as cut: 12345 cast to VARCHAR(3) becomes "123" and then
    // 123.
    if (IsText(mType)) {
        UChar digits[values::kNumberTextMax];
        const UChar* end = CopyString(recID, digits, values::kNumberTextMax);
        return IsNull() ? 0 : u_utoll(digits, static_cast<i32>(end - digits));
    }
    const I_Value* value = Convert(recID);
    return value != nullptr ? value->get_LLong() : 0;
}

double ENode_Func_Cast::get_Double(RecID recID) {
    if (IsText(mType)) {
        UChar digits[values::kNumberTextMax];
        const UChar* end = CopyString(recID, digits, values::kNumberTextMax);
        return IsNull() ? 0.0 : u_utof(digits, static_cast<i32>(end - digits));
    }
    const I_Value* value = Convert(recID);
    return value != nullptr ? value->get_Double() : 0.0;
}

UChar* ENode_Func_Cast::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    const I_Value* value = Convert(recID);
    if (value == nullptr || capacity == 0) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
    // get_String takes a signed 32-bit size, and a larger capacity would turn negative in the cast
    // below.
    u32 room = std::min<u32>(capacity, 0x7FFFFFFF);
    // Narrows the room to one more than the declared length, and only when that still fits: length
    // 3 with capacity 100 gives 4, while capacity 3 stays 3. A length of 0 means none was
    // declared.
    if (mLength != 0 && IsText(mType) && mLength < room) room = mLength + 1;
    return value->get_String(buffer, static_cast<i32>(room));
}

u32 ENode_Func_Cast::ComputeMaxLength(RecID recID) {
    switch (get_DataType()) {
        case kDataString:
            return mLength != 0 ? mLength : Argument(1).get_MaxLength(recID);
        case kDataDate:
            return kDateTextMax;
        case kDataTime:
            return kTimeTextMax;
        case kDataDateTime:
            return kDateTimeTextMax;
        case kDataDouble:
            return 30;
        default:
            // The longest 64-bit integer texts, signed or unsigned, have 20 characters.
            return 21;
    }
}

VALUE_TYPE ENode_Func_Cast::get_FieldType(u16& flag, u32& length) {
    // A text cast to VARCHAR or TEXT is a column of that type where rows are held (a view, a
    // subquery of FROM, a set operation), so it keeps U+0000, which a STRING's slot ends at.
    if (mType == kTypeVarChar || mType == kTypeText) {
        flag = 1;
        const u32 longest = mLength != 0 ? mLength : get_MaxLength(0);
        // VARCHAR is reported only when a bound is known and within its limit; otherwise the
        // column becomes TEXT, and `length` is left as it was.
        if (mType == kTypeText || get_LengthState() == kLengthUnbounded || longest > KVarChar::kMaxChars)
            return kTypeText;
        length = longest;
        return kTypeVarChar;
    }
    // Reporting kTypeULLong is what lets HoldsUnsigned64 recognise this cast as an unsigned
    // operand.
    if (mType != kTypeULLong) return ENode_Func::get_FieldType(flag, length);
    flag = 1;
    return kTypeULLong;
}

void ENode_Func_Cast::ComputeLengthState() {
    mLengthState = get_DataType() == kDataString && mLength == 0 ? Argument(1).get_LengthState() : kLengthFixed;
    // An argument that has not worked out its state is taken as unbounded, so that get_FieldType
    // chooses TEXT over a VARCHAR that might be too short.
    if (mLengthState == kLengthNotComputed) mLengthState = kLengthUnbounded;
}

}  // namespace kor
