#pragma once

#include <algorithm>
#include <string>

#include "expressions/date_constants.h"
#include "kor/enode.h"
#include "kshared/base/types.h"

namespace kor::ksql {

// Reads the text of an integer literal: an optional sign, then decimal digits up to the first
// character that is none (a leading zero is just a digit). A text whose first four characters
// spell TRUE in any case reads as 1. Values up to 2^64 - 1 are taken, the ones above the
// signed range by their two's-complement bit pattern, so that a negated literal reaches
// -9223372036854775808; a number wider than 64 bits throws xDataSQLError 0x22023. Answers
// whether a number was read; `result` is left as it was when not.
bool ParseInt64Literal(const char* text, i64* result);

// The constants of numeric literals; `negative` for the literals written after a minus sign,
// whose text has no sign of its own. A real is read with "." as its point, whatever the
// host's C locale says.
smart_ptr<I_ENode> MakeIntegerLiteral(const std::string& text, bool negative);
smart_ptr<I_ENode> MakeDoubleLiteral(const std::string& text, bool negative);
// A minus sign before `operand`. Before an integer literal above the signed range it makes the
// negative literal: -9223372036854775808 is a number, any wider one throws xDataSQLError 0x22023
// instead of wrapping into a positive one.
smart_ptr<I_ENode> MakeNegation(smart_ptr<I_ENode> operand);
// X'..' has no value the expressions could hold: xFeatureError 0x0A000.
[[noreturn]] void RefuseHexLiteral();

// DATE, TIME, DATETIME and TIMESTAMP literals keep their text until they are prepared, when
// the database's date and time format reads it.
smart_ptr<I_ENode> MakeDateLiteral(const std::string& text);
smart_ptr<I_ENode> MakeTimeLiteral(const std::string& text);
smart_ptr<I_ENode> MakeDateTimeLiteral(const std::string& text);

// The numbers of type modifiers, read whole: a length stops at 2147483647, a precision or a
// scale at 65535, instead of wrapping into a small number.
u32 ReadLengthNumber(const std::string& text);
// The declared length of a type of `code`. A text or binary type of no characters or bytes,
// CHAR(0) or VARBINARY(0), holds nothing: it is refused (0x0A000) rather than given a room of
// its own choosing.
u32 ReadTypeLength(VALUE_TYPE code, const std::string& text);
u16 ReadPrecisionNumber(const std::string& text);

// The unit code of an interval word (1 year ... 7 second), compared in ASCII without case;
// 0 for any other word.
i32 IntervalUnitCode(const std::string& word);
// n unit of the schedule of event `event`; an amount above 65535 throws xScheduleError
// 0x65504 with the event's name.
smart_ptr<I_ENode> MakeTimeInterval(const std::string& amount, i32 unit, const std::string& event);

// A word fixed at compile time, so that each word gives a class of its own.
template <size_t N>
struct NodeWord {
    constexpr NodeWord(const char (&text)[N]) { std::copy_n(text, N, value); }
    char value[N];
};

// USER, CURRENT_USER, SESSION_USER, SYSTEM_USER, VALUE and the DEFAULT keyword: constants
// without a value (every read answers NULL), told apart by their class, which dumps as
// `kDumpText`; DEFAULT also by its special tag, so that a value list or an assignment can see
// the keyword.
template <NodeWord kDumpText, ENodeSpecialTag kTag = kTagNone>
class UserValueNode final : public ENode_Const {
public:
    UserValueNode() noexcept : ENode_Const(kNodeOther) { mIsNull = true; }

    i32 get_Long(RecID) override { return Null(0); }
    i64 get_LLong(RecID) override { return Null(0); }
    double get_Double(RecID) override { return Null(0.0); }
    ENodeSpecialTag get_SpecialTag() override { return kTag; }
    void DumpValue(I_OStream& stream) override { DumpLine(stream, kDumpText.value); }

private:
    template <class T>
    T Null(T zero) noexcept {
        mIsNull = true;
        return zero;
    }
};

using ENode_User = UserValueNode<"User">;
using ENode_Current_User = UserValueNode<"Current_User">;
using ENode_Session_User = UserValueNode<"Session_User">;
using ENode_System_User = UserValueNode<"System_User">;
using ENode_Value = UserValueNode<"Value">;
using ENode_Default = UserValueNode<"Default", kTagDefault>;

}  // namespace kor::ksql
