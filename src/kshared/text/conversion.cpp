/*
 * Converts text between narrow encodings and UTF-16, with a built-in path for UTF-8 and the
 * engine's converters for the rest. The engine fills the pointers in `internal`; until then the
 * factory functions give null, while UTF-8 conversion works without them. StToUTF16 and
 * StFromUTF16 settle their converter at construction, null meaning UTF-8, and repeated Convert
 * calls reuse one buffer that grows when needed. GetConverter_UTF8 fills a process-wide cache that
 * ForgetConverters empties.
 */
#include "kshared/text/conversion.h"

#include <cstring>
#include <limits>

#include "kshared/base/exception.h"
#include "kshared/base/utf8.h"

namespace kor {

namespace internal {

// Constant-initialised, so the null tests in the functions below hold even for calls made from
// static initialisers.
I_Converter* (*pCreateConverter)() = nullptr;
I_Converter* (*pCreateConverter_a)(const char* encoding) = nullptr;
I_Locale* (*pCreateLocale)(const char* localeId) = nullptr;
smart_ptr<I_Localizable> (*pGetLocalizableSys)() = nullptr;

}  // namespace internal

namespace {

constexpr u32 kErrNoMemory = 0x53502;

// Returns the cache slot itself rather than the converter, so that GetConverter_UTF8 can fill it,
// ForgetConverters reset it and OwnPathOrConverter compare against it.
std::unique_ptr<I_Converter>& Utf8Converter() {
    static std::unique_ptr<I_Converter> converter;
    return converter;
}

// Folds the ASCII letters of `name` only, so the names it is compared with must be lower case. The
// first difference ends the loop, which keeps it from reading past the shorter text's zero byte.
bool IsUtf8Name(const char* name) noexcept {
    auto same = [name](const char* other) {
        for (size_t i = 0;; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != other[i]) return false;
            if (c == 0) return true;
        }
    };
    return same("utf-8") || same("utf8");
}

// The converter that a conversion named `encoding` uses, or null for UTF-8.
std::unique_ptr<I_Converter> OpenNamed(const char* encoding) {
    // UTF-8 names are settled before the engine is asked, so they work before it is installed.
    if (encoding == nullptr || *encoding == 0 || IsUtf8Name(encoding)) return nullptr;
    std::unique_ptr<I_Converter> converter = CreateConverter(encoding);
    // Two failures end here with the encoding's name: no converter at all, as before the engine is
    // installed, and one whose negative type says that the name is unknown.
    if (!converter || converter->get_Type() < 0) throw xFeatureError(kErrUnknownEncoding, encoding);
    return converter;
}

// Compares addresses, so a caller that passes GetConverter_UTF8() gets the built-in path. Another
// converter object for UTF-8 is still called as a converter.
I_Converter* OwnPathOrConverter(I_Converter* converter) noexcept {
    return converter != nullptr && converter == Utf8Converter().get() ? nullptr : converter;
}

// Callers compute the size in 64 bits and narrow it here, so it cannot wrap: a length of
// 2147483647 plus 1 throws instead of turning negative.
i32 CheckedRoom(i64 units) {
    if (units > std::numeric_limits<i32>::max()) throw xInsufficientError(kErrNoMemory);
    return static_cast<i32>(units);
}

// Runs `convert` into `buffer`; when the result does not fit, grows the buffer through
// `reserve` to the size the converter asked for and runs it once more. Gives the length of
// the result, 0 when the converter failed; `capacity` always keeps room for the terminator.
template <class Unit, class Reserve, class Convert>
i32 ConvertWithRetry(const std::unique_ptr<Unit[]>& buffer, const i32& capacity, Reserve reserve, Convert convert) {
    // `buffer` and `capacity` refer to the calling object's members, so after `reserve` the second
    // run sees the new buffer and its room.
    TextStatus status = kTextOK;
    i32 written = convert(buffer.get(), capacity, status);
    // A result that exactly fills the buffer also goes round again, as it leaves no place for the
    // terminator: with capacity 4 and 4 units written, 5 are reserved.
    if (status == kTextBufferOverflow || written >= capacity) {
        reserve(CheckedRoom(i64{written} + 1));
        status = kTextOK;
        written = convert(buffer.get(), capacity, status);
    }
    // The cap at capacity - 1 keeps the caller's terminator at mBuffer[mLength] inside the buffer.
    return TextFailed(status) || written < 0 ? 0 : std::min(written, capacity - 1);
}

}  // namespace

// A pointer borrowed from GetConverter_UTF8 must not be used after this; the next call there tries
// to make a new converter.
void internal::ForgetConverters() noexcept { Utf8Converter().reset(); }

std::unique_ptr<I_Converter> CreateConverter(const char* encoding) {
    I_Converter* converter = nullptr;
    if (encoding == nullptr || *encoding == 0) {
        if (internal::pCreateConverter != nullptr) converter = internal::pCreateConverter();
    } else if (internal::pCreateConverter_a != nullptr) {
        converter = internal::pCreateConverter_a(encoding);
    }
    return std::unique_ptr<I_Converter>(converter);
}

std::unique_ptr<I_Locale> CreateLocale(const char* localeId) {
    if (internal::pCreateLocale == nullptr) return nullptr;
    return std::unique_ptr<I_Locale>(internal::pCreateLocale(localeId));
}

smart_ptr<I_Localizable> GetLocalizableSys() {
    if (internal::pGetLocalizableSys == nullptr) return nullptr;
    return internal::pGetLocalizableSys();
}

I_Converter* GetConverter_UTF8() {
    std::unique_ptr<I_Converter>& converter = Utf8Converter();
    // A null answer is not remembered: a call made before the engine is installed fails, and a
    // later one tries again.
    if (!converter) converter = CreateConverter("UTF-8");
    return converter.get();
}

// ---- StToUTF16

StToUTF16::StToUTF16(i32 capacity, const char* encoding) : mOwned(OpenNamed(encoding)), mConverter(mOwned.get()) {
    // The extra unit is for the terminator, so a later UTF-8 text of `capacity` bytes needs no new
    // buffer.
    if (capacity > 0) Reserve(CheckedRoom(i64{capacity} + 1));
}

StToUTF16::StToUTF16(const char* text, i32 length, const char* encoding)
    : mOwned(OpenNamed(encoding)), mConverter(mOwned.get()) {
    Convert(text, length);
}

// mOwned stays empty here, so the borrowed converter is not deleted with the object.
StToUTF16::StToUTF16(const char* text, i32 length, I_Converter* converter) : mConverter(OwnPathOrConverter(converter)) {
    Convert(text, length);
}

StToUTF16::~StToUTF16() = default;

// Replaces the buffer without copying, so the old text is lost and the caller has to convert from
// the start. The capacity changes only once `new` has succeeded, so it never claims more room than
// there is.
void StToUTF16::Reserve(i32 units) {
    if (units <= mCapacity) return;
    mBuffer.reset(new UChar[static_cast<size_t>(units)]);
    mCapacity = units;
}

const UChar* StToUTF16::Convert(const char* text, i32 length) {
    // Cleared first, so that view() is empty if a later step throws.
    mLength = 0;
    if (text == nullptr) length = 0;
    if (length < 0) length = static_cast<i32>(std::strlen(text));
    if (length == 0) {
        // Empty input allocates nothing: an existing buffer just gets its terminator, and without
        // one get_Result gives a static empty text.
        if (mBuffer) mBuffer[0] = 0;
        return get_Result();
    }
    // One byte never gives more than one unit in UTF-8, nor in the encodings met in practice;
    // a converter that needs more says so and the conversion runs once more.
    Reserve(CheckedRoom(i64{length} + 1));
    if (mConverter == nullptr) {
        mLength = Utf8ToUtf16(text, length, mBuffer.get());
    } else {
        mLength = ConvertWithRetry(
            mBuffer, mCapacity, [this](i32 units) { Reserve(units); },
            [&](UChar* out, i32 room, TextStatus& status) {
                return mConverter->ToUnicode(out, room, text, length, status);
            });
    }
    mBuffer[mLength] = 0;
    return mBuffer.get();
}

std::unique_ptr<UChar[]> StToUTF16::TakeResult(i32& capacity) noexcept {
    capacity = mCapacity;
    // With a capacity of 0 the next Convert allocates a buffer instead of writing through the one
    // handed over.
    mCapacity = 0;
    mLength = 0;
    return std::move(mBuffer);
}

// ---- StFromUTF16

StFromUTF16::StFromUTF16(const String& text, const char* encoding)
    : mOwned(OpenNamed(encoding)), mConverter(mOwned.get()) {
    Convert(text);
}

StFromUTF16::StFromUTF16(const UChar* text, i32 length, const char* encoding)
    : mOwned(OpenNamed(encoding)), mConverter(mOwned.get()) {
    Convert(text, length);
}

StFromUTF16::StFromUTF16(const UChar* text, i32 length, I_Converter* converter)
    : mConverter(OwnPathOrConverter(converter)) {
    Convert(text, length);
}

StFromUTF16::~StFromUTF16() = default;

void StFromUTF16::Reserve(i32 bytes) {
    if (bytes <= mCapacity) return;
    mBuffer.reset(new char[static_cast<size_t>(bytes)]);
    mCapacity = bytes;
}

const char* StFromUTF16::Convert(const UChar* text, i32 length) {
    mLength = 0;
    if (text == nullptr) length = 0;
    if (length < 0) length = static_cast<i32>(std::char_traits<UChar>::length(text));
    if (length == 0) {
        if (mBuffer) mBuffer[0] = 0;
        return get_Result();
    }
    if (mConverter == nullptr) {
        // Three bytes per unit are enough: a unit outside a surrogate pair takes at most 3, and a
        // pair takes 4 for its two units. Ten units reserve 31 bytes.
        Reserve(CheckedRoom(i64{length} * 3 + 1));
        mLength = Utf16ToUtf8(text, length, mBuffer.get());
    } else {
        // The most bytes one unit can give, plus room for a stateful encoding's closing shift.
        const i64 perUnit = std::max(mConverter->get_MaxCharSize(), 1);
        Reserve(CheckedRoom(i64{length} * perUnit + 16));
        mLength = ConvertWithRetry(
            mBuffer, mCapacity, [this](i32 bytes) { Reserve(bytes); },
            [&](char* out, i32 room, TextStatus& status) {
                return mConverter->FromUnicode(out, room, text, length, status);
            });
    }
    mBuffer[mLength] = 0;
    return mBuffer.get();
}

std::unique_ptr<char[]> StFromUTF16::TakeResult(i32& capacity) noexcept {
    capacity = mCapacity;
    mCapacity = 0;
    mLength = 0;
    return std::move(mBuffer);
}

}  // namespace kor
