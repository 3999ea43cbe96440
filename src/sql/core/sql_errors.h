#pragma once

#include <string>
#include <string_view>

#include "kshared/base/exception.h"

namespace kor::ksql {

// The SQL layer's failures by kind. Each is an `xKSQLException` with a code and up to three
// texts; the message of a code comes from the SQL error map.
template <int kKind>
class xSqlError : public xKSQLException {
public:
    using xKSQLException::xKSQLException;
};

using xKSQL_Semantic = xSqlError<0>;           // 0x55xxx: a statement that cannot mean anything
using xCardinalitySQLError = xSqlError<1>;     // 0x215xx: too many or too few rows or columns
using xCursorError = xSqlError<2>;             // cursors and their record changes
using xDataSQLError = xSqlError<3>;            // 0x22xxx: values out of range
using xDynamicSQLError = xSqlError<4>;         // 0x07xxx: bound values
using xSyntaxOrAccessSQLError = xSqlError<5>;  // 0x42xxx: names and grouping
using xBackupError = xSqlError<6>;
using xScheduleError = xSqlError<7>;  // 0x65xxx: event schedules
using xUserError = xSqlError<8>;      // 0x45xxx: RAISE of a user code

// A stored body (a procedure's, a trigger's) compiles long after its CREATE checked it, over
// tables that may have changed since: the failure, under its own code, names the object, or the
// caller could not tell that the name it lacks is one of that body's. `kind` is "Procedure" or
// "Trigger", the word of its CREATE OR REPLACE.
[[noreturn]] inline void ThrowBodyNoLongerCompiles(const xException& failure, std::u16string_view kind,
                                                   const String& name) {
    std::u16string message(kind);
    message += u" \"" + name.toU16() + u"\" no longer compiles over the database as it is now: ";
    message += failure.get_ErrorString().toU16();
    message += u" CREATE OR REPLACE ";
    for (const char16_t c : kind) message += c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
    message += u" gives it a body that does.";
    throw xWordedError(failure.get_ErrorCode(), std::move(message));
}

// What 0x90504 says of a statement that gives nothing to run: only the role statements are so.
inline constexpr const char* kNoStatementToRun =
    "a statement to run; the engine keeps no roles, so CREATE ROLE and DROP ROLE make none";

// Thrown by LEAVE and ITERATE to reach the labelled statement or loop they name; a statement
// that is not the target passes them on.
struct xLeaveIssued {
    std::string label;
};
struct xIterateIssued {
    std::string label;
};

}  // namespace kor::ksql
