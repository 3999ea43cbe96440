#pragma once

#include <string_view>

#include "expressions/function_node.h"

namespace kor {

// Makes a new node of one function class, without arguments yet.
using FuncFactory = smart_ptr<ENode_Func> (*)();

// Adds `name` (lower-case ASCII) unless it is there already: the first registration of a name
// stays, and a later one changes nothing and answers false.
bool RegisterFunction(std::string_view name, FuncFactory factory);

// Fills the registry with every built-in function name at engine start-up; filling it again
// changes nothing.
void RegisterBuiltinFunctions();
// Empties it at engine shut-down.
void UnregisterBuiltinFunctions() noexcept;
// The number of names registered.
size_t get_RegisteredFunctionCount() noexcept;

// The node of the function SQL calls `name` (UTF-8, in any letter case) with `arguments` in
// place, neither prepared nor simplified. An unknown name throws 0x9050E with the name as
// written; an argument count outside the function's limits throws 0x9050C or 0x9050D.
smart_ptr<ENode_Func> MakeFuncByName(const char* name, smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments);

}  // namespace kor
