#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <utility>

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
    String get_ErrorString() const;
    // The error string as UTF-8.
    const char* what() const noexcept override;

protected:
    // The message entry of the code, from the kernel's map unless a subclass says otherwise.
    virtual const ErrorEntry* FindEntry() const noexcept;
    // The text of `get_ErrorString`, made without the string factory, so that `what` tells the
    // failure also where the engine is not started.
    virtual std::u16string Message() const;

private:
    u32 mCode;
    std::array<std::optional<std::u16string>, 3> mTexts;
    mutable std::string mWhat;
};

// A failure under a code whose message is written where it is thrown, for what the code's own
// message cannot say: a load that went on past failed statements, under the first one's code, or
// an object used after its database closed.
class KSHARED_API xWordedError : public xException {
public:
    xWordedError(u32 code, std::u16string message) : xException(code), mMessage(std::move(message)) {}

protected:
    std::u16string Message() const override { return mMessage; }

private:
    std::u16string mMessage;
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

// The area of the engine that a failure belongs to. The kernel's codes begin with the two
// hexadecimal digits of their area (noted beside each), so a code and its class agree.
enum class KSHARED_API ErrorArea {
    kWarning,          // 01: a warning raised as an exception
    kFeature,          // 0A: an operation or combination the engine does not support
    kConstraint,       // 23: constraint definitions and violations
    kDB,               // 51: the database and its storage
    kInsufficient,     // 53: exhausted resources
    kInterrupt,        // 57: an interrupted operation
    kOSFile,           // 59: files of the file system and volume files
    kEncryption,       // 61: encryption keys
    kValue,            // 62: values
    kTable,            // 70: tables
    kField,            // 80: fields
    kLink,             // 81: links
    kIndex,            // 83: indexes and index pages
    kIndexStyle,       // 84: index styles
    kXMLParser,        // 87: XML dumps being loaded
    kView,             // 88: views
    kMethod,           // 90: expressions, built-in functions and calculated fields
    kTrigger,          // 91: triggers
    kStoredProcedure,  // 92: stored procedures
    kKestrolan,        // 93: engine-wide objects such as SQL user variables
    kInternal,         // 99: internal faults and corrupted structures
    kExternal,         // a failure of an outside component, under that component's own number
};

// A failure of one area. The classes exist so that a caller can catch failures by area;
// they add nothing to `xException`, whose code, texts and message they carry.
template <ErrorArea kArea>
class KSHARED_API xAreaError : public xException {
public:
    using xException::xException;
};

using xWarning = xAreaError<ErrorArea::kWarning>;
using xFeatureError = xAreaError<ErrorArea::kFeature>;
using xConstraintError = xAreaError<ErrorArea::kConstraint>;
using xDBError = xAreaError<ErrorArea::kDB>;
using xInsufficientError = xAreaError<ErrorArea::kInsufficient>;
using xInterruptError = xAreaError<ErrorArea::kInterrupt>;
using xOSFileError = xAreaError<ErrorArea::kOSFile>;
using xEncryptionError = xAreaError<ErrorArea::kEncryption>;
using xValueError = xAreaError<ErrorArea::kValue>;
using xTableError = xAreaError<ErrorArea::kTable>;
using xFieldError = xAreaError<ErrorArea::kField>;
using xLinkError = xAreaError<ErrorArea::kLink>;
using xIndexError = xAreaError<ErrorArea::kIndex>;
using xIndexStyleError = xAreaError<ErrorArea::kIndexStyle>;
using xXMLParserError = xAreaError<ErrorArea::kXMLParser>;
using xViewError = xAreaError<ErrorArea::kView>;
using xMethodError = xAreaError<ErrorArea::kMethod>;
using xTriggerError = xAreaError<ErrorArea::kTrigger>;
using xStoredProcedureError = xAreaError<ErrorArea::kStoredProcedure>;
using xKestrolanError = xAreaError<ErrorArea::kKestrolan>;
using xInternalError = xAreaError<ErrorArea::kInternal>;
// Thrown only by the loading of the message files, with the XML parser's error number.
using xExternalError = xAreaError<ErrorArea::kExternal>;

// Fills the message `format` with the texts: "%1", "%2" and "%3" stand for them.
KSHARED_API std::u16string FormatErrorMessage(std::u16string_view format, const UChar* text1, const UChar* text2,
                                              const UChar* text3);

}  // namespace kor
