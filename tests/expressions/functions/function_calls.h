#pragma once

// Calls of built-in functions by their SQL names, as the function-name registry makes them.

#include <cmath>
#include <span>
#include <string_view>

#include "expressions/functions/function_table.h"
#include "expressions/support/expression_doubles.h"
#include "frame/error_codes.h"

namespace kor::test {

inline const BuiltinFunction* FindFunction(std::span<const BuiltinFunction> table, std::string_view name) {
    for (const BuiltinFunction& entry : table)
        if (name == entry.name) return &entry;
    return nullptr;
}

// The prepared node of `name`(arguments); fails the test when the table has no such name.
inline smart_ptr<ENode_Func> Call(std::span<const BuiltinFunction> table, std::string_view name,
                                  std::initializer_list<smart_ptr<I_ENode>> arguments) {
    const BuiltinFunction* entry = FindFunction(table, name);
    if (entry == nullptr) {
        ADD_FAILURE() << "no function " << name;
        return nullptr;
    }
    smart_ptr<ENode_Func> node = entry->make();
    node->put_Arguments(Args(arguments));
    node->Prepare(nullptr);
    return node;
}

// Every made function takes the argument counts its table entry gives, and a list outside
// them is refused with the function's name and the bound it passed.
inline void ExpectTableMatchesNodes(std::span<const BuiltinFunction> table) {
    for (const BuiltinFunction& entry : table) {
        SCOPED_TRACE(entry.name);
        const smart_ptr<ENode_Func> node = entry.make();
        EXPECT_EQ(node->get_MinCount(), entry.minimum);
        EXPECT_EQ(node->get_MaxCount(), entry.maximum);
        ASSERT_NE(node->get_Name(), nullptr);
        if (entry.minimum > 0) {
            const xException few = CaughtFrom([&] { node->put_Arguments(Args({})); });
            EXPECT_EQ(few.get_ErrorCode(), err::kTooFewArguments);
            EXPECT_EQ(TextArg(few, 1), node->get_Name());
            EXPECT_EQ(TextArg(few, 2), std::to_string(entry.minimum));
        }
        if (entry.maximum < ENode_Func::kAnyCount) {
            smart_ptr<ArrayOfSmartPtrs<I_ENode>> many = Args({});
            for (u32 i = 0; i <= entry.maximum; ++i) many->AddItem(Int(1));
            const xException over = CaughtFrom([&] { node->put_Arguments(many); });
            EXPECT_EQ(over.get_ErrorCode(), err::kTooManyArguments);
            EXPECT_EQ(TextArg(over, 2), std::to_string(entry.maximum));
        }
    }
}

}  // namespace kor::test
