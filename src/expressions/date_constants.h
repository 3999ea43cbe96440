#pragma once

#include <string>

#include "expressions/constants.h"
#include "expressions/date_format.h"
#include "kor/database.h"
#include "kshared/values/date_time.h"

namespace kor {

// A DATE, TIME or DATETIME literal. It keeps the text it was written with and the packed value
// that the database's format reads from it, at construction with a database or whenever it is
// prepared. Its text is the value written in that format; it is NULL only when NULL is
// assigned to it. Assignment copies a date or time source's packed value, taking a date as
// its midnight, and reads a text source with the format.
template <class Kind>
class DateTimeConstant final : public ENode_Const {
public:
    using Packed = typename Kind::Packed;

    DateTimeConstant(const String& text, smart_ptr<I_DatabaseEx> database);
    DateTimeConstant(const std::string& text, smart_ptr<I_DatabaseEx> database);

    Packed get_Value() const noexcept { return mValue; }
    // Reads the text with `format` (borrowed); a text that is no value of the kind leaves the
    // value as it was. An assigned value is kept as it is and only shown in the new format.
    void BindDTFormat(const DTFormat* format);

    i32 get_Long(RecID) override { return mIsNull ? 0 : Kind::FirstWord(mValue); }
    i64 get_LLong(RecID) override { return mIsNull ? 0 : Kind::Widen(mValue); }
    double get_Double(RecID recID) override { return static_cast<double>(get_LLong(recID)); }
    std::optional<String> get_String(RecID recID, i32 limit) override;
    UChar* CopyString(RecID recID, UChar* buffer, u32 capacity) override;
    // A text is read with the format, and one that spells no value of the kind is refused with
    // 0x62507; a number is taken as a packed value.
    void AssignValue(smart_ptr<I_ENode> source) override;
    // Takes the packed form of a value of the kind.
    void AssignPacked(Packed value);
    u32 ComputeMaxLength(RecID) override { return Kind::kTextMax; }
    smart_ptr<I_ENode> Prepare(Environment* environment) override;
    smart_ptr<I_Value> MakeValue() override;
    void DumpValue(I_OStream& stream) override;

private:
    const DTFormat& Format() const noexcept;
    // The text of the value, or null for NULL; `out` has room for `Kind::kTextRoom` units.
    const UChar* WriteText(UChar* out, size_t& length);
    void Take(Packed value, bool isNull);

    String mText;
    Packed mValue = 0;
    bool mHasValue = false;             // read from the text or assigned
    bool mAssigned = false;             // the value came by assignment; the text only shows it
    const DTFormat* mFormat = nullptr;  // the database's, borrowed
};

// Throws 0x62507: `text` spells no value of `type`.
[[noreturn]] void RefuseText(const String& text, VALUE_TYPE type);

namespace date_constants {

struct Date {
    using Packed = i32;
    static constexpr ENodeDataType kDataKind = kDataDate;
    static constexpr VALUE_TYPE kType = kTypeDate;
    static constexpr u32 kTextMax = kDateTextMax;
    static constexpr u32 kTextRoom = kWidestDateText + 1;
    static i32 FirstWord(i32 value) noexcept { return value; }
    static i64 Widen(i32 value) noexcept { return value; }
    static i32 FromWords(i32 date, u32) noexcept { return date; }
};
struct Time {
    using Packed = u32;
    static constexpr ENodeDataType kDataKind = kDataTime;
    static constexpr VALUE_TYPE kType = kTypeTime;
    static constexpr u32 kTextMax = kTimeTextMax;
    static constexpr u32 kTextRoom = kWidestTimeText + 1;
    static i32 FirstWord(u32 value) noexcept { return static_cast<i32>(value); }
    static i64 Widen(u32 value) noexcept { return value; }
    static u32 FromWords(i32, u32 time) noexcept { return time; }
};
struct DateTime {
    using Packed = i64;
    static constexpr ENodeDataType kDataKind = kDataDateTime;
    static constexpr VALUE_TYPE kType = kTypeDateTime;
    static constexpr u32 kTextMax = kDateTimeTextMax;
    static constexpr u32 kTextRoom = kWidestDateTimeText + 1;
    static i32 FirstWord(i64 value) noexcept { return static_cast<i32>(TimeOf(value)); }
    static i64 Widen(i64 value) noexcept { return value; }
    static i64 FromWords(i32 date, u32 time) noexcept { return DateTimeEncoded(date, time); }
};

}  // namespace date_constants

using ENode_Date = DateTimeConstant<date_constants::Date>;
using ENode_Time = DateTimeConstant<date_constants::Time>;
using ENode_DateTime = DateTimeConstant<date_constants::DateTime>;

extern template class DateTimeConstant<date_constants::Date>;
extern template class DateTimeConstant<date_constants::Time>;
extern template class DateTimeConstant<date_constants::DateTime>;

// The units of an interval.
enum EnumTimeType : u32 {
    kTimeYear = 1,
    kTimeMonth = 2,
    kTimeWeek = 3,
    kTimeDay = 4,
    kTimeHour = 5,
    kTimeMinute = 6,
    kTimeSecond = 7,
};

// An interval of a scheduled event: a count of units. It has no value of its own.
class ENode_TimeInterval final : public ENode_Const {
public:
    // The largest count an interval holds.
    static constexpr i64 kMaxCount = 0xFFFF;

    // A count outside 0 to `kMaxCount` throws 0x65504.
    ENode_TimeInterval(i64 count, EnumTimeType unit);

    u16 get_Count() const noexcept { return mCount; }
    EnumTimeType get_TimeType() const noexcept { return mUnit; }

    void DumpValue(I_OStream& stream) override;

private:
    u16 mCount;
    EnumTimeType mUnit;
};

}  // namespace kor
