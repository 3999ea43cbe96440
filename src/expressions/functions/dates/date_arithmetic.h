#pragma once

#include "expressions/functions/dates/date_calendar.h"
#include "expressions/functions/dates/date_part_functions.h"

namespace kor {

// dateadd(date, unit, count): the date moved by a number of units, as a date-time at the
// second. The calendar of the process's time zone does the arithmetic, so units carry into
// larger ones and a day that the new month lacks becomes its last day.
class ENode_Func_Period_Add final : public ENode_Func_DateTime {
public:
    ENode_Func_Period_Add() noexcept : ENode_Func_DateTime("Period_Add", 3, 3, kDataDateTime) {}

    void put_DTFormat(const DTFormat* format) override;

protected:
    i64 Compute(RecID recID) override;
    void CheckArguments() override;

private:
    DateCalendar mCalendar;
    UCalendarDateFields mField = UCAL_DATE;
    bool mHasUnit = false;  // set when prepared
    i32 mFactor = 1;        // a quarter adds three months
};

// datediff(first, second, unit): the first argument minus the second, counted in units. The
// whole difference is a 64-bit integer; as a 32-bit one it is cut to its low word.
class ENode_Func_Period_Diff final : public ENode_Func_DateTime {
public:
    ENode_Func_Period_Diff() noexcept : ENode_Func_DateTime("Period_Diff", 3, 3, kDataInteger) {}

protected:
    i64 Compute(RecID recID) override;
    void CheckArguments() override;

private:
    // Read the two arguments' dates and times, each by its own kind.
    smart_ptr<ENode_Func_To_Days> mFirst;
    smart_ptr<ENode_Func_To_Days> mSecond;
    EDateUnit mUnit = EDateUnit::kDay;
};

}  // namespace kor
