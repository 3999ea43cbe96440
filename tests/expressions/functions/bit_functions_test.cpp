/*
 * Checks the bit functions and the two shift operators, first by value and then with NULL
 * operands. Nodes come from the function table by name or straight from a constructor, and one
 * loop reads those of the value table through the 32-bit, 64-bit, double and text getters. IsNull
 * is asked only after a getter has run on the node.
 */
#include "expressions/functions/bits/bit_functions.h"

#include <limits>

#include "expressions/functions/function_calls.h"

namespace kor::test {
namespace {

constexpr i32 kMin32 = std::numeric_limits<i32>::min();
constexpr i64 kMin64 = std::numeric_limits<i64>::min();

smart_ptr<I_ENode> Bits(std::string_view name, std::initializer_list<smart_ptr<I_ENode>> arguments) {
    return Call(BitFunctions(), name, arguments);
}

// Builds the shift directly, not by name, so it has to call Prepare itself.
template <class Shift>
smart_ptr<I_ENode> Shifted(i64 value, i64 count) {
    smart_ptr<I_ENode> node(new Shift(Int(value), Int(count)));
    node->Prepare(nullptr);
    return node;
}

// Both widths are stated because the 32-bit result is not always the 64-bit one cut short:
// bit_count(-1) is 32 in one and 64 in the other.
struct Case {
    const char* call;
    smart_ptr<I_ENode> node;
    i32 asLong;
    i64 asLLong;
};

TEST(BitFunctions, GiveTheirValueAtEachWidth) {
    using L = ENode_Func_ShiftLeft;
    using R = ENode_Func_ShiftRight;
    // A negative count shifts the other way: 8 << -2 is 8 >> 2 = 2. A count past the width does
    // not wrap: 1 << 256 is 0, and -1 >> 100 stays -1. min32 is sign-extended at 64 bits, so its
    // 33 ones are bit 31 and the 32 above it.
    const Case cases[] = {
        {"bit_and(12, 10)", Bits("bit_and", {Int(12), Int(10)}), 8, 8},
        {"bit_or(12, 10)", Bits("bit_or", {Int(12), Int(10)}), 14, 14},
        {"bit_xor(12, 10)", Bits("bit_xor", {Int(12), Int(10)}), 6, 6},
        {"bit_and(2^32 + 3, 2^32 + 1)", Bits("bit_and", {Int(0x100000003LL), Int(0x100000001LL)}), 1, 0x100000001LL},
        {"bit_not(0)", Bits("bit_not", {Int(0)}), -1, -1},
        {"bit_not(min64)", Bits("bit_not", {Int(kMin64)}), -1, std::numeric_limits<i64>::max()},
        {"bit_count(255)", Bits("bit_count", {Int(255)}), 8, 8},
        {"bit_count(-1)", Bits("bit_count", {Int(-1)}), 32, 64},
        {"bit_count(min32)", Bits("bit_count", {Int(kMin32)}), 1, 33},
        {"1 << 4", Shifted<L>(1, 4), 16, 16},
        {"-16 >> 2", Shifted<R>(-16, 2), -4, -4},
        {"5 << 0", Shifted<L>(5, 0), 5, 5},
        {"1 << 31", Shifted<L>(1, 31), kMin32, 2147483648LL},
        {"1 << 32", Shifted<L>(1, 32), 0, 4294967296LL},
        {"1 << -1", Shifted<L>(1, -1), 0, 0},
        {"8 << -2", Shifted<L>(8, -2), 2, 2},
        {"-8 >> -1", Shifted<R>(-8, -1), -16, -16},
        {"-1 << 63", Shifted<L>(-1, 63), 0, kMin64},
        {"1 << 64", Shifted<L>(1, 64), 0, 0},
        {"1 << 256", Shifted<L>(1, 256), 0, 0},
        {"-1 >> 100", Shifted<R>(-1, 100), -1, -1},
        {"8 >> 100", Shifted<R>(8, 100), 0, 0},
        {"min64 >> 63", Shifted<R>(kMin64, 63), -1, -1},
        {"min32 >> 31", Shifted<R>(kMin32, 31), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.node->get_Long(0), c.asLong);
        EXPECT_EQ(c.node->get_LLong(0), c.asLLong);
        EXPECT_FALSE(c.node->IsNull());
        // The double and the text follow the 64-bit value.
        EXPECT_EQ(c.node->get_Double(0), static_cast<double>(c.asLLong));
        EXPECT_EQ(TextOf(*c.node), std::to_string(c.asLLong));
    }
}

TEST(BitFunctions, AreNullWhenAnOperandIsAndStopThere) {
    // The leaf counts its reads, so a count of 0 below shows that the NULL on the left ended the
    // evaluation.
    auto second = Leaf();
    second->number = 3;
    const smart_ptr<I_ENode> both = Bits("bit_and", {Null(), second});
    EXPECT_EQ(both->get_LLong(0), 0);
    EXPECT_TRUE(both->IsNull());
    EXPECT_EQ(second->evaluations, 0);
    const smart_ptr<I_ENode> shift(new ENode_Func_ShiftRight(Int(8), Null()));
    EXPECT_EQ(shift->get_Long(0), 0);
    EXPECT_TRUE(shift->IsNull());
    EXPECT_EQ(TextOf(*shift), "<none>");
    EXPECT_EQ(Bits("bit_count", {Null()})->get_Double(0), 0.0);
    ExpectTableMatchesNodes(BitFunctions());
}

}  // namespace
}  // namespace kor::test
