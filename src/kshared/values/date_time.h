#pragma once

#include <string_view>

#include "kshared/base/api.h"
#include "kshared/values/dtformat.h"

namespace kor {

// Packed dates and times. Their integer order is the chronological order.
//
//   DateEncoded      i32  year × 512 + month × 32 + day: year in bits 9-31 (signed), month 5-8, day 0-4
//   TimeEncoded      u32  hour in bits 27-31, minute 21-26, second 15-20, millisecond 0-14
//   DateTimeEncoded  i64  the DateEncoded in the high 32 bits, the TimeEncoded in the low 32 bits
//
// Packing masks the month with 15, the day with 31, minute and second with 63 and the
// millisecond with 0x7FFF; year and hour go in unmasked.

struct DateParts {
    i32 year = 0;
    i32 month = 0;
    i32 day = 0;
};

struct TimeParts {
    i32 hour = 0;
    i32 minute = 0;
    i32 second = 0;
    i32 millisecond = 0;
};

constexpr i32 DateEncoded(i32 year, i32 month, i32 day) noexcept {
    return static_cast<i32>(static_cast<u32>(year) * 512u + static_cast<u32>((month & 15) << 5) +
                            static_cast<u32>(day & 31));
}
constexpr u32 TimeEncoded(i32 hour, i32 minute, i32 second, i32 millisecond) noexcept {
    return (static_cast<u32>(hour) << 27) | (static_cast<u32>(minute & 63) << 21) |
           (static_cast<u32>(second & 63) << 15) | static_cast<u32>(millisecond & 0x7FFF);
}
constexpr i64 DateTimeEncoded(i32 date, u32 time) noexcept {
    return static_cast<i64>((static_cast<u64>(static_cast<u32>(date)) << 32) | time);
}
constexpr i64 DateTimeEncoded(const DateParts& d, const TimeParts& t) noexcept {
    return DateTimeEncoded(DateEncoded(d.year, d.month, d.day), TimeEncoded(t.hour, t.minute, t.second, t.millisecond));
}

constexpr DateParts DecodeDate(i32 date) noexcept { return {date >> 9, (date >> 5) & 15, date & 31}; }
constexpr TimeParts DecodeTime(u32 time) noexcept {
    return {static_cast<i32>(time >> 27), static_cast<i32>((time >> 21) & 63), static_cast<i32>((time >> 15) & 63),
            static_cast<i32>(time & 0x7FFF)};
}
constexpr i32 DateOf(i64 dateTime) noexcept { return static_cast<i32>(static_cast<u64>(dateTime) >> 32); }
constexpr u32 TimeOf(i64 dateTime) noexcept { return static_cast<u32>(static_cast<u64>(dateTime)); }

// Proleptic Gregorian calendar.
KSHARED_API bool IsLeapYear(i32 year) noexcept;
KSHARED_API i32 DaysInMonth(i32 year, i32 month) noexcept;
// Whether the parts name a day of the years 1 to 9999, or are the zero date 0000-00-00 that a
// new value holds; whether they name a time of day, to the millisecond.
KSHARED_API bool IsCalendarDate(i32 year, i32 month, i32 day) noexcept;
KSHARED_API bool IsClockTime(i32 hour, i32 minute, i32 second, i32 millisecond) noexcept;
// The day number of a date: 0000-01-01 is day 0, so 0001-01-01 is day 366. Months and days
// outside the calendar count on from the month's start (month 13 is the next January).
KSHARED_API i32 GetDaysCount(i32 year, i32 month, i32 day) noexcept;
// The inverse of `GetDaysCount` for day numbers from 0.
KSHARED_API DateParts DaysToDate(i32 days) noexcept;

// The longest texts the writers below produce, without the terminating zero.
inline constexpr i32 kDateTextMax = 11;      // four-digit years take 10
inline constexpr i32 kTimeTextMax = 12;      // HH:MM:SS.mmm
inline constexpr i32 kDateTimeTextMax = 24;  // date, one blank, time

// The writers put the text and a terminating zero at `out` and return the zero's place.
// Dates carry at least four year digits (a minus sign before a negative year), two month
// and two day digits in the given order; times always carry milliseconds.
KSHARED_API UChar* Convert_date_str_fast(i32 date, EDateFormat order, UChar dateSep, UChar* out) noexcept;
KSHARED_API UChar* Convert_time_str_uu_fast(u32 time, UChar timeSep, UChar* out) noexcept;
KSHARED_API UChar* Convert_datetime_str_fast(i64 dateTime, EDateFormat order, UChar dateSep, UChar timeSep,
                                             UChar* out) noexcept;

// The readers take a text with blanks allowed around it. On success they store the packed
// value and answer true; otherwise they leave `result` alone and answer false.
//
// A date is three numbers in the format's order with one separator between them, the same
// both times: the format's own date separator, '-', '/' or '.'. A year of one or two digits
// is put in a century when the format has a century bound: below it the second century,
// otherwise the first. Month and day must exist in the calendar; only the zero date, which a
// new value holds and writes as "0000-00-00", has none.
// A time is hours and minutes, then optionally seconds and a fraction: separated by the
// format's time separator or ':', the fraction after '.' and read as a decimal fraction of a
// second to the millisecond ("5" is 500 ms). A date-time is a date, then optionally one or
// more blanks or a 'T' and a time; a date alone is midnight.
KSHARED_API bool Convert_str_date_aa_aux(const char* begin, const char* end, const DTFormat& format, i32& result);
KSHARED_API bool Convert_str_time_aa_aux(const char* begin, const char* end, const DTFormat& format, u32& result);
KSHARED_API bool Convert_str_datetime_aa_aux(const char* begin, const char* end, const DTFormat& format, i64& result);
// Zero-terminated forms.
KSHARED_API bool Convert_str_date_aa_aux(const char* text, const DTFormat& format, i32& result);
KSHARED_API bool Convert_str_time_aa_aux(const char* text, const DTFormat& format, u32& result);
KSHARED_API bool Convert_str_datetime_aa_aux(const char* text, const DTFormat& format, i64& result);
// The same readers over UTF-16 text.
KSHARED_API bool Convert_str_date_uu_aux(const UChar* begin, const UChar* end, const DTFormat& format, i32& result);
KSHARED_API bool Convert_str_time_uu_aux(const UChar* begin, const UChar* end, const DTFormat& format, u32& result);
KSHARED_API bool Convert_str_datetime_uu_aux(const UChar* begin, const UChar* end, const DTFormat& format, i64& result);

// The local date and time, all three from one reading of the clock, with milliseconds.
KSHARED_API void GetCurrentDate(i32& year, i32& month, i32& day);
KSHARED_API void GetCurrTime(i32& hour, i32& minute, i32& second, i32& millisecond);
KSHARED_API i64 GetCurrentDateTime();

// The format a new database starts with. It is the same on every machine: year-month-day,
// "-" between date parts, ":" between time parts, weeks from Sunday, two-digit years below
// 20 in the 2000s and others in the 1900s.
KSHARED_API void GetCurrentDateTimeFormat(DTFormat& format) noexcept;

// "kMDY", "kDMY" and "kYMD", in any letter case. Any other text throws the SQL layer's
// invalid-parameter error 0x22023 with the text.
KSHARED_API EDateFormat String2DateFormat(std::u16string_view text);
// The inverse; null for a number outside the enumeration.
KSHARED_API const char* DateFormat2String(EDateFormat format) noexcept;
// Throws 0x22023 for a number that is none of the three orders of day, month and year.
KSHARED_API void CheckDateFormat(EDateFormat format);

enum class EDateTimePart { kDate, kTime };
// Throws 0x22023 for a separator between the parts of a date or a time that would read as one
// of them (a letter or a digit), and for one that is no character: U+0000 or half of a
// surrogate pair.
KSHARED_API void CheckDateTimeSeparator(UChar separator, EDateTimePart part);

}  // namespace kor
