#pragma once

#include <span>

#include "expressions/functions/function_table.h"

namespace kor {

// Every date and time function, for the function-name registry.
std::span<const BuiltinFunction> DateTimeFunctions() noexcept;

}  // namespace kor
