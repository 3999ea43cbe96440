/*
 * Gives the integer, double and argument-dependent function classes their text form and their
 * shared checks. A text getter reads the number for the record, tests the NULL flag, and then has
 * the value formatted in a local buffer and cut to the caller's capacity. Preparing a function of
 * numbers also refuses date and time arguments, before any record is read.
 */
#include "expressions/result_kinds.h"

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/text/number_text.h"

namespace kor {

UChar* CopyIntegerText(i64 value, UChar* buffer, u32 capacity) noexcept {
    // The longest value, -9223372036854775808, takes 20 characters and so fits the 21 units.
    UChar text[ENode_Func_Int::kTextRoom];
    const UChar* end = u_lltou(value, text);
    return CopyTextToBuffer(text, static_cast<size_t>(end - text), buffer, capacity);
}

UChar* CopyDoubleText(double value, UChar* buffer, u32 capacity) noexcept {
    UChar text[32];
    // A zero shows as 0 whatever its sign, as a column's value shows it.
    const UChar* end = u_ftos(value == 0 ? 0.0 : value, text);
    return CopyTextToBuffer(text, static_cast<size_t>(end - text), buffer, capacity);
}

void RefuseDateArguments(ENode_Func& node) {
    // Argument positions count from 1, so the loop runs up to and including the count.
    for (u32 i = 1; i <= node.get_ArgumentCount(); ++i) {
        const smart_ptr<I_ENode> argument = node.get_Child(i);
        if (IsDateKind(argument->get_DataType())) ENode_Func::RefuseDateAsNumber();
    }
}

// Beyond 2^53 a double cannot hold every integer, so 9007199254740993 comes out as
// 9007199254740992.
double ENode_Func_Int::get_Double(RecID recID) { return static_cast<double>(get_LLong(recID)); }

UChar* ENode_Func_Int::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    // The value is read before IsNull is asked, because the flag describes the latest reading; the
    // other way round it would tell of an earlier record.
    const i64 value = get_LLong(recID);
    if (IsNull()) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
    return CopyIntegerText(value, buffer, capacity);
}

UChar* ENode_Func_Double::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    const double value = get_Double(recID);
    if (IsNull()) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
    return CopyDoubleText(value, buffer, capacity);
}

UChar* ENode_Func_Num::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    // The kind picks the getter, so a double result keeps its fraction in the text; a kind not yet
    // known is read as an integer.
    switch (get_DataType()) {
        case kDataUnknown:
        case kDataInteger: {
            const i64 value = get_LLong(recID);
            // A NULL leaves the switch and ends at the shared return below, which passes no text
            // on.
            if (IsNull()) break;
            return CopyIntegerText(value, buffer, capacity);
        }
        case kDataDouble: {
            const double value = get_Double(recID);
            if (IsNull()) break;
            return CopyDoubleText(value, buffer, capacity);
        }
        default:
            // Of any other kind the number has no text.
            mIsNull = false;
            break;
    }
    return CopyTextToBuffer(nullptr, 0, buffer, capacity);
}

smart_ptr<I_ENode> ENode_Func_Double::Prepare(Environment* environment) {
    // The base call comes first because the check after it reads the arguments' data types.
    ENode_Func::Prepare(environment);
    RefuseDateArguments(*this);
    return nullptr;
}

smart_ptr<I_ENode> ENode_Func_Num::Prepare(Environment* environment) {
    ENode_Func::Prepare(environment);
    RefuseDateArguments(*this);
    return nullptr;
}

// The bound depends on the kind alone, so no record is read: 21 for an integer or unknown kind, 30
// for a double, and 0 for the kinds that CopyString gives no text.
u32 ENode_Func_Num::ComputeMaxLength(RecID) {
    switch (get_DataType()) {
        case kDataUnknown:
        case kDataInteger:
            return ENode_Func_Int::kTextRoom;
        case kDataDouble:
            return ENode_Func_Double::kTextRoom;
        default:
            return 0;
    }
}

}  // namespace kor
