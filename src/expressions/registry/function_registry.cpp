/*
 * Maps SQL function names to factories and builds function nodes from them. At start-up the tables
 * of the function families are walked and their names and factories go into one map; the statement
 * builder then calls MakeFuncByName, which folds the name, finds the factory, checks the argument
 * count and attaches the arguments. The map has no lock, so it must be filled before the first
 * lookup and not be changed while statements are being built.
 */
#include "expressions/registry/function_registry.h"

#include <array>
#include <map>
#include <string>

#include "expressions/functions/arithmetic/arithmetic_operators.h"
#include "expressions/functions/bits/bit_functions.h"
#include "expressions/functions/conditional/conditional_functions.h"
#include "expressions/functions/dates/date_time_functions.h"
#include "expressions/functions/links/link_functions.h"
#include "expressions/functions/math/math_functions.h"
#include "expressions/functions/measures/string_measures.h"
#include "expressions/functions/strings/case_trim_functions.h"
#include "expressions/functions/strings/cipher_version_functions.h"
#include "expressions/functions/strings/joining_functions.h"
#include "expressions/functions/strings/slicing_functions.h"
#include "expressions/node.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "search/predicates/logical_predicates.h"

namespace kor {

namespace {

// Written at start-up and shut-down only, read while statements are built.
std::map<std::string, FuncFactory, std::less<>> gFunctionRegistry;

// The one predicate called by name: not(x), which HEAD and TAIL read as the characters
// outside a set.
std::span<const BuiltinFunction> PredicateFunctions() noexcept {
    // The table is static because the answered span only points at it and must stay valid after
    // the return.
    static constexpr BuiltinFunction kTable[] = {
        {"not", 1, 1, &MakeFunctionNode<ENode_Pred_Not>},
    };
    return kTable;
}

using FamilyTable = std::span<const BuiltinFunction> (*)() noexcept;

// The order matters when two families share a name: the earlier family registers first and keeps
// it.
constexpr std::array kFamilies = {
    FamilyTable{&ArithmeticFunctions},    FamilyTable{&MathFunctions},          FamilyTable{&BitFunctions},
    FamilyTable{&StringMeasureFunctions}, FamilyTable{&SlicingFunctions},       FamilyTable{&CaseTrimFunctions},
    FamilyTable{&JoiningFunctions},       FamilyTable{&CipherVersionFunctions}, FamilyTable{&ConditionalFunctions},
    FamilyTable{&DateTimeFunctions},      FamilyTable{&LinkFunctions},          FamilyTable{&PredicateFunctions},
};

// Registered names are ASCII, so folding the ASCII letters finds every one of them; any other
// byte is kept and can match none.
std::string LowerAscii(std::string_view name) {
    std::string lower(name);
    // The range test touches A to Z alone and does not depend on the process locale, so the bytes
    // of a multi-byte UTF-8 character pass unchanged.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

bool RegisterFunction(std::string_view name, FuncFactory factory) {
    // On a name already present, emplace leaves the stored factory alone and its second member is
    // false.
    return gFunctionRegistry.emplace(std::string(name), factory).second;
}

void RegisterBuiltinFunctions() {
    for (FamilyTable family : kFamilies)
        for (const BuiltinFunction& function : family()) RegisterFunction(function.name, function.make);
}

// From here on MakeFuncByName throws for every name until the built-ins are registered again.
void UnregisterBuiltinFunctions() noexcept { gFunctionRegistry.clear(); }

size_t get_RegisteredFunctionCount() noexcept { return gFunctionRegistry.size(); }

smart_ptr<ENode_Func> MakeFuncByName(const char* name, smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments) {
    // A null name is treated as an empty one, since a string_view must not be built from a null
    // pointer.
    const std::string_view written = name != nullptr ? std::string_view(name) : std::string_view();
    // The folded copy serves the lookup only: "NOT" finds "not", while the errors below still
    // quote "NOT".
    const auto entry = gFunctionRegistry.find(LowerAscii(written));
    if (entry == gFunctionRegistry.end())
        throw xMethodError(err::kUnknownFunction, StringFromUTF8(std::string(written)), String(), String());
    smart_ptr<ENode_Func> node = entry->second();
    // The count is checked while `arguments` still holds the array, before the next line moves it
    // into the node; null counts as 0 arguments.
    node->CheckCount(arguments ? arguments->get_Count() : 0, std::string(written).c_str());
    node->put_Arguments(std::move(arguments));
    return node;
}

}  // namespace kor
