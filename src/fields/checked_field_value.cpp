/*
 * Wraps a field's value in an object that checks writes before passing them on.
 * `MakeCheckedFieldValue` picks the wrapper from the value's type code; the wrapper shares the
 * value through `mValue` and keeps no data of its own, so reads through either show the same
 * state. The base template forwards each call, and the derived classes override only the writes
 * and extra interfaces that differ for their type. Checks come before the write, so a refused
 * write leaves the value as it was. `ValueForCopy` goes round the number checks for copies inside
 * the engine.
 */
#include "fields/checked_field_value.h"

#include <cmath>
#include <string>
#include <typeinfo>
#include <utility>

#include "fields/value_writes.h"
#include "kshared/base/exception.h"
#include "kshared/base/unknown.h"
#include "kshared/values/value_errors.h"

namespace kor {

namespace {

// The text of a date that the calendar has not, in the year-month-day order a date text is
// read in, for the refusal.
std::u16string DateText(i32 year, i32 month, i32 day) {
    // The parts are not padded: 2023, 2, 30 gives "2023-2-30". The text holds only ASCII digits
    // and signs, so widening it char by char into UTF-16 is exact.
    const std::string text = std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
    return std::u16string(text.begin(), text.end());
}

// The last part is a count of milliseconds, not a decimal fraction: 25, 0, 7, 5 gives "25:0:7.5",
// where the 5 means five milliseconds.
std::u16string TimeText(const TimeParts& t) {
    const std::string text = std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) +
                             "." + std::to_string(t.millisecond);
    return std::u16string(text.begin(), text.end());
}

// Does not return, so a caller that goes on past its check knows that the parts were valid.
[[noreturn]] void RefuseParts(const I_Value& target, const std::u16string& text) {
    const std::string_view name(target.get_TypeString());
    const std::u16string type(name.begin(), name.end());
    throw xValueError(err::kValueError, text.c_str(), type.c_str());
}

void CheckDate(const I_Value& target, const DateParts& d) {
    if (!IsCalendarDate(d.year, d.month, d.day)) RefuseParts(target, DateText(d.year, d.month, d.day));
}

void CheckTime(const I_Value& target, const TimeParts& t) {
    if (!IsClockTime(t.hour, t.minute, t.second, t.millisecond)) RefuseParts(target, TimeText(t));
}

// `Faces` are the interfaces that a type adds to `I_Value`. Integer types add none; the others
// name one, and their wrapper must implement its methods, which `Face` passes on to the same
// interface of the wrapped value.
template <class... Faces>
class CheckedValue : public Unknown_Imp<I_Value, Faces...> {
public:
    explicit CheckedValue(const smart_ptr<I_Value>& value) : mValue(value) {}

    const I_Value& Target() const noexcept { return *mValue; }

    // The clone is made by the wrapped value and handed out without a wrapper, so writes to it do
    // not go through the checks of this class.
    smart_ptr<I_Value> Clone(bool withData) const override { return mValue->Clone(withData); }
    VALUE_TYPE get_Type() const noexcept override { return mValue->get_Type(); }
    VALUE_CATEGORY get_Category() const noexcept override { return mValue->get_Category(); }
    bool get_IsNullable() const noexcept override { return mValue->get_IsNullable(); }
    bool get_IsNull() const noexcept override { return mValue->get_IsNull(); }
    void put_IsNull(bool isNull) noexcept override { mValue->put_IsNull(isNull); }
    void Assign(const I_Value& other) override { mValue->Assign(other); }

    u32 get_StorageSize() const noexcept override { return mValue->get_StorageSize(); }
    u32 get_Allocated() const noexcept override { return mValue->get_Allocated(); }
    void put_Allocated(u32 bytes) override { mValue->put_Allocated(bytes); }
    u32 get_ByteLength() const noexcept override { return mValue->get_ByteLength(); }
    void put_ByteLength(u32 bytes) override { mValue->put_ByteLength(bytes); }
    u32 get_Length() const noexcept override { return mValue->get_Length(); }
    u32 get_MaxChars() const noexcept override { return mValue->get_MaxChars(); }

    // Hands out the value's own bytes, so what a caller writes there reaches the field without a
    // check.
    u8* begin() noexcept override { return mValue->begin(); }
    // `mValue` is a pointer to a non-const value even in a const method, so `as_const` is needed
    // to pick the const `begin` of the wrapped value.
    const u8* begin() const noexcept override { return std::as_const(*mValue).begin(); }
    const u8* end() const noexcept override { return mValue->end(); }

    i64 get_LLong() const override { return mValue->get_LLong(); }
    u64 get_ULLong() const override { return mValue->get_ULLong(); }
    double get_Double() const override { return mValue->get_Double(); }
    void put_LLong(i64 value) override { PutHostWhole(*mValue, value, false); }
    // The cast keeps the 64 bits and the last argument says to read them as unsigned:
    // 18446744073709551615 travels as -1 with true, while `put_LLong(-1)` sends the same bits with
    // false and means -1.
    void put_ULLong(u64 value) override { PutHostWhole(*mValue, static_cast<i64>(value), true); }
    void put_Double(double value) override { PutHostReal(*mValue, value); }

    using I_Value::get_String;
    using I_Value::put_String;
    u32 get_StringLength() const override { return mValue->get_StringLength(); }
    UChar* get_String(UChar* buffer, i32 capacity) const override { return mValue->get_String(buffer, capacity); }
    // Text goes to the value's own reader here; `CheckedReal` overrides this to look at the text
    // first.
    void put_String(const UChar* begin, const UChar* end) override { mValue->put_String(begin, end); }

    int Compare(const I_Value& other, COMPARE_TYPE mode) const override { return mValue->Compare(other, mode); }

    u32 get_ByteLengthForIndex() const override { return mValue->get_ByteLengthForIndex(); }
    void CopyToIndex(void* image, bool swap) const override { mValue->CopyToIndex(image, swap); }
    void CopyFromIndex(const void* image, bool swap) override { mValue->CopyFromIndex(image, swap); }
    int CompareToIndexValue(const void* image, u32 param, bool swap) const override {
        return mValue->CompareToIndexValue(image, param, swap);
    }
    int CompareIndexValues(const void* image1, const void* image2, bool swap) const override {
        return mValue->CompareIndexValues(image1, image2, swap);
    }
    void SwapBytes() noexcept override { mValue->SwapBytes(); }

    const char* get_TypeString(const char* locale) const noexcept override { return mValue->get_TypeString(locale); }

protected:
    // The face of the value that the interface `F` adds; the value is kept alive by `mValue`.
    template <class F>
    F& Face() const noexcept {
        // The result of the cast is dereferenced without a test. That holds because
        // `MakeCheckedFieldValue` tries the same cast first and builds no wrapper when it fails; a
        // new wrapper with a face needs the same test there.
        return *dynamic_cast<F*>(mValue.get());
    }

    smart_ptr<I_Value> mValue;
};

class CheckedNumber final : public CheckedValue<> {
public:
    using CheckedValue::CheckedValue;
    // `typeid` compares the exact dynamic classes. Another wrapper is therefore not of the field's
    // own class even when it wraps the same type, and its value takes the range-checked path.
    void Assign(const I_Value& other) override {
        // A value of the field's own class holds only what the field holds.
        if (typeid(other) == typeid(*mValue))
            mValue->Assign(other);
        else
            AssignWholeInRange(*mValue, other);
    }
};

class CheckedReal final : public CheckedValue<I_ValueApproximate> {
public:
    using CheckedValue::CheckedValue;
    using CheckedValue::put_String;
    void put_String(const UChar* begin, const UChar* end) override {
        // Throws before the value is touched, so a refused text leaves the old number in place.
        RequireHeldRealText(*mValue, begin, end);
        mValue->put_String(begin, end);
    }
    // The null test stands before `get_Double`, so a null of the same class is assigned directly
    // and not asked for a number. A NaN or an infinity of the same class falls through to
    // `AssignWholeInRange`, as does a value of another class.
    void Assign(const I_Value& other) override {
        // A value of the field's own class holds what the field holds, but for a NaN or an
        // infinity.
        if (typeid(other) == typeid(*mValue) && (other.get_IsNull() || std::isfinite(other.get_Double())))
            mValue->Assign(other);
        else
            AssignWholeInRange(*mValue, other);
    }
    u16 get_Precision() const noexcept override { return Face<I_ValueApproximate>().get_Precision(); }
    void put_Precision(u16 precision) noexcept override { Face<I_ValueApproximate>().put_Precision(precision); }
    u16 get_Scale() const noexcept override { return Face<I_ValueApproximate>().get_Scale(); }
    void put_Scale(u16 scale) noexcept override { Face<I_ValueApproximate>().put_Scale(scale); }
};

// A date, a time or a date-time keeps its packed number as the host gives it: only its parts
// are the calendar's to check.
class CheckedDate final : public CheckedValue<I_ValueDate> {
public:
    using CheckedValue::CheckedValue;
    // Overrides the base's checked write of whole numbers. With a date packed as year × 512 +
    // month × 32 + day, 15 March 2024 arrives as 1036288 + 96 + 15 = 1036399 and is handed on
    // unchanged.
    void put_LLong(i64 value) override { mValue->put_LLong(value); }
    void put_ULLong(u64 value) override { mValue->put_ULLong(value); }
    const DTFormat* get_DTFormat() const noexcept override { return Face<I_ValueDate>().get_DTFormat(); }
    void put_DTFormat(const DTFormat* format) noexcept override { Face<I_ValueDate>().put_DTFormat(format); }
    DateParts get_Date() const override { return Face<I_ValueDate>().get_Date(); }
    void put_Date(i32 year, i32 month, i32 day) override {
        // The calendar check comes first: 30 February is refused here and the old date stays.
        CheckDate(*mValue, DateParts{year, month, day});
        Face<I_ValueDate>().put_Date(year, month, day);
    }
};

class CheckedTime final : public CheckedValue<I_ValueTime> {
public:
    using CheckedValue::CheckedValue;
    void put_LLong(i64 value) override { mValue->put_LLong(value); }
    void put_ULLong(u64 value) override { mValue->put_ULLong(value); }
    const DTFormat* get_DTFormat() const noexcept override { return Face<I_ValueTime>().get_DTFormat(); }
    void put_DTFormat(const DTFormat* format) noexcept override { Face<I_ValueTime>().put_DTFormat(format); }
    TimeParts get_Time() const override { return Face<I_ValueTime>().get_Time(); }
    void put_Time(i32 hour, i32 minute, i32 second, i32 millisecond) override {
        CheckTime(*mValue, TimeParts{hour, minute, second, millisecond});
        Face<I_ValueTime>().put_Time(hour, minute, second, millisecond);
    }
};

class CheckedDateTime final : public CheckedValue<I_ValueDateTime> {
public:
    using CheckedValue::CheckedValue;
    void put_LLong(i64 value) override { mValue->put_LLong(value); }
    void put_ULLong(u64 value) override { mValue->put_ULLong(value); }
    const DTFormat* get_DTFormat() const noexcept override { return Face<I_ValueDateTime>().get_DTFormat(); }
    void put_DTFormat(const DTFormat* format) noexcept override { Face<I_ValueDateTime>().put_DTFormat(format); }
    DateParts get_Date() const override { return Face<I_ValueDateTime>().get_Date(); }
    TimeParts get_Time() const override { return Face<I_ValueDateTime>().get_Time(); }
    void put_DateTime(const DateParts& date, const TimeParts& time) override {
        // Both parts are checked before either is written, so a good date with a bad time changes
        // nothing.
        CheckDate(*mValue, date);
        CheckTime(*mValue, time);
        Face<I_ValueDateTime>().put_DateTime(date, time);
    }
};

}  // namespace

// Needs a value that is not null, since its type is read at once. The wrapper shares ownership of
// it.
smart_ptr<I_Value> MakeCheckedFieldValue(const smart_ptr<I_Value>& value) {
    switch (value->get_Type()) {
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong:
        case kTypeULLong:
            // No cast is tested here, because `CheckedNumber` adds no interface and so does not
            // use `Face`.
            return smart_ptr<I_Value>(new CheckedNumber(value));
        case kTypeFloat:
        case kTypeDouble:
            // The type code alone is not enough: a value that lacks the interface gets null, as an
            // unlisted type does, so that `Face` cannot meet a failed cast later.
            if (dynamic_cast<I_ValueApproximate*>(value.get()) == nullptr) return nullptr;
            return smart_ptr<I_Value>(new CheckedReal(value));
        case kTypeDate:
            if (dynamic_cast<I_ValueDate*>(value.get()) == nullptr) return nullptr;
            return smart_ptr<I_Value>(new CheckedDate(value));
        case kTypeTime:
            if (dynamic_cast<I_ValueTime*>(value.get()) == nullptr) return nullptr;
            return smart_ptr<I_Value>(new CheckedTime(value));
        case kTypeDateTime:
            if (dynamic_cast<I_ValueDateTime*>(value.get()) == nullptr) return nullptr;
            return smart_ptr<I_Value>(new CheckedDateTime(value));
        default:
            return nullptr;
    }
}

smart_ptr<I_Value> ValueForCopy(I_Field& field, EChangeKind kind) {
    // This call is made even when its result is then set aside for a number field, because it is
    // what notes the change. Going straight to `get_Value` would alter the field without that
    // note.
    smart_ptr<I_Value> value = field.get_ValueForChange(kind);
    const VALUE_CATEGORY category = value->get_Category();
    // Signed, unsigned and real values go on to the field's own value. The rest return as they
    // came: a date's or time's wrapper passes `Assign` through unchecked, so a copy loses nothing
    // by it.
    if (category != kCategorySigned && category != kCategoryUnsigned && category != kCategoryReal) return value;
    const smart_ptr<I_Value> own = field.get_Value();
    // Falls back to the value for change when the field gives none of its own.
    return own ? own : value;
}

}  // namespace kor
