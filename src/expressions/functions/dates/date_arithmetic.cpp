#include "expressions/functions/dates/date_arithmetic.h"

namespace kor {

namespace {

constexpr i64 kSecondsPerDay = 86400;

// More units of the field than the calendar's years hold leave them from any date; the
// calendar is not asked to add so many.
constexpr i64 LargestStep(UCalendarDateFields field) noexcept {
    constexpr i64 kYears = kLastCalendarYear - kFirstCalendarYear + 1;
    switch (field) {
        case UCAL_YEAR:
            return kYears;
        case UCAL_MONTH:
            return 12 * kYears;
        case UCAL_WEEK_OF_YEAR:
            return 53 * kYears;
        case UCAL_DATE:
            return 366 * kYears;
        case UCAL_HOUR_OF_DAY:
            return 24 * 366 * kYears;
        case UCAL_MINUTE:
            return 24 * 60 * 366 * kYears;
        default:
            return kSecondsPerDay * 366 * kYears;
    }
}

// How many units of a field of the time of day make a day; 0 for the fields of the date.
constexpr i64 UnitsPerDay(UCalendarDateFields field) noexcept {
    switch (field) {
        case UCAL_SECOND:
            return kSecondsPerDay;
        case UCAL_MINUTE:
            return 24 * 60;
        case UCAL_HOUR_OF_DAY:
            return 24;
        default:
            return 0;
    }
}

// The quotient, one further from zero when the division leaves a remainder: 8 days are 2
// weeks and -59 seconds are -1 minute.
constexpr i64 DivideAwayFromZero(i64 dividend, i64 divisor) noexcept {
    const i64 quotient = dividend / divisor;
    if (dividend % divisor == 0) return quotient;
    return dividend > 0 ? quotient + 1 : quotient - 1;
}

}  // namespace

void ENode_Func_Period_Add::put_DTFormat(const DTFormat* format) {
    ENode_Func_DateTime::put_DTFormat(format);
    mCalendar.Open(Format());
}

void ENode_Func_Period_Add::CheckArguments() {
    CheckDateArgument(1);
    if (Argument(2).get_NodeKind() != kNodeStringConst) ThrowWrongArgument(2);
    CheckIntegerArgument(3);
    mFactor = 1;
    switch (ReadUnitArgument(2)) {
        case EDateUnit::kSecond:
            mField = UCAL_SECOND;
            break;
        case EDateUnit::kMinute:
            mField = UCAL_MINUTE;
            break;
        case EDateUnit::kHour:
            mField = UCAL_HOUR_OF_DAY;
            break;
        case EDateUnit::kDay:
        case EDateUnit::kWeekday:
        case EDateUnit::kDayOfYear:
            mField = UCAL_DATE;
            break;
        case EDateUnit::kWeek:
            mField = UCAL_WEEK_OF_YEAR;
            break;
        case EDateUnit::kQuarter:
            mField = UCAL_MONTH;
            mFactor = 3;
            break;
        case EDateUnit::kMonth:
            mField = UCAL_MONTH;
            break;
        case EDateUnit::kYear:
            mField = UCAL_YEAR;
            break;
    }
    mHasUnit = true;
}

i64 ENode_Func_Period_Add::Compute(RecID recID) {
    if (!mHasUnit) return NullResult<i64>();
    const i64 count = ArgLLong(3, recID);
    if (mIsNull) return 0;
    const DateParts date = GetDateParts(recID);
    const TimeParts time = GetTimeParts(recID);
    if (mIsNull) return 0;
    if (get_DateRead() == EDateRead::kZeroDate) return NullResult<i64>();
    const i64 limit = LargestStep(mField);
    if (count > limit || count < -limit) return NullResult<i64>();
    const i64 amount = count * mFactor;
    if (amount > limit || amount < -limit) return NullResult<i64>();
    // The calendar adds a 32-bit count: hours, minutes and seconds go as whole days and the rest.
    const i64 perDay = UnitsPerDay(mField);
    const i64 days = perDay == 0 ? 0 : amount / perDay;
    const i64 rest = perDay == 0 ? amount : amount % perDay;
    i64 result = 0;
    if (!mCalendar.SetDateTime(date, {time.hour, time.minute, time.second, 0}) ||
        (days != 0 && !mCalendar.Add(UCAL_DATE, static_cast<i32>(days))) ||
        !mCalendar.Add(mField, static_cast<i32>(rest)) || !mCalendar.Read(result))
        return NullResult<i64>();
    return result;
}

void ENode_Func_Period_Diff::CheckArguments() {
    CheckDateArgument(1);
    CheckDateArgument(2);
    mUnit = ReadUnitArgument(3);
    mFirst = make_counted<ENode_Func_To_Days>(get_Child(1));
    mSecond = make_counted<ENode_Func_To_Days>(get_Child(2));
    mFirst->BindDTFormat(&Format());
    mSecond->BindDTFormat(&Format());
}

i64 ENode_Func_Period_Diff::Compute(RecID recID) {
    // Never prepared: there is no unit to count in.
    if (!mFirst) return NullResult<i64>();
    const DateParts second = mSecond->GetDateParts(recID);
    const bool secondIsNull = mSecond->IsNull();
    const DateParts first = mFirst->GetDateParts(recID);
    mIsNull = secondIsNull || mFirst->IsNull();
    if (mIsNull) return 0;
    // The zero date is no day of the calendar to count from.
    if (mFirst->get_DateRead() == EDateRead::kZeroDate || mSecond->get_DateRead() == EDateRead::kZeroDate)
        return NullResult<i64>();
    const i64 days = i64{GetDaysCount(first.year, first.month, first.day)} -
                     i64{GetDaysCount(second.year, second.month, second.day)};

    switch (mUnit) {
        case EDateUnit::kDay:
        case EDateUnit::kWeekday:
        case EDateUnit::kDayOfYear:
            return days;
        case EDateUnit::kWeek:
            return DivideAwayFromZero(days, 7);
        case EDateUnit::kMonth:
            return 12 * (i64{first.year} - second.year) + (i64{first.month} - second.month);
        case EDateUnit::kQuarter:
            // Whole quarters: every three of the months counted above.
            return (12 * (i64{first.year} - second.year) + (i64{first.month} - second.month)) / 3;
        case EDateUnit::kYear:
            return i64{first.year} - second.year;
        case EDateUnit::kSecond:
        case EDateUnit::kMinute:
        case EDateUnit::kHour:
            break;
    }

    const TimeParts secondTime = mSecond->GetTimeParts(recID);
    const bool secondTimeIsNull = mSecond->IsNull();
    const TimeParts firstTime = mFirst->GetTimeParts(recID);
    mIsNull = secondTimeIsNull || mFirst->IsNull();
    if (mIsNull) return 0;
    const i64 seconds =
        days * kSecondsPerDay + date_parts::SecondsOfDay(firstTime) - date_parts::SecondsOfDay(secondTime);
    if (mUnit == EDateUnit::kMinute) return DivideAwayFromZero(seconds, 60);
    if (mUnit == EDateUnit::kHour) return DivideAwayFromZero(seconds, 3600);
    return seconds;
}

}  // namespace kor
