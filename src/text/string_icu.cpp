/*
 * Implements a mutable UTF-16 string on one heap buffer, with a second, narrow buffer for callers
 * that work in bytes. Either there is no buffer and capacity and length are 0, or the length lies
 * below the capacity, which counts the closing zero too. New text comes in through SetText or
 * assign, edits of a range go through Replace, and rewrites of the whole text build a fresh buffer
 * and hand it to Adopt. Code that writes into a buffer from getBuffer or getBufferANew has to call
 * the matching release method, which settles the length and the closing zero.
 */
#include "text/string_icu.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/base/utf8.h"
#include "kshared/text/conversion.h"
#include "kshared/text/number_text.h"
#include "kshared/text/unicode_routines.h"
#include "kshared/text/xml_escape.h"

namespace kor {

namespace {

// As a count given to `remove` together with a start below 1, this empties the text without moving
// units.
constexpr i32 kToTheEnd = 0x7FFFFFFF;
constexpr UChar kBackslash = u'\\';

// Texts up to this many units are converted or mapped on the stack.
constexpr i32 kSmallText = 256;

// A narrow argument as UTF-16, on the stack when it is short.
class NarrowArgument {
public:
    // Null counts as empty and a negative length is measured. `mText` may point into `mSmall`, so
    // the object has to stay where it was made for as long as the text is used.
    NarrowArgument(const char* text, i32 length) {
        if (text == nullptr) length = 0;
        if (length < 0) length = static_cast<i32>(std::strlen(text));
        if (length <= kSmallText) {
            // A byte gives at most one unit, so 256 bytes fill at most 256 units and the extra
            // element takes the zero.
            mLength = Utf8ToUtf16(text, length, mSmall);
            mSmall[mLength] = 0;
            mText = mSmall;
        } else {
            mLarge = std::make_unique<StToUTF16>(text, length);
            mText = mLarge->get_Result();
            mLength = mLarge->get_Length();
        }
    }
    const UChar* text() const noexcept { return mText; }
    i32 length() const noexcept { return mLength; }

private:
    UChar mSmall[kSmallText + 1];
    std::unique_ptr<StToUTF16> mLarge;
    const UChar* mText;
    i32 mLength;
};

const UChar* OrEmpty(const UChar* text) noexcept { return text != nullptr ? text : u""; }

i32 Measure(const UChar* text, i32 length) noexcept {
    if (text == nullptr) return 0;
    return length < 0 ? u_strlen(text) : length;
}

// The units are left uninitialised, so whoever asks for them must write the text and its zero.
// Counts are 64-bit so that a sum of lengths can be checked here before it is narrowed.
std::unique_ptr<UChar[]> NewUnits(i64 count) {
    if (count > std::numeric_limits<i32>::max()) throw xException(err::kOutOfResources);
    return std::unique_ptr<UChar[]>(new UChar[static_cast<size_t>(count)]);
}

// The language of the default locale maps i and I differently from the rest of the world.
bool DefaultLocaleIsTurkic() noexcept {
    const char* id = uloc_getDefault();
    auto is = [id](const char* language) {
        // The third character has to end the language: "tr_TR" and "tr" match, while a
        // three-letter language such as "trv" does not.
        return std::strncmp(id, language, 2) == 0 && (id[2] == 0 || id[2] == '_' || id[2] == '-' || id[2] == '@');
    };
    return is("tr") || is("az");
}

// The order of two texts without regard to case when both are ASCII, where folding changes
// A to Z alone; nothing when either holds another unit, whose folding may differ (the Kelvin
// sign folds to k, and sharp s to ss).
std::optional<int> AsciiCaseOrder(const UChar* a, i32 aLength, const UChar* b, i32 bLength) noexcept {
    const auto fold = [](UChar unit) { return unit >= u'A' && unit <= u'Z' ? i32(unit) + (u'a' - u'A') : i32(unit); };
    int order = 0;
    const i32 common = std::min(aLength, bLength);
    for (i32 i = 0; i < common; ++i) {
        // The OR of both units reaches 0x80 exactly when one of them does, so one test covers the
        // pair.
        if ((a[i] | b[i]) >= 0x80) return std::nullopt;
        // Keeps the first difference but goes on scanning, because a later unit beyond ASCII still
        // withdraws the answer. "abC" against "ABD" gives 'c' - 'd', which is -1.
        if (order == 0) order = fold(a[i]) - fold(b[i]);
    }
    for (i32 i = common; i < aLength; ++i)
        if (a[i] >= 0x80) return std::nullopt;
    for (i32 i = common; i < bLength; ++i)
        if (b[i] >= 0x80) return std::nullopt;
    if (order != 0) return order;
    return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

// Writes "0x", the digits without leading zeros and a closing zero, and returns the place of that
// zero so that the caller can compute the length. 64 bits need at most 16 digits, hence 19 units
// in all.
UChar* HexText(u64 value, UChar* out) noexcept {
    *out++ = u'0';
    *out++ = u'x';
    UChar digits[16];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse: 26 yields A, then 1, and ends
    // as "0x1A". Testing at the end of the loop gives "0x0" for 0.
    do {
        digits[n++] = static_cast<UChar>("0123456789ABCDEF"[value & 15]);
        value >>= 4;
    } while (value != 0);
    while (n > 0) *out++ = digits[--n];
    *out = 0;
    return out;
}

// Takes capital digits only. The letters a to f give -1, and removeXmlEncoding then copies such a
// reference as it stands.
int HexDigit(UChar u) noexcept {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// ICU's whitespace leaves out the no-break spaces, so `trim` keeps a U+00A0 at either end.
bool IsSpace(UChar32 c) noexcept { return c == 0x20 || u_isWhitespace(c); }

}  // namespace

// ---- construction

String_ICU::String_ICU(const UChar* text, i32 length) {
    // A null text leaves the body without a buffer, while an empty one gets a buffer of one unit
    // for the zero.
    if (text != nullptr) SetText(text, Measure(text, length));
}

String_ICU::String_ICU(const char* text, i32 length, const char* encoding) {
    if (text == nullptr) return;
    // Without an encoding the bytes are taken as UTF-8 and decoded straight into the buffer, with
    // no converter in between.
    if (encoding == nullptr || *encoding == 0) {
        assign(text, length);
    } else {
        StToUTF16 converted(text, length, encoding);
        SetText(converted);
    }
}

String_ICU::String_ICU(const char* text, i32 length, I_Converter* converter) {
    if (text == nullptr) return;
    if (converter == nullptr || converter == GetConverter_UTF8()) {
        assign(text, length);
    } else {
        StToUTF16 converted(text, length, converter);
        SetText(converted);
    }
}

// Copies the text alone: the new body has a buffer of its own, just large enough, and no narrow
// buffer.
String_ICU::String_ICU(const String_ICU& other) : Unknown_Imp(other) {
    if (other.mBuffer) SetText(other.mBuffer.get(), other.mLength);
}

String_ICU::String_ICU(u32 capacity, UChar fill, i32 count) {
    // Leaves room for the closing zero, as `room + 1` must still fit an i32.
    if (capacity >= static_cast<u32>(std::numeric_limits<i32>::max())) throw xException(err::kOutOfResources);
    const i32 room = static_cast<i32>(capacity);
    try {
        Allocate(room + 1);
    } catch (const std::bad_alloc&) {
        throw xException(err::kOutOfResources);
    }
    // A negative count gives an empty text and one above the capacity is cut. Capacity 10 with
    // count 3 gives three fill units and seven spare ones.
    count = std::clamp(count, 0, room);
    ku_memset(mBuffer.get(), fill, count);
    mLength = count;
    mBuffer[mLength] = 0;
}

I_String* String_ICU::clone() const { return new String_ICU(*this); }

// Drops the present text. `capacity` includes the closing zero and must be at least 1. When the
// allocation throws, the old buffer and its text are still in place.
void String_ICU::Allocate(i32 capacity) {
    mBuffer = NewUnits(capacity);
    mCapacity = capacity;
    mLength = 0;
    mBuffer[0] = 0;
}

// Takes over a buffer whose first `length` units are already written. `length` must be below
// `capacity`, because the zero goes right behind the text.
void String_ICU::Adopt(std::unique_ptr<UChar[]> buffer, i32 capacity, i32 length) noexcept {
    mBuffer = std::move(buffer);
    mCapacity = capacity;
    mLength = length;
    mBuffer[length] = 0;
}

// `length` must already be measured. The source may lie inside this very buffer: the growing path
// copies before Adopt frees the old units, and the other path uses a move that allows overlap.
void String_ICU::SetText(const UChar* text, i32 length) {
    if (length + 1 > mCapacity) {
        std::unique_ptr<UChar[]> fresh = NewUnits(i64{length} + 1);
        u_memcpy(fresh.get(), text, length);
        Adopt(std::move(fresh), length + 1, length);
    } else {
        u_memmove(mBuffer.get(), text, length);
        mLength = length;
        mBuffer[length] = 0;
    }
}

void String_ICU::SetText(StToUTF16& converted) {
    const i32 n = converted.get_Length();
    if (n == 0) return clear();
    // A buffer that is large enough is kept and filled; otherwise the converter's own buffer is
    // taken over, which saves a second allocation and copy.
    if (n < mCapacity) return SetText(converted.get_Result(), n);
    i32 room = 0;
    std::unique_ptr<UChar[]> buffer = converted.TakeResult(room);
    Adopt(std::move(buffer), room, n);
}

// ---- assignment and comparison

void String_ICU::assign(const char* text, i32 length) {
    // Emptying keeps the buffer, so a body that is assigned again and again allocates only when a
    // text outgrows it.
    if (text == nullptr || length == 0) return clear();
    if (length < 0) length = static_cast<i32>(std::strlen(text));
    // UTF-8 never gives more units than bytes, so the text is decoded straight into place.
    if (length + 1 > mCapacity) Allocate(length + 1);
    mLength = Utf8ToUtf16(text, length, mBuffer.get());
    mBuffer[mLength] = 0;
}

void String_ICU::assign(const UChar* text, i32 length) {
    if (text == nullptr || length == 0) return clear();
    SetText(text, Measure(text, length));
}

void String_ICU::assign(const I_String* other) {
    if (other == nullptr || other->isEmpty()) return clear();
    // Assigning a string to itself leaves it untouched.
    if (other != this) SetText(other->c_str(), other->length());
}

int String_ICU::CompareTo(const UChar* text, i32 length) const {
    // Orders by code point, not by unit: U+1F600, stored as D83D DE00, sorts after U+FF5E although
    // D83D is the smaller unit. A null text and a body without a buffer both take part as the
    // empty text.
    return u_strCompare(OrEmpty(mBuffer.get()), mLength, OrEmpty(text), text == nullptr ? 0 : length, true);
}

int String_ICU::compare(const char* text, i32 length) const {
    const NarrowArgument other(text, length);
    // Empty texts are settled first: two are equal, and an empty one sorts before any other.
    if (mLength == 0) return other.length() == 0 ? 0 : -1;
    if (other.length() == 0) return 1;
    return CompareTo(other.text(), other.length());
}

int String_ICU::compare(const UChar* text, i32 length) const { return CompareTo(text, length); }

int String_ICU::compare(const I_String* other) const {
    const i32 otherLength = other != nullptr ? other->length() : 0;
    if (mLength == 0) return otherLength == 0 ? 0 : -1;
    if (otherLength == 0) return 1;
    return CompareTo(other->c_str(), otherLength);
}

int String_ICU::caseCompare(const char* text, i32 length, u32 options) const {
    const NarrowArgument other(text, length);
    return caseCompare(other.text(), other.length(), options);
}

int String_ICU::caseCompare(const UChar* text, i32 length, u32 options) const {
    const i32 otherLength = Measure(text, length);
    if (mLength == 0) return otherLength == 0 ? 0 : -1;
    if (otherLength == 0) return 1;
    if ((options & U_FOLD_CASE_EXCLUDE_SPECIAL_I) == 0)
        if (const std::optional<int> order = AsciiCaseOrder(mBuffer.get(), mLength, text, otherLength)) return *order;
    UErrorCode status = U_ZERO_ERROR;
    return u_strCaseCompare(mBuffer.get(), mLength, text, otherLength, options, &status);
}

int String_ICU::caseCompare(const I_String* other, u32 options) const {
    if (other == nullptr) return mLength == 0 ? 0 : 1;
    return caseCompare(other->c_str(), other->length(), options);
}

bool String_ICU::startsWith(const I_String* other) const {
    const i32 n = other != nullptr ? other->length() : 0;
    if (mLength == 0 || n >= mLength) return false;
    return n == 0 || u_memcmp(mBuffer.get(), other->c_str(), n) == 0;
}

bool String_ICU::endsWith(const I_String* other) const {
    const i32 n = other != nullptr ? other->length() : 0;
    if (mLength == 0 || n >= mLength) return false;
    return n == 0 || u_memcmp(mBuffer.get() + mLength - n, other->c_str(), n) == 0;
}

// ---- buffers

UChar* String_ICU::getBuffer(i32 minLength) {
    // When the buffer has to grow, the present text is lost; a buffer that already suffices comes
    // back with its text. The length stays as it was until releaseBuffer sets it.
    minLength = std::max(minLength, 0);
    if (minLength + 1 > mCapacity) Allocate(minLength + 1);
    return mBuffer.get();
}

i32 String_ICU::releaseBuffer(i32 newLength) {
    if (!mBuffer) return 0;
    // A negative length asks for a search for the zero the caller wrote. It stays within the
    // capacity, and without a zero the last unit is given up for one.
    if (newLength < 0) {
        const UChar* zero = u_memchr(mBuffer.get(), 0, mCapacity);
        newLength = zero != nullptr ? static_cast<i32>(zero - mBuffer.get()) : mCapacity - 1;
    }
    // With a capacity of 11, a reported length of 20 is cut to 10.
    mLength = std::min(newLength, mCapacity - 1);
    mBuffer[mLength] = 0;
    return mLength;
}

// Ownership passes to the caller, who frees the units with `delete[]`. The result is null when
// there was no buffer, and the body can be used again as an empty one.
UChar* String_ICU::detachBuffer() {
    mCapacity = 0;
    mLength = 0;
    return mBuffer.release();
}

// The bytes are a snapshot owned by this body: later edits of the text do not reach them, and the
// pointer ends with the next getBufferA or getBufferANew. An empty text gives null, not "".
const char* String_ICU::getBufferA(const char* encoding) {
    mNarrow.reset();
    mNarrowCapacity = 0;
    if (mLength == 0) return nullptr;
    mNarrow = StFromUTF16(mBuffer.get(), mLength, encoding).TakeResult(mNarrowCapacity);
    return mNarrow.get();
}

// Room for `size` bytes and a zero. What the caller writes becomes the text only in
// releaseBufferA, which decodes it as UTF-8.
char* String_ICU::getBufferANew(i32 size) {
    size = std::max(size, 0);
    mNarrow.reset(new char[static_cast<size_t>(size) + 1]);
    mNarrowCapacity = size + 1;
    mNarrow[0] = 0;
    return mNarrow.get();
}

i32 String_ICU::releaseBufferA(i32 length) {
    if (!mNarrow) return length;
    // The search is bounded by the room given out, so it ends even when the caller wrote no zero.
    if (length < 0) length = static_cast<i32>(strnlen(mNarrow.get(), static_cast<size_t>(mNarrowCapacity - 1)));
    length = std::min(length, mNarrowCapacity - 1);
    mNarrow[length] = 0;
    assign(mNarrow.get(), length);
    // This counts bytes, which can exceed the number of units now in the text: a two-byte
    // character counts 2 here and 1 there.
    return length;
}

char* String_ICU::detachBufferA() {
    mNarrowCapacity = 0;
    return mNarrow.release();
}

// ---- numbers

void String_ICU::AssignNumberText(const UChar* text, const UChar* end, bool append) {
    // The writers return the end of what they wrote, so the difference is the length.
    const i32 n = static_cast<i32>(end - text);
    if (append) {
        Replace(mLength, 0, text, n);
    } else {
        SetText(text, n);
    }
}

// Defines one setter or adder for each line below: the writer fills a local array, and `append`
// chooses between replacing the text and adding to its end. A writer must therefore stay within 32
// units.
#define KOR_NUMBER_TEXT(name, type, writer, append)          \
    void String_ICU::name(type value) {                      \
        UChar text[32];                                      \
        AssignNumberText(text, writer(value, text), append); \
    }
KOR_NUMBER_TEXT(setInt, i32, u_ltou, false)
KOR_NUMBER_TEXT(setUInt, u32, u_ultous, false)
KOR_NUMBER_TEXT(setLLong, i64, u_lltou, false)
KOR_NUMBER_TEXT(setULLong, u64, u_ulltous, false)
KOR_NUMBER_TEXT(setDouble, double, u_ftos, false)
KOR_NUMBER_TEXT(addInt, i32, u_ltou, true)
KOR_NUMBER_TEXT(addUInt, u32, u_ultous, true)
KOR_NUMBER_TEXT(addLLong, i64, u_lltou, true)
KOR_NUMBER_TEXT(addULLong, u64, u_ulltous, true)
KOR_NUMBER_TEXT(addDouble, double, u_ftos, true)
#undef KOR_NUMBER_TEXT

void String_ICU::setUIntAsHex(u32 value) {
    UChar text[24];
    AssignNumberText(text, HexText(value, text), false);
}

void String_ICU::setLLongAsHex(i64 value) {
    UChar text[24];
    // The cast makes the shift in HexText bring in zeros, so its loop ends for negative values
    // too; -1 becomes "0x" and sixteen F digits.
    AssignNumberText(text, HexText(static_cast<u64>(value), text), false);
}

// A body without a buffer passes null and 0 to these readers, so they have to accept that pair.
i32 String_ICU::parseInt() const { return u_utol(mBuffer.get(), mLength); }
u32 String_ICU::parseUInt() const { return u_ustoul(mBuffer.get(), mLength); }
i64 String_ICU::parseLLong() const { return u_utoll(mBuffer.get(), mLength); }
u64 String_ICU::parseULLong() const { return u_ustoull(mBuffer.get(), mLength); }
double String_ICU::parseDouble() const { return u_utof(mBuffer.get(), mLength); }

// ---- editing

void String_ICU::Replace(i32 start, i32 count, const UChar* source, i32 sourceLength) {
    // Puts `source` in place of `count` units at `start`. Out-of-range values are clamped, so a
    // start past the end appends. In "abcdef", start 2, count 3 and source "XY" give a length of 5
    // and a tail of 1; "f" moves from 5 to 4 and the text becomes "abXYf".
    if (source == nullptr) sourceLength = 0;
    if (sourceLength < 0) sourceLength = u_strlen(source);
    start = std::clamp(start, 0, mLength);
    count = std::clamp(count, 0, mLength - start);
    // Computed in 64 bits, since two lengths that each fit an i32 may not fit one as a sum.
    const i64 wanted = i64{mLength} - count + sourceLength;
    if (wanted >= std::numeric_limits<i32>::max()) throw xException(err::kOutOfResources);
    const i32 n = static_cast<i32>(wanted);
    const i32 tail = mLength - start - count;
    // A body without a buffer has capacity 0 and so takes this path even for an empty result; the
    // code after it can rely on a buffer.
    if (n + 1 > mCapacity) {
        // Spare room keeps repeated appends from allocating each time: a new length of 5 gets 22
        // units, one of 100 gets 126.
        const i64 room = i64{n} + 1 + (n < 16 ? 16 : n / 4);
        std::unique_ptr<UChar[]> fresh = NewUnits(std::min<i64>(room, std::numeric_limits<i32>::max()));
        if (start > 0) u_memcpy(fresh.get(), mBuffer.get(), start);
        if (tail > 0) u_memcpy(fresh.get() + start + sourceLength, mBuffer.get() + start + count, tail);
        // A source inside the old buffer is still intact here, as that buffer is freed only in
        // Adopt.
        if (sourceLength > 0) u_memcpy(fresh.get() + start, source, sourceLength);
        Adopt(std::move(fresh), static_cast<i32>(std::min<i64>(room, std::numeric_limits<i32>::max())), n);
        return;
    }
    // A source inside this buffer would be moved by the tail's shift; it is copied first.
    std::unique_ptr<UChar[]> copy;
    if (sourceLength > 0 && source >= mBuffer.get() && source < mBuffer.get() + mCapacity) {
        copy = NewUnits(sourceLength);
        u_memcpy(copy.get(), source, sourceLength);
        source = copy.get();
    }
    // The tail has to move before the source is written, or a longer source would overwrite it.
    // With equal lengths it already stands in the right place.
    if (count != sourceLength && tail > 0) {
        u_memmove(mBuffer.get() + start + sourceLength, mBuffer.get() + start + count, tail);
    }
    if (sourceLength > 0) u_memmove(mBuffer.get() + start, source, sourceLength);
    mLength = n;
    mBuffer[n] = 0;
}

void String_ICU::append(UChar unit) {
    // Both the unit and the zero behind it must fit; otherwise Replace enlarges the buffer.
    if (mLength + 1 < mCapacity) {
        mBuffer[mLength++] = unit;
        mBuffer[mLength] = 0;
    } else {
        Replace(mLength, 0, &unit, 1);
    }
}

void String_ICU::append(const char* text, i32 length) {
    const NarrowArgument other(text, length);
    Replace(mLength, 0, other.text(), other.length());
}

void String_ICU::append(const UChar* text, i32 length) { Replace(mLength, 0, text, length); }

void String_ICU::append(const I_String* other) {
    // A string may be appended to itself, as Replace copes with a source in its own buffer.
    if (other != nullptr) Replace(mLength, 0, other->c_str(), other->length());
}

I_String* String_ICU::substring(i32 start, i32 count) const {
    start = std::max(start, 0);
    if (start >= mLength) return new String_ICU();
    const i32 left = mLength - start;
    // A negative count means the rest of the text. In "abcdef", start 4 and count 10 leave 2
    // units, "ef".
    if (count < 0 || count > left) count = left;
    return new String_ICU(mBuffer.get() + start, count);
}

I_String* String_ICU::left(i32 count) const {
    if (count < 0 || count > mLength) count = mLength;
    return new String_ICU(count > 0 ? mBuffer.get() : nullptr, count);
}

I_String* String_ICU::right(i32 count) const {
    // A negative or too large count takes the whole text; `right(2)` of "hello" starts at unit 3
    // and gives "lo".
    if (count < 0 || count > mLength) count = mLength;
    return new String_ICU(count > 0 ? mBuffer.get() + mLength - count : nullptr, count);
}

void String_ICU::insert(i32 position, const I_String* other) {
    if (other != nullptr) Replace(position, 0, other->c_str(), other->length());
}

void String_ICU::remove(i32 start, i32 count) {
    if (!mBuffer) return;
    // Emptying keeps the buffer for later text. In the other branch a negative count is clamped to
    // 0 and removes nothing, unlike in `substring`.
    if (start < 1 && count == kToTheEnd) {
        mLength = 0;
        mBuffer[0] = 0;
    } else {
        Replace(start, count, nullptr, 0);
    }
}

void String_ICU::clear() { remove(0, kToTheEnd); }

void String_ICU::reverse() {
    UChar* text = mBuffer.get();
    bool highSeen = false;
    for (i32 i = 0, j = mLength - 1; i < j; ++i, --j) {
        highSeen = highSeen || U16_IS_LEAD(text[i]) || U16_IS_LEAD(text[j]);
        std::swap(text[i], text[j]);
    }
    // The loop stops short of the middle unit of an odd length, which may be a lead surrogate as
    // well.
    if (mLength % 2 == 1) highSeen = highSeen || U16_IS_LEAD(text[mLength / 2]);
    if (!highSeen) return;
    // The pairs came out trail first; put each back in order.
    for (i32 i = 0; i + 1 < mLength; ++i) {
        if (U16_IS_TRAIL(text[i]) && U16_IS_LEAD(text[i + 1])) {
            std::swap(text[i], text[i + 1]);
            // Steps over the restored pair, so that its trail is not tested against a lead that
            // follows.
            ++i;
        }
    }
}

bool String_ICU::truncate(i32 length) {
    // False also means that nothing was cut, as when `length` equals the present length.
    if (length < 0 || length >= mLength) return false;
    mLength = length;
    mBuffer[length] = 0;
    return true;
}

void String_ICU::trim() {
    const UChar* text = mBuffer.get();
    i32 end = mLength;
    // The end goes first because cutting it moves nothing, which leaves fewer units for the one
    // shift at the start. "  ab " ends at 4, starts at 2 and becomes "ab". A text of spaces alone
    // is used up here.
    while (end > 0) {
        i32 before = end;
        UChar32 c;
        // Reads whole code points, so a surrogate pair is judged as one character and never split.
        U16_PREV(text, 0, before, c);
        if (!IsSpace(c)) break;
        end = before;
    }
    if (end < mLength) {
        mLength = end;
        mBuffer[end] = 0;
    }
    i32 start = 0;
    while (start < mLength) {
        i32 after = start;
        UChar32 c;
        U16_NEXT(text, after, mLength, c);
        if (!IsSpace(c)) break;
        start = after;
    }
    if (start > 0) Replace(0, start, nullptr, 0);
}

void String_ICU::replace(i32 start, i32 count, const I_String* other) {
    if (other == nullptr) {
        Replace(start, count, nullptr, 0);
    } else {
        Replace(start, count, other->c_str(), other->length());
    }
}

void String_ICU::MapCase(bool upper) {
    if (mLength == 0) return;
    UChar* text = mBuffer.get();
    const bool ascii = std::all_of(text, text + mLength, [](UChar u) { return u < 0x80; });
    if (ascii && !DefaultLocaleIsTurkic()) {
        for (i32 i = 0; i < mLength; ++i) {
            const UChar u = text[i];
            if (upper && u >= u'a' && u <= u'z') text[i] = static_cast<UChar>(u - 0x20);
            if (!upper && u >= u'A' && u <= u'Z') text[i] = static_cast<UChar>(u + 0x20);
        }
        return;
    }
    // Mapped beside the text: a result that would be longer leaves the text as it is.
    UChar small[kSmallText];
    std::unique_ptr<UChar[]> large;
    UChar* scratch = small;
    // The scratch room equals the text's length and has no place for a zero; ICU reports an exact
    // fit as a warning, which U_FAILURE does not count.
    if (mLength > kSmallText) {
        large = NewUnits(mLength);
        scratch = large.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    const i32 n = upper ? u_strToUpper(scratch, mLength, text, mLength, "", &status)
                        : u_strToLower(scratch, mLength, text, mLength, "", &status);
    // Upper-casing a lone sharp s needs two units for "SS" where there is room for one, so the
    // status is an overflow and the text stays. A shorter result is accepted.
    if (U_FAILURE(status) || n > mLength) return;
    u_memcpy(text, scratch, n);
    mLength = n;
    text[n] = 0;
}

void String_ICU::toUpper() { MapCase(true); }
void String_ICU::toLower() { MapCase(false); }

// ---- searching

i32 String_ICU::find(const UChar* pattern, i32 start) const {
    // An empty pattern is never found, whatever the text.
    if (pattern == nullptr || *pattern == 0 || !mBuffer) return -1;
    start = std::clamp(start, 0, mLength);
    const UChar* hit = u_strFindFirst(mBuffer.get() + start, mLength - start, pattern, -1);
    // The index counts from the beginning of the text, not from `start`.
    return hit != nullptr ? static_cast<i32>(hit - mBuffer.get()) : -1;
}

i32 String_ICU::find(UChar unit, i32 start) const {
    if (!mBuffer) return -1;
    start = std::clamp(start, 0, mLength);
    const UChar* hit = u_memchr(mBuffer.get() + start, unit, mLength - start);
    return hit != nullptr ? static_cast<i32>(hit - mBuffer.get()) : -1;
}

i32 String_ICU::findLast(UChar unit) const {
    if (!mBuffer) return -1;
    const UChar* hit = u_memrchr(mBuffer.get(), unit, mLength);
    return hit != nullptr ? static_cast<i32>(hit - mBuffer.get()) : -1;
}

i32 String_ICU::findFirstOf(const char* set, i32 start) const {
    if (set == nullptr) return -1;
    const NarrowArgument units(set, -1);
    return findFirstOf(units.text(), start);
}

i32 String_ICU::findFirstOf(const UChar* set, i32 start) const {
    // A start equal to the length is allowed and meets just the closing zero. The search relies on
    // that zero and also ends at a zero inside the text.
    if (set == nullptr || start > mLength || !mBuffer) return -1;
    start = std::max(start, 0);
    const UChar* hit = u_strpbrk(mBuffer.get() + start, set);
    return hit != nullptr ? static_cast<i32>(hit - mBuffer.get()) : -1;
}

i32 String_ICU::find(const I_String* other) const {
    if (other == nullptr || other->isEmpty() || !mBuffer) return -1;
    const UChar* hit = u_strFindFirst(mBuffer.get(), mLength, other->c_str(), other->length());
    return hit != nullptr ? static_cast<i32>(hit - mBuffer.get()) : -1;
}

// U+FFFF is no character, so it can mark an index outside the text.
UChar String_ICU::charAt(i32 index) const { return index >= 0 && index < mLength ? mBuffer[index] : UChar(0xFFFF); }

void String_ICU::setCharAt(i32 index, UChar unit) {
    if (mLength == 0) return;
    // An index outside the text changes the nearest end: 10 in "abc" overwrites the "c".
    mBuffer[std::clamp(index, 0, mLength - 1)] = unit;
}

// ---- XML and escapes

void String_ICU::addXmlEncoding() {
    if (mLength == 0) return;
    const std::u16string_view text(mBuffer.get(), static_cast<size_t>(mLength));
    std::u16string encoded;
    AppendXmlEncoded(encoded, text);
    // An equal size is taken to mean that nothing was escaped, which holds as long as every escape
    // is longer than the unit it stands for.
    if (encoded.size() == text.size()) return;
    if (encoded.size() >= static_cast<size_t>(std::numeric_limits<i32>::max())) throw xException(err::kOutOfResources);
    SetText(encoded.data(), static_cast<i32>(encoded.size()));
}

void String_ICU::removeXmlEncoding() {
    if (mLength == 0 || u_memchr(mBuffer.get(), u'&', mLength) == nullptr) return;
    const std::u16string_view text(mBuffer.get(), static_cast<size_t>(mLength));
    // Each reference shrinks to one unit, so the result never needs more than the present length
    // and a zero.
    std::unique_ptr<UChar[]> fresh = NewUnits(i64{mLength} + 1);
    UChar* out = fresh.get();
    // One pass that never reads its own output: "&amp;lt;" becomes "&lt;" and not "<". The hex
    // form takes exactly two digits, so "&#x41;" gives 4 * 16 + 1 = 65, an "A". An ampersand that
    // begins none of the known forms is copied as it is.
    for (size_t i = 0; i < text.size();) {
        const std::u16string_view rest = text.substr(i);
        if (text[i] != u'&') {
            *out++ = text[i++];
        } else if (rest.size() >= 6 && rest.starts_with(u"&#x") && HexDigit(rest[3]) >= 0 && HexDigit(rest[4]) >= 0 &&
                   rest[5] == u';') {
            *out++ = static_cast<UChar>(HexDigit(rest[3]) * 16 + HexDigit(rest[4]));
            i += 6;
        } else if (rest.starts_with(u"&amp;")) {
            *out++ = u'&';
            i += 5;
        } else if (rest.starts_with(u"&lt;")) {
            *out++ = u'<';
            i += 4;
        } else if (rest.starts_with(u"&gt;")) {
            *out++ = u'>';
            i += 4;
        } else {
            *out++ = text[i++];
        }
    }
    const i32 n = static_cast<i32>(out - fresh.get());
    Adopt(std::move(fresh), mLength + 1, n);
}

void String_ICU::escape(UChar unit) {
    // Counting first gives the exact size. For "a'b'" and the unit "'", count 2 makes room for 4 +
    // 2 + 1 = 7 units, of which 6 are text.
    const i32 count = static_cast<i32>(std::count(mBuffer.get(), mBuffer.get() + mLength, unit));
    if (count == 0) return;
    const i64 room = i64{mLength} + count + 1;
    std::unique_ptr<UChar[]> fresh = NewUnits(room);
    UChar* out = fresh.get();
    for (i32 i = 0; i < mLength; ++i) {
        if (mBuffer[i] == unit) *out++ = kBackslash;
        *out++ = mBuffer[i];
    }
    Adopt(std::move(fresh), static_cast<i32>(room), mLength + count);
}

}  // namespace kor
