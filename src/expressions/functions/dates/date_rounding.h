#pragma once

#include "expressions/functions/dates/date_calendar.h"
#include "expressions/functions/dates/date_time_function.h"

namespace kor {

// datetrunc(date, unit) and dateround(date, unit), as date-times at the second. The unit
// names the part that is cleared: datetrunc goes back to the start of the enclosing period,
// dateround on to the start of the next one, even from a date already on a boundary.
//
//   second    the minute            day        the month
//   minute    the hour              weekday    the week, from the format's first day
//   hour      the day               week       the week before the year's first
//   quarter, dayofyear, month: the year     year: the century
class ENode_Func_DateRound final : public ENode_Func_DateTime {
public:
    enum class EMode : u8 {
        kRoundUp,
        kTruncate,
    };

    explicit ENode_Func_DateRound(EMode mode) noexcept
        : ENode_Func_DateTime(mode == EMode::kTruncate ? "DateTrunc" : "DateRound", 2, 2, kDataDateTime),
          mTruncate(mode == EMode::kTruncate) {}

    void put_DTFormat(const DTFormat* format) override;

protected:
    i64 Compute(RecID recID) override;
    void CheckArguments() override {
        CheckDateArgument(1);
        mUnit = ReadUnitArgument(2);
    }

private:
    bool Step(EDateUnit unit, const DateParts& date);

    const bool mTruncate;
    DateCalendar mCalendar;
    std::optional<EDateUnit> mUnit;  // none until prepared
};

}  // namespace kor
