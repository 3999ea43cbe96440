#pragma once

#include <memory>

#include <unicode/ucal.h>

#include "kshared/values/date_time.h"

namespace kor {

// The years of the dates that the date functions answer; a result beyond them is NULL.
inline constexpr i32 kFirstCalendarYear = 1;
inline constexpr i32 kLastCalendarYear = 9999;

// The calendar that the date functions compute with: Gregorian on every date, as the packed
// dates are, and without a time zone, so that no daylight-saving shift of the host moves a
// wall-clock time. One day is the smallest first week, and weeks start on the day the
// database's format names. Every evaluation clears it before setting a date, so that no
// field (the era of a date before year 1, say) is left over from the last one.
class DateCalendar {
public:
    // Opens the calendar afresh for `format`; a calendar that cannot be opened stays closed.
    void Open(const DTFormat& format) noexcept;
    bool IsOpen() const noexcept { return mCalendar != nullptr; }
    UCalendar* get() const noexcept { return mCalendar.get(); }

    void put_FirstDayOfWeek(i32 day) noexcept;
    void put_MinimalDaysInFirstWeek(i32 days) noexcept;

    // The calendar on that date at midnight, or at that time of day; false when it is closed.
    bool SetDate(const DateParts& date) noexcept;
    bool SetDateTime(const DateParts& date, const TimeParts& time) noexcept;

    // One field as the calendar settles it; false (and `value` 0) on a failure.
    bool Get(UCalendarDateFields field, i32& value) const noexcept;
    bool Add(UCalendarDateFields field, i32 amount) noexcept;
    bool Set(UCalendarDateFields field, i32 value) noexcept;
    // Hour, minute and second to 0.
    bool ClearTime() noexcept;
    // The calendar's date and time to the second, packed; false on a failure and for a date
    // outside the years above.
    bool Read(i64& dateTime) const noexcept;

private:
    struct Closer {
        void operator()(UCalendar* calendar) const noexcept { ucal_close(calendar); }
    };
    std::unique_ptr<UCalendar, Closer> mCalendar;
};

}  // namespace kor
