/*
 * Checks the SQL math functions by their answers, their nulls and the width of their integer
 * results. Nodes are made by name from the function table and prepared without an environment,
 * except unary minus, which is built directly. Integer arguments are computed as integers where a
 * double would lose digits, while a result outside the function's domain becomes NULL. A getter is
 * called before IsNull, since the read sets the flag.
 */
#include "expressions/functions/math/math_functions.h"

#include <cmath>
#include <limits>
#include <optional>

#include "expressions/functions/function_calls.h"

namespace kor::test {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr i32 kMin32 = std::numeric_limits<i32>::min();
constexpr i32 kMax32 = std::numeric_limits<i32>::max();

// Going through the table by name also covers second names for one function, such as pow and power
// or ceil and ceiling.
smart_ptr<ENode_Func> Math(std::string_view name, std::initializer_list<smart_ptr<I_ENode>> arguments) {
    return Call(MathFunctions(), name, arguments);
}

// The nodes are made and prepared while the table is built; call serves only as the label of a
// failure.
struct Case {
    const char* call;
    smart_ptr<ENode_Func> node;
    std::optional<double> value;  // none for NULL
};

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Adding 0.5 and taking the floor
// would fail for 0.49999999999999994, because that sum rounds to 1.0 in a double. The number of
// digits must not be cut to 32 bits: 2^32 + 1 would become 1 and change 1.55, and -(2^32) + 1
// would also become 1 where the answer is 0.
TEST(MathFunctions, GiveTheirStatedAnswers) {
    // Scaling must not overflow either: 1e300 times 10^20 is infinite, so a value with no digits
    // to drop comes back unchanged. Results that are not a number or not finite, such as pow(-8,
    // 0.5) or pow(0, -1), are NULL. With two arguments log takes the base first: log(2, 8) is 3,
    // and base 1 is NULL because its logarithm, the divisor, is 0.
    const Case cases[] = {
        {"round(1234.5678, 2)", Math("round", {Dbl(1234.5678), Int(2)}), 1234.57},
        {"round(1234.5678, -2)", Math("round", {Dbl(1234.5678), Int(-2)}), 1200.0},
        {"round(1234.5678)", Math("round", {Dbl(1234.5678)}), 1235.0},
        {"round(2.5)", Math("round", {Dbl(2.5)}), 3.0},
        {"round(-2.5)", Math("round", {Dbl(-2.5)}), -3.0},
        {"round(-0.125, 2)", Math("round", {Dbl(-0.125), Int(2)}), -0.13},
        {"round(-1250, -2)", Math("round", {Int(-1250), Int(-2)}), -1300.0},
        {"round(0.49999999999999994)", Math("round", {Dbl(0.49999999999999994)}), 0.0},
        {"round(1.55, 2^32 + 1)", Math("round", {Dbl(1.55), Int(4294967297LL)}), 1.55},
        {"round(1.55, -(2^32) + 1)", Math("round", {Dbl(1.55), Int(-4294967295LL)}), 0.0},
        {"round(1.25, 40)", Math("round", {Dbl(1.25), Int(40)}), 1.25},
        {"round(1.25, 400)", Math("round", {Dbl(1.25), Int(400)}), 1.25},
        {"round(1e300, 20)", Math("round", {Dbl(1e300), Int(20)}), 1e300},
        {"round(1234, -400)", Math("round", {Int(1234), Int(-400)}), 0.0},
        {"round(5, min32)", Math("round", {Int(5), Int(kMin32)}), 0.0},
        {"round(1.5, 2^32 + 1)", Math("round", {Dbl(1.5), Int(4294967297LL)}), 1.5},
        {"trunc(1234.5678, 2)", Math("trunc", {Dbl(1234.5678), Int(2)}), 1234.56},
        {"trunc(-1.57, 1)", Math("trunc", {Dbl(-1.57), Int(1)}), -1.5},
        {"trunc(-1.5)", Math("trunc", {Dbl(-1.5)}), -1.0},
        {"truncate(1290, -2)", Math("truncate", {Int(1290), Int(-2)}), 1200.0},
        {"truncate(-1290, -2)", Math("truncate", {Int(-1290), Int(-2)}), -1200.0},
        {"pow(-8, 0.5)", Math("pow", {Int(-8), Dbl(0.5)}), std::nullopt},
        {"pow(-8, 1.0 / 3)", Math("pow", {Int(-8), Dbl(1.0 / 3)}), std::nullopt},
        {"pow(-2, 3)", Math("pow", {Int(-2), Int(3)}), -8.0},
        {"pow(-2, -2)", Math("pow", {Int(-2), Int(-2)}), 0.25},
        {"cos(inf)", Math("cos", {Dbl(std::numeric_limits<double>::infinity())}), std::nullopt},
        {"sin(-inf)", Math("sin", {Dbl(-std::numeric_limits<double>::infinity())}), std::nullopt},
        {"tan(inf)", Math("tan", {Dbl(std::numeric_limits<double>::infinity())}), std::nullopt},
        {"sqrt(-1)", Math("sqrt", {Int(-1)}), std::nullopt},
        {"sqrt(0)", Math("sqrt", {Int(0)}), 0.0},
        {"sqrt(2.25)", Math("sqrt", {Dbl(2.25)}), 1.5},
        {"ln(0)", Math("ln", {Int(0)}), std::nullopt},
        {"ln(1)", Math("ln", {Int(1)}), 0.0},
        {"log10(-3)", Math("log10", {Int(-3)}), std::nullopt},
        {"log10(1000)", Math("log10", {Int(1000)}), 3.0},
        {"log2(0)", Math("log2", {Int(0)}), std::nullopt},
        {"log2(8)", Math("log2", {Int(8)}), 3.0},
        {"asin(1.5)", Math("asin", {Dbl(1.5)}), std::nullopt},
        {"asin(1)", Math("asin", {Int(1)}), kPi / 2},
        {"acos(-1.01)", Math("acos", {Dbl(-1.01)}), std::nullopt},
        {"acos(-1)", Math("acos", {Int(-1)}), kPi},
        {"atan(1)", Math("atan", {Int(1)}), kPi / 4},
        {"pow(0, 2)", Math("pow", {Int(0), Int(2)}), 0.0},
        {"pow(0, 0)", Math("pow", {Int(0), Int(0)}), 1.0},
        {"pow(0, -1)", Math("pow", {Int(0), Int(-1)}), std::nullopt},
        {"pow(2, -1)", Math("pow", {Int(2), Int(-1)}), 0.5},
        {"power(2, 10)", Math("power", {Int(2), Int(10)}), 1024.0},
        {"pow(2, NULL)", Math("pow", {Int(2), Null()}), std::nullopt},
        {"log(8)", Math("log", {Int(8)}), std::log(8.0)},
        {"log(2, 8)", Math("log", {Int(2), Int(8)}), 3.0},
        {"log(0, 8)", Math("log", {Int(0), Int(8)}), std::nullopt},
        {"log(2, -8)", Math("log", {Int(2), Int(-8)}), std::nullopt},
        {"log(1, 8)", Math("log", {Int(1), Int(8)}), std::nullopt},
        {"log(5, 1)", Math("log", {Int(5), Int(1)}), 0.0},
        {"radians(180)", Math("radians", {Int(180)}), kPi},
        {"exp(0)", Math("exp", {Int(0)}), 1.0},
        {"ceil(1.2)", Math("ceil", {Dbl(1.2)}), 2.0},
        {"ceiling(-1.2)", Math("ceiling", {Dbl(-1.2)}), -1.0},
        {"floor(-1.2)", Math("floor", {Dbl(-1.2)}), -2.0},
        {"sin(0)", Math("sin", {Int(0)}), 0.0},
        {"cos(0)", Math("cos", {Int(0)}), 1.0},
        {"tan(0)", Math("tan", {Int(0)}), 0.0},
        {"sinh(0)", Math("sinh", {Int(0)}), 0.0},
        {"cosh(0)", Math("cosh", {Int(0)}), 1.0},
        {"tanh(0)", Math("tanh", {Int(0)}), 0.0},
        {"sign(0)", Math("sign", {Int(0)}), 0.0},
        {"sign(-0.0)", Math("sign", {Dbl(-0.0)}), 0.0},
        {"sign(-7)", Math("sign", {Int(-7)}), -1.0},
        {"sign(-0.5)", Math("sign", {Dbl(-0.5)}), -1.0},
        {"sign(0.5)", Math("sign", {Dbl(0.5)}), 1.0},
        {"sign('-3')", Math("sign", {Str("-3")}), -1.0},
        {"square(3)", Math("square", {Int(3)}), 9.0},
        {"square(-1.5)", Math("square", {Dbl(-1.5)}), 2.25},
        {"abs(-3)", Math("abs", {Int(-3)}), 3.0},
        {"abs(-2.5)", Math("abs", {Dbl(-2.5)}), 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const double value = c.node->get_Double(0);
        EXPECT_EQ(c.node->IsNull(), !c.value.has_value());
        if (c.value) {
            // The tolerance is relative above 1 and absolute below it: 1234.57 may be off by about
            // 1.2e-9, 0.25 by 1e-12.
            EXPECT_NEAR(value, *c.value, 1e-12 * std::max(1.0, std::fabs(*c.value)));
        } else {
            // A reader that does not ask IsNull must see 0.0 rather than a NaN or an infinity.
            EXPECT_EQ(value, 0.0);
            EXPECT_EQ(TextOf(*c.node), "<none>");
        }
    }
}

TEST(MathFunctions, AreNullWithValueZeroForANullArgument) {
    for (const BuiltinFunction& entry : MathFunctions()) {
        SCOPED_TRACE(entry.name);
        smart_ptr<ENode_Func> node = entry.make();
        smart_ptr<ArrayOfSmartPtrs<I_ENode>> arguments = Args({});
        // The first argument is null and the others are 2, up to the minimum count. The test thus
        // relies on each entry needing at least one argument, as otherwise no null would be
        // passed.
        for (u32 i = 0; i < entry.minimum; ++i) arguments->AddItem(i == 0 ? Null() : Int(2));
        node->put_Arguments(arguments);
        node->Prepare(nullptr);
        // Each getter is followed by its own IsNull, because each read sets the flag anew.
        EXPECT_EQ(node->get_Long(0), 0);
        EXPECT_TRUE(node->IsNull());
        EXPECT_EQ(node->get_LLong(0), 0);
        EXPECT_TRUE(node->IsNull());
        EXPECT_EQ(node->get_Double(0), 0.0);
        EXPECT_TRUE(node->IsNull());
        EXPECT_EQ(TextOf(*node), "<none>");
    }
    ExpectTableMatchesNodes(MathFunctions());
}

// An integer is rounded as an integer: nothing of it is lost to a double beyond 2^53, and a
// result beyond 64 bits is refused.
TEST(MathFunctions, RoundIntegersExactly) {
    constexpr i64 kMax64 = std::numeric_limits<i64>::max();
    constexpr i64 kMin64 = std::numeric_limits<i64>::min();
    struct WholeCase {
        const char* call;
        smart_ptr<ENode_Func> node;
        i64 value;
    };
    // A double cannot hold 9007199254740993 and would give back ...992. At -1 digits,
    // 9007199254740995 rounds up to ...1000 and truncates to ...0990. At -19 digits the unit is
    // 10^19, which is itself beyond a signed 64-bit integer: 4999999999999999999 lies just under
    // half of it and gives 0.
    const WholeCase cases[] = {
        {"round(2^53 + 1)", Math("round", {Int(9007199254740993LL)}), 9007199254740993LL},
        {"round(2^53 + 1, 2)", Math("round", {Int(9007199254740993LL), Int(2)}), 9007199254740993LL},
        {"round(2^53 + 5, -1)", Math("round", {Int(9007199254740995LL), Int(-1)}), 9007199254741000LL},
        {"trunc(2^53 + 5, -1)", Math("trunc", {Int(9007199254740995LL), Int(-1)}), 9007199254740990LL},
        {"round(-15, -1)", Math("round", {Int(-15), Int(-1)}), -20},
        {"round(-14, -1)", Math("round", {Int(-14), Int(-1)}), -10},
        {"trunc(-15, -1)", Math("trunc", {Int(-15), Int(-1)}), -10},
        {"round(min64, -18)", Math("round", {Int(kMin64), Int(-18)}), -9000000000000000000LL},
        {"round(4999999999999999999, -19)", Math("round", {Int(4999999999999999999LL), Int(-19)}), 0},
        {"trunc(max64, -19)", Math("trunc", {Int(kMax64), Int(-19)}), 0},
        {"round(max64, -20)", Math("round", {Int(kMax64), Int(-20)}), 0},
    };
    for (const WholeCase& c : cases) {
        EXPECT_EQ(c.node->get_LLong(0), c.value) << c.call;
        // The text is compared as well, so it cannot take a detour through a double and lose the
        // last digits.
        EXPECT_EQ(TextOf(*c.node), std::to_string(c.value)) << c.call;
    }
    // The largest value ends in 807 and would round up to 810, which does not fit. At -19 digits
    // both ends of the range are past half the unit and would become 10^19 or its negative.
    EXPECT_THROW(Math("round", {Int(kMax64), Int(-1)})->get_LLong(0), xValueError);
    EXPECT_THROW(Math("round", {Int(kMax64), Int(-19)})->get_LLong(0), xValueError);
    EXPECT_THROW(Math("round", {Int(kMin64), Int(-19)})->get_LLong(0), xValueError);
}

TEST(MathFunctions, ComputeIntegersAtTheirWidthAndCutDoublesOnlyInTheResult) {
    const smart_ptr<ENode_Func> absMin = Math("abs", {Int(kMin32)});
    // The absolute value is 2147483648; the 32-bit getter keeps its low 32 bits, which read as the
    // smallest 32-bit integer again.
    EXPECT_EQ(absMin->get_Long(0), kMin32);
    EXPECT_EQ(absMin->get_LLong(0), 2147483648LL);
    // 64 bits cannot hold the absolute value of the smallest 64-bit integer: refused, not wrapped.
    const smart_ptr<ENode_Func> absMin64 = Math("abs", {Int(std::numeric_limits<i64>::min())});
    EXPECT_THROW(absMin64->get_LLong(0), xValueError);
    // 2^32 squared is 2^64, whose low 64 bits are 0; the getter throws instead of returning that.
    EXPECT_THROW(Math("square", {Int(4294967296LL)})->get_LLong(0), xValueError);

    const smart_ptr<ENode_Func> square = Math("square", {Int(65536)});
    // 65536 squared is 2^32, so the low 32 bits are 0 while the wider getters hold the full value.
    EXPECT_EQ(square->get_Long(0), 0);
    EXPECT_EQ(square->get_LLong(0), 4294967296LL);
    EXPECT_EQ(square->get_Double(0), 4294967296.0);
    const smart_ptr<ENode_Func> three = Math("square", {Int(3)});
    EXPECT_EQ(three->get_Long(0), 9);
    EXPECT_EQ(three->get_LLong(0), 9);
    EXPECT_EQ(TextOf(*three), "9");
    // 1.5 squared is 2.25 and is cut to 2. Cutting the argument first would give 1.
    EXPECT_EQ(Math("square", {Dbl(1.5)})->get_Long(0), 2);

    // The sign is taken from the double; -0.5 cut to an integer first would be 0 and lose its
    // sign.
    EXPECT_EQ(Math("sign", {Dbl(-0.5)})->get_Long(0), -1);
    EXPECT_EQ(Math("sign", {Dbl(-0.5)})->get_LLong(0), -1);
    EXPECT_EQ(TextOf(*Math("sign", {Int(-7)})), "-1");

    EXPECT_EQ(Math("round", {Dbl(2.5)})->get_Long(0), 3);
    // Unlike integer results, which wrap at 32 bits, a double too large for the integer asked for
    // stops at its largest value: 1e150 here, and the infinity of exp(1000) below.
    EXPECT_EQ(Math("sqrt", {Dbl(1e300)})->get_Long(0), kMax32);
    EXPECT_EQ(Math("exp", {Int(1000)})->get_LLong(0), std::numeric_limits<i64>::max());
    // The double outside a function's range is what the run-time library gives.
    EXPECT_TRUE(std::isinf(Math("exp", {Int(1000)})->get_Double(0)));
    // This power is NULL, and a null reads as 0 through the integer getters too.
    EXPECT_EQ(Math("pow", {Int(-8), Dbl(1.0 / 3)})->get_LLong(0), 0);
}

TEST(MathFunctions, UnaryMinusNegatesAtEachWidth) {
    struct NegCase {
        smart_ptr<I_ENode> argument;
        i32 asLong;
        i64 asLLong;
        double asDouble;
    };
    // An integer argument wraps at 32 bits, as its row for kMin32 shows, but a double one is
    // negated first and then cut toward zero or held at the limit: 2.5 gives -2, and -1e300 gives
    // the largest integer.
    const NegCase cases[] = {
        {Int(5), -5, -5, -5.0},
        {Int(kMin32), kMin32, 2147483648LL, 2147483648.0},
        {Dbl(2.5), -2, -2, -2.5},
        {Dbl(-1e300), kMax32, std::numeric_limits<i64>::max(), 1e300},
    };
    for (const NegCase& c : cases) {
        const smart_ptr<I_ENode> neg(new ENode_Func_Neg(c.argument));
        EXPECT_EQ(neg->get_Long(0), c.asLong);
        EXPECT_EQ(neg->get_LLong(0), c.asLLong);
        EXPECT_EQ(neg->get_Double(0), c.asDouble);
        EXPECT_FALSE(neg->IsNull());
    }
    // The negation of the smallest 64-bit integer is refused by the integer getters; the double
    // getter computes in double.
    const smart_ptr<I_ENode> negMin(new ENode_Func_Neg(Int(std::numeric_limits<i64>::min())));
    EXPECT_THROW(negMin->get_LLong(0), xValueError);
    // The 32-bit getter throws as well, since the negation is done at 64 bits before the result is
    // narrowed.
    EXPECT_THROW(negMin->get_Long(0), xValueError);
    EXPECT_EQ(negMin->get_Double(0), 9223372036854775808.0);
    // Plain negation of 0.0 gives -0.0, which compares equal to 0.0. Only signbit and the text can
    // tell them apart, hence both checks.
    for (double zero : {0.0, -0.0}) {
        const smart_ptr<I_ENode> neg(new ENode_Func_Neg(Dbl(zero)));
        EXPECT_FALSE(std::signbit(neg->get_Double(0)));
        EXPECT_EQ(TextOf(*neg), "0");
    }
    const smart_ptr<I_ENode> ofNull(new ENode_Func_Neg(Null()));
    EXPECT_EQ(ofNull->get_Double(0), 0.0);
    EXPECT_TRUE(ofNull->IsNull());
    EXPECT_EQ(TextOf(*ofNull), "<none>");
    EXPECT_EQ(TextOf(*smart_ptr<I_ENode>(new ENode_Func_Neg(Int(5)))), "-5");
}

TEST(PowersOfTen, AreSuccessiveProductsOfTen) {
    EXPECT_EQ(gPowersOfTen[0], 1.0);
    // 1e22 is the largest power of ten that a double holds exactly.
    EXPECT_EQ(gPowersOfTen[22], 1e22);
    // Compared without tolerance: later entries carry the rounding of repeated multiplication, so
    // a table written from decimal literals could differ in the last bit.
    for (u32 k = 1; k < kPowersOfTenCount; ++k) EXPECT_EQ(gPowersOfTen[k], gPowersOfTen[k - 1] * 10.0);
}

}  // namespace
}  // namespace kor::test
