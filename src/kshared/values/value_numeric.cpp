/*
 * Implements one class template for numbers, Boolean, dates and times: a native `T` and a NULL
 * flag, with the type code choosing the behaviour at compile time. Texts pass through `WriteText`
 * and `ReadText`, which know nothing of NULL; their callers handle the flag and blank input.
 * `Assign` and `Compare` first try to use the other value's native data and fall back to its
 * category or to `CompareMixed`. The bodies live here and not in the header, so the instantiations
 * at the end are what makes the classes available to other code.
 */
#include "kshared/values/value_numeric.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "kshared/values/type_names.h"
#include "kshared/values/value_support.h"

namespace kor {

// Shorthand for the head of each member definition; both must match the parameter list of
// `Value_Numeric`.
#define KOR_NUMERIC_TEMPLATE template <class T, VALUE_TYPE Code, VALUE_CATEGORY Category, class NullPolicy>
#define KOR_NUMERIC Value_Numeric<T, Code, Category, NullPolicy>

KOR_NUMERIC_TEMPLATE
smart_ptr<I_Value> KOR_NUMERIC::Clone(bool withData) const {
    smart_ptr<KOR_NUMERIC> copy(new Value_Numeric(*this));
    if (!withData) {
        copy->mValue = T{};
        copy->mIsNull = NullPolicy::kNullable;
    }
    return copy;
}

// Dates, times and Boolean are tested before the integral case, because they may be stored in
// integers too. For integers, `digits10` is one less than the longest digit count, and a signed
// type adds a place for '-': an i16 gives 4 + 1 + 1 = 6, as in "-32768", and a u32 gives 9 + 1 =
// 10.
KOR_NUMERIC_TEMPLATE
u32 KOR_NUMERIC::get_MaxChars() const noexcept {
    if constexpr (Code == kTypeBoolean) return 1;
    if constexpr (Code == kTypeDate) return kDateTextMax;
    if constexpr (Code == kTypeTime) return kTimeTextMax;
    if constexpr (Code == kTypeDateTime) return kDateTimeTextMax;
    if constexpr (std::is_same_v<T, float>) return 16;
    if constexpr (std::is_same_v<T, double>) return 24;
    if constexpr (std::is_integral_v<T>) return std::numeric_limits<T>::digits10 + 1 + std::is_signed_v<T>;
    return 0;
}

KOR_NUMERIC_TEMPLATE
i64 KOR_NUMERIC::get_LLong() const {
    if constexpr (std::is_floating_point_v<T>)
        return values::DoubleToSigned(mValue);
    else
        return static_cast<i64>(mValue);
}

KOR_NUMERIC_TEMPLATE
u64 KOR_NUMERIC::get_ULLong() const {
    if constexpr (std::is_floating_point_v<T>)
        return mValue < 0 ? static_cast<u64>(values::DoubleToSigned(mValue)) : values::DoubleToUnsigned(mValue);
    else
        return static_cast<u64>(static_cast<i64>(mValue));
}

KOR_NUMERIC_TEMPLATE
double KOR_NUMERIC::get_Double() const { return static_cast<double>(mValue); }

// An integer that does not fit keeps its low bits: 70000 into an i16 becomes 4464. Boolean has its
// own branch because a cast to a one-byte `T` would turn 256 into 0.
KOR_NUMERIC_TEMPLATE
void KOR_NUMERIC::put_LLong(i64 value) {
    if constexpr (Code == kTypeBoolean)
        mValue = value != 0;
    else
        mValue = static_cast<T>(value);
    mIsNull = false;
}

KOR_NUMERIC_TEMPLATE
void KOR_NUMERIC::put_ULLong(u64 value) {
    if constexpr (Code == kTypeBoolean)
        mValue = value != 0;
    else
        mValue = static_cast<T>(value);
    mIsNull = false;
}

// Unlike the integer setters this holds the number at the limits of `T`: 70000.0 into an i16 gives
// 32767. The floating-point branch has to come first, since `is_signed` is also true for float and
// double. Boolean tests the real before any cut, so 0.5 counts as true.
KOR_NUMERIC_TEMPLATE
void KOR_NUMERIC::put_Double(double value) {
    if constexpr (std::is_floating_point_v<T>) {
        mValue = static_cast<T>(value);
    } else if constexpr (Code == kTypeBoolean) {
        mValue = value != 0;
    } else if constexpr (std::is_signed_v<T>) {
        const i64 v = values::DoubleToSigned(value);
        mValue = static_cast<T>(std::clamp<i64>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else {
        const u64 v = values::DoubleToUnsigned(value);
        mValue = static_cast<T>(std::min<u64>(v, std::numeric_limits<T>::max()));
    }
    mIsNull = false;
}

// Returns the end of the text, from which callers take its length. There is no capacity to check
// against, so `out` must have room for `kNumberTextMax` units. The NULL flag is not consulted.
KOR_NUMERIC_TEMPLATE
UChar* KOR_NUMERIC::WriteText(UChar* out) const noexcept {
    if constexpr (Code == kTypeDate) {
        const DTFormat& f = this->Format();
        return Convert_date_str_fast(mValue, f.mDateFormat, f.mDateSep, out);
    } else if constexpr (Code == kTypeTime) {
        return Convert_time_str_uu_fast(mValue, this->Format().mTimeSep, out);
    } else if constexpr (Code == kTypeDateTime) {
        const DTFormat& f = this->Format();
        return Convert_datetime_str_fast(mValue, f.mDateFormat, f.mDateSep, f.mTimeSep, out);
    } else if constexpr (std::is_same_v<T, float>) {
        return values::WriteFloat(mValue, out);
    } else if constexpr (std::is_same_v<T, double>) {
        return values::WriteDouble(mValue, out);
    } else if constexpr (Code == kTypeBoolean) {
        *out++ = mValue ? u'1' : u'0';
        return out;
    } else if constexpr (std::is_signed_v<T>) {
        return values::WriteSigned(mValue, out);
    } else {
        return values::WriteUnsigned(mValue, out);
    }
}

// Writes to `result` and never to the value, so the caller decides whether to commit. The integer
// parsers receive the limits of `T`, so the narrowing casts after them lose nothing.
KOR_NUMERIC_TEMPLATE
bool KOR_NUMERIC::ReadText(const UChar* begin, const UChar* end, T& result) const {
    if constexpr (Code == kTypeDate) {
        return Convert_str_date_uu_aux(begin, end, this->Format(), result);
    } else if constexpr (Code == kTypeTime) {
        return Convert_str_time_uu_aux(begin, end, this->Format(), result);
    } else if constexpr (Code == kTypeDateTime) {
        return Convert_str_datetime_uu_aux(begin, end, this->Format(), result);
    } else if constexpr (std::is_same_v<T, float>) {
        return values::ParseFloat(begin, end, result);
    } else if constexpr (std::is_same_v<T, double>) {
        return values::ParseDouble(begin, end, result);
    } else if constexpr (Code == kTypeBoolean) {
        // `result` is a `T`, which need not be a `bool`, so the parser gets a variable of its own
        // type.
        bool b = false;
        if (!values::ParseBoolean(begin, end, b)) return false;
        result = b;
        return true;
    } else if constexpr (std::is_signed_v<T>) {
        i64 v = 0;
        if (!values::ParseSigned(begin, end, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v))
            return false;
        result = static_cast<T>(v);
        return true;
    } else {
        u64 v = 0;
        if (!values::ParseUnsigned(begin, end, std::numeric_limits<T>::max(), v)) return false;
        result = static_cast<T>(v);
        return true;
    }
}

// Formats the whole text just to count it, so asking for the length costs about as much as the
// text.
KOR_NUMERIC_TEMPLATE
u32 KOR_NUMERIC::get_StringLength() const {
    if (mIsNull) return 0;
    UChar text[values::kNumberTextMax];
    return static_cast<u32>(WriteText(text) - text);
}

// The text is formatted in full into a local buffer and then cut by `CopyText`, because
// `WriteText` cannot stop at `capacity`.
KOR_NUMERIC_TEMPLATE
UChar* KOR_NUMERIC::get_String(UChar* buffer, i32 capacity) const {
    if (mIsNull) return values::CopyText(nullptr, 0, buffer, capacity);
    UChar text[values::kNumberTextMax];
    return values::CopyText(text, static_cast<i32>(WriteText(text) - text), buffer, capacity);
}

// A blank text, which includes an empty range, skips the parser and stores `T{}`. The value is
// changed only after the parser has succeeded, so a bad text leaves data and NULL flag alone.
KOR_NUMERIC_TEMPLATE
void KOR_NUMERIC::put_String(const UChar* begin, const UChar* end) {
    T value{};
    bool blank = true;
    for (const UChar* p = begin; p != end && blank; ++p)
        blank = *p == u' ' || *p == u'\t' || *p == u'\r' || *p == u'\n';
    if (!blank && !ReadText(begin, end, value)) values::ThrowBadText(*this, begin, end);
    mValue = value;
    mIsNull = false;
}

KOR_NUMERIC_TEMPLATE
void KOR_NUMERIC::Assign(const I_Value& other) {
    if (&other == this) return;
    // A value of this very class, as a bound number of its column's type mostly is, gives its
    // number as it stands, without asking the interface what it is.
    if (typeid(other) == typeid(*this)) {
        const auto& same = static_cast<const Value_Numeric&>(other);
        if (same.mIsNull)
            put_IsNull(true);
        else
            put_Value(same.mValue);
        return;
    }
    if (other.get_IsNull()) {
        put_IsNull(true);
        return;
    }
    // Catches the same type code in a different class, such as the nullable counterpart, whose
    // `typeid` differs. The length test guards the copy of `sizeof(T)` bytes.
    if (other.get_Type() == Code && other.get_ByteLength() == sizeof(T)) {
        std::memcpy(&mValue, other.begin(), sizeof(T));
        mIsNull = false;
        return;
    }
    const VALUE_CATEGORY from = other.get_Category();
    if (from == kCategoryString) {
        constexpr u32 kShortText = 256;
        // A text of 255 units still fits the stack buffer with its zero; 256 would be cut, so it
        // takes the `String` path.
        if (other.get_StringLength() >= kShortText) {
            const String text = other.get_String();
            put_String(text.begin(), text.end());
            return;
        }
        UChar text[kShortText];
        const UChar* end = other.get_String(text, kShortText);
        put_String(text, end);
        return;
    }
    // Has to stop binary values here: their `get_LLong` would answer with the first bytes read as
    // a number.
    if (from == kCategoryBinary || from == kCategoryLargeObject || from == kCategoryNone)
        values::ThrowNoConversion(*this, other);
    // Date and time kinds use different encodings, so their numbers are not copied across. A
    // date-time gives its day or its time; a part the source lacks becomes 0. Plain numbers fall
    // through and are taken as the encoded value itself.
    if constexpr (Code == kTypeDate) {
        if (from == kCategoryDateTime) return put_LLong(DateOf(other.get_LLong()));
        if (from == kCategoryTime) return put_LLong(0);
    } else if constexpr (Code == kTypeTime) {
        if (from == kCategoryDateTime) return put_ULLong(TimeOf(other.get_LLong()));
        if (from == kCategoryDate) return put_ULLong(0);
    } else if constexpr (Code == kTypeDateTime) {
        if (from == kCategoryDate) return put_LLong(DateTimeEncoded(static_cast<i32>(other.get_LLong()), 0));
        if (from == kCategoryTime) return put_LLong(DateTimeEncoded(0, static_cast<u32>(other.get_ULLong())));
    }
    // The getter follows the source's category. An unsigned 2^63 read through `get_LLong` would
    // reach a Double as a negative number, and a real read as an integer would lose its fraction.
    if (from == kCategoryReal) return put_Double(other.get_Double());
    if (from == kCategoryUnsigned) return put_ULLong(other.get_ULLong());
    put_LLong(other.get_LLong());
}

KOR_NUMERIC_TEMPLATE
int KOR_NUMERIC::Compare(const I_Value& other, COMPARE_TYPE mode) const {
    if (mIsNull || other.get_IsNull()) return static_cast<int>(other.get_IsNull()) - static_cast<int>(mIsNull);
    if (other.get_Type() == Code && other.get_ByteLength() == sizeof(T)) {
        // The other value's bytes are copied out, since its buffer is only known as `u8*`. `mode`
        // plays no part between values of one type.
        T theirs;
        std::memcpy(&theirs, other.begin(), sizeof(T));
        // Any two non-zero stored values are equal as Boolean.
        if constexpr (Code == kTypeBoolean) return values::ThreeWay<bool>(mValue != 0, theirs != 0);
        return values::ThreeWay(mValue, theirs);
    }
    return values::CompareMixed(*this, other, mode);
}

// The image has no place for the NULL flag; a NULL value writes the zero that `put_IsNull(true)`
// left in it.
KOR_NUMERIC_TEMPLATE
void KOR_NUMERIC::CopyToIndex(void* image, bool swap) const { values::StoreImage(mValue, image, swap); }

KOR_NUMERIC_TEMPLATE
void KOR_NUMERIC::CopyFromIndex(const void* image, bool swap) {
    mValue = values::LoadImage<T>(image, swap);
    mIsNull = false;
}

// Compares the number alone, so a NULL value ranks as zero here and not before everything as in
// `Compare`.
KOR_NUMERIC_TEMPLATE
int KOR_NUMERIC::CompareToIndexValue(const void* image, u32, bool swap) const {
    return values::ThreeWay(mValue, values::LoadImage<T>(image, swap));
}

// Uses only the type of this value, not its number or NULL flag.
KOR_NUMERIC_TEMPLATE
int KOR_NUMERIC::CompareIndexValues(const void* image1, const void* image2, bool swap) const {
    return values::ThreeWay(values::LoadImage<T>(image1, swap), values::LoadImage<T>(image2, swap));
}

// Works on the stored number itself: until a second call restores the order, getters and
// comparisons see the reversed value.
KOR_NUMERIC_TEMPLATE
void KOR_NUMERIC::SwapBytes() noexcept { values::ReverseBytes(begin(), sizeof(T)); }

KOR_NUMERIC_TEMPLATE
const char* KOR_NUMERIC::get_TypeString(const char*) const noexcept { return TypeCodeName(Code); }

// Builds both the plain and the nullable class of each listed type. The factory fills its table
// from the same list, so a type added there gets its classes and its maker together.
#define KOR_INSTANTIATE_NUMERIC(T, Code, Category, name)           \
    template class Value_Numeric<T, Code, Category, policyNullNo>; \
    template class Value_Numeric<T, Code, Category, policyNullYes>;
KOR_NUMERIC_VALUES(KOR_INSTANTIATE_NUMERIC)

}  // namespace kor
