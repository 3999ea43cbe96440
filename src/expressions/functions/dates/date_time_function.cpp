/*
 * Implements what the date and time functions share: binding to a date-time format, reading the
 * first argument, checking arguments and writing results as text. Preparation runs the base class,
 * then the binding, then the member's own checks; a node read before that binds itself to the
 * default format on first use. The numeric and text getters come down to `get_LLong`, which calls
 * the member's `Compute`. The NULL flag is set on that path, so it is meaningful only after the
 * value has been read.
 */
#include "expressions/functions/dates/date_time_function.h"

#include <array>
#include <string_view>

#include "expressions/date_constants.h"
#include "expressions/result_kinds.h"
#include "frame/error_codes.h"
#include "kor/field.h"
#include "kshared/base/exception.h"
#include "kshared/text/number_text.h"

namespace kor {

namespace {

// Returned whenever the argument has no date to give: a time, a text of a time, or a NULL text. It
// looks like a real 1900-01-01, so callers tell it apart by the NULL flag or `get_DateRead`.
constexpr DateParts kDefaultDate{1900, 1, 1};

// Room for a date, time or date-time text with blanks around it; a text that fills it is
// longer than any of them can be written.
constexpr u32 kArgumentRoom = 64;

struct UnitKeyword {
    std::u16string_view text;
    EDateUnit unit;
};

// The stated size has to match the number of rows. A row too few would leave an entry with an
// empty text and unit 0, which is `kSecond`, and an empty keyword would then match it.
constexpr std::array<UnitKeyword, 10> kUnitKeywords = {{
    {u"second", EDateUnit::kSecond},
    {u"minute", EDateUnit::kMinute},
    {u"hour", EDateUnit::kHour},
    {u"day", EDateUnit::kDay},
    {u"weekday", EDateUnit::kWeekday},
    {u"dayofyear", EDateUnit::kDayOfYear},
    {u"week", EDateUnit::kWeek},
    {u"quarter", EDateUnit::kQuarter},
    {u"month", EDateUnit::kMonth},
    {u"year", EDateUnit::kYear},
}};

// The units of a text argument up to its terminating zero.
i32 ArgumentLength(const UChar* text) noexcept {
    // The bound comes first in the test, so a buffer without a terminating zero is not read past
    // its end.
    i32 length = 0;
    while (length < static_cast<i32>(kArgumentRoom) && text[length] != 0) ++length;
    return length;
}

// A text argument read as CAST reads it: a date or a date-time (a date alone is its midnight),
// or else a time of day, which leaves `hasDate` false. Any other text, a day or time that does
// not exist among them, is refused as the type `refusedAs`.
i64 ReadMomentText(const UChar* text, const DTFormat& format, bool& hasDate, VALUE_TYPE refusedAs) {
    const i32 length = ArgumentLength(text);
    i64 moment = 0;
    u32 time = 0;
    hasDate = true;
    // A length of 63 is all the buffer can hold beside its terminating zero, so the text may have
    // been cut. Its beginning could pass for a valid date, so it is refused without being parsed;
    // up to 62 units are tried.
    if (length < static_cast<i32>(kArgumentRoom) - 1) {
        if (Convert_str_datetime_uu_aux(text, text + length, format, moment)) return moment;
        hasDate = false;
        // A time is encoded with day 0. `TimeOf` finds it in the same place as in a date-time, and
        // `GetDateParts` leaves the day unread when `hasDate` is false.
        if (Convert_str_time_uu_aux(text, text + length, format, time)) return DateTimeEncoded(0, time);
    }
    RefuseText(String(text, length), refusedAs);
}

}  // namespace

std::optional<EDateUnit> DateUnitFromKeyword(const String& keyword) noexcept {
    // Whole texts are compared, so "weekday" is not taken for "week", and "Day" matches nothing.
    for (const UnitKeyword& entry : kUnitKeywords)
        if (keyword.view() == entry.text) return entry.unit;
    return std::nullopt;
}

// The result kind is kept in `mResultKind` as well as fixed on the node, because `InferDataType`
// sets it again at each binding and `WriteText` chooses the form of the text by it.
ENode_Func_DateTime::ENode_Func_DateTime(const char* name, u16 minimum, u16 maximum, ENodeDataType result) noexcept
    : mResultKind(result) {
    put_Name(name);
    put_Limits(minimum, maximum);
    put_FixedDataType(result);
}

ENode_Func_DateTime::ENode_Func_DateTime(smart_ptr<I_ENode> argument, const char* name, ENodeDataType result)
    : ENode_Func(std::move(argument)), mResultKind(result) {
    put_Name(name);
    put_Limits(1, 1);
    put_FixedDataType(result);
}

smart_ptr<I_ENode> ENode_Func_DateTime::Prepare(Environment* environment) {
    PrepareWithFormat(environment, EnvironmentDTFormat(environment));
    return nullptr;
}

// The checks run last, when the format and the kind of the first argument are already known, so a
// member's `CheckArguments` may rely on both.
void ENode_Func_DateTime::PrepareWithFormat(Environment* environment, const DTFormat* format) {
    ENode_Func::Prepare(environment);
    BindDTFormat(format);
    CheckArguments();
}

void ENode_Func_DateTime::put_DTFormat(const DTFormat* format) { mFormat = format; }

// A second call binds the node anew. `mBound` only keeps `EnsureBound` from replacing a format
// that was given earlier with the default one.
void ENode_Func_DateTime::BindDTFormat(const DTFormat* format) {
    put_DTFormat(format);
    InferDataType();
    mLengthState = kLengthFixed;
    mMaxLength = kDateTimeTextMax;
    mBound = true;
    // Functions such as now and curdate have no first argument to look at.
    if (get_ArgumentCount() > 0) ClassifyFirstArgument();
}

// Whatever matches no case leaves `mArgumentKind` as it was, which is `kText` on a new node. A
// String field and a string literal are read as text in this way.
void ENode_Func_DateTime::ClassifyFirstArgument() {
    I_ENode& first = Argument(1);
    switch (first.get_NodeKind()) {
        case kNodeField:
            if (const smart_ptr<I_Field> field = first.FindField()) {
                switch (field->get_Type()) {
                    case kTypeDate:
                        mArgumentKind = EDateArgumentKind::kDate;
                        break;
                    case kTypeTime:
                        mArgumentKind = EDateArgumentKind::kTime;
                        break;
                    case kTypeDateTime:
                        mArgumentKind = EDateArgumentKind::kDateTime;
                        break;
                    default:
                        break;
                }
            }
            break;
        case kNodeIntConst:
        case kNodeFunction:
            // These nodes are judged by the data type of their result, not by a field's stored
            // type.
            switch (first.get_DataType()) {
                case kDataString:
                    mArgumentKind = EDateArgumentKind::kText;
                    break;
                case kDataDateTime:
                    mArgumentKind = EDateArgumentKind::kDateTime;
                    break;
                case kDataDate:
                    mArgumentKind = EDateArgumentKind::kDate;
                    break;
                case kDataTime:
                    mArgumentKind = EDateArgumentKind::kTime;
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

DateParts ENode_Func_DateTime::GetDateParts(RecID recID) {
    EnsureBound();
    I_ENode& first = Argument(1);
    DateParts date = kDefaultDate;
    // Reset at each reading, so that a NULL text or a time does not report what the previous
    // record's date stood for.
    mDateRead = EDateRead::kNoDate;
    switch (mArgumentKind) {
        case EDateArgumentKind::kText: {
            UChar text[kArgumentRoom] = {};
            first.CopyString(recID, text, kArgumentRoom);
            mIsNull = first.IsNull();
            if (mIsNull) return date;
            bool hasDate = false;
            const i64 moment = ReadMomentText(text, Format(), hasDate, kTypeDate);
            // A text of a time is accepted here: the caller gets 1900-01-01 with `kNoDate` instead
            // of an error.
            if (!hasDate) return date;
            date = DecodeDate(DateOf(moment));
            mDateRead = date.year == 0 ? EDateRead::kZeroDate : EDateRead::kDay;
            return date;
        }
        case EDateArgumentKind::kDate:
            date = DecodeDate(static_cast<i32>(first.get_LLong(recID)));
            mDateRead = date.year == 0 ? EDateRead::kZeroDate : EDateRead::kDay;
            break;
        case EDateArgumentKind::kTime:
            // The value is not needed, but the read is: `IsNull` below answers for the record read
            // last.
            first.get_LLong(recID);
            break;
        case EDateArgumentKind::kDateTime:
            date = DecodeDate(DateOf(first.get_LLong(recID)));
            mDateRead = date.year == 0 ? EDateRead::kZeroDate : EDateRead::kDay;
            break;
    }
    mIsNull = first.IsNull();
    return date;
}

// Works like `GetDateParts` but leaves `mDateRead` alone, so `get_DateRead` goes on describing the
// last date reading.
TimeParts ENode_Func_DateTime::GetTimeParts(RecID recID) {
    EnsureBound();
    I_ENode& first = Argument(1);
    TimeParts time;
    switch (mArgumentKind) {
        case EDateArgumentKind::kText: {
            UChar text[kArgumentRoom] = {};
            first.CopyString(recID, text, kArgumentRoom);
            mIsNull = first.IsNull();
            if (mIsNull) return time;
            bool hasDate = false;
            // `hasDate` is not looked at, since a date-time text and a time text both leave their
            // time where `TimeOf` finds it.
            return DecodeTime(TimeOf(ReadMomentText(text, Format(), hasDate, kTypeTime)));
        }
        case EDateArgumentKind::kDate:
            first.get_LLong(recID);
            break;
        case EDateArgumentKind::kTime:
            time = DecodeTime(static_cast<u32>(first.get_Long(recID)));
            break;
        case EDateArgumentKind::kDateTime:
            time = DecodeTime(TimeOf(first.get_LLong(recID)));
            break;
    }
    mIsNull = first.IsNull();
    return time;
}

i64 ENode_Func_DateTime::get_LLong(RecID recID) {
    EnsureBound();
    const i64 value = Compute(recID);
    // `Compute` has run even for a text result, because it is what sets the NULL flag.
    if (mIsNull || mResultKind == kDataString) return 0;
    return value;
}

UChar* ENode_Func_DateTime::WriteText(RecID recID, UChar* out) {
    const i64 value = get_LLong(recID);
    // The flag belongs to this record only after `get_LLong`, so the two steps cannot change
    // places.
    if (mIsNull) return nullptr;
    const DTFormat& format = Format();
    switch (mResultKind) {
        case kDataDateTime:
            return Convert_datetime_str_fast(value, format.mDateFormat, format.mDateSep, format.mTimeSep, out);
        case kDataDate:
            return Convert_date_str_fast(static_cast<i32>(value), format.mDateFormat, format.mDateSep, out);
        case kDataTime:
            return Convert_time_str_uu_fast(static_cast<u32>(value), format.mTimeSep, out);
        default:
            return CopyIntegerText(value, out, kTextRoom);
    }
}

std::optional<String> ENode_Func_DateTime::get_String(RecID recID, i32 limit) {
    UChar text[kTextRoom];
    const UChar* end = WriteText(recID, text);
    if (end == nullptr) return std::nullopt;
    return CutText(text, static_cast<i32>(end - text), limit);
}

String CutText(const UChar* text, i32 length, i32 limit) {
    // A negative limit means no limit. For a text of 10 units, limit 4 gives the first 4, while
    // limit 12 or -1 gives all 10.
    return String(text, limit >= 0 && limit < length ? limit : length);
}

UChar* ENode_Func_DateTime::CopyString(RecID recID, UChar* buffer, u32 capacity) {
    // The date converters are given no capacity, so the text is first written at full size here
    // and then fitted to the caller's buffer.
    UChar text[kTextRoom];
    const UChar* end = WriteText(recID, text);
    if (end == nullptr) return CopyTextToBuffer(nullptr, 0, buffer, capacity);
    return CopyTextToBuffer(text, static_cast<size_t>(end - text), buffer, capacity);
}

void ENode_Func_DateTime::ThrowWrongArgument(u32 position) const {
    throw xMethodError(err::kWrongArgumentKind, String(get_Name()), String(ToUCharPtr(position)));
}

// Uses the same error as `ThrowWrongArgument`, but the message carries the offending value in
// place of the argument's position.
void ENode_Func_DateTime::ThrowWrongArgumentValue(i64 value) const {
    throw xMethodError(err::kWrongArgumentKind, String(get_Name()), String(ToUCharPtr(value)));
}

void ENode_Func_DateTime::CheckDateArgument(u32 position) {
    I_ENode& argument = Argument(position);
    if (argument.get_NodeKind() == kNodeField) {
        // A field is judged by its stored type alone, so one of another type, such as VarChar, is
        // refused without a look at its data type. Only a field that cannot be found goes on to
        // the test below.
        if (const smart_ptr<I_Field> field = argument.FindField()) {
            switch (field->get_Type()) {
                case kTypeString:
                case kTypeDate:
                case kTypeTime:
                case kTypeDateTime:
                    return;
                default:
                    ThrowWrongArgument(position);
            }
        }
    }
    switch (argument.get_DataType()) {
        case kDataString:
        case kDataDateTime:
        case kDataDate:
        case kDataTime:
            return;
        default:
            ThrowWrongArgument(position);
    }
}

void ENode_Func_DateTime::CheckIntegerArgument(u32 position) {
    if (Argument(position).get_DataType() != kDataInteger) ThrowWrongArgument(position);
}

EDateUnit ENode_Func_DateTime::ReadUnitArgument(u32 position) {
    I_ENode& argument = Argument(position);
    // The unit has to be a literal because it is read once, during the checks, with record 0 and
    // not for each row.
    if (argument.get_NodeKind() != kNodeStringConst) ThrowWrongArgument(position);
    const std::optional<String> keyword = argument.get_String(0, kNoLengthLimit);
    const std::optional<EDateUnit> unit = keyword ? DateUnitFromKeyword(*keyword) : std::nullopt;
    if (!unit) ThrowWrongArgument(position);
    return *unit;
}

}  // namespace kor
