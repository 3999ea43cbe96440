/*
 * Converts between calendar dates, day numbers, encoded values and their texts. To read, the
 * Convert_str functions hand a range to ParseWhole, which trims blanks, runs ScanDate, ScanTime or
 * ScanDateTime over one Scanner and stores a result only if the whole text was used. To write,
 * WriteDate and WriteTime fill a buffer that the caller must have made large enough. Text that is
 * no date or time gives false, whereas an unusable setting, such as an unknown order name or a bad
 * separator, throws.
 */
#include "kshared/values/date_time.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "kshared/base/exception.h"
#include "kshared/os/os_process.h"
#include "kshared/values/value_errors.h"

namespace kor {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, for any year.
constexpr i64 DaysFromCivil(i64 y, i64 m, i64 d) noexcept {
    // January and February count to the year before, so the year runs from March and a leap day is
    // its last day, where it shifts no other month.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking 399 off first makes the division round down for
    // negative years: -1 gives era -1 and yoe 399, not era 0 and a negative yoe.
    const i64 era = (y >= 0 ? y : y - 399) / 400;
    const i64 yoe = y - era * 400;
    // (153 * n + 2) / 5 is the number of days before month n, with March as 0: 0, 31, 61, 92 and
    // so on. 1 May has n = 2 and so doy 61.
    const i64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const i64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 0000-03-01, where era 0 begins, to 1970-01-01, which therefore
    // comes out as 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil; both must keep the same March-based year and the same offset.
constexpr DateParts CivilFromDays(i64 z) noexcept {
    z += 719468;
    const i64 era = (z >= 0 ? z : z - 146096) / 146097;
    const i64 doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last day of an era, doe 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be year 400.
    const i64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const i64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Turns the month formula round: doy 61 gives 307 / 153 = 2, which is May, and the next line
    // gives day 61 - 61 + 1 = 1.
    const i64 mp = (5 * doy + 2) / 153;
    const i64 d = doy - (153 * mp + 2) / 5 + 1;
    const i64 m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<i32>(yoe + era * 400 + (m <= 2)), static_cast<i32>(m), static_cast<i32>(d)};
}

// Makes 0000-01-01 day 0 for GetDaysCount and DaysToDate, which must use the same origin to undo
// each other.
constexpr i64 kDayZero = DaysFromCivil(0, 1, 1);

// The last year a date text may spell. A DateEncoded would hold years up to 2^22 - 1, but
// dates are written with four digits of the year and the date functions answer up to 9999:
// a later year would be stored as a date that no function can step to or from.
constexpr i64 kMaxYear = 9999;

template <class C>
UChar* WriteDigits(u32 value, int width, UChar* out) noexcept {
    // Ten places hold the largest u32. The digits arise last first and are copied out in reverse.
    // The width is a minimum: 7 at width 2 gives "07", but 12345 at width 4 keeps all five digits.
    UChar digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<UChar>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i) *out++ = u'0';
    while (n > 0) *out++ = digits[--n];
    return out;
}

UChar* WriteDate(i32 date, EDateFormat order, UChar sep, UChar* out) noexcept {
    const DateParts d = DecodeDate(date);
    // The year is widened before its sign is turned, since the lowest i32 has no positive
    // counterpart. -5 is written "-0005".
    auto year = [&](UChar* o) {
        if (d.year < 0) *o++ = u'-';
        return WriteDigits<UChar>(static_cast<u32>(d.year < 0 ? -static_cast<i64>(d.year) : d.year), 4, o);
    };
    auto two = [](i32 v, UChar* o) { return WriteDigits<UChar>(static_cast<u32>(v), 2, o); };
    switch (order) {
        case kMDY:
            out = two(d.month, out), *out++ = sep, out = two(d.day, out), *out++ = sep, out = year(out);
            break;
        case kDMY:
            out = two(d.day, out), *out++ = sep, out = two(d.month, out), *out++ = sep, out = year(out);
            break;
        // Takes kYMD and also any value outside the enumeration.
        default:
            out = year(out), *out++ = sep, out = two(d.month, out), *out++ = sep, out = two(d.day, out);
            break;
    }
    return out;
}

UChar* WriteTime(u32 time, UChar sep, UChar* out) noexcept {
    const TimeParts t = DecodeTime(time);
    out = WriteDigits<UChar>(static_cast<u32>(t.hour), 2, out);
    *out++ = sep;
    out = WriteDigits<UChar>(static_cast<u32>(t.minute), 2, out);
    *out++ = sep;
    out = WriteDigits<UChar>(static_cast<u32>(t.second), 2, out);
    *out++ = u'.';
    return WriteDigits<UChar>(static_cast<u32>(t.millisecond), 3, out);
}

// A reader over a text of 8-bit or UTF-16 characters.
template <class C>
class Scanner {
public:
    // Borrows the range, which must outlive the scanner.
    Scanner(const C* begin, const C* end) : mP(begin), mEnd(end) {}

    bool AtEnd() const { return mP == mEnd; }
    // Gives 0 at the end but also for a zero character in the text, so callers that must tell them
    // apart ask AtEnd as well. The step through the unsigned type keeps a char from 0x80 up from
    // being sign-extended to a huge value.
    u32 Peek() const { return mP == mEnd ? 0 : static_cast<u32>(static_cast<std::make_unsigned_t<C>>(*mP)); }
    void Skip() { ++mP; }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek())) ++mP;
    }
    void TrimEnd() {
        while (mEnd != mP && IsBlank(static_cast<u32>(static_cast<std::make_unsigned_t<C>>(mEnd[-1])))) --mEnd;
    }
    bool Take(u32 c) {
        if (Peek() != c || AtEnd()) return false;
        ++mP;
        return true;
    }
    // A run of 1 to `maxDigits` decimal digits; `digits` tells how many there were.
    bool Number(int maxDigits, i64& value, int& digits) {
        value = 0;
        digits = 0;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
            // One digit too many fails the whole number instead of leaving the rest for the next
            // step: "123" read with a limit of 2 is not 12 followed by 3.
            if (digits == maxDigits) return false;
            value = value * 10 + (Peek() - '0');
            ++digits;
            ++mP;
        }
        return digits > 0;
    }

    static bool IsBlank(u32 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

private:
    const C* mP;
    const C* mEnd;
};

// Reads three numbers in the order of the format. The first separator may be the format's own or
// '-', '/' or '.', and the second must repeat it: "2024-01/02" fails.
template <class C>
bool ScanDate(Scanner<C>& s, const DTFormat& format, i32& result) {
    i64 parts[3];
    int digits[3];
    u32 sep = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            const u32 c = s.Peek();
            if (i == 1) {
                if (s.AtEnd() || (c != format.mDateSep && c != '-' && c != '/' && c != '.')) return false;
                sep = c;
            } else if (s.AtEnd() || c != sep) {
                return false;
            }
            s.Skip();
        }
        // Seven digits keep the month and day well inside i32 for the casts below.
        if (!s.Number(7, parts[i], digits[i])) return false;
    }
    int yi = 0, mi = 1, di = 2;
    if (format.mDateFormat == kMDY) yi = 2, mi = 0, di = 1;
    if (format.mDateFormat == kDMY) yi = 2, mi = 1, di = 0;
    i64 year = parts[yi];
    // The number of digits decides, not the value: "24" is given a century, "0024" stays the year
    // 24. If the bound were 50, 24 would get mSecondCentury and 75 mFirstCentury. A bound of 0
    // turns this off.
    if (digits[yi] <= 2 && format.mCenturyBound != 0)
        year += year < format.mCenturyBound ? format.mSecondCentury : format.mFirstCentury;
    const i64 month = parts[mi];
    const i64 day = parts[di];
    if (year > kMaxYear || !IsCalendarDate(static_cast<i32>(year), static_cast<i32>(month), static_cast<i32>(day)))
        return false;
    result = DateEncoded(static_cast<i32>(year), static_cast<i32>(month), static_cast<i32>(day));
    return true;
}

// Hour and minute are required, seconds optional, and a fraction can follow only seconds. Single
// digits are accepted, so "9:5" is 09:05. Each separator is tested by itself, so unlike in a date
// the two may differ.
template <class C>
bool ScanTime(Scanner<C>& s, const DTFormat& format, u32& result) {
    i64 hour = 0, minute = 0, second = 0, fraction = 0;
    int digits = 0;
    auto separator = [&] {
        const u32 c = s.Peek();
        if (s.AtEnd() || (c != format.mTimeSep && c != ':')) return false;
        s.Skip();
        return true;
    };
    if (!s.Number(2, hour, digits) || !separator() || !s.Number(2, minute, digits)) return false;
    if (!s.AtEnd() && (s.Peek() == format.mTimeSep || s.Peek() == ':')) {
        s.Skip();
        if (!s.Number(2, second, digits)) return false;
        if (s.Take('.')) {
            if (!s.Number(9, fraction, digits)) return false;
            // Scales the fraction to milliseconds by its digit count: ".5" becomes 500 and ".1239"
            // becomes 123. Digits are cut, not rounded, so ".9999" cannot carry into the next
            // second.
            for (; digits < 3; ++digits) fraction *= 10;
            for (; digits > 3; --digits) fraction /= 10;
        }
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    result = TimeEncoded(static_cast<i32>(hour), static_cast<i32>(minute), static_cast<i32>(second),
                         static_cast<i32>(fraction));
    return true;
}

template <class C>
bool ScanDateTime(Scanner<C>& s, const DTFormat& format, i64& result) {
    i32 date = 0;
    u32 time = 0;
    if (!ScanDate(s, format, date)) return false;
    // A date alone leaves the time at 0. ParseWhole has trimmed the end, so anything still here
    // must be a 'T' or blanks with a time after them.
    if (!s.AtEnd()) {
        if (s.Peek() == 'T') {
            s.Skip();
        } else {
            if (!Scanner<C>::IsBlank(s.Peek())) return false;
            s.SkipBlanks();
        }
        if (!ScanTime(s, format, time)) return false;
    }
    result = DateTimeEncoded(date, time);
    return true;
}

template <class C, class T, class F>
bool ParseWhole(const C* begin, const C* end, const DTFormat& format, T& result, F scan) {
    if (begin == nullptr) return false;
    Scanner<C> s(begin, end);
    s.SkipBlanks();
    s.TrimEnd();
    // Scans into a local value, so the caller's result stays as it was on failure. Empty or blank
    // text fails because a number needs at least one digit, and "2024-01-02x" fails on the AtEnd
    // test.
    T value{};
    if (!scan(s, format, value) || !s.AtEnd()) return false;
    result = value;
    return true;
}

}  // namespace

bool IsLeapYear(i32 year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

i32 DaysInMonth(i32 year, i32 month) noexcept {
    static constexpr i32 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 0 days for an impossible month makes IsCalendarDate refuse every day in it.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsCalendarDate(i32 year, i32 month, i32 day) noexcept {
    // 0/0/0 is accepted as a special date, though year 0 is otherwise refused. It lets
    // "0000-00-00" be parsed.
    if (year == 0 && month == 0 && day == 0) return true;
    return year >= 1 && year <= kMaxYear && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsClockTime(i32 hour, i32 minute, i32 second, i32 millisecond) noexcept {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 &&
           millisecond <= 999;
}

// Accepts months and days outside their ranges and carries them over, which allows date
// arithmetic. Month 0 of 2024 gives m = -1, a year carry of (-1 - 11) / 12 = -1 and m = 11, so
// December 2023. The day is added last, so day 0 is the last day of the month before.
i32 GetDaysCount(i32 year, i32 month, i32 day) noexcept {
    i64 y = year;
    i64 m = static_cast<i64>(month) - 1;
    y += m >= 0 ? m / 12 : (m - 11) / 12;
    m -= (m >= 0 ? m / 12 : (m - 11) / 12) * 12;
    return static_cast<i32>(DaysFromCivil(y, m + 1, 1) + day - 1 - kDayZero);
}

// The sum is made in i64, so no i32 day count overflows.
DateParts DaysToDate(i32 days) noexcept { return CivilFromDays(days + kDayZero); }

// Returns the place of the closing zero, where more text can be appended. A year of four digits
// needs room for 11 units, zero included.
UChar* Convert_date_str_fast(i32 date, EDateFormat order, UChar dateSep, UChar* out) noexcept {
    out = WriteDate(date, order, dateSep, out);
    *out = 0;
    return out;
}

UChar* Convert_time_str_uu_fast(u32 time, UChar timeSep, UChar* out) noexcept {
    out = WriteTime(time, timeSep, out);
    *out = 0;
    return out;
}

// Needs room for 24 units with a four-digit year: 10 for the date, a blank, 12 for the time and
// the zero. ScanDateTime reads this form back, given the same order and separators.
UChar* Convert_datetime_str_fast(i64 dateTime, EDateFormat order, UChar dateSep, UChar timeSep, UChar* out) noexcept {
    out = WriteDate(DateOf(dateTime), order, dateSep, out);
    *out++ = u' ';
    out = WriteTime(TimeOf(dateTime), timeSep, out);
    *out = 0;
    return out;
}

bool Convert_str_date_aa_aux(const char* begin, const char* end, const DTFormat& format, i32& result) {
    return ParseWhole(begin, end, format, result, ScanDate<char>);
}
bool Convert_str_time_aa_aux(const char* begin, const char* end, const DTFormat& format, u32& result) {
    return ParseWhole(begin, end, format, result, ScanTime<char>);
}
bool Convert_str_datetime_aa_aux(const char* begin, const char* end, const DTFormat& format, i64& result) {
    return ParseWhole(begin, end, format, result, ScanDateTime<char>);
}
// Null has to be caught before strlen, which may not be given it.
bool Convert_str_date_aa_aux(const char* text, const DTFormat& format, i32& result) {
    return text && Convert_str_date_aa_aux(text, text + std::strlen(text), format, result);
}
bool Convert_str_time_aa_aux(const char* text, const DTFormat& format, u32& result) {
    return text && Convert_str_time_aa_aux(text, text + std::strlen(text), format, result);
}
bool Convert_str_datetime_aa_aux(const char* text, const DTFormat& format, i64& result) {
    return text && Convert_str_datetime_aa_aux(text, text + std::strlen(text), format, result);
}
bool Convert_str_date_uu_aux(const UChar* begin, const UChar* end, const DTFormat& format, i32& result) {
    return ParseWhole(begin, end, format, result, ScanDate<UChar>);
}
bool Convert_str_time_uu_aux(const UChar* begin, const UChar* end, const DTFormat& format, u32& result) {
    return ParseWhole(begin, end, format, result, ScanTime<UChar>);
}
bool Convert_str_datetime_uu_aux(const UChar* begin, const UChar* end, const DTFormat& format, i64& result) {
    return ParseWhole(begin, end, format, result, ScanDateTime<UChar>);
}

void GetCurrentDate(i32& year, i32& month, i32& day) {
    const os::LocalTime now = os::LocalTimeNow();
    year = now.year;
    month = static_cast<i32>(now.month);
    day = static_cast<i32>(now.day);
}

void GetCurrTime(i32& hour, i32& minute, i32& second, i32& millisecond) {
    const os::LocalTime now = os::LocalTimeNow();
    hour = static_cast<i32>(now.hour);
    minute = static_cast<i32>(now.minute);
    // A clock may count a second 60 in a leap second; it is held at 59, the highest that
    // IsClockTime accepts.
    second = static_cast<i32>(std::min(now.second, 59u));
    millisecond = static_cast<i32>(now.millisecond);
}

i64 GetCurrentDateTime() {
    // One reading serves both halves. Calling GetCurrentDate and then GetCurrTime reads the clock
    // twice, and midnight could fall between.
    const os::LocalTime now = os::LocalTimeNow();
    return DateTimeEncoded(DateEncoded(now.year, static_cast<i32>(now.month), static_cast<i32>(now.day)),
                           TimeEncoded(static_cast<i32>(now.hour), static_cast<i32>(now.minute),
                                       static_cast<i32>(std::min(now.second, 59u)), static_cast<i32>(now.millisecond)));
}

// Whatever the caller's format held is replaced by the default values of DTFormat.
void GetCurrentDateTimeFormat(DTFormat& format) noexcept { format = DTFormat{}; }

namespace {
// Indexed by the value of EDateFormat, so the names must stay in the order 0, 1, 2 of the
// enumeration.
constexpr const char* kDateFormatNames[] = {"kMDY", "kDMY", "kYMD"};
}

// Ignores the case of ASCII letters but wants the full name: "kmdy" is found, "MDY" throws.
EDateFormat String2DateFormat(std::u16string_view text) {
    for (u32 i = 0; i < 3; ++i) {
        const char* name = kDateFormatNames[i];
        bool same = text.size() == std::strlen(name);
        for (size_t k = 0; same && k < text.size(); ++k) {
            // tolower is defined only for unsigned char values and EOF, so larger units are
            // compared as they are and match no name.
            const char16_t a = text[k] < 128 ? static_cast<char16_t>(std::tolower(text[k])) : text[k];
            same = a == static_cast<char16_t>(std::tolower(name[k]));
        }
        if (same) return static_cast<EDateFormat>(i);
    }
    throw ksql::xKSQLException(err::kInvalidParameterValue,
                               String(u"\"") + String(text) + String(u"\" is no date format."));
}

void CheckDateTimeSeparator(UChar separator, EDateTimePart part) {
    // U+0000 ends a text where it stands, and half of a surrogate pair is no character: neither
    // could be written in a date or time text, nor in a dump's setting of the separator.
    if (separator == 0 || (separator >= 0xD800 && separator <= 0xDFFF)) {
        const bool date = part == EDateTimePart::kDate;
        throw ksql::xKSQLException(
            err::kInvalidParameterValue,
            String(date ? u"DateSep" : u"TimeSep") +
                String(u" takes one character; U+0000 and half of a surrogate pair are none. Give a mark such as ") +
                String(date ? u"'-', '/' or '.'." : u"':' or '.'."));
    }
    // Scanner::Number would take a digit as part of the number before it. Only ASCII letters and
    // digits are refused here; other units pass.
    const bool letterOrDigit = (separator >= u'0' && separator <= u'9') || (separator >= u'a' && separator <= u'z') ||
                               (separator >= u'A' && separator <= u'Z');
    if (!letterOrDigit) return;
    const bool date = part == EDateTimePart::kDate;
    const char16_t text[] = {u'"', separator, u'"', 0};
    throw ksql::xKSQLException(err::kInvalidParameterValue,
                               String(text) + String(u" cannot separate the parts of a ") +
                                   String(date ? u"date" : u"time") +
                                   String(u": a letter or a digit would read as one of them; give a mark such as ") +
                                   String(date ? u"'-', '/' or '.'." : u"':' or '.'."));
}

// Null for a value above kYMD; otherwise a literal that the caller must not free.
const char* DateFormat2String(EDateFormat format) noexcept {
    return format <= kYMD ? kDateFormatNames[format] : nullptr;
}

// Meant for a value cast from a number, which WriteDate would otherwise write year first without
// complaint.
void CheckDateFormat(EDateFormat format) {
    if (format <= kYMD) return;
    throw ksql::xKSQLException(err::kInvalidParameterValue,
                               String(std::to_string(static_cast<u32>(format)).c_str()) +
                                   String(u" is no order of day, month and year; the orders are kMDY (0), kDMY (1) "
                                          u"and kYMD (2)."));
}

}  // namespace kor
