#pragma once

#include "kshared/base/api.h"
#include "kshared/base/exception.h"

namespace kor {

// The area of the engine that a failure belongs to. The kernel's codes begin with the two
// hexadecimal digits of their area (noted beside each), so a code and its class agree.
enum class KOR_API ErrorArea {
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
class KOR_API xAreaError : public xException {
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

}  // namespace kor
