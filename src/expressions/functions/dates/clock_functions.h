#pragma once

#include "expressions/functions/dates/date_time_function.h"
#include "expressions/functions/function_table.h"

namespace kor {

// The clock read at each evaluation: now, curdate and curtime. Nothing is cached, so two
// rows of one statement may see two times; they are never NULL.
template <FunctionName Name, ENodeDataType Result, i64 (*Read)()>
class ClockFunction final : public ENode_Func_DateTime {
public:
    ClockFunction() noexcept : ENode_Func_DateTime(Name.value, 0, 0, Result) {}

protected:
    i64 Compute(RecID) override {
        mIsNull = false;
        return Read();
    }
};

namespace clock_readings {

inline i64 Now() { return GetCurrentDateTime(); }
inline i64 Today() {
    i32 year = 0, month = 0, day = 0;
    GetCurrentDate(year, month, day);
    return DateEncoded(year, month, day);
}
inline i64 TimeOfDay() {
    i32 hour = 0, minute = 0, second = 0, millisecond = 0;
    GetCurrTime(hour, minute, second, millisecond);
    return TimeEncoded(hour, minute, second, millisecond);
}

}  // namespace clock_readings

using ENode_Func_Now = ClockFunction<"Now", kDataDateTime, clock_readings::Now>;
using ENode_Func_CurrDate = ClockFunction<"CurDate", kDataDate, clock_readings::Today>;
using ENode_Func_CurrTime = ClockFunction<"CurTime", kDataTime, clock_readings::TimeOfDay>;

}  // namespace kor
