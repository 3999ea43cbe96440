#pragma once

#include <vector>

#include "kshared/values/value.h"

namespace kor {

// A run of bytes and its length: FixedBinary and VarBinary hold at most their maximum length
// and cut the rest; BLOB and Picture values grow to what they are given.
//
// The text form is the bytes as upper-case hexadecimal digits; `put_String` reads digits in
// either case and skips white space. The index image is the length as a u16, then the
// maximum length of bytes, zero after the data:
//
//   [u16 length][bytes ... 0 0]      get_Allocated = maximum length + 2
//
// Stored slots are the maximum length + 2 (the length word and the bytes), except BLOB and
// Picture, whose slot holds only their 4-byte segment number.
class KSHARED_API Value_Raw final : public Unknown_Imp<I_Value, I_ValueBinary> {
public:
    Value_Raw(VALUE_TYPE type, u32 maxLength, bool nullable);

    smart_ptr<I_Value> Clone(bool withData = true) const override;
    VALUE_TYPE get_Type() const noexcept override { return mType; }
    VALUE_CATEGORY get_Category() const noexcept override;
    bool get_IsNullable() const noexcept override { return mNullable; }
    bool get_IsNull() const noexcept override { return mIsNull; }
    void put_IsNull(bool isNull) noexcept override;
    void Assign(const I_Value& other) override;

    u32 get_MaxLength() const noexcept { return mMaxLength; }
    u32 get_StorageSize() const noexcept override;
    u32 get_Allocated() const noexcept override { return mMaxLength + 2; }
    void put_Allocated(u32 bytes) override;
    u32 get_ByteLength() const noexcept override { return static_cast<u32>(mData.size()); }
    void put_ByteLength(u32 bytes) override;
    u32 get_Length() const noexcept override { return get_ByteLength(); }
    u32 get_MaxChars() const noexcept override { return 2 * mMaxLength; }

    u8* begin() noexcept override { return mData.data(); }
    const u8* begin() const noexcept override { return mData.data(); }
    const u8* end() const noexcept override { return mData.data() + mData.size(); }

    // The bytes read as a little-endian number of up to 8 bytes.
    i64 get_LLong() const override { return static_cast<i64>(get_ULLong()); }
    u64 get_ULLong() const override;
    double get_Double() const override { return static_cast<double>(get_LLong()); }
    void put_LLong(i64) override;
    void put_ULLong(u64) override;
    void put_Double(double) override;

    using I_Value::get_String;
    using I_Value::put_String;
    u32 get_StringLength() const override { return mIsNull ? 0 : 2 * get_ByteLength(); }
    UChar* get_String(UChar* buffer, i32 capacity) const override;
    void put_String(const UChar* begin, const UChar* end) override;

    int Compare(const I_Value& other, COMPARE_TYPE mode = kCompareCollated) const override;

    u32 get_ByteLengthForIndex() const override { return get_Allocated(); }
    void CopyToIndex(void* image, bool swap) const override;
    void CopyFromIndex(const void* image, bool swap) override;
    int CompareToIndexValue(const void* image, u32 param, bool swap) const override;
    int CompareIndexValues(const void* image1, const void* image2, bool swap) const override;
    void SwapBytes() noexcept override {}

    const char* get_TypeString(const char* locale = "en_US") const noexcept override;

    const u8* get_Data() const noexcept override { return mData.data(); }
    u32 get_DataLength() const noexcept override { return get_ByteLength(); }
    void put_Data(const u8* data, u32 length) override;

private:
    bool Grows() const noexcept { return mType == kTypeBLOB || mType == kTypePicture; }

    VALUE_TYPE mType;
    bool mNullable;
    bool mIsNull = false;
    u32 mMaxLength;
    std::vector<u8> mData;
};

}  // namespace kor
