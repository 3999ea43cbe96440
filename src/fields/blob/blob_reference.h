#pragma once

#include <memory>
#include <vector>

#include "kshared/values/value.h"

namespace kor {

// The chains of the field a reference belongs to, through which the reference shows its data.
// The field owns the link and cuts it when it goes: a value that outlives its field, or one
// read while the field has no segment file, shows no data.
class BlobChains {
public:
    virtual ~BlobChains() = default;
    // The length of a chain's data; 0 for 0 and while the chains cannot be reached.
    virtual u32 SizeOf(u32 first) const = 0;
    // The first `size` bytes of a chain's data, `size` at most `SizeOf(first)`.
    virtual void Read(u32 first, void* buffer, u32 size) const = 0;
};

// The value of a BLOB, Text or Picture field in memory and in its record slot: the number of
// the first segment of the value's chain, a u32 in native order at `begin()` and in the file's
// byte order in the slot; 0, and only 0, is NULL. It reports the field's type code and the
// large-object category, but its data is the number: the bytes of the chain are reached through
// the field. Its text is its data in upper-case hexadecimal, as a binary value shows, read from
// the chains it was given.
class Value_BlobRef final : public Unknown_Imp<I_Value> {
public:
    explicit Value_BlobRef(VALUE_TYPE type, std::shared_ptr<const BlobChains> chains = nullptr)
        : mType(type), mChains(std::move(chains)) {}

    u32 get_Segment() const noexcept { return mSegment; }
    // 0 makes the value NULL.
    void put_Segment(u32 segment) noexcept { mSegment = segment; }

    smart_ptr<I_Value> Clone(bool withData = true) const override;
    VALUE_TYPE get_Type() const noexcept override { return mType; }
    VALUE_CATEGORY get_Category() const noexcept override { return kCategoryLargeObject; }
    bool get_IsNullable() const noexcept override { return true; }
    bool get_IsNull() const noexcept override { return mSegment == 0; }
    // Only NULL can be put: a value becomes non-NULL by taking a segment.
    void put_IsNull(bool isNull) noexcept override {
        if (isNull) mSegment = 0;
    }
    // From another reference only, whose chains it takes; anything else has no conversion.
    void Assign(const I_Value& other) override;

    u32 get_StorageSize() const noexcept override { return sizeof mSegment; }
    u32 get_Allocated() const noexcept override { return sizeof mSegment; }
    void put_Allocated(u32) override {}
    u32 get_ByteLength() const noexcept override { return sizeof mSegment; }
    void put_ByteLength(u32) override {}
    u32 get_Length() const noexcept override { return sizeof mSegment; }
    // A text of any length, as a Text value's.
    u32 get_MaxChars() const noexcept override { return 0; }

    u8* begin() noexcept override { return reinterpret_cast<u8*>(&mSegment); }
    const u8* begin() const noexcept override { return reinterpret_cast<const u8*>(&mSegment); }
    const u8* end() const noexcept override { return begin() + sizeof mSegment; }

    i64 get_LLong() const override { return mSegment; }
    u64 get_ULLong() const override { return mSegment; }
    double get_Double() const override { return mSegment; }
    void put_LLong(i64 value) override { mSegment = u32(value); }
    void put_ULLong(u64 value) override { mSegment = u32(value); }
    void put_Double(double value) override { mSegment = u32(value); }

    using I_Value::get_String;
    using I_Value::put_String;
    // The data's bytes as two hexadecimal digits each; empty for NULL and without chains.
    u32 get_StringLength() const override;
    UChar* get_String(UChar* buffer, i32 capacity) const override;
    // Refuses every text with 0x62507: a text cannot name a chain, which only the field's own
    // writes make (a number taken from a text could name another record's chain, which two
    // records would then share), and the value cannot hold data of its own.
    void put_String(const UChar* begin, const UChar* end) override;

    // By data, byte by byte, NULL first.
    int Compare(const I_Value& other, COMPARE_TYPE mode = kCompareCollated) const override;

    // The image is the number's four bytes.
    u32 get_ByteLengthForIndex() const override { return sizeof mSegment; }
    void CopyToIndex(void* image, bool swap) const override;
    void CopyFromIndex(const void* image, bool swap) override;
    int CompareToIndexValue(const void* image, u32 param, bool swap) const override;
    int CompareIndexValues(const void* image1, const void* image2, bool swap) const override;
    void SwapBytes() noexcept override;

    const char* get_TypeString(const char* locale = "en_US") const noexcept override;

    // The bytes of the chain; none for NULL and without chains.
    std::vector<u8> ReadData() const;
    // Whether the number names a chain of `chains`: a value assigned from another field's
    // reference names a chain of that field's file.
    bool get_IsOf(const std::shared_ptr<const BlobChains>& chains) const noexcept { return mChains == chains; }
    // The value names `segment` of `chains`.
    void Rebind(const std::shared_ptr<const BlobChains>& chains, u32 segment) noexcept {
        mChains = chains;
        mSegment = segment;
    }

private:
    VALUE_TYPE mType;
    u32 mSegment = 0;
    std::shared_ptr<const BlobChains> mChains;
};

// Throws the value error of an assignment without a conversion.
[[noreturn]] void ThrowNotABlobReference(const I_Value& target, const I_Value& source);

// The segment a value of a BLOB-kind field names; 0 for NULL and for a value of another class.
u32 SegmentOf(const I_Value& value) noexcept;

}  // namespace kor
