#pragma once

#include "expressions/functions/dates/date_time_function.h"

namespace kor {

// The clock read at each evaluation: now, curdate and curtime. Nothing is cached, so two
// rows of one statement may see two times; they are never NULL.
template <class Reading>
class ClockFunction final : public ENode_Func_DateTime {
public:
    ClockFunction() noexcept : ENode_Func_DateTime(Reading::kName, 0, 0, Reading::kResult) {}

protected:
    i64 Compute(RecID) override {
        mIsNull = false;
        return Reading::Read();
    }
};

namespace clock_readings {

struct Now {
    static constexpr const char* kName = "Now";
    static constexpr ENodeDataType kResult = kDataDateTime;
    static i64 Read() { return GetCurrentDateTime(); }
};
struct Today {
    static constexpr const char* kName = "CurDate";
    static constexpr ENodeDataType kResult = kDataDate;
    static i64 Read() {
        i32 year = 0, month = 0, day = 0;
        GetCurrentDate(year, month, day);
        return DateEncoded(year, month, day);
    }
};
struct TimeOfDay {
    static constexpr const char* kName = "CurTime";
    static constexpr ENodeDataType kResult = kDataTime;
    static i64 Read() {
        i32 hour = 0, minute = 0, second = 0, millisecond = 0;
        GetCurrTime(hour, minute, second, millisecond);
        return TimeEncoded(hour, minute, second, millisecond);
    }
};

}  // namespace clock_readings

using ENode_Func_Now = ClockFunction<clock_readings::Now>;
using ENode_Func_CurrDate = ClockFunction<clock_readings::Today>;
using ENode_Func_CurrTime = ClockFunction<clock_readings::TimeOfDay>;

}  // namespace kor
