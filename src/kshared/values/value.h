#pragma once

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/values/date_time.h"

namespace kor {

// The flags word of `CreateValue`.
enum EValueFlags : u32 {
    kValueFlagsNone = 0,
    kValueNullable = 1,
};

// A typed value with a NULL flag: the currency of fields, indexes, expressions and SQL.
//
// Every value keeps its data in native form at `begin()`: one byte for Boolean and Byte, two
// for Short and UShort, four for Medium, UMedium, Long, ULong, Float, Date, Time, RecID and
// ObjectPtr, eight for LLong, ULLong, Double, DateTime and OID; UTF-16 code units (or bytes in
// single-byte mode) for texts; the bytes of a binary value.
//
// NULL. Every value carries the flag, nullable or not: a record buffer shows a NULL that was
// put into it until the next assignment. `put_IsNull(true)` zeroes or empties the data and
// every `put_` of data clears the flag. A NULL value's text is empty.
//
// Text. `get_String` writes a text that `put_String` reads back to the same value: numbers
// with '.' whatever the C locale, Float and Double with all their digits, Boolean as 1 or 0,
// dates with four-digit years in the value's `DTFormat`, times with milliseconds. A text the
// value cannot read throws `xException` 0x62507 (`err::kValueError`) with the text and the
// type's name, and leaves the value as it was. An empty or blank text reads as 0.
//
// Sizes. `get_StorageSize` is the size of a stored slot. `get_Allocated` is the value's fixed
// byte size: the room of its buffer, and the size of a fixed-size index image. For numbers and
// dates `get_ByteLength` equals both; texts and binary values answer the bytes in use.
class I_Value : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1501;

    // A new value of the same class, type, size and formats. With data it holds this one's
    // data and NULL state; without, it is NULL when nullable and zero or empty otherwise.
    virtual smart_ptr<I_Value> Clone(bool withData = true) const = 0;

    virtual VALUE_TYPE get_Type() const noexcept = 0;
    virtual VALUE_CATEGORY get_Category() const noexcept = 0;
    virtual bool get_IsNullable() const noexcept = 0;
    virtual bool get_IsNull() const noexcept = 0;
    virtual void put_IsNull(bool isNull) noexcept = 0;

    // Takes the other value's NULL state and its data, converted to this value's type.
    // Throws `err::kValueError` when there is no conversion (a number into a binary value is one).
    virtual void Assign(const I_Value& other) = 0;

    virtual u32 get_StorageSize() const noexcept = 0;
    virtual u32 get_Allocated() const noexcept = 0;
    // Raises the room of a text or binary value; fixed-size values ignore it.
    virtual void put_Allocated(u32 bytes) = 0;
    virtual u32 get_ByteLength() const noexcept = 0;
    // Sets the bytes in use of a text or binary value, within its room.
    virtual void put_ByteLength(u32 bytes) = 0;
    // Code units of a text, bytes of anything else.
    virtual u32 get_Length() const noexcept = 0;
    // The longest text of the value: a text's capacity, a number's widest form.
    virtual u32 get_MaxChars() const noexcept = 0;

    virtual u8* begin() noexcept = 0;
    virtual const u8* begin() const noexcept = 0;
    virtual const u8* end() const noexcept = 0;

    // The number in the value. Narrower reads and writes keep the low bits, so `put_ULong`
    // into a Short keeps 16 and `get_ULLong` of -1 is 2^64 - 1; a real read as an integer is cut
    // toward zero and held within the integer's range; Boolean keeps only whether it is 0.
    // A text reads its number (`err::kValueError` when it holds none).
    virtual i64 get_LLong() const = 0;
    virtual u64 get_ULLong() const = 0;
    virtual double get_Double() const = 0;
    virtual void put_LLong(i64 value) = 0;
    virtual void put_ULLong(u64 value) = 0;
    virtual void put_Double(double value) = 0;

    bool get_Boolean() const { return get_ULLong() != 0; }
    u8 get_Byte() const { return static_cast<u8>(get_ULLong()); }
    i16 get_Short() const { return static_cast<i16>(get_LLong()); }
    u16 get_UShort() const { return static_cast<u16>(get_ULLong()); }
    i32 get_Medium() const { return static_cast<i32>(get_LLong()); }
    i32 get_Long() const { return static_cast<i32>(get_LLong()); }
    u32 get_ULong() const { return static_cast<u32>(get_ULLong()); }
    float get_Float() const { return static_cast<float>(get_Double()); }
    void put_Boolean(bool value) { put_ULLong(value ? 1 : 0); }
    void put_Byte(u8 value) { put_ULLong(value); }
    void put_Short(i16 value) { put_LLong(value); }
    void put_UShort(u16 value) { put_ULLong(value); }
    void put_Medium(i32 value) { put_LLong(value); }
    void put_Long(i32 value) { put_LLong(value); }
    void put_ULong(u32 value) { put_ULLong(value); }
    void put_Float(float value) { put_Double(value); }

    // The code units `get_String` writes, without the terminating zero.
    virtual u32 get_StringLength() const = 0;
    // Writes the text, cut to `capacity - 1` units, and a zero; returns the zero's place.
    virtual UChar* get_String(UChar* buffer, i32 capacity) const = 0;
    // The text, cut to `maxChars` units unless that is -1.
    KSHARED_API String get_String(i32 maxChars = -1) const;
    virtual void put_String(const UChar* begin, const UChar* end) = 0;
    // UTF-8 text.
    KSHARED_API void put_String(const char* begin, const char* end);
    void put_String(const String& text) { put_String(text.begin(), text.end()); }

    // Mode 0 (`kCompareCollated`) is a three-way order: numbers of any type by their true
    // value, texts through the collator of this value's locale settings, or the other's when
    // this one has none. Mode 1 (`kCompareExact`) answers 0 only for the same data: texts by
    // code units. In both, NULL equals NULL and sorts before everything else.
    virtual int Compare(const I_Value& other, COMPARE_TYPE mode = kCompareCollated) const = 0;

    // Index images. A fixed-size image is `get_Allocated` bytes in the file's byte order
    // (`swap` true: the other order than the machine's); a binary image carries its length in
    // its first two bytes. A text image is one length byte N and N bytes of text.
    virtual u32 get_ByteLengthForIndex() const = 0;
    virtual void CopyToIndex(void* image, bool swap) const = 0;
    virtual void CopyFromIndex(const void* image, bool swap) = 0;
    // This value against an image. `param` 0 compares the whole value; for a text, N > 0
    // compares only the first N characters of the image with this value's text.
    virtual int CompareToIndexValue(const void* image, u32 param, bool swap) const = 0;
    virtual int CompareIndexValues(const void* image1, const void* image2, bool swap) const = 0;
    // Reverses the byte order of a number in place; texts and binaries stay as they are.
    virtual void SwapBytes() noexcept = 0;

    // The type's name (at most 20 characters), which `String2TypeCode` reads back.
    virtual const char* get_TypeString(const char* locale = "en_US") const noexcept = 0;
};

// Values whose text follows a date and time format. The format belongs to its maker (the
// database) and is kept by pointer; null means the default format.
class I_ValueDate : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1502;
    virtual const DTFormat* get_DTFormat() const noexcept = 0;
    virtual void put_DTFormat(const DTFormat* format) noexcept = 0;
    virtual DateParts get_Date() const = 0;
    virtual void put_Date(i32 year, i32 month, i32 day) = 0;
};

class I_ValueTime : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1503;
    virtual const DTFormat* get_DTFormat() const noexcept = 0;
    virtual void put_DTFormat(const DTFormat* format) noexcept = 0;
    virtual TimeParts get_Time() const = 0;
    virtual void put_Time(i32 hour, i32 minute, i32 second, i32 millisecond) = 0;
};

class I_ValueDateTime : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1504;
    virtual const DTFormat* get_DTFormat() const noexcept = 0;
    virtual void put_DTFormat(const DTFormat* format) noexcept = 0;
    virtual DateParts get_Date() const = 0;
    virtual TimeParts get_Time() const = 0;
    virtual void put_DateTime(const DateParts& date, const TimeParts& time) = 0;
};

// Float and Double keep the precision and scale of their field; neither changes the number.
class I_ValueApproximate : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1505;
    virtual u16 get_Precision() const noexcept = 0;
    virtual void put_Precision(u16 precision) noexcept = 0;
    virtual u16 get_Scale() const noexcept = 0;
    virtual void put_Scale(u16 scale) noexcept = 0;
};

// Bytes and their count.
class I_ValueBinary : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1506;
    virtual const u8* get_Data() const noexcept = 0;
    virtual u32 get_DataLength() const noexcept = 0;
    // The bytes that fit the value's room are kept; a FixedBinary value cuts the rest.
    virtual void put_Data(const u8* data, u32 length) = 0;
};

// The default format, for values that were given none.
KSHARED_API const DTFormat& DefaultDTFormat() noexcept;

// The three-way order of two values of possibly different classes, in -1, 0 and 1. NULL (or a
// null pointer) equals NULL and sorts first.
KSHARED_API int SmartCompare(const I_Value* a, const I_Value* b);

}  // namespace kor
