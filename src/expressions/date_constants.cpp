/*
 * Implements the DATE, TIME and DATETIME constants as one template over three kinds, and the
 * interval constant of scheduled events. A literal starts as text; binding a format, at
 * construction or in Prepare, reads that text into a packed value, and the text getters then write
 * the value back out in the bound format. Assignment goes the other way: Take stores the packed
 * value first and rebuilds the text from it, after which a new format changes only how the value
 * is shown.
 */
#include "expressions/date_constants.h"

#include <string>
#include <string_view>

#include "expressions/date_format.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/base/utf8.h"
#include "kshared/text/number_text.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_factory.h"

namespace kor {

namespace {

// The three overloads are told apart by the type of `value` alone: i32 is a date, u32 a time and
// i64 a date-time. Changing a kind's Packed type therefore changes which conversion its text goes
// through.
bool ReadPacked(const String& text, const DTFormat& format, i32& value) {
    return Convert_str_date_uu_aux(text.c_str(), text.c_str() + text.length(), format, value);
}
bool ReadPacked(const String& text, const DTFormat& format, u32& value) {
    return Convert_str_time_uu_aux(text.c_str(), text.c_str() + text.length(), format, value);
}
bool ReadPacked(const String& text, const DTFormat& format, i64& value) {
    return Convert_str_datetime_uu_aux(text.c_str(), text.c_str() + text.length(), format, value);
}

UChar* WritePacked(i32 value, const DTFormat& format, UChar* out) {
    return Convert_date_str_fast(value, format.mDateFormat, format.mDateSep, out);
}
UChar* WritePacked(u32 value, const DTFormat& format, UChar* out) {
    return Convert_time_str_uu_fast(value, format.mTimeSep, out);
}
UChar* WritePacked(i64 value, const DTFormat& format, UChar* out) {
    return Convert_datetime_str_fast(value, format.mDateFormat, format.mDateSep, format.mTimeSep, out);
}

}  // namespace

[[noreturn]] void RefuseText(const String& text, VALUE_TYPE type) {
    const std::string_view name(TypeCodeName(type));
    const std::u16string typeName(name.begin(), name.end());
    throw xValueError(err::kValueError, std::u16string(text.begin(), text.end()).c_str(), typeName.c_str());
}

namespace {

String FromUTF8(const std::string& text) {
    const std::u16string units = Utf8ToUtf16(text);
    return String(units.data(), static_cast<i32>(units.size()));
}

}  // namespace

template <class Kind>
DateTimeConstant<Kind>::DateTimeConstant(const String& text, smart_ptr<I_DatabaseEx> database)
    : ENode_Const(kNodeIntConst), mText(text) {
    mDataType = Kind::kDataKind;
    mLengthState = kLengthFixed;
    mMaxLength = Kind::kTextMax;
    if (database) BindDTFormat(database->get_DTFormat());
}

template <class Kind>
DateTimeConstant<Kind>::DateTimeConstant(const std::string& text, smart_ptr<I_DatabaseEx> database)
    : DateTimeConstant(FromUTF8(text), std::move(database)) {}

template <class Kind>
const DTFormat& DateTimeConstant<Kind>::Format() const noexcept {
    return mFormat != nullptr ? *mFormat : DefaultDTFormat();
}

template <class Kind>
void DateTimeConstant<Kind>::BindDTFormat(const DTFormat* format) {
    mFormat = format;
    // The text of an assigned value was written in the earlier format, so reading it with the new
    // one could give another value or fail.
    if (mAssigned) return;
    // A failed read leaves mHasValue alone, so a literal already read in an earlier format still
    // counts as having a value.
    if (ReadPacked(mText, Format(), mValue)) mHasValue = true;
}

template <class Kind>
smart_ptr<I_ENode> DateTimeConstant<Kind>::Prepare(Environment* environment) {
    // Without a database the text stays as it was read.
    const DTFormat* format = EnvironmentDTFormat(environment);
    if (format == nullptr) return nullptr;
    BindDTFormat(format);
    // A literal that spells no value of its kind in the database's format is refused when its
    // statement is checked, rather than run as a zero.
    // (The empty text is the constant that holds a variable's value, never a literal.)
    if (!mHasValue && !mIsNull && !mText.isEmpty()) RefuseText(mText, Kind::kType);
    return nullptr;
}

// Returns either `out` or the constant's own text, so callers must use the returned pointer and
// not their buffer. On NULL `length` is not set, which is why callers start it at 0.
template <class Kind>
const UChar* DateTimeConstant<Kind>::WriteText(UChar* out, size_t& length) {
    if (mIsNull) return nullptr;
    // A literal that no format has read yet has only the text it was written with.
    if (!mHasValue) {
        length = static_cast<size_t>(mText.length());
        return mText.c_str();
    }
    length = static_cast<size_t>(WritePacked(mValue, Format(), out) - out);
    return out;
}

template <class Kind>
std::optional<String> DateTimeConstant<Kind>::get_String(RecID, i32 limit) {
    UChar room[Kind::kTextRoom];
    size_t length = 0;
    const UChar* text = WriteText(room, length);
    if (text == nullptr) return std::nullopt;
    // A negative limit means no limit; limit 4 on a text of 10 units keeps the first 4.
    if (limit >= 0 && static_cast<size_t>(limit) < length) length = static_cast<size_t>(limit);
    return String(text, static_cast<i32>(length));
}

template <class Kind>
UChar* DateTimeConstant<Kind>::CopyString(RecID, UChar* buffer, u32 capacity) {
    UChar room[Kind::kTextRoom];
    size_t length = 0;
    const UChar* text = WriteText(room, length);
    return CopyTextToBuffer(text, text == nullptr ? 0 : length, buffer, capacity);
}

template <class Kind>
void DateTimeConstant<Kind>::AssignValue(smart_ptr<I_ENode> source) {
    if (!source) return;
    Packed value = 0;
    switch (source->get_DataType()) {
        case kDataString: {
            // A text that is no value of the kind is refused, as a column of the kind refuses it.
            const std::optional<String> text = source->get_String(0, kNoLengthLimit);
            // The throw comes before Take, so a refused text leaves the constant with its former
            // value. A NULL text skips the reading and keeps `value` at 0.
            if (text && !ReadPacked(*text, Format(), value)) RefuseText(*text, Kind::kType);
            break;
        }
        // FromWords keeps only the words its kind has: a date gives a TIME constant 0, and a
        // DATETIME constant the date with a zero time word.
        case kDataDate:
            value = Kind::FromWords(source->get_Long(0), 0);
            break;
        case kDataTime:
            value = Kind::FromWords(0, static_cast<u32>(source->get_Long(0)));
            break;
        case kDataDateTime: {
            const i64 dateTime = source->get_LLong(0);
            value = Kind::FromWords(DateOf(dateTime), TimeOf(dateTime));
            break;
        }
        default:
            // Numbers are taken as packed values.
            value = static_cast<Packed>(source->get_LLong(0));
            break;
    }
    // IsNull is asked after the getter because the flag belongs to the source's last evaluation.
    Take(value, source->IsNull());
}

template <class Kind>
void DateTimeConstant<Kind>::AssignPacked(Packed value) {
    Take(value, false);
}

template <class Kind>
void DateTimeConstant<Kind>::Take(Packed value, bool isNull) {
    mIsNull = isNull;
    mValue = mIsNull ? 0 : value;
    // Has to be set before WriteText runs: while it is false, WriteText returns the old literal
    // text instead of writing the new value.
    mHasValue = true;
    mAssigned = true;
    UChar room[Kind::kTextRoom];
    size_t length = 0;
    const UChar* text = WriteText(room, length);
    mText = text != nullptr ? String(text, static_cast<i32>(length)) : String();
}

template <class Kind>
smart_ptr<I_Value> DateTimeConstant<Kind>::MakeValue() {
    smart_ptr<I_Value> value =
        internal::CreateValue(Kind::kType, mIsNull ? kValueNullable : kValueFlagsNone, &Format());
    if (mIsNull) {
        value->put_IsNull(true);
    } else {
        value->put_LLong(Kind::Widen(mValue));
    }
    return value;
}

template <class Kind>
void DateTimeConstant<Kind>::DumpValue(I_OStream& stream) {
    DumpStringLine(stream, mText);
}

// The member bodies live in this file, so a further kind needs its own instantiation here before
// other files can link to it.
template class DateTimeConstant<date_constants::Date>;
template class DateTimeConstant<date_constants::Time>;
template class DateTimeConstant<date_constants::DateTime>;

ENode_TimeInterval::ENode_TimeInterval(i64 count, EnumTimeType unit) : ENode_Const(kNodeOther), mCount(0), mUnit(unit) {
    // The range is checked on the full i64 before narrowing: 65536 cast to u16 would become 0.
    if (count < 0 || count > kMaxCount)
        throw ksql::xKSQLException(ksql::err::kScheduleIntervalEmpty, String(ToUCharPtr(count)),
                                   String("out of range: an interval holds 0 to 65535 units"));
    mCount = static_cast<u16>(count);
}

void ENode_TimeInterval::DumpValue(I_OStream& stream) {
    DumpLine(stream, "TimeInterval");
    DumpIndentGuard deeper(stream);
    DumpNumberLine(stream, mCount);
    DumpNameValueLine(stream, static_cast<i32>(mUnit), String("EnumTimeType"));
}

}  // namespace kor
