#pragma once

#include <memory>
#include <string_view>

#include "kshared/base/api.h"
#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"
#include "kshared/text/text_services.h"

namespace kor {

// The code thrown for an encoding name that no converter knows; the name is its text.
inline constexpr u32 kErrUnknownEncoding = 0x0A000;

namespace internal {

// Filled by the engine when the host installs it; null until then. Each maker returns a
// new object that the caller owns.
KSHARED_API extern I_Converter* (*pCreateConverter)();
KSHARED_API extern I_Converter* (*pCreateConverter_a)(const char* encoding);
KSHARED_API extern I_Locale* (*pCreateLocale)(const char* localeId);
// A new reference to the process default locale settings.
KSHARED_API extern smart_ptr<I_Localizable> (*pGetLocalizableSys)();

// Drops the converters cached by this library.
void ForgetConverters() noexcept;

}  // namespace internal

// A converter for `encoding`; null or "" gives the default one, which is UTF-8. A name that
// no converter knows gives one whose `get_Type` is -1. Null before the engine is installed.
KSHARED_API std::unique_ptr<I_Converter> CreateConverter(const char* encoding = nullptr);
// A locale for `localeId`, null for the process default. Null before the engine is installed.
KSHARED_API std::unique_ptr<I_Locale> CreateLocale(const char* localeId = nullptr);
// The process default locale settings, or null before they are installed.
KSHARED_API smart_ptr<I_Localizable> GetLocalizableSys();
// The process-wide UTF-8 converter, borrowed; null before the engine is installed. The
// conversions below treat it, and a null converter, as their own UTF-8 path.
KSHARED_API I_Converter* GetConverter_UTF8();

// Narrow text as UTF-16, of any length. Without an encoding or converter the text is UTF-8;
// a named encoding is converted through `CreateConverter`. Bad bytes become U+FFFD. The
// result is zero-terminated and stays until the next `Convert` or the object's end.
class KSHARED_API StToUTF16 {
public:
    // An empty result with room for `capacity` units, for later `Convert` calls.
    explicit StToUTF16(i32 capacity = 0, const char* encoding = nullptr);
    StToUTF16(const char* text, i32 length, const char* encoding = nullptr);
    // `converter` is borrowed and must outlive the object.
    StToUTF16(const char* text, i32 length, I_Converter* converter);
    ~StToUTF16();
    StToUTF16(const StToUTF16&) = delete;
    StToUTF16& operator=(const StToUTF16&) = delete;

    // Converts `text` (length -1: up to the zero byte) in place of the previous result.
    const UChar* Convert(const char* text, i32 length = -1);

    const UChar* get_Result() const noexcept { return mBuffer ? mBuffer.get() : u""; }
    i32 get_Length() const noexcept { return mLength; }
    std::u16string_view view() const noexcept { return {get_Result(), static_cast<size_t>(mLength)}; }
    // Hands over the result buffer (null when there is none) and its room in units; the
    // object is empty afterwards.
    std::unique_ptr<UChar[]> TakeResult(i32& capacity) noexcept;

private:
    void Reserve(i32 units);

    std::unique_ptr<I_Converter> mOwned;
    I_Converter* mConverter = nullptr;  // null: UTF-8
    std::unique_ptr<UChar[]> mBuffer;
    i32 mCapacity = 0;
    i32 mLength = 0;
};

// UTF-16 as narrow text, of any length: the counterpart of `StToUTF16`. An unpaired
// surrogate becomes U+FFFD in UTF-8, and the converter's substitute in other encodings.
class KSHARED_API StFromUTF16 {
public:
    explicit StFromUTF16(const String& text, const char* encoding = nullptr);
    StFromUTF16(const UChar* text, i32 length, const char* encoding = nullptr);
    // `converter` is borrowed and must outlive the object.
    StFromUTF16(const UChar* text, i32 length, I_Converter* converter);
    ~StFromUTF16();
    StFromUTF16(const StFromUTF16&) = delete;
    StFromUTF16& operator=(const StFromUTF16&) = delete;

    // Converts `text` (length -1: up to the zero unit) in place of the previous result.
    const char* Convert(const UChar* text, i32 length = -1);
    const char* Convert(const String& text) { return Convert(text.c_str(), text.length()); }

    const char* get_Result() const noexcept { return mBuffer ? mBuffer.get() : ""; }
    i32 get_Length() const noexcept { return mLength; }
    std::string_view view() const noexcept { return {get_Result(), static_cast<size_t>(mLength)}; }
    std::unique_ptr<char[]> TakeResult(i32& capacity) noexcept;

private:
    void Reserve(i32 bytes);

    std::unique_ptr<I_Converter> mOwned;
    I_Converter* mConverter = nullptr;  // null: UTF-8
    std::unique_ptr<char[]> mBuffer;
    i32 mCapacity = 0;
    i32 mLength = 0;
};

}  // namespace kor
