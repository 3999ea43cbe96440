/*
 * Checks how function names are turned into expression nodes: lookup in any letter case, limits on
 * the number of arguments, and what registering twice or emptying the registry does. The registry
 * is shared by the whole program, so the fixture fills it before each test and empties it
 * afterwards. Most checks stop at building the node, for which plain constants serve as arguments;
 * a few go on to evaluate it.
 */
#include "expressions/registry/function_registry.h"

#include <typeinfo>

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
#include "expressions/support/expression_doubles.h"
#include "frame/error_codes.h"
#include "search/predicates/logical_predicates.h"

namespace kor::test {
namespace {

// Emptying after each test keeps one test's registrations from reaching the next, and lets a test
// empty the registry itself, as TearDown may then run on an empty one.
class FunctionRegistry : public ::testing::Test {
protected:
    void SetUp() override { RegisterBuiltinFunctions(); }
    void TearDown() override { UnregisterBuiltinFunctions(); }
};

// Gives `count` separate nodes, because the tests of argument limits care about the number of
// arguments and not their values.
smart_ptr<ArrayOfSmartPtrs<I_ENode>> Ones(u32 count) {
    smart_ptr<ArrayOfSmartPtrs<I_ENode>> list = Args({});
    for (u32 i = 0; i < count; ++i) list->AddItem(Int(1));
    return list;
}

std::string Upper(std::string text) {
    // The cast matters: toupper is undefined for a negative value other than EOF, which a plain
    // char above 127 may be.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A function added to or taken from the built-ins changes this total, which
// KeepsTheFirstRegistrationOfAName repeats.
TEST_F(FunctionRegistry, HoldsEveryBuiltInName) { EXPECT_EQ(get_RegisteredFunctionCount(), 103u); }

TEST_F(FunctionRegistry, MakesTheNodeOfEachNameInAnyLetterCase) {
    for (auto family : {ArithmeticFunctions(), MathFunctions(), BitFunctions(), StringMeasureFunctions(),
                        SlicingFunctions(), CaseTrimFunctions(), JoiningFunctions(), CipherVersionFunctions(),
                        ConditionalFunctions(), DateTimeFunctions(), LinkFunctions()}) {
        for (const BuiltinFunction& entry : family) {
            SCOPED_TRACE(entry.name);
            // Calling the table's maker directly gives a reference object, so the lookup is
            // compared with the table and not with itself.
            const smart_ptr<ENode_Func> expected = entry.make();
            for (const std::string& spelling : {std::string(entry.name), Upper(entry.name)}) {
                // The smallest permitted number of arguments gets every entry past the count
                // check.
                const smart_ptr<ENode_Func> node = MakeFuncByName(spelling.c_str(), Ones(entry.minimum));
                // Stops the test here on null, since the next line dereferences the node to learn
                // its dynamic type.
                ASSERT_TRUE(node);
                EXPECT_EQ(typeid(*node), typeid(*expected));
                EXPECT_EQ(node->get_ArgumentCount(), entry.minimum);
            }
        }
    }
    // Two spellings of one function share the node's own name, whatever the caller wrote.
    EXPECT_EQ(MakeFuncByName("PoWeR", Ones(2))->get_Name(), MakeFuncByName("pow", Ones(2))->get_Name());
}

// At one decimal -1.57 rounds to -1.6 but is cut to -1.5. The negative number also tells cutting
// toward zero from rounding down, which would give -1.6.
TEST_F(FunctionRegistry, TruncAndTruncateCutWhereRoundRounds) {
    const auto call = [](const char* name) {
        const smart_ptr<ENode_Func> node = MakeFuncByName(name, Args({Dbl(-1.57), Int(1)}));
        // Constants name no table or field, so these nodes are prepared without an environment.
        node->Prepare(nullptr);
        return node->get_Double(0);
    };
    EXPECT_DOUBLE_EQ(call("round"), -1.6);
    EXPECT_DOUBLE_EQ(call("trunc"), -1.5);
    EXPECT_DOUBLE_EQ(call("TRUNCATE"), -1.5);
}

// A trailing blank or a mere prefix of a known name doesn't match, and neither does an empty name.
// The count is checked after the name is found, so a known name fails with its own error code.
TEST_F(FunctionRegistry, RefusesUnknownNamesAsWrittenAndWrongCounts) {
    struct Case {
        const char* name;
        u32 count;
        u32 code;
    } const cases[] = {
        {"NoSuchFunc", 1, err::kUnknownFunction}, {"", 0, err::kUnknownFunction},
        {"abs ", 1, err::kUnknownFunction},       {"ab", 1, err::kUnknownFunction},
        {"mod", 1, err::kTooFewArguments},        {"abs", 2, err::kTooManyArguments},
        {"locate", 4, err::kTooManyArguments},    {"concat", 0, err::kTooFewArguments},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xException e = CaughtFrom([&] { MakeFuncByName(c.name, Ones(c.count)); });
        EXPECT_EQ(e.get_ErrorCode(), c.code);
        if (c.code == err::kUnknownFunction) {
            // The message carries the caller's spelling, so NoSuchFunc must come back with its
            // capitals.
            EXPECT_EQ(TextArg(e, 1), c.name);
        }
    }
    // mod refuses one argument above but takes seven, so its upper limit is not two.
    EXPECT_EQ(MakeFuncByName("MOD", Ones(7))->get_ArgumentCount(), 7u);
    EXPECT_EQ(MakeFuncByName("Reverse", Ones(1))->get_ArgumentCount(), 1u);
}

TEST_F(FunctionRegistry, MakesNotAsTheNegationPredicate) {
    for (const char* name : {"not", "Not"}) {
        SCOPED_TRACE(name);
        const smart_ptr<ENode_Func> node = MakeFuncByName(name, Ones(1));
        auto* negation = dynamic_cast<ENode_Pred_Not*>(node.get());
        // The checks below go through this pointer, so a node of another class must end the test.
        ASSERT_NE(negation, nullptr);
        EXPECT_EQ(negation->get_ArgumentCount(), 1u);
        // The argument is the constant 1, so its negation is 0, a value and not NULL.
        EXPECT_EQ(negation->get_Long(0), 0);
        EXPECT_FALSE(negation->IsNull());
    }
    EXPECT_EQ(CaughtFrom([&] { MakeFuncByName("not", Ones(2)); }).get_ErrorCode(), err::kTooManyArguments);
}

TEST_F(FunctionRegistry, KeepsTheFirstRegistrationOfAName) {
    // Offers the maker of another table entry under a taken name. The refusal is reported as
    // false, not thrown, and the last check shows that abs still makes the class of entry 0. The
    // order of MathFunctions() matters here: entry 0 has to be abs.
    EXPECT_FALSE(RegisterFunction("abs", MathFunctions()[1].make));
    // A second full registration meets only names already taken, so the total stays the same.
    RegisterBuiltinFunctions();
    EXPECT_EQ(get_RegisteredFunctionCount(), 103u);
    const smart_ptr<ENode_Func> abs = MakeFuncByName("abs", Ones(1));
    EXPECT_EQ(typeid(*abs), typeid(*MathFunctions()[0].make()));
}

TEST_F(FunctionRegistry, KnowsNoNameOnceEmptied) {
    UnregisterBuiltinFunctions();
    // Lookup in an empty registry must end in the ordinary unknown-name error, even for a
    // built-in.
    EXPECT_EQ(get_RegisteredFunctionCount(), 0u);
    EXPECT_EQ(CaughtFrom([] { MakeFuncByName("abs", Ones(1)); }).get_ErrorCode(), err::kUnknownFunction);
}

}  // namespace
}  // namespace kor::test
