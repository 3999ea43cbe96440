#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string>

#include "kshared/base/api.h"
#include "kshared/base/string.h"

namespace kor {

struct ErrorEntry;

// The base of every failure the engine throws: an error code and up to three texts that
// fill the code's message. Texts may be given as UTF-16 or as UTF-8 and may be null.
class KSHARED_API xException : public std::exception {
public:
    xException(u32 code, const UChar* text1 = nullptr, const UChar* text2 = nullptr, const UChar* text3 = nullptr);
    xException(u32 code, const char* text1, const char* text2 = nullptr, const char* text3 = nullptr);
    xException(u32 code, const String& text1, const String& text2 = String(), const String& text3 = String());
    xException(const xException&) = default;
    xException& operator=(const xException&) = default;
    ~xException() override;

    u32 get_ErrorCode() const noexcept { return mCode; }
    // The text argument at 1 to 3, or null when it was not given.
    const UChar* get_Text(int index) const noexcept;

    // The message for the code with the texts filled in; without a message, the code
    // and the texts themselves.
    virtual String get_ErrorString() const;
    // The error string as UTF-8.
    const char* what() const noexcept override;

protected:
    // The message entry of the code, from the kernel's map unless a subclass says otherwise.
    virtual const ErrorEntry* FindEntry() const noexcept;

private:
    u32 mCode;
    std::array<std::optional<std::u16string>, 3> mTexts;
    mutable std::string mWhat;
};

namespace ksql {

// The base of the SQL layer's failures; their codes spell an SQLSTATE in hexadecimal digits.
class KSHARED_API xKSQLException : public xException {
public:
    using xException::xException;

protected:
    const ErrorEntry* FindEntry() const noexcept override;
};

}  // namespace ksql

// Fills the message `format` with the texts: "%1", "%2" and "%3" stand for them.
KSHARED_API std::u16string FormatErrorMessage(std::u16string_view format, const UChar* text1, const UChar* text2,
                                              const UChar* text3);

}  // namespace kor
