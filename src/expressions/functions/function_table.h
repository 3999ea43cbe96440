#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "expressions/function_node.h"

namespace kor {

// The name of a function class given as a template argument, so that a family of
// near-equal functions is one template over a table of names and formulas.
template <size_t N>
struct FunctionName {
    constexpr FunctionName(const char (&text)[N]) noexcept { std::copy_n(text, N, value); }
    char value[N];
};

// One function that SQL calls by name: its lower-case name, the argument counts it takes
// (a maximum of `ENode_Func::kAnyCount` for any number) and how to make its node without
// arguments; the caller then sets the call's arguments. Each family lists its functions in
// one such table for the function-name registry.
struct BuiltinFunction {
    const char* name;
    u16 minimum;
    u16 maximum;
    smart_ptr<ENode_Func> (*make)();
};

template <class Node, auto... Settings>
smart_ptr<ENode_Func> MakeFunctionNode() {
    return smart_ptr<ENode_Func>(new Node(Settings...));
}

}  // namespace kor
