#include "expressions/functions/dates/date_calendar.h"

#include <limits>

namespace kor {

namespace {

constexpr i32 kSunday = UCAL_SUNDAY;
constexpr i32 kMonday = UCAL_MONDAY;

}  // namespace

void DateCalendar::Open(const DTFormat& format) noexcept {
    UErrorCode status = U_ZERO_ERROR;
    mCalendar.reset(ucal_open(u"UTC", -1, nullptr, UCAL_GREGORIAN, &status));
    // No change to the Julian rules before 1582: the earliest date ICU knows becomes the change.
    if (U_SUCCESS(status)) ucal_setGregorianChange(mCalendar.get(), -std::numeric_limits<double>::max(), &status);
    if (U_FAILURE(status)) {
        mCalendar.reset();
        return;
    }
    put_MinimalDaysInFirstWeek(1);
    put_FirstDayOfWeek(format.mWeekStartsMonday != 0 ? kMonday : kSunday);
}

void DateCalendar::put_FirstDayOfWeek(i32 day) noexcept {
    if (mCalendar) ucal_setAttribute(mCalendar.get(), UCAL_FIRST_DAY_OF_WEEK, day);
}

void DateCalendar::put_MinimalDaysInFirstWeek(i32 days) noexcept {
    if (mCalendar) ucal_setAttribute(mCalendar.get(), UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, days);
}

bool DateCalendar::SetDate(const DateParts& date) noexcept {
    if (!mCalendar) return false;
    UErrorCode status = U_ZERO_ERROR;
    ucal_clear(mCalendar.get());
    ucal_setDate(mCalendar.get(), date.year, date.month - 1, date.day, &status);
    return U_SUCCESS(status);
}

bool DateCalendar::SetDateTime(const DateParts& date, const TimeParts& time) noexcept {
    if (!mCalendar) return false;
    UErrorCode status = U_ZERO_ERROR;
    ucal_clear(mCalendar.get());
    ucal_setDateTime(mCalendar.get(), date.year, date.month - 1, date.day, time.hour, time.minute, time.second,
                     &status);
    return U_SUCCESS(status);
}

bool DateCalendar::Get(UCalendarDateFields field, i32& value) const noexcept {
    value = 0;
    if (!mCalendar) return false;
    UErrorCode status = U_ZERO_ERROR;
    const i32 got = ucal_get(mCalendar.get(), field, &status);
    if (U_FAILURE(status)) return false;
    value = got;
    return true;
}

bool DateCalendar::Add(UCalendarDateFields field, i32 amount) noexcept {
    if (!mCalendar) return false;
    UErrorCode status = U_ZERO_ERROR;
    ucal_add(mCalendar.get(), field, amount, &status);
    return U_SUCCESS(status);
}

bool DateCalendar::Set(UCalendarDateFields field, i32 value) noexcept {
    if (!mCalendar) return false;
    ucal_set(mCalendar.get(), field, value);
    return true;
}

bool DateCalendar::ClearTime() noexcept {
    return Set(UCAL_HOUR_OF_DAY, 0) && Set(UCAL_MINUTE, 0) && Set(UCAL_SECOND, 0);
}

bool DateCalendar::Read(i64& dateTime) const noexcept {
    DateParts date;
    TimeParts time;
    // The extended year counts on through 0 and below, where the plain year turns with the era.
    if (!Get(UCAL_HOUR_OF_DAY, time.hour) || !Get(UCAL_MINUTE, time.minute) || !Get(UCAL_SECOND, time.second) ||
        !Get(UCAL_EXTENDED_YEAR, date.year) || !Get(UCAL_MONTH, date.month) || !Get(UCAL_DATE, date.day))
        return false;
    if (date.year < kFirstCalendarYear || date.year > kLastCalendarYear) return false;
    date.month += 1;
    dateTime = DateTimeEncoded(date, time);
    return true;
}

}  // namespace kor
