#pragma once

#include <span>

#include "expressions/function_node.h"

namespace kor {

// One date or time function that SQL calls by name: its lower-case name, the argument counts
// it takes and how to make its node without arguments.
struct DateTimeFunctionEntry {
    const char* name;
    u16 minimum;
    u16 maximum;
    smart_ptr<ENode_Func> (*make)();
};

// Every date and time function, for the function-name registry.
std::span<const DateTimeFunctionEntry> DateTimeFunctions() noexcept;

}  // namespace kor
