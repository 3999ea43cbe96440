#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "kshared/text/text_services.h"
#include "kshared/values/value.h"

namespace kor {

// A text of at most `get_MaxChars` UTF-16 code units, held in a zeroed slot of room + 1 units;
// a longer text is cut at the maximum. String and VarChar values report type 19.
//
// Single-byte mode keeps the text as bytes of the storage encoding instead, one byte for each
// character, in a slot of room + 1 bytes: the encoded copy that a field with a storage
// converter writes. Its text is read through the converter of its locale settings, or as
// UTF-8 without one.
//
// The locale settings (`I_Localizable`, replaceable, may be null) give the collator of mode-0
// comparisons; a value without them, such as a text constant, uses the other side's.
//
//   slot        2 × room + 2 bytes (single-byte: room + 1), the text then zeros
//   index image N, then N bytes of the slot's text: at most 254 bytes of UTF-16 (127 units) or
//               255 single bytes; no terminator
// Units the system hands out zeroed: a room is paid for as it is written, not as it is made.
class ZeroedUnits {
public:
    explicit ZeroedUnits(size_t count) : mData(Allocate(count)), mSize(count) {}

    UChar* data() noexcept { return mData.get(); }
    const UChar* data() const noexcept { return mData.get(); }
    size_t size() const noexcept { return mSize; }
    // `count` units, the first `kept` of them as they were and the others zero.
    void Resize(size_t count, size_t kept) {
        std::unique_ptr<UChar, Free> resized(Allocate(count));
        std::copy_n(mData.get(), std::min({kept, count, mSize}), resized.get());
        mData = std::move(resized);
        mSize = count;
    }

private:
    struct Free {
        void operator()(UChar* units) const noexcept { std::free(units); }
    };
    static UChar* Allocate(size_t count) {
        void* memory = std::calloc(count == 0 ? 1 : count, sizeof(UChar));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<UChar*>(memory);
    }

    std::unique_ptr<UChar, Free> mData;
    size_t mSize;
};

class KSHARED_API Value_string : public Unknown_Imp<I_Value> {
public:
    Value_string(u32 maxChars, I_Localizable* localizable = nullptr, bool nullable = false, bool singleByte = false);
    Value_string(const Value_string& other);
    Value_string& operator=(const Value_string&) = delete;

    // The UTF-16 text; in single-byte mode the bytes are at `begin`.
    const UChar* get_Text() const noexcept { return mUnits.data(); }
    bool get_IsSingleByte() const noexcept { return mSingleByte; }
    // Switches the layout and empties the value.
    void put_IsSingleByte(bool singleByte);
    I_Localizable* get_Localizable() const noexcept { return mLocalizable.get(); }
    void put_Localizable(I_Localizable* localizable) noexcept { mLocalizable = localizable; }
    I_Collator* get_Collator() const noexcept { return mLocalizable ? mLocalizable->get_Collator() : nullptr; }

    // Takes the length from the first zero of the slot, after its bytes were filled at `begin`.
    void LocateEnd() noexcept;
    // Bytes in `converter`'s encoding (null: UTF-8). A single-byte value keeps them as they are.
    void put_String(const char* begin, const char* end, I_Converter* converter);
    // Fills this single-byte value with `source`'s text encoded by `converter` (null: UTF-8).
    void DoAssignFromUTF16(const I_Value& source, I_Converter* converter);

    smart_ptr<I_Value> Clone(bool withData = true) const override;
    VALUE_TYPE get_Type() const noexcept override { return mType; }
    VALUE_CATEGORY get_Category() const noexcept override { return kCategoryString; }
    bool get_IsNullable() const noexcept override { return mNullable; }
    bool get_IsNull() const noexcept override { return mIsNull; }
    void put_IsNull(bool isNull) noexcept override;
    void Assign(const I_Value& other) override;

    u32 get_StorageSize() const noexcept override { return get_Allocated(); }
    u32 get_Allocated() const noexcept override { return mSingleByte ? mMaxChars + 1 : 2 * mMaxChars + 2; }
    void put_Allocated(u32 bytes) override;
    u32 get_ByteLength() const noexcept override { return mSingleByte ? mLength : 2 * mLength; }
    void put_ByteLength(u32 bytes) override;
    u32 get_Length() const noexcept override { return mLength; }
    u32 get_MaxChars() const noexcept override { return mMaxChars; }

    // Whatever is written here may reach the end of the room.
    u8* begin() noexcept override {
        mDirty = mUnits.size();
        return reinterpret_cast<u8*>(mUnits.data());
    }
    const u8* begin() const noexcept override { return reinterpret_cast<const u8*>(mUnits.data()); }
    const u8* end() const noexcept override { return begin() + get_ByteLength(); }

    // The number the text holds; `err::kValueError` when it holds none.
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

    u32 get_ByteLengthForIndex() const override;
    void CopyToIndex(void* image, bool swap) const override;
    void CopyFromIndex(const void* image, bool swap) override;
    int CompareToIndexValue(const void* image, u32 param, bool swap) const override;
    int CompareIndexValues(const void* image1, const void* image2, bool swap) const override;
    void SwapBytes() noexcept override {}

    const char* get_TypeString(const char* locale = "en_US") const noexcept override;

protected:
    Value_string(VALUE_TYPE type, u32 maxChars, I_Localizable* localizable, bool nullable, bool singleByte);

    // The room in characters; the text is kept.
    void SetRoom(u32 maxChars);
    // Whether a longer text raises the room instead of being cut.
    virtual bool Grows() const noexcept { return false; }

private:
    // The text in UTF-16 however it is held.
    std::u16string Decoded() const;
    I_Converter* StorageConverter() const noexcept;
    // The UTF-16 text of an index image into `out` (room for 256); returns its length.
    i32 ImageText(const u8* image, UChar* out) const;
    int Collate(const UChar* a, i32 la, const UChar* b, i32 lb, I_Collator* collator) const;

    VALUE_TYPE mType;
    bool mNullable;
    bool mIsNull = false;
    bool mSingleByte;
    u32 mMaxChars;
    u32 mLength = 0;
    // Zeroes the units from `from` on that may not be zero, and notes that none after it is.
    void ZeroFrom(size_t from) noexcept;

    // Room + 1 units, zero after the text; single-byte text uses its bytes. Only the first
    // `mDirty` units may be other than zero.
    ZeroedUnits mUnits;
    size_t mDirty = 0;
    smart_ptr<I_Localizable> mLocalizable;
};

// A Text field's value: nullable, type 24, and as long as the text put into it.
class KSHARED_API Value_text_null final : public Value_string {
public:
    explicit Value_text_null(I_Localizable* localizable = nullptr, bool singleByte = false);

    smart_ptr<I_Value> Clone(bool withData = true) const override;
    // The room in bytes of the slot, or in characters.
    void Resize(u32 bytes) { put_Allocated(bytes); }
    void ResizeChars(u32 chars) { SetRoom(chars); }

private:
    bool Grows() const noexcept override { return true; }
};

// The value as a text value of the system's own, or null for any other kind. The two classes
// here are known by their type alone, without the cost of a cast through the interfaces' virtual
// base; only a value of another class is cast.
template <class Value>
auto* AsValueString(Value& value) noexcept {
    using Text = std::conditional_t<std::is_const_v<Value>, const Value_string, Value_string>;
    const std::type_info& type = typeid(value);
    if (type == typeid(Value_string) || type == typeid(Value_text_null)) return static_cast<Text*>(&value);
    return dynamic_cast<Text*>(&value);
}

// A String value; `flags` takes `EValueFlags`.
KSHARED_API smart_ptr<Value_string> CreateValue_String(u32 flags, u32 maxChars, I_Localizable* localizable = nullptr,
                                                       bool singleByte = false);
// A Text value; `flags` takes `EValueFlags` (a Text value is always nullable).
KSHARED_API smart_ptr<Value_text_null> CreateValue_Text(u32 flags, I_Localizable* localizable = nullptr,
                                                        bool singleByte = false);

}  // namespace kor
