/*
 * Keeps a run of bytes in a vector beside a NULL flag and a maximum length, and converts it to and
 * from hex text, numbers and index images. Assignments from other values, texts and numbers all
 * end in `put_Data`, which cuts the bytes or raises the maximum, depending on `Grows()`, and
 * clears the NULL flag. `CopyFromIndex` and `put_ByteLength` change the vector directly and clear
 * the flag themselves. Comparisons of bytes, whether in values or in images, go through
 * `CompareRuns`, so both sort alike.
 */
#include "kshared/values/value_binary.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kshared/base/exception.h"
#include "kshared/values/hex_text.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_support.h"

namespace kor {

namespace {

// The BLOB and Picture slot: the number of the value's first segment.
constexpr u32 kSegmentNumberSize = 4;

// Orders by the first differing byte, then by length: {01 02} sorts before {01 02 00} because the
// common two bytes are equal and 2 < 3. `memcmp` is skipped for a common length of 0, since an
// empty vector may hand out a null pointer.
int CompareRuns(const u8* a, u32 la, const u8* b, u32 lb) noexcept {
    const u32 common = std::min(la, lb);
    const int order = common ? std::memcmp(a, b, common) : 0;
    return order != 0 ? (order > 0) - (order < 0) : values::ThreeWay(la, lb);
}

}  // namespace

Value_Raw::Value_Raw(VALUE_TYPE type, u32 maxLength, bool nullable)
    : mType(type), mNullable(nullable), mMaxLength(maxLength) {}

// The copy takes all members first; without data it is then emptied but keeps type and maximum
// length.
smart_ptr<I_Value> Value_Raw::Clone(bool withData) const {
    smart_ptr<Value_Raw> copy(new Value_Raw(*this));
    if (!withData) {
        copy->mData.clear();
        copy->mIsNull = mNullable;
    }
    return copy;
}

VALUE_CATEGORY Value_Raw::get_Category() const noexcept { return Grows() ? kCategoryLargeObject : kCategoryBinary; }

void Value_Raw::put_IsNull(bool isNull) noexcept {
    mIsNull = isNull;
    if (isNull) mData.clear();
}

// The self test comes first because `put_Data` must not be given a range inside its own vector.
// Numbers, dates and times reach the throw at the end, although `put_LLong` would accept a number
// directly.
void Value_Raw::Assign(const I_Value& other) {
    if (&other == this) return;
    if (other.get_IsNull()) return put_IsNull(true);
    const VALUE_CATEGORY from = other.get_Category();
    if (from == kCategoryBinary || from == kCategoryLargeObject) return put_Data(other.begin(), other.get_ByteLength());
    if (from == kCategoryString) {
        // The extra unit is room for the terminating zero; without it `get_String` would cut the
        // last hex digit.
        std::u16string text(other.get_StringLength() + 1, u'\0');
        const UChar* end = other.get_String(text.data(), static_cast<i32>(text.size()));
        return put_String(text.data(), end);
    }
    values::ThrowNoConversion(*this, other);
}

u32 Value_Raw::get_StorageSize() const noexcept { return Grows() ? kSegmentNumberSize : mMaxLength + 2; }

// `bytes` counts the 2-byte length word, so 12 asks for 10 bytes of data. The maximum is never
// lowered here, and testing `bytes > 2` first keeps the unsigned subtraction from wrapping.
void Value_Raw::put_Allocated(u32 bytes) {
    if (bytes > 2 && bytes - 2 > mMaxLength) mMaxLength = bytes - 2;
}

// Bytes already held stay as they are, and added ones are zero.
void Value_Raw::put_ByteLength(u32 bytes) {
    if (!Grows()) bytes = std::min(bytes, mMaxLength);
    mData.resize(bytes);
    mIsNull = false;
}

// Walks from the highest of the first eight bytes down, so {02 01} gives 0x0102 and an empty value
// gives 0. There is no sign extension: the single byte FF reads as 255, also through `get_LLong`.
u64 Value_Raw::get_ULLong() const {
    u64 value = 0;
    for (size_t i = std::min<size_t>(mData.size(), 8); i-- > 0;) value = value << 8 | mData[i];
    return value;
}

void Value_Raw::put_LLong(i64 value) { put_ULLong(static_cast<u64>(value)); }

// Writes the lowest byte first on any machine, matching `get_ULLong`. A FixedBinary of maximum 2
// given 0x0102 keeps {02 01}, which reads back as the same number; higher bytes are cut by
// `put_Data`.
void Value_Raw::put_ULLong(u64 value) {
    u8 bytes[8];
    for (u8& b : bytes) b = static_cast<u8>(value), value >>= 8;
    put_Data(bytes, 8);
}

// The number passes through a signed integer, so the stored bytes are those of the integer and not
// of the floating-point form.
void Value_Raw::put_Double(double value) { put_LLong(values::DoubleToSigned(value)); }

UChar* Value_Raw::get_String(UChar* buffer, i32 capacity) const {
    std::u16string text;
    if (!mIsNull) AppendHex(mData.data(), get_ByteLength(), text);
    return values::CopyText(text.data(), static_cast<i32>(text.size()), buffer, capacity);
}

// Decodes into a local vector first, so a text that fails leaves the value untouched. The
// decoder's exception is replaced by one that carries this value's type and the text.
void Value_Raw::put_String(const UChar* begin, const UChar* end) {
    std::vector<u8> bytes;
    try {
        bytes = DataFromHexString(std::u16string_view(begin, static_cast<size_t>(end - begin)));
    } catch (const xException&) {
        values::ThrowBadText(*this, begin, end);
    }
    put_Data(bytes.data(), static_cast<u32>(bytes.size()));
}

int Value_Raw::Compare(const I_Value& other, COMPARE_TYPE mode) const {
    // The difference of the two flags gives the order: NULL against data is 0 - 1 = -1, data
    // against NULL is 1, and two NULLs give 0.
    if (mIsNull || other.get_IsNull()) return static_cast<int>(other.get_IsNull()) - static_cast<int>(mIsNull);
    const VALUE_CATEGORY from = other.get_Category();
    if (from == kCategoryBinary || from == kCategoryLargeObject)
        return CompareRuns(mData.data(), get_ByteLength(), other.begin(), other.get_ByteLength());
    return values::CompareMixed(*this, other, mode);
}

void Value_Raw::CopyToIndex(void* image, bool swap) const {
    u8* out = static_cast<u8*>(image);
    const u32 length = std::min(get_ByteLength(), mMaxLength);
    values::StoreImage(static_cast<u16>(length), out, swap);
    if (length) std::memcpy(out + 2, mData.data(), length);
    // Zeroing the tail makes the images of equal values identical byte for byte, whatever the
    // buffer held before.
    std::memset(out + 2 + length, 0, mMaxLength - length);
}

void Value_Raw::CopyFromIndex(const void* image, bool swap) {
    const u8* in = static_cast<const u8*>(image);
    // Capping the length at the maximum keeps the read within the `get_Allocated` bytes of an
    // image.
    const u32 length = std::min<u32>(values::LoadImage<u16>(in, swap), mMaxLength);
    mData.assign(in + 2, in + 2 + length);
    mIsNull = false;
}

// The NULL flag is not looked at: a NULL value has no bytes and compares as an empty run.
int Value_Raw::CompareToIndexValue(const void* image, u32, bool swap) const {
    const u8* in = static_cast<const u8*>(image);
    return CompareRuns(mData.data(), get_ByteLength(), in + 2, values::LoadImage<u16>(in, swap));
}

int Value_Raw::CompareIndexValues(const void* image1, const void* image2, bool swap) const {
    const u8* a = static_cast<const u8*>(image1);
    const u8* b = static_cast<const u8*>(image2);
    return CompareRuns(a + 2, values::LoadImage<u16>(a, swap), b + 2, values::LoadImage<u16>(b, swap));
}

const char* Value_Raw::get_TypeString(const char*) const noexcept { return TypeCodeName(mType); }

// A growing type raises its maximum along with the data, so `get_Allocated` and `get_MaxChars`
// follow the largest run given so far. `data` must not point into this value's own bytes.
void Value_Raw::put_Data(const u8* data, u32 length) {
    if (Grows())
        mMaxLength = std::max(mMaxLength, length);
    else
        length = std::min(length, mMaxLength);
    mData.assign(data, data + length);
    mIsNull = false;
}

}  // namespace kor
