#include "expressions/functions/dates/date_rounding.h"

namespace kor {

void ENode_Func_DateRound::put_DTFormat(const DTFormat* format) {
    ENode_Func_DateTime::put_DTFormat(format);
    mCalendar.Open(Format());
}

i64 ENode_Func_DateRound::Compute(RecID recID) {
    if (!mUnit) return NullResult<i64>();
    const DateParts date = GetDateParts(recID);
    const TimeParts time = GetTimeParts(recID);
    if (mIsNull) return 0;
    if (get_DateRead() == EDateRead::kZeroDate) return NullResult<i64>();
    i64 result = 0;
    if (!mCalendar.SetDateTime(date, {time.hour, time.minute, time.second, 0}) || !Step(*mUnit, date) ||
        !mCalendar.Read(result))
        return NullResult<i64>();
    return result;
}

bool ENode_Func_DateRound::Step(EDateUnit unit, const DateParts& date) {
    DateCalendar& c = mCalendar;
    const bool up = !mTruncate;
    switch (unit) {
        case EDateUnit::kSecond:
            return (!up || c.Add(UCAL_MINUTE, 1)) && c.Set(UCAL_SECOND, 0);
        case EDateUnit::kMinute:
            return (!up || c.Add(UCAL_HOUR_OF_DAY, 1)) && c.Set(UCAL_MINUTE, 0) && c.Set(UCAL_SECOND, 0);
        case EDateUnit::kHour:
            return (!up || c.Add(UCAL_DATE, 1)) && c.ClearTime();
        case EDateUnit::kDay: {
            i32 day = 0;
            return c.Get(UCAL_DATE, day) && c.Add(UCAL_DATE, 1 - day) && (!up || c.Add(UCAL_MONTH, 1)) && c.ClearTime();
        }
        case EDateUnit::kWeekday: {
            // Read at every evaluation, as the format may change between them.
            const i32 firstDay = Format().mWeekStartsMonday != 0 ? UCAL_MONDAY : UCAL_SUNDAY;
            i32 weekDay = 0;
            return c.Get(UCAL_DAY_OF_WEEK, weekDay) && c.Add(UCAL_DATE, -((weekDay - firstDay + 7) % 7)) &&
                   (!up || c.Add(UCAL_WEEK_OF_YEAR, 1)) && c.ClearTime();
        }
        // The weeks, quarters, days and months of a year go back to its first day.
        case EDateUnit::kWeek:
        case EDateUnit::kQuarter:
        case EDateUnit::kDayOfYear:
        case EDateUnit::kMonth: {
            i32 dayOfYear = 0;
            return c.Get(UCAL_DAY_OF_YEAR, dayOfYear) && c.Add(UCAL_DATE, 1 - dayOfYear) &&
                   (!up || c.Add(UCAL_YEAR, 1)) && c.ClearTime();
        }
        case EDateUnit::kYear:
            // Back to the year divisible by 100 at or below it, counting toward zero.
            return c.Set(UCAL_MONTH, UCAL_JANUARY) && c.Set(UCAL_DATE, 1) &&
                   c.Add(UCAL_YEAR, date.year / 100 * 100 - date.year) && (!up || c.Add(UCAL_YEAR, 100)) &&
                   c.ClearTime();
    }
    return false;
}

}  // namespace kor
