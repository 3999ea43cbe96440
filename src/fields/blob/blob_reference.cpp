/*
 * Implements a value whose whole content is the number of a chain's first segment, while its text
 * and its comparison come from the chain's bytes. Those bytes are fetched through the shared link
 * `mChains`, first the size and then the data, so a value without a link shows nothing. Index
 * images carry just the number, in either byte order. Assignment copies the number and never the
 * chain, so giving a record a chain of its own is left to the field.
 */
#include "fields/blob/blob_reference.h"

#include <algorithm>
#include <compare>
#include <cstring>
#include <string>

#include "kshared/base/exception.h"
#include "kshared/values/hex_text.h"
#include "kshared/values/type_names.h"
#include "kshared/values/value_errors.h"

namespace kor {

namespace {

// Reverses the four bytes: 0x01020304 becomes 0x04030201.
u32 Swapped(u32 n) noexcept { return (n >> 24) | ((n >> 8) & 0xFF00) | ((n << 8) & 0xFF0000) | (n << 24); }

// Copied with memcpy because an image inside an index page need not be aligned for a u32.
u32 LoadImage(const void* image, bool swap) noexcept {
    u32 n;
    std::memcpy(&n, image, sizeof n);
    return swap ? Swapped(n) : n;
}

// Compares instead of subtracting, since a u32 difference such as 0 - 0xFFFFFFFF would wrap to 1.
int Order(u32 a, u32 b) noexcept { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

void ThrowNotABlobReference(const I_Value& target, const I_Value& source) {
    throw xValueError(err::kValueError, source.get_TypeString(), target.get_TypeString());
}

smart_ptr<I_Value> Value_BlobRef::Clone(bool withData) const {
    // Without data the copy is NULL but keeps the type and the link, ready to take a segment of
    // the same field.
    smart_ptr<Value_BlobRef> copy(new Value_BlobRef(mType, mChains));
    if (withData) copy->mSegment = mSegment;
    return copy;
}

void Value_BlobRef::Assign(const I_Value& other) {
    if (&other == this) return;
    // NULL of any class is accepted and leaves the link as it was.
    if (other.get_IsNull()) {
        mSegment = 0;
        return;
    }
    const auto* reference = dynamic_cast<const Value_BlobRef*>(&other);
    if (reference == nullptr) ThrowNotABlobReference(*this, other);
    mSegment = reference->mSegment;
    // The number means something only with its own field's chains, so the link travels with it. A
    // source without a link leaves the present one in place.
    if (reference->mChains) mChains = reference->mChains;
}

u32 Value_BlobRef::get_StringLength() const { return mSegment == 0 || !mChains ? 0 : 2 * mChains->SizeOf(mSegment); }

UChar* Value_BlobRef::get_String(UChar* buffer, i32 capacity) const {
    if (buffer == nullptr || capacity <= 0) return buffer;
    std::u16string text;
    if (mSegment != 0 && mChains) {
        // Only the bytes whose digits fit are read.
        const u32 size = std::min(mChains->SizeOf(mSegment), u32(capacity) / 2);
        std::vector<u8> data(size);
        if (size != 0) mChains->Read(mSegment, data.data(), size);
        AppendHex(data.data(), size, text);
    }
    // One place is kept for the terminating zero. With capacity 4 two bytes are read, giving four
    // digits, of which three are stored.
    const size_t count = std::min(text.size(), size_t(capacity - 1));
    std::copy_n(text.data(), count, buffer);
    buffer[count] = 0;
    return buffer + count;
}

void Value_BlobRef::put_String(const UChar* begin, const UChar* end) {
    const std::u16string text(begin, end);
    const std::string_view name(get_TypeString());
    const std::u16string type(name.begin(), name.end());
    throw xValueError(err::kValueError, text.c_str(), type.c_str());
}

std::vector<u8> Value_BlobRef::ReadData() const {
    // Empty for NULL, without a link, and when the link reports size 0; `Read` is then not called.
    std::vector<u8> data(mSegment != 0 && mChains ? mChains->SizeOf(mSegment) : 0);
    if (!data.empty()) mChains->Read(mSegment, data.data(), u32(data.size()));
    return data;
}

int Value_BlobRef::Compare(const I_Value& other, COMPARE_TYPE) const {
    // NULL against a value gives 0 - 1 = -1, so NULL comes first; two NULLs are equal.
    if (get_IsNull() || other.get_IsNull()) return int(other.get_IsNull()) - int(get_IsNull());
    const auto* reference = dynamic_cast<const Value_BlobRef*>(&other);
    if (reference == nullptr) return Order(mSegment, 0);
    // One chain is one value; different chains compare by their bytes, a shorter value that
    // begins another coming first. Without the chains only the numbers are known.
    if (mSegment == reference->mSegment && mChains == reference->mChains) return 0;
    if (!mChains || !reference->mChains) return Order(mSegment, reference->mSegment);
    // Both chains are loaded whole, so comparing long values costs memory and reads for each call.
    const std::vector<u8> mine = ReadData(), theirs = reference->ReadData();
    const auto order = std::lexicographical_compare_three_way(mine.begin(), mine.end(), theirs.begin(), theirs.end());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void Value_BlobRef::CopyToIndex(void* image, bool swap) const {
    const u32 n = swap ? Swapped(mSegment) : mSegment;
    std::memcpy(image, &n, sizeof n);
}

void Value_BlobRef::CopyFromIndex(const void* image, bool swap) { mSegment = LoadImage(image, swap); }

// Index images are ordered by segment number, not by data as in `Compare`, so the two orders can
// differ.
int Value_BlobRef::CompareToIndexValue(const void* image, u32, bool swap) const {
    return Order(mSegment, LoadImage(image, swap));
}

int Value_BlobRef::CompareIndexValues(const void* image1, const void* image2, bool swap) const {
    return Order(LoadImage(image1, swap), LoadImage(image2, swap));
}

void Value_BlobRef::SwapBytes() noexcept { mSegment = Swapped(mSegment); }

const char* Value_BlobRef::get_TypeString(const char*) const noexcept { return TypeCodeName(mType); }

// A result of 0 does not tell NULL from a value of another class.
u32 SegmentOf(const I_Value& value) noexcept {
    const auto* reference = dynamic_cast<const Value_BlobRef*>(&value);
    return reference != nullptr ? reference->get_Segment() : 0;
}

}  // namespace kor
