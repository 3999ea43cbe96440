#pragma once

#include <string>

#include "frame/error_codes.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

// 0x21503 for a subquery or row of `given` columns where its place takes `wanted`; `wanted`
// is words, such as "1 column" or "a multiple of 2 values".
[[noreturn]] inline void ThrowWidthMismatch(u64 given, const std::string& wanted) {
    const std::string has = std::to_string(given) + (given == 1 ? " column" : " columns");
    throw xCardinalitySQLError(err::kSubqueryNotOneColumn, has.c_str(), wanted.c_str());
}

[[noreturn]] inline void ThrowWidthMismatch(u64 given, u64 wanted) {
    ThrowWidthMismatch(given, std::to_string(wanted) + (wanted == 1 ? " column" : " columns"));
}

}  // namespace kor::ksql
