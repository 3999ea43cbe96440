#pragma once

#include <type_traits>

#include "kshared/values/value.h"

namespace kor {

// Null policies of the value templates: whether a value of the class may be NULL in a field.
// Either kind carries the NULL flag; only a nullable one starts NULL when cloned without data.
// Both are exported: a template argument of hidden visibility would hide every value class
// made from it, and the engine library makes values of these classes itself.
struct KSHARED_API policyNullYes {
    static constexpr bool kNullable = true;
};
struct KSHARED_API policyNullNo {
    static constexpr bool kNullable = false;
};

namespace values {

// The interface part of a number class, chosen by its type code: dates and times add their
// format, reals their precision and scale.
template <VALUE_TYPE Code>
class NumericFace : public Unknown_Imp<I_Value> {};

class KSHARED_API DateFace : public Unknown_Imp<I_Value, I_ValueDate> {
public:
    const DTFormat* get_DTFormat() const noexcept override { return mFormat; }
    void put_DTFormat(const DTFormat* format) noexcept override { mFormat = format; }
    DateParts get_Date() const override { return DecodeDate(static_cast<i32>(get_LLong())); }
    void put_Date(i32 year, i32 month, i32 day) override { put_LLong(DateEncoded(year, month, day)); }

protected:
    const DTFormat& Format() const noexcept { return mFormat ? *mFormat : DefaultDTFormat(); }
    const DTFormat* mFormat = nullptr;
};

class KSHARED_API TimeFace : public Unknown_Imp<I_Value, I_ValueTime> {
public:
    const DTFormat* get_DTFormat() const noexcept override { return mFormat; }
    void put_DTFormat(const DTFormat* format) noexcept override { mFormat = format; }
    TimeParts get_Time() const override { return DecodeTime(static_cast<u32>(get_ULLong())); }
    void put_Time(i32 hour, i32 minute, i32 second, i32 millisecond) override {
        put_ULLong(TimeEncoded(hour, minute, second, millisecond));
    }

protected:
    const DTFormat& Format() const noexcept { return mFormat ? *mFormat : DefaultDTFormat(); }
    const DTFormat* mFormat = nullptr;
};

class KSHARED_API DateTimeFace : public Unknown_Imp<I_Value, I_ValueDateTime> {
public:
    const DTFormat* get_DTFormat() const noexcept override { return mFormat; }
    void put_DTFormat(const DTFormat* format) noexcept override { mFormat = format; }
    DateParts get_Date() const override { return DecodeDate(DateOf(get_LLong())); }
    TimeParts get_Time() const override { return DecodeTime(TimeOf(get_LLong())); }
    void put_DateTime(const DateParts& date, const TimeParts& time) override { put_LLong(DateTimeEncoded(date, time)); }

protected:
    const DTFormat& Format() const noexcept { return mFormat ? *mFormat : DefaultDTFormat(); }
    const DTFormat* mFormat = nullptr;
};

class KSHARED_API ApproximateFace : public Unknown_Imp<I_Value, I_ValueApproximate> {
public:
    u16 get_Precision() const noexcept override { return mPrecision; }
    void put_Precision(u16 precision) noexcept override { mPrecision = precision; }
    u16 get_Scale() const noexcept override { return mScale; }
    void put_Scale(u16 scale) noexcept override { mScale = scale; }

protected:
    u16 mPrecision = 0;
    u16 mScale = 0;
};

}  // namespace values

// The precision and scale a Float or Double column has unless it is given others: the
// decimal digits each type holds exactly, and two after the point.
inline constexpr u16 gFloatDefaultPrecision = 7;
inline constexpr u16 gFloatDefaultScale = 2;
inline constexpr u16 gDoubleDefaultPrecision = 15;
inline constexpr u16 gDoubleDefaultScale = 2;

namespace values {

template <>
class NumericFace<kTypeDate> : public DateFace {};
template <>
class NumericFace<kTypeTime> : public TimeFace {};
template <>
class NumericFace<kTypeDateTime> : public DateTimeFace {};
template <>
class NumericFace<kTypeFloat> : public ApproximateFace {};
template <>
class NumericFace<kTypeDouble> : public ApproximateFace {};

}  // namespace values

// Every fixed-size value: a number of C++ type `T` held in place, reported as `Code` of
// `Category`. Integers, reals, Boolean, dates and times, RecID, OID and ObjectPtr are all this
// template; the type code decides the text form.
template <class T, VALUE_TYPE Code, VALUE_CATEGORY Category, class NullPolicy>
class KSHARED_API Value_Numeric final : public values::NumericFace<Code> {
public:
    using value_type = T;
    static constexpr VALUE_TYPE kType = Code;

    Value_Numeric() = default;
    explicit Value_Numeric(T value) : mValue(value) {}
    // A date, time or date-time value that reads and writes its text with `format`.
    explicit Value_Numeric(const DTFormat* format) requires(Code == kTypeDate || Code == kTypeTime ||
                                                            Code == kTypeDateTime) {
        AdoptFormat(format);
    }
    Value_Numeric(i32 year, i32 month, i32 day, const DTFormat* format = nullptr) requires(Code == kTypeDate)
        : mValue(DateEncoded(year, month, day)) {
        AdoptFormat(format);
    }
    Value_Numeric(i32 hour, i32 minute, i32 second, i32 millisecond,
                  const DTFormat* format = nullptr) requires(Code == kTypeTime)
        : mValue(TimeEncoded(hour, minute, second, millisecond)) {
        AdoptFormat(format);
    }
    Value_Numeric(const DateParts& date, const TimeParts& time,
                  const DTFormat* format = nullptr) requires(Code == kTypeDateTime)
        : mValue(DateTimeEncoded(date, time)) {
        AdoptFormat(format);
    }

    T get_Value() const noexcept { return mValue; }
    void put_Value(T value) noexcept {
        mValue = value;
        mIsNull = false;
    }

    smart_ptr<I_Value> Clone(bool withData = true) const override;

    VALUE_TYPE get_Type() const noexcept override { return Code; }
    VALUE_CATEGORY get_Category() const noexcept override { return Category; }
    bool get_IsNullable() const noexcept override { return NullPolicy::kNullable; }
    bool get_IsNull() const noexcept override { return mIsNull; }
    void put_IsNull(bool isNull) noexcept override {
        mIsNull = isNull;
        if (isNull) mValue = T{};
    }
    void Assign(const I_Value& other) override;

    u32 get_StorageSize() const noexcept override { return sizeof(T); }
    u32 get_Allocated() const noexcept override { return sizeof(T); }
    void put_Allocated(u32) override {}
    u32 get_ByteLength() const noexcept override { return sizeof(T); }
    void put_ByteLength(u32) override {}
    u32 get_Length() const noexcept override { return sizeof(T); }
    u32 get_MaxChars() const noexcept override;

    u8* begin() noexcept override { return reinterpret_cast<u8*>(&mValue); }
    const u8* begin() const noexcept override { return reinterpret_cast<const u8*>(&mValue); }
    const u8* end() const noexcept override { return begin() + sizeof(T); }

    i64 get_LLong() const override;
    u64 get_ULLong() const override;
    double get_Double() const override;
    void put_LLong(i64 value) override;
    void put_ULLong(u64 value) override;
    void put_Double(double value) override;

    using I_Value::get_String;
    using I_Value::put_String;
    u32 get_StringLength() const override;
    UChar* get_String(UChar* buffer, i32 capacity) const override;
    void put_String(const UChar* begin, const UChar* end) override;

    int Compare(const I_Value& other, COMPARE_TYPE mode = kCompareCollated) const override;

    u32 get_ByteLengthForIndex() const override { return sizeof(T); }
    void CopyToIndex(void* image, bool swap) const override;
    void CopyFromIndex(const void* image, bool swap) override;
    int CompareToIndexValue(const void* image, u32 param, bool swap) const override;
    int CompareIndexValues(const void* image1, const void* image2, bool swap) const override;
    void SwapBytes() noexcept override;

    const char* get_TypeString(const char* locale = "en_US") const noexcept override;

private:
    // Only the date and time kinds keep a format; the others have no place for one.
    void AdoptFormat(const DTFormat* format) noexcept {
        if constexpr (Code == kTypeDate || Code == kTypeTime || Code == kTypeDateTime) this->mFormat = format;
    }

    // The text of the value (not NULL) at `out`; returns its end.
    UChar* WriteText(UChar* out) const noexcept;
    // Reads a whole text; false when it is no value of the type.
    bool ReadText(const UChar* begin, const UChar* end, T& result) const;

    T mValue{};
    bool mIsNull = false;
};

// The fixed-size classes: C++ type, type code, category, name. Boolean and Byte count as
// signed integers, so that sums and averages treat them as integers; Medium and UMedium keep
// all 32 bits; RecID and ObjectPtr are unsigned, 0 meaning no record; an OID is signed, as the
// id of a table in memory or a temporary table is negative.
#define KOR_NUMERIC_VALUES(X)                          \
    X(u8, kTypeBoolean, kCategorySigned, bool)         \
    X(u8, kTypeByte, kCategorySigned, byte)            \
    X(i16, kTypeShort, kCategorySigned, short)         \
    X(u16, kTypeUShort, kCategoryUnsigned, ushort)     \
    X(i32, kTypeMedium, kCategorySigned, medium)       \
    X(u32, kTypeUMedium, kCategoryUnsigned, umedium)   \
    X(i32, kTypeLong, kCategorySigned, long)           \
    X(u32, kTypeULong, kCategoryUnsigned, ulong)       \
    X(i64, kTypeLLong, kCategorySigned, llong)         \
    X(u64, kTypeULLong, kCategoryUnsigned, ullong)     \
    X(float, kTypeFloat, kCategoryReal, float)         \
    X(double, kTypeDouble, kCategoryReal, double)      \
    X(i32, kTypeDate, kCategoryDate, date)             \
    X(u32, kTypeTime, kCategoryTime, time)             \
    X(i64, kTypeDateTime, kCategoryDateTime, datetime) \
    X(u32, kTypeRecID, kCategoryUnsigned, recid)       \
    X(i64, kTypeOID, kCategorySigned, oid)             \
    X(u32, kTypeObjectPtr, kCategoryUnsigned, objectptr)

// Value_long and Value_long_null, and so on for each row.
#define KOR_DECLARE_NUMERIC(T, Code, Category, name)                       \
    extern template class Value_Numeric<T, Code, Category, policyNullNo>;  \
    extern template class Value_Numeric<T, Code, Category, policyNullYes>; \
    using Value_##name = Value_Numeric<T, Code, Category, policyNullNo>;   \
    using Value_##name##_null = Value_Numeric<T, Code, Category, policyNullYes>;
KOR_NUMERIC_VALUES(KOR_DECLARE_NUMERIC)
#undef KOR_DECLARE_NUMERIC

using Value_date_imp = Value_date;
using Value_time_imp = Value_time;
using Value_datetime_imp = Value_datetime;
using Value_double_imp = Value_double;

}  // namespace kor
