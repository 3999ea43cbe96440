#pragma once

#include <type_traits>

#include "expressions/functions/dates/date_calendar.h"
#include "expressions/functions/dates/date_time_function.h"

namespace kor {

// One part of the first argument's date or time of day, by a formula over the parts: the
// part table below names each function, its result kind and what it reads.
template <class Part>
class DatePartFunction final : public ENode_Func_DateTime {
public:
    DatePartFunction() noexcept : ENode_Func_DateTime(Part::kName, 1, 1, Part::kResult) {}
    explicit DatePartFunction(smart_ptr<I_ENode> argument)
        : ENode_Func_DateTime(std::move(argument), Part::kName, Part::kResult) {}

protected:
    i64 Compute(RecID recID) override {
        if constexpr (std::is_invocable_v<decltype(&Part::Of), const DateParts&>) {
            const DateParts date = GetDateParts(recID);
            return mIsNull ? 0 : Part::Of(date);
        } else {
            const TimeParts time = GetTimeParts(recID);
            return mIsNull ? 0 : Part::Of(time);
        }
    }
    void CheckArguments() override { CheckDateArgument(1); }
};

// One field of the calendar set to the first argument's date: the day of the week, the day of
// the year, the week of the year.
template <class Part>
class CalendarPartFunction : public ENode_Func_DateTime {
public:
    CalendarPartFunction() noexcept : ENode_Func_DateTime(Part::kName, 1, 1, kDataInteger) {}
    explicit CalendarPartFunction(smart_ptr<I_ENode> argument)
        : ENode_Func_DateTime(std::move(argument), Part::kName, kDataInteger) {}

    void put_DTFormat(const DTFormat* format) override {
        ENode_Func_DateTime::put_DTFormat(format);
        mCalendar.Open(Format());
    }

protected:
    i64 Compute(RecID recID) override {
        const DateParts date = GetDateParts(recID);
        if (mIsNull) return 0;
        i32 value = 0;
        if (!mCalendar.SetDate(date) || !mCalendar.Get(Part::kField, value)) return NullResult<i64>();
        return value;
    }
    void CheckArguments() override { CheckDateArgument(1); }

    DateCalendar mCalendar;
};

// A number made into a time or a date: seconds after midnight, a day number. Outside the
// range the result is NULL.
template <class Part>
class FromNumberFunction final : public ENode_Func_DateTime {
public:
    FromNumberFunction() noexcept : ENode_Func_DateTime(Part::kName, 1, 1, Part::kResult) {}

protected:
    i64 Compute(RecID recID) override {
        const i32 number = ArgLong(1, recID);
        if (mIsNull) return 0;
        if (number < Part::kLowest || number > Part::kHighest) return NullResult<i64>();
        return Part::Of(number);
    }
    void CheckArguments() override { CheckIntegerArgument(1); }
};

namespace date_parts {

struct Second {
    static constexpr const char* kName = "Second";
    static constexpr ENodeDataType kResult = kDataInteger;
    static i64 Of(const TimeParts& t) noexcept { return t.second; }
};
struct Minute {
    static constexpr const char* kName = "Minute";
    static constexpr ENodeDataType kResult = kDataInteger;
    static i64 Of(const TimeParts& t) noexcept { return t.minute; }
};
struct Hour {
    static constexpr const char* kName = "Hour";
    static constexpr ENodeDataType kResult = kDataInteger;
    static i64 Of(const TimeParts& t) noexcept { return t.hour; }
};
struct SecondsOfDay {
    static constexpr const char* kName = "Time_To_Sek";
    static constexpr ENodeDataType kResult = kDataInteger;
    static i64 Of(const TimeParts& t) noexcept { return i64{t.hour} * 3600 + i64{t.minute} * 60 + t.second; }
};
struct DayOfMonth {
    static constexpr const char* kName = "DayOfMonth";
    static constexpr ENodeDataType kResult = kDataInteger;
    static i64 Of(const DateParts& d) noexcept { return d.day; }
};
struct Month {
    static constexpr const char* kName = "Month";
    static constexpr ENodeDataType kResult = kDataInteger;
    static i64 Of(const DateParts& d) noexcept { return d.month; }
};
struct Year {
    static constexpr const char* kName = "Year";
    static constexpr ENodeDataType kResult = kDataInteger;
    static i64 Of(const DateParts& d) noexcept { return d.year; }
};
struct Quarter {
    static constexpr const char* kName = "Quarter";
    static constexpr ENodeDataType kResult = kDataInteger;
    static i64 Of(const DateParts& d) noexcept { return (d.month + 2) / 3; }
};
struct DayNumber {
    static constexpr const char* kName = "To_Days";
    static constexpr ENodeDataType kResult = kDataInteger;
    static i64 Of(const DateParts& d) noexcept { return GetDaysCount(d.year, d.month, d.day); }
};
struct DateOnly {
    static constexpr const char* kName = "GetDate";
    static constexpr ENodeDataType kResult = kDataDate;
    static i64 Of(const DateParts& d) noexcept { return DateEncoded(d.year, d.month, d.day); }
};
struct TimeOnly {
    static constexpr const char* kName = "GetTime";
    static constexpr ENodeDataType kResult = kDataTime;
    static i64 Of(const TimeParts& t) noexcept { return TimeEncoded(t.hour, t.minute, t.second, t.millisecond); }
};

struct WeekDay {
    static constexpr const char* kName = "WeekDay";
    static constexpr UCalendarDateFields kField = UCAL_DAY_OF_WEEK;
};
struct DayOfYear {
    static constexpr const char* kName = "DayOfYear";
    static constexpr UCalendarDateFields kField = UCAL_DAY_OF_YEAR;
};
struct Week {
    static constexpr const char* kName = "Week";
    static constexpr UCalendarDateFields kField = UCAL_WEEK_OF_YEAR;
};

struct TimeFromSeconds {
    static constexpr const char* kName = "Sec_To_Time";
    static constexpr ENodeDataType kResult = kDataTime;
    static constexpr i32 kLowest = 0;
    static constexpr i32 kHighest = 86399;
    static i64 Of(i32 s) noexcept { return TimeEncoded(s / 3600, s / 60 % 60, s % 60, 0); }
};
struct DateFromDays {
    static constexpr const char* kName = "From_Days";
    static constexpr ENodeDataType kResult = kDataDate;
    // 0001-01-01 to 10000-03-15.
    static constexpr i32 kLowest = 366;
    static constexpr i32 kHighest = 3652499;
    static i64 Of(i32 n) noexcept {
        const DateParts d = DaysToDate(n);
        return DateEncoded(d.year, d.month, d.day);
    }
};

}  // namespace date_parts

using ENode_Func_Second = DatePartFunction<date_parts::Second>;
using ENode_Func_Minute = DatePartFunction<date_parts::Minute>;
using ENode_Func_Hour = DatePartFunction<date_parts::Hour>;
using ENode_Func_Time_To_Sek = DatePartFunction<date_parts::SecondsOfDay>;
using ENode_Func_DayOfMonth = DatePartFunction<date_parts::DayOfMonth>;
using ENode_Func_Month = DatePartFunction<date_parts::Month>;
using ENode_Func_Year = DatePartFunction<date_parts::Year>;
using ENode_Func_Quarter = DatePartFunction<date_parts::Quarter>;
using ENode_Func_To_Days = DatePartFunction<date_parts::DayNumber>;
using ENode_Func_GetDate = DatePartFunction<date_parts::DateOnly>;
using ENode_Func_GetTime = DatePartFunction<date_parts::TimeOnly>;
using ENode_Func_WeekDay = CalendarPartFunction<date_parts::WeekDay>;
using ENode_Func_DayOfYear = CalendarPartFunction<date_parts::DayOfYear>;
using ENode_Func_Sec_To_Time = FromNumberFunction<date_parts::TimeFromSeconds>;
using ENode_Func_From_Days = FromNumberFunction<date_parts::DateFromDays>;

// The week of the year. A second argument from 0 (Sunday) to 6 (Saturday) names the first day
// of the week, a third the smallest number of days of the first week; both are read once,
// when the node is prepared.
class ENode_Func_Week final : public CalendarPartFunction<date_parts::Week> {
public:
    ENode_Func_Week() noexcept { put_Limits(1, 3); }
    explicit ENode_Func_Week(smart_ptr<I_ENode> argument) : CalendarPartFunction(std::move(argument)) {}

protected:
    void CheckArguments() override;
};

}  // namespace kor
