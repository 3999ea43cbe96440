/*
 * Carries an error code with copies of up to three texts and turns them into a message on demand.
 * Message asks the virtual FindEntry for the code's format and fills it, or falls back to the bare
 * code and texts; get_ErrorString and what both build on it.
 */
#include "kshared/base/exception.h"

#include <cstdio>

#include "kshared/base/error_map.h"
#include "kshared/base/utf8.h"

namespace kor {

namespace {

std::optional<std::u16string> Copy(const UChar* text) {
    if (text == nullptr) return std::nullopt;
    return std::u16string(text);
}

std::optional<std::u16string> Copy(const char* text) {
    if (text == nullptr) return std::nullopt;
    return Utf8ToUtf16(text);
}

// An empty String counts as not given, whereas an empty C string is kept as an empty text.
std::optional<std::u16string> Copy(const String& text) {
    if (text.isEmpty()) return std::nullopt;
    return text.toU16();
}

}  // namespace

xException::xException(u32 code, const UChar* text1, const UChar* text2, const UChar* text3)
    : mCode(code), mTexts{Copy(text1), Copy(text2), Copy(text3)} {}

xException::xException(u32 code, const char* text1, const char* text2, const char* text3)
    : mCode(code), mTexts{Copy(text1), Copy(text2), Copy(text3)} {}

xException::xException(u32 code, const String& text1, const String& text2, const String& text3)
    : mCode(code), mTexts{Copy(text1), Copy(text2), Copy(text3)} {}

xException::~xException() = default;

// The pointer lives only as long as this exception.
const UChar* xException::get_Text(int index) const noexcept {
    if (index < 1 || index > 3 || !mTexts[index - 1]) return nullptr;
    return mTexts[index - 1]->c_str();
}

const ErrorEntry* xException::FindEntry() const noexcept { return FindErrorEntry(mCode); }

String xException::get_ErrorString() const { return String(std::u16string_view(Message())); }

std::u16string xException::Message() const {
    const ErrorEntry* entry = FindEntry();
    std::u16string message;
    if (entry != nullptr && entry->text != nullptr) {
        message = FormatErrorMessage(entry->text, get_Text(1), get_Text(2), get_Text(3));
    } else {
        // Padded to five digits: code 0x7001 with the texts "a" and "b" reads "Error 0x07001: a,
        // b".
        char code[16];
        std::snprintf(code, sizeof code, "Error 0x%05X", static_cast<unsigned>(mCode));
        message = Utf8ToUtf16(code);
        const char16_t* separator = u": ";
        bool told = false;
        for (const auto& text : mTexts) {
            if (!text || text->empty()) continue;
            message += separator;
            message += *text;
            separator = u", ";
            told = true;
        }
        // RAISE of a user code without a message still tells what happened.
        if (!told && mCode >= gUserErrorRangeStart && mCode <= gUserErrorRangeEnd)
            message += u": A user error was raised, with no message of its own.";
    }
    return message;
}

const char* xException::what() const noexcept {
    try {
        // Kept in a member because the caller gets a bare pointer, which the next call of what may
        // invalidate.
        mWhat = Utf16ToUtf8(Message());
    } catch (...) {
        // `what` may not throw: out of memory, the bare code still tells the failure.
        char code[16];
        std::snprintf(code, sizeof code, "Error 0x%05X", static_cast<unsigned>(mCode));
        mWhat = code;
    }
    return mWhat.c_str();
}

namespace ksql {

// Name lookup finds ksql::FindErrorEntry first, so a code known only to the kernel's map gets the
// fallback message.
const ErrorEntry* xKSQLException::FindEntry() const noexcept { return FindErrorEntry(get_ErrorCode()); }

}  // namespace ksql

std::u16string FormatErrorMessage(std::u16string_view format, const UChar* text1, const UChar* text2,
                                  const UChar* text3) {
    const UChar* texts[] = {text1, text2, text3};
    std::u16string out;
    out.reserve(format.size() + 32);
    for (size_t i = 0; i < format.size(); ++i) {
        // A lone '%' at the end or "%4" is copied as it stands. Inserted texts are not scanned
        // again, so a "%2" inside text1 stays literal.
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] >= u'1' && format[i + 1] <= u'3') {
            // A null text leaves nothing in the placeholder's stead.
            if (const UChar* text = texts[format[i + 1] - u'1']) out += text;
            ++i;
        } else {
            out.push_back(format[i]);
        }
    }
    return out;
}

}  // namespace kor
