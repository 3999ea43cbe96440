#include "text/datetime/date_time_parsing.h"

#include <charconv>
#include <limits>
#include <type_traits>

namespace kor {

namespace {

// The text with every unit outside ASCII as 0x7F, which no number or blank can be.
class NarrowText {
public:
    // False when the text is longer than the limit.
    bool Assign(const UChar* text) {
        mLength = 0;
        if (text == nullptr) return true;
        for (; text[mLength] != 0; ++mLength) {
            if (mLength == kMaxDateTimeText) return false;
            const UChar unit = text[mLength];
            mUnits[mLength] = unit;
            mBytes[mLength] = unit < 0x80 ? static_cast<char>(unit) : '\x7F';
        }
        return true;
    }
    i32 Find(UChar unit) const {
        for (i32 i = 0; i < mLength; ++i)
            if (mUnits[i] == unit) return i;
        return -1;
    }
    i32 length() const { return mLength; }
    UChar unit(i32 i) const { return mUnits[i]; }
    const char* bytes() const { return mBytes; }

private:
    UChar mUnits[kMaxDateTimeText];
    char mBytes[kMaxDateTimeText];
    i32 mLength = 0;
};

// Reads numbers and single separator units in turn, as a scan of "%d%c%d..." would, and
// stops at the first number that is not there.
class PartReader {
public:
    PartReader(const char* begin, const char* end) : mAt(begin), mEnd(end) {}

    // The parts in order, with one unit between each two.
    template <class... T>
    void Parts(T&... parts) {
        bool first = true;
        ((first ? (first = false, Number(parts)) : (Separator() && Number(parts))), ...);
    }
    // How many digits part `i` (from 0) was written with; 0 for a part that was not read.
    u32 Digits(u32 i) const { return i < kParts ? mDigits[i] : 0; }

private:
    // A decimal number after optional blanks and an optional sign, into `part` when it fits.
    template <class T>
    bool Number(T& part) {
        if (mStopped) return false;
        while (mAt < mEnd && (*mAt == ' ' || (*mAt >= '\t' && *mAt <= '\r'))) ++mAt;
        bool negative = false;
        if (mAt < mEnd && (*mAt == '+' || *mAt == '-')) negative = *mAt++ == '-';
        u64 magnitude = 0;
        const auto [next, error] = std::from_chars(mAt, mEnd, magnitude);
        if (error != std::errc() || magnitude > u64{std::numeric_limits<u32>::max()}) return Stop();
        if (mRead < kParts) mDigits[mRead] = static_cast<u32>(next - mAt);
        ++mRead;
        mAt = next;
        // An unsigned part takes a negative number modulo its range, as the C scan does.
        const i64 value = negative ? -static_cast<i64>(magnitude) : static_cast<i64>(magnitude);
        if constexpr (std::is_signed_v<T>)
            if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return Stop();
        part = static_cast<T>(value);
        return true;
    }
    // Steps over one unit, whatever it is.
    bool Separator() {
        if (mStopped || mAt == mEnd) return Stop();
        ++mAt;
        return true;
    }

    bool Stop() {
        mStopped = true;
        return false;
    }

    static constexpr u32 kParts = 3;
    const char* mAt;
    const char* mEnd;
    u32 mDigits[kParts] = {};
    u32 mRead = 0;
    bool mStopped = false;
};

}  // namespace

bool ParseDateString(const UChar* text, i32& year, u16& month, u16& day, const DTFormat& format) {
    NarrowText narrow;
    if (!narrow.Assign(text)) return true;
    if (narrow.Find(format.mDateSep) < 0) {
        if (narrow.length() > 2 && narrow.unit(2) == format.mTimeSep) {
            year = 0;
            month = 0;
            day = 0;
            return false;
        }
        return true;
    }

    const char* begin = narrow.bytes();
    const char* end = begin + narrow.length();
    const bool negative = begin < end && *begin == '-';
    if (negative) ++begin;

    PartReader reader(begin, end);
    u32 yearPart = 2;
    switch (format.mDateFormat) {
        case kMDY:
            reader.Parts(month, day, year);
            break;
        case kDMY:
            reader.Parts(day, month, year);
            break;
        case kYMD:
            reader.Parts(year, month, day);
            yearPart = 0;
            break;
    }
    // Computed wide: the parts are the caller's, whatever they held. Only a year written with one
    // or two digits takes a century by the bound: "0001" is the year 1.
    i64 wide = negative ? -i64{year} : i64{year};
    if (format.mCenturyBound != 0 && wide >= 0 && wide <= 99 && reader.Digits(yearPart) <= 2)
        wide += wide <= format.mCenturyBound ? format.mSecondCentury : format.mFirstCentury;
    year = static_cast<i32>(wide);
    return false;
}

bool ParseTimeString(const UChar* text, u16& hour, u16& minute, u16& second, u16& millisecond, const DTFormat& format) {
    NarrowText narrow;
    if (!narrow.Assign(text)) return true;
    millisecond = 0;
    i32 start = narrow.Find(u' ');
    if (start < 0) {
        if (narrow.Find(format.mTimeSep) >= 0) {
            start = 0;
        } else if (narrow.Find(format.mDateSep) >= 0) {
            hour = 0;
            minute = 0;
            second = 0;
            return false;
        } else {
            return true;
        }
    }
    PartReader reader(narrow.bytes() + start, narrow.bytes() + narrow.length());
    reader.Parts(hour, minute, second, millisecond);
    return false;
}

}  // namespace kor
