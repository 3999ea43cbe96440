#pragma once

#include <type_traits>

#include "expressions/functions/dates/date_calendar.h"
#include "expressions/functions/dates/date_time_function.h"
#include "expressions/functions/function_table.h"

namespace kor {

// One part of the first argument's date or time of day, by a formula over the parts; the
// formula's parameter says which parts it reads.
// `CountsDays`: the formula counts days from the calendar's start, which the zero date has none
// of.
template <FunctionName Name, ENodeDataType Result, auto Formula, bool CountsDays = false>
class DatePartFunction final : public ENode_Func_DateTime {
public:
    DatePartFunction() noexcept : ENode_Func_DateTime(Name.value, 1, 1, Result) {}
    explicit DatePartFunction(smart_ptr<I_ENode> argument)
        : ENode_Func_DateTime(std::move(argument), Name.value, Result) {}

protected:
    i64 Compute(RecID recID) override {
        if constexpr (std::is_invocable_v<decltype(Formula), const DateParts&>) {
            const DateParts date = GetDateParts(recID);
            if (mIsNull) return 0;
            // A time has no date to take apart; the zero date has its zeros, but no day number.
            if (get_DateRead() == EDateRead::kNoDate) ThrowWrongArgument(1);
            if constexpr (CountsDays)
                if (get_DateRead() == EDateRead::kZeroDate) return NullResult<i64>();
            return Formula(date);
        } else {
            const TimeParts time = GetTimeParts(recID);
            return mIsNull ? 0 : Formula(time);
        }
    }
    void CheckArguments() override { CheckDateArgument(1); }
};

// One field of the calendar set to the first argument's date: the day of the week, the day of
// the year, the week of the year.
template <FunctionName Name, UCalendarDateFields Field>
class CalendarPartFunction : public ENode_Func_DateTime {
public:
    CalendarPartFunction() noexcept : ENode_Func_DateTime(Name.value, 1, 1, kDataInteger) {}
    explicit CalendarPartFunction(smart_ptr<I_ENode> argument)
        : ENode_Func_DateTime(std::move(argument), Name.value, kDataInteger) {}

    void put_DTFormat(const DTFormat* format) override {
        ENode_Func_DateTime::put_DTFormat(format);
        mCalendar.Open(Format());
    }

protected:
    i64 Compute(RecID recID) override {
        const DateParts date = GetDateParts(recID);
        if (mIsNull) return 0;
        if (get_DateRead() == EDateRead::kNoDate) ThrowWrongArgument(1);
        if (get_DateRead() == EDateRead::kZeroDate) return NullResult<i64>();
        i32 value = 0;
        if (!mCalendar.SetDate(date) || !mCalendar.Get(Field, value)) return NullResult<i64>();
        return value;
    }
    void CheckArguments() override { CheckDateArgument(1); }

    DateCalendar mCalendar;
};

// A number made into a time or a date: seconds after midnight, a day number. Outside the
// range from `Lowest` to `Highest` the result is NULL.
template <FunctionName Name, ENodeDataType Result, i32 Lowest, i32 Highest, auto Formula>
class FromNumberFunction final : public ENode_Func_DateTime {
public:
    FromNumberFunction() noexcept : ENode_Func_DateTime(Name.value, 1, 1, Result) {}

protected:
    i64 Compute(RecID recID) override {
        const i32 number = ArgLong(1, recID);
        if (mIsNull) return 0;
        if (number < Lowest || number > Highest) return NullResult<i64>();
        return Formula(number);
    }
    void CheckArguments() override { CheckIntegerArgument(1); }
};

namespace date_parts {

inline i64 Second(const TimeParts& t) noexcept { return t.second; }
inline i64 Minute(const TimeParts& t) noexcept { return t.minute; }
inline i64 Hour(const TimeParts& t) noexcept { return t.hour; }
inline i64 SecondsOfDay(const TimeParts& t) noexcept { return i64{t.hour} * 3600 + i64{t.minute} * 60 + t.second; }
inline i64 TimeOnly(const TimeParts& t) noexcept { return TimeEncoded(t.hour, t.minute, t.second, t.millisecond); }
inline i64 Day(const DateParts& d) noexcept { return d.day; }
inline i64 Month(const DateParts& d) noexcept { return d.month; }
inline i64 Year(const DateParts& d) noexcept { return d.year; }
inline i64 Quarter(const DateParts& d) noexcept { return (d.month + 2) / 3; }
inline i64 DayNumber(const DateParts& d) noexcept { return GetDaysCount(d.year, d.month, d.day); }
inline i64 DateOnly(const DateParts& d) noexcept { return DateEncoded(d.year, d.month, d.day); }
inline i64 TimeFromSeconds(i32 s) noexcept { return TimeEncoded(s / 3600, s / 60 % 60, s % 60, 0); }
inline i64 DateFromDays(i32 n) noexcept { return DateOnly(DaysToDate(n)); }

// The day numbers that from_days decodes: 0001-01-01 to 9999-12-31, the days of the years
// the date functions answer.
inline constexpr i32 kFirstDay = 366;
inline constexpr i32 kLastDay = 3652424;

}  // namespace date_parts

using ENode_Func_Second = DatePartFunction<"Second", kDataInteger, date_parts::Second>;
using ENode_Func_Minute = DatePartFunction<"Minute", kDataInteger, date_parts::Minute>;
using ENode_Func_Hour = DatePartFunction<"Hour", kDataInteger, date_parts::Hour>;
using ENode_Func_Time_To_Sek = DatePartFunction<"Time_To_Sek", kDataInteger, date_parts::SecondsOfDay>;
using ENode_Func_DayOfMonth = DatePartFunction<"DayOfMonth", kDataInteger, date_parts::Day>;
using ENode_Func_Month = DatePartFunction<"Month", kDataInteger, date_parts::Month>;
using ENode_Func_Year = DatePartFunction<"Year", kDataInteger, date_parts::Year>;
using ENode_Func_Quarter = DatePartFunction<"Quarter", kDataInteger, date_parts::Quarter>;
using ENode_Func_To_Days = DatePartFunction<"To_Days", kDataInteger, date_parts::DayNumber, true>;
using ENode_Func_GetDate = DatePartFunction<"GetDate", kDataDate, date_parts::DateOnly>;
using ENode_Func_GetTime = DatePartFunction<"GetTime", kDataTime, date_parts::TimeOnly>;
using ENode_Func_WeekDay = CalendarPartFunction<"WeekDay", UCAL_DAY_OF_WEEK>;
using ENode_Func_DayOfYear = CalendarPartFunction<"DayOfYear", UCAL_DAY_OF_YEAR>;
using ENode_Func_Sec_To_Time = FromNumberFunction<"Sec_To_Time", kDataTime, 0, 86399, date_parts::TimeFromSeconds>;
using ENode_Func_From_Days =
    FromNumberFunction<"From_Days", kDataDate, date_parts::kFirstDay, date_parts::kLastDay, date_parts::DateFromDays>;

// The week of the year. A second argument from 0 (Sunday) to 6 (Saturday) names the first day
// of the week, a third the smallest number of days of the first week; both are read once,
// when the node is prepared.
class ENode_Func_Week final : public CalendarPartFunction<"Week", UCAL_WEEK_OF_YEAR> {
public:
    ENode_Func_Week() noexcept { put_Limits(1, 3); }
    explicit ENode_Func_Week(smart_ptr<I_ENode> argument) : CalendarPartFunction(std::move(argument)) {}

protected:
    void CheckArguments() override;
};

}  // namespace kor
