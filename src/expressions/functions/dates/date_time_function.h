#pragma once

#include <optional>

#include "expressions/date_format.h"
#include "expressions/function_node.h"
#include "kshared/values/date_time.h"

namespace kor {

// How the first argument of a date function is read.
enum class EDateArgumentKind : u8 {
    kText = 0,
    kDate = 1,
    kTime = 2,
    kDateTime = 3,
};

// The unit keywords of dateadd, datediff, datepart, datename, dateround and datetrunc. Only
// these lower-case spellings name a unit.
enum class EDateUnit : u8 {
    kSecond,
    kMinute,
    kHour,
    kDay,
    kWeekday,
    kDayOfYear,
    kWeek,
    kQuarter,
    kMonth,
    kYear,
};

std::optional<EDateUnit> DateUnitFromKeyword(const String& keyword) noexcept;

// `length` units of `text`, or the first `limit` of them when the caller's limit is shorter.
String CutText(const UChar* text, i32 length, i32 limit);

// The base of the scalar functions that read or make dates and times. It binds the node to
// the database's date-time format, reads the first argument's calendar parts whatever its
// kind (text in the format, a date, a time or a date-time), and writes results as text by
// their kind.
//
// A member computes its value once, at 64 bits, in `Compute`: a date sign-extended, a time
// with zeros above it, a date-time whole, an integer as it is. `get_Long` is the low word of
// that, so a date-time answers its time word; a text result reads 0 as a number. The NULL
// flag is always the real one.
class ENode_Func_DateTime : public ENode_Func {
public:
    // Room for the text of any result, the terminating zero included.
    static constexpr u32 kTextRoom = kWidestDateTimeText + 1;

    ENode_Func_DateTime(const char* name, u16 minimum, u16 maximum, ENodeDataType result) noexcept;
    // The form that inner nodes use: one argument, shared with the node that builds it.
    ENode_Func_DateTime(smart_ptr<I_ENode> argument, const char* name, ENodeDataType result);

    i32 get_Long(RecID recID) override { return static_cast<i32>(static_cast<u32>(get_LLong(recID))); }
    i64 get_LLong(RecID recID) override;
    double get_Double(RecID recID) override { return static_cast<double>(get_LLong(recID)); }
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    void InferDataType() override { mDataType = mResultKind; }
    u32 ComputeMaxLength(RecID) override { return kDateTimeTextMax; }
    void ComputeLengthState() override { mLengthState = kLengthFixed; }

    // Binds the node to the database of `environment` and checks its arguments.
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    // The same with a format given: null stands for the default format.
    void PrepareWithFormat(Environment* environment, const DTFormat* format);

    // Keeps the format, borrowed; members with a calendar open it here.
    virtual void put_DTFormat(const DTFormat* format);
    // Binds the node to `format`: stores it, fixes the result kind and the length answers, and
    // classifies the first argument.
    virtual void BindDTFormat(const DTFormat* format);

    EDateArgumentKind get_ArgumentKind() const noexcept { return mArgumentKind; }

    // What the date of the first argument's last reading stood for.
    enum class EDateRead : u8 {
        kDay,       // a day of the calendar
        kZeroDate,  // a date of year 0, such as the zero date 0000-00-00: no day of the calendar
        kNoDate,    // a time, or a text of a time: its parts are 1900-01-01, the date a time has
    };

    // The first argument's date and time of day; a kind that has no such part gives
    // 1900-01-01 and 00:00:00.000. A text that holds no date (or no time) is refused with
    // 0x62507, naming it. The NULL flag becomes the argument's.
    DateParts GetDateParts(RecID recID);
    TimeParts GetTimeParts(RecID recID);
    EDateRead get_DateRead() const noexcept { return mDateRead; }

protected:
    ~ENode_Func_DateTime() override = default;

    // The value at 64 bits, with the NULL flag set.
    virtual i64 Compute(RecID recID) = 0;
    // The member's own checks, after binding.
    virtual void CheckArguments() {}

    const DTFormat& Format() const noexcept { return mFormat != nullptr ? *mFormat : DefaultDTFormat(); }
    // Binds with the default format when nothing bound the node yet.
    void EnsureBound() {
        if (!mBound) BindDTFormat(nullptr);
    }

    // Throws 0x9050B unless the argument at `position` can be read as a date or a time: a
    // String, Date, Time or DateTime field, or a text, date or time result.
    void CheckDateArgument(u32 position);
    // Throws 0x9050B unless the argument's data kind is integer.
    void CheckIntegerArgument(u32 position);
    // The unit named by the string literal at `position`; anything else throws 0x9050B.
    EDateUnit ReadUnitArgument(u32 position);
    [[noreturn]] void ThrowWrongArgument(u32 position) const;
    [[noreturn]] void ThrowWrongArgumentValue(i64 value) const;

private:
    // The text of the result's value, written into `out` of `kTextRoom` units; returns the
    // end, or null for NULL.
    UChar* WriteText(RecID recID, UChar* out);
    void ClassifyFirstArgument();

    const ENodeDataType mResultKind;
    EDateArgumentKind mArgumentKind = EDateArgumentKind::kText;
    EDateRead mDateRead = EDateRead::kDay;
    bool mBound = false;
    const DTFormat* mFormat = nullptr;  // the database's, borrowed
};

}  // namespace kor
