#include "kshared/values/value_string.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "kshared/base/exception.h"
#include "kshared/base/utf8.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_errors.h"
#include "kshared/values/value_support.h"

namespace kor {

namespace {

// The longest text of an index image, in bytes; even, so UTF-16 images hold whole units.
constexpr u32 kImageBytesUTF16 = 254;
constexpr u32 kImageBytesSingle = 255;
// Room for the text of any index image, in units.
constexpr i32 kImageTextRoom = 256;

std::u16string DecodeBytes(const char* bytes, i32 length, I_Converter* converter) {
    if (converter == nullptr) return Utf8ToUtf16(std::string_view(bytes, static_cast<size_t>(length)));
    TextStatus status = 0;
    std::u16string text(static_cast<size_t>(length) * 2 + 2, u'\0');
    const i32 n = converter->ToUnicode(text.data(), static_cast<i32>(text.size()), bytes, length, status);
    text.resize(static_cast<size_t>(std::clamp<i32>(n, 0, static_cast<i32>(text.size()))));
    return text;
}

// The same into a caller's buffer of `capacity` units; answers the units written, cut to the
// buffer. No storage encoding gives more UTF-16 units than it has bytes, so `length` units
// always suffice.
i32 DecodeBytesInto(const char* bytes, i32 length, I_Converter* converter, UChar* out, i32 capacity) {
    if (converter == nullptr) {
        if (length <= capacity) return Utf8ToUtf16(bytes, length, out);
        const std::u16string text = Utf8ToUtf16(std::string_view(bytes, static_cast<size_t>(length)));
        const i32 n = std::min(static_cast<i32>(text.size()), capacity);
        std::copy(text.begin(), text.begin() + n, out);
        return n;
    }
    TextStatus status = 0;
    const i32 n = converter->ToUnicode(out, capacity, bytes, length, status);
    return std::clamp<i32>(n, 0, capacity);
}

std::string EncodeUnits(const UChar* units, i32 length, I_Converter* converter) {
    if (converter == nullptr) return Utf16ToUtf8(std::u16string_view(units, static_cast<size_t>(length)));
    TextStatus status = 0;
    std::string bytes(static_cast<size_t>(length) * std::max(converter->get_MaxCharSize(), 1) + 1, '\0');
    const i32 n = converter->FromUnicode(bytes.data(), static_cast<i32>(bytes.size()), units, length, status);
    bytes.resize(static_cast<size_t>(std::clamp<i32>(n, 0, static_cast<i32>(bytes.size()))));
    return bytes;
}

}  // namespace

Value_string::Value_string(u32 maxChars, I_Localizable* localizable, bool nullable, bool singleByte)
    : Value_string(kTypeString, maxChars, localizable, nullable, singleByte) {}

Value_string::Value_string(VALUE_TYPE type, u32 maxChars, I_Localizable* localizable, bool nullable, bool singleByte)
    : mType(type),
      mNullable(nullable),
      mSingleByte(singleByte),
      mMaxChars(maxChars),
      mUnits(size_t{maxChars} + 1),
      mLocalizable(localizable) {}

Value_string::Value_string(const Value_string& other)
    : Unknown_Imp<I_Value>(),
      mType(other.mType),
      mNullable(other.mNullable),
      mIsNull(other.mIsNull),
      mSingleByte(other.mSingleByte),
      mMaxChars(other.mMaxChars),
      mLength(other.mLength),
      mUnits(other.mUnits.size()),
      mDirty(other.mDirty),
      mLocalizable(other.mLocalizable) {
    std::copy_n(other.mUnits.data(), mDirty, mUnits.data());
}

void Value_string::ZeroFrom(size_t from) noexcept {
    if (from < mDirty) std::fill(mUnits.data() + from, mUnits.data() + mDirty, u'\0');
    mDirty = std::min(mDirty, from);
}

void Value_string::put_IsSingleByte(bool singleByte) {
    mSingleByte = singleByte;
    ZeroFrom(0);
    mLength = 0;
}

void Value_string::SetRoom(u32 maxChars) {
    mMaxChars = maxChars;
    mDirty = std::min(mDirty, size_t{maxChars} + 1);
    mUnits.Resize(size_t{maxChars} + 1, mDirty);
    if (mLength > maxChars) mLength = maxChars;
    // The bytes after the text, up to the end of the unit that holds its last byte, then whole units.
    const u32 bytes = get_ByteLength();
    u8* raw = reinterpret_cast<u8*>(mUnits.data());
    if (bytes % 2 != 0 && size_t{bytes / 2} < mDirty) raw[bytes] = 0;
    ZeroFrom((size_t{bytes} + 1) / 2);
}

void Value_string::LocateEnd() noexcept {
    if (mSingleByte) {
        const u8* bytes = begin();
        mLength = static_cast<u32>(std::find(bytes, bytes + mMaxChars, u8{0}) - bytes);
    } else {
        mLength = static_cast<u32>(std::find(mUnits.data(), mUnits.data() + mMaxChars, u'\0') - mUnits.data());
    }
    mIsNull = false;
}

I_Converter* Value_string::StorageConverter() const noexcept {
    return mLocalizable ? mLocalizable->get_StorageConverter() : nullptr;
}

std::u16string Value_string::Decoded() const {
    if (!mSingleByte) return std::u16string(mUnits.data(), mLength);
    return DecodeBytes(reinterpret_cast<const char*>(begin()), static_cast<i32>(mLength), StorageConverter());
}

void Value_string::put_String(const char* begin, const char* end, I_Converter* converter) {
    if (end < begin) throw xValueError(err::kValueError, "a text whose end lies before its start", "String");
    if (mSingleByte) {
        u32 n = static_cast<u32>(end - begin);
        if (n > mMaxChars) {
            if (Grows())
                SetRoom(n);
            else
                n = mMaxChars;
        }
        u8* raw = reinterpret_cast<u8*>(mUnits.data());
        mDirty = std::max(mDirty, (size_t{n} + 1) / 2);
        std::memcpy(raw, begin, n);
        if (n % 2 != 0) raw[n] = 0;
        ZeroFrom((size_t{n} + 1) / 2);
        mLength = n;
        mIsNull = false;
        return;
    }
    const std::u16string text = DecodeBytes(begin, static_cast<i32>(end - begin), converter);
    put_String(text.data(), text.data() + text.size());
}

void Value_string::DoAssignFromUTF16(const I_Value& source, I_Converter* converter) {
    if (source.get_IsNull()) return put_IsNull(true);
    std::u16string text(source.get_StringLength() + 1, u'\0');
    const UChar* end = source.get_String(text.data(), static_cast<i32>(text.size()));
    if (!mSingleByte) return put_String(text.data(), end);
    const std::string bytes = EncodeUnits(text.data(), static_cast<i32>(end - text.data()), converter);
    put_String(bytes.data(), bytes.data() + bytes.size(), nullptr);
}

smart_ptr<I_Value> Value_string::Clone(bool withData) const {
    smart_ptr<Value_string> copy(new Value_string(*this));
    if (!withData) {
        copy->put_IsNull(true);
        copy->mIsNull = mNullable;
    }
    return copy;
}

void Value_string::put_IsNull(bool isNull) noexcept {
    mIsNull = isNull;
    if (isNull) {
        ZeroFrom(0);
        mLength = 0;
    }
}

void Value_string::Assign(const I_Value& other) {
    if (&other == this) return;
    if (other.get_IsNull()) return put_IsNull(true);
    if (mSingleByte) return DoAssignFromUTF16(other, StorageConverter());
    const auto* text = AsValueString(other);
    if (text && !text->mSingleByte) return put_String(text->get_Text(), text->get_Text() + text->get_Length());
    std::u16string units(other.get_StringLength() + 1, u'\0');
    const UChar* end = other.get_String(units.data(), static_cast<i32>(units.size()));
    put_String(units.data(), end);
}

void Value_string::put_Allocated(u32 bytes) {
    const u32 chars = mSingleByte ? (bytes > 0 ? bytes - 1 : 0) : (bytes > 2 ? (bytes - 2) / 2 : 0);
    if (chars > mMaxChars) SetRoom(chars);
}

void Value_string::put_ByteLength(u32 bytes) {
    mLength = std::min(mSingleByte ? bytes : bytes / 2, mMaxChars);
    mIsNull = false;
}

i64 Value_string::get_LLong() const {
    const std::u16string text = Decoded();
    i64 value = 0;
    if (values::ParseSigned(text.data(), text.data() + text.size(), std::numeric_limits<i64>::min(),
                            std::numeric_limits<i64>::max(), value))
        return value;
    return values::DoubleToSigned(get_Double());
}

u64 Value_string::get_ULLong() const {
    const std::u16string text = Decoded();
    u64 value = 0;
    if (values::ParseUnsigned(text.data(), text.data() + text.size(), std::numeric_limits<u64>::max(), value))
        return value;
    return static_cast<u64>(get_LLong());
}

double Value_string::get_Double() const {
    if (mIsNull) return 0;
    const std::u16string text = Decoded();
    double value = 0;
    bool blank = std::all_of(text.begin(), text.end(), [](UChar c) { return c == u' ' || c == u'\t'; });
    // Read where a number is wanted, a text that spells none is refused as a number.
    if (!blank && !values::ParseDouble(text.data(), text.data() + text.size(), value))
        throw xValueError(err::kValueError, text.c_str(), u"a number");
    return value;
}

void Value_string::put_LLong(i64 value) {
    UChar text[values::kNumberTextMax];
    put_String(text, values::WriteSigned(value, text));
}

void Value_string::put_ULLong(u64 value) {
    UChar text[values::kNumberTextMax];
    put_String(text, values::WriteUnsigned(value, text));
}

void Value_string::put_Double(double value) {
    UChar text[values::kNumberTextMax];
    put_String(text, values::WriteDouble(value, text));
}

u32 Value_string::get_StringLength() const {
    if (mIsNull) return 0;
    return mSingleByte ? static_cast<u32>(Decoded().size()) : mLength;
}

UChar* Value_string::get_String(UChar* buffer, i32 capacity) const {
    if (mIsNull) return values::CopyText(nullptr, 0, buffer, capacity);
    if (!mSingleByte) return values::CopyText(mUnits.data(), static_cast<i32>(mLength), buffer, capacity);
    const std::u16string text = Decoded();
    return values::CopyText(text.data(), static_cast<i32>(text.size()), buffer, capacity);
}

void Value_string::put_String(const UChar* begin, const UChar* end) {
    if (end < begin) throw xValueError(err::kValueError, "a text whose end lies before its start", "String");
    if (mSingleByte) {
        const std::string bytes = EncodeUnits(begin, static_cast<i32>(end - begin), StorageConverter());
        return put_String(bytes.data(), bytes.data() + bytes.size(), nullptr);
    }
    u32 n = static_cast<u32>(end - begin);
    if (n > mMaxChars) {
        if (Grows())
            SetRoom(n);
        else
            n = mMaxChars;
    }
    mDirty = std::max(mDirty, size_t{n});
    std::copy(begin, begin + n, mUnits.data());
    ZeroFrom(n);
    mLength = n;
    mIsNull = false;
}

int Value_string::Collate(const UChar* a, i32 la, const UChar* b, i32 lb, I_Collator* collator) const {
    if (collator) {
        TextStatus status = 0;
        const i32 order = collator->Compare(a, la, b, lb, status);
        if (status <= 0) return order;
    }
    const int order =
        std::u16string_view(a, static_cast<size_t>(la)).compare(std::u16string_view(b, static_cast<size_t>(lb)));
    return (order > 0) - (order < 0);
}

int Value_string::Compare(const I_Value& other, COMPARE_TYPE mode) const {
    if (mIsNull || other.get_IsNull()) return static_cast<int>(other.get_IsNull()) - static_cast<int>(mIsNull);
    if (other.get_Category() != kCategoryString) return values::CompareMixed(*this, other, mode);
    const auto* text = AsValueString(other);
    I_Collator* collator = nullptr;
    if (mode == kCompareCollated) {
        collator = get_Collator();
        if (collator == nullptr && text) collator = text->get_Collator();
    }
    if (!mSingleByte && text && !text->mSingleByte)
        return Collate(mUnits.data(), static_cast<i32>(mLength), text->mUnits.data(), static_cast<i32>(text->mLength),
                       collator);
    const std::u16string mine = Decoded();
    std::u16string theirs(other.get_StringLength() + 1, u'\0');
    theirs.resize(
        static_cast<size_t>(other.get_String(theirs.data(), static_cast<i32>(theirs.size())) - theirs.data()));
    return Collate(mine.data(), static_cast<i32>(mine.size()), theirs.data(), static_cast<i32>(theirs.size()),
                   collator);
}

u32 Value_string::get_ByteLengthForIndex() const {
    return std::min(get_ByteLength(), mSingleByte ? kImageBytesSingle : kImageBytesUTF16);
}

void Value_string::CopyToIndex(void* image, bool) const {
    u8* out = static_cast<u8*>(image);
    const u32 n = get_ByteLengthForIndex();
    out[0] = static_cast<u8>(n);
    std::memcpy(out + 1, begin(), n);
}

void Value_string::CopyFromIndex(const void* image, bool) {
    const u8* in = static_cast<const u8*>(image);
    const u32 n = in[0];
    u32 chars = mSingleByte ? n : n / 2;
    if (chars > mMaxChars) {
        if (Grows())
            SetRoom(chars);
        else
            chars = mMaxChars;
    }
    ZeroFrom(0);
    std::memcpy(mUnits.data(), in + 1, mSingleByte ? chars : 2 * chars);
    mDirty = mSingleByte ? (size_t{chars} + 1) / 2 : size_t{chars};
    mLength = chars;
    mIsNull = false;
}

i32 Value_string::ImageText(const u8* image, UChar* out) const {
    const u32 n = image[0];
    if (!mSingleByte) {
        std::memcpy(out, image + 1, n & ~1u);
        return static_cast<i32>(n / 2);
    }
    return DecodeBytesInto(reinterpret_cast<const char*>(image + 1), static_cast<i32>(n), StorageConverter(), out,
                           kImageTextRoom);
}

int Value_string::CompareToIndexValue(const void* image, u32 param, bool) const {
    UChar theirs[kImageTextRoom];
    i32 length = ImageText(static_cast<const u8*>(image), theirs);
    if (param != 0) length = std::min(length, static_cast<i32>(param));
    if (!mSingleByte) return Collate(mUnits.data(), static_cast<i32>(mLength), theirs, length, get_Collator());
    // An index search compares one key with many images: a key of usual length is decoded on
    // the stack, never in an allocation of each comparison.
    constexpr i32 kKeyRoom = 1024;
    if (mLength <= static_cast<u32>(kKeyRoom)) {
        UChar mine[kKeyRoom];
        const i32 n = DecodeBytesInto(reinterpret_cast<const char*>(begin()), static_cast<i32>(mLength),
                                      StorageConverter(), mine, kKeyRoom);
        return Collate(mine, n, theirs, length, get_Collator());
    }
    const std::u16string mine = Decoded();
    return Collate(mine.data(), static_cast<i32>(mine.size()), theirs, length, get_Collator());
}

int Value_string::CompareIndexValues(const void* image1, const void* image2, bool) const {
    UChar a[kImageTextRoom], b[kImageTextRoom];
    const i32 la = ImageText(static_cast<const u8*>(image1), a);
    const i32 lb = ImageText(static_cast<const u8*>(image2), b);
    return Collate(a, la, b, lb, get_Collator());
}

const char* Value_string::get_TypeString(const char*) const noexcept { return TypeCodeName(mType); }

Value_text_null::Value_text_null(I_Localizable* localizable, bool singleByte)
    : Value_string(kTypeText, 0, localizable, true, singleByte) {}

smart_ptr<I_Value> Value_text_null::Clone(bool withData) const {
    smart_ptr<Value_text_null> copy(new Value_text_null(*this));
    if (!withData) copy->put_IsNull(true);
    return copy;
}

smart_ptr<Value_string> CreateValue_String(u32 flags, u32 maxChars, I_Localizable* localizable, bool singleByte) {
    return make_counted<Value_string>(maxChars, localizable, (flags & kValueNullable) != 0, singleByte);
}

smart_ptr<Value_text_null> CreateValue_Text(u32, I_Localizable* localizable, bool singleByte) {
    return make_counted<Value_text_null>(localizable, singleByte);
}

}  // namespace kor
