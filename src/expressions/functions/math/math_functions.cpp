/*
 * Computes the numeric SQL functions that need more than a plain formula, and lists the names of
 * the whole mathematics family for lookup. A getter reads its arguments, tests for NULL after each
 * read, then computes along one of two paths: integer kinds in checked 64-bit arithmetic, doubles
 * in floating point. The getters lean on each other, the 32-bit one mostly narrowing the 64-bit
 * result. Unsigned 64-bit arguments arrive as signed bits, so a negative value is looked at twice
 * before it is believed; that answer is cached per node and dropped by Prepare.
 */
#include "expressions/functions/math/math_functions.h"

#include <algorithm>

#include "expressions/functions/integer_wrap.h"

namespace kor {

namespace math {
// Divides natural logarithms, so 8 gives ln 8 / ln 2 = 3. The divisor is computed once, at the
// first call. Values of 0 and below are kept out by the domain test of the node that uses this
// formula.
double Log2(double x) noexcept {
    static const double kLn2 = std::log(2.0);
    return std::log(x) / kLn2;
}
}  // namespace math

namespace {

constexpr const char* SignedName(ESignedOperation op) noexcept {
    return op == ESignedOperation::kAbs ? "ABS" : "UNARY MINUS";
}

// Whether a kind's values are integers at every width (dates and times are refused before).
bool IsIntegral(ENodeDataType kind) noexcept { return kind != kDataDouble && kind != kDataString; }

}  // namespace

template <ESignedOperation Op>
ENode_Func_Signed<Op>::ENode_Func_Signed() noexcept requires(Op == ESignedOperation::kAbs) {
    put_Name(SignedName(Op));
    put_Limits(1, 1);
}

template <ESignedOperation Op>
ENode_Func_Signed<Op>::ENode_Func_Signed(smart_ptr<I_ENode> argument) requires(Op == ESignedOperation::kNeg)
    : ENode_Func_Num(std::move(argument)) {
    put_Name(SignedName(Op));
    put_Limits(1, 1);
}

// The shared body of both integer getters. A double argument is negated or made absolute first and
// cut afterwards, so abs(-2.7) gives 2.
template <ESignedOperation Op>
template <class Int>
Int ENode_Func_Signed<Op>::Integer(RecID recID) {
    if (get_DataType() == kDataDouble) return TruncateDouble<Int>(get_Double(recID));
    // The 32-bit getter narrows the 64-bit result.
    if constexpr (sizeof(Int) == 4) return static_cast<i32>(Integer<i64>(recID));
    const Int value = ArgLLong(1, recID);
    if (IsNull()) return 0;
    // A value that is not negative reads the same signed or unsigned, so the argument need not be
    // asked about its kind.
    if (Op == ESignedOperation::kAbs && value >= 0) return value;
    const char* name = Op == ESignedOperation::kAbs ? "abs" : "-";
    if (value < 0 && mUnsigned.Holds(Argument(1))) {
        // An unsigned value of 2^63 or more: only the negation of 2^63 itself is an LLONG.
        if (Op == ESignedOperation::kNeg && value == std::numeric_limits<Int>::min()) return value;
        // The cast restores the value the bits stand for: -1 is reported as 18446744073709551615.
        ThrowUnsignedOverflow(static_cast<u64>(value), name);
    }
    // What arrives here is, for abs, a negative signed value, and for the minus, any value but an
    // unsigned one from 2^63 on.
    return CheckedNegate(value, name);
}

template <ESignedOperation Op>
smart_ptr<I_ENode> ENode_Func_Signed<Op>::Prepare(Environment* environment) {
    // The cached answer belongs to one preparation; without this a node prepared again would go on
    // using the old one.
    mUnsigned.Forget();
    return ENode_Func_Num::Prepare(environment);
}

template <ESignedOperation Op>
i32 ENode_Func_Signed<Op>::get_Long(RecID recID) {
    return Integer<i32>(recID);
}

template <ESignedOperation Op>
i64 ENode_Func_Signed<Op>::get_LLong(RecID recID) {
    return Integer<i64>(recID);
}

template <ESignedOperation Op>
double ENode_Func_Signed<Op>::get_Double(RecID recID) {
    const double x = ArgDouble(1, recID);
    if (IsNull()) return 0.0;
    if constexpr (Op == ESignedOperation::kAbs) {
        return std::fabs(x);
    } else {
        // Both zeros compare equal to 0.0, so this catches either; a bare -x would turn 0.0 into
        // -0.0.
        return x == 0.0 ? 0.0 : -x;
    }
}

// The member templates are defined in this source file and the header declares these
// instantiations extern, so other sources link against the two made here. A further operation
// would need its own line in both places.
template class ENode_Func_Signed<ESignedOperation::kAbs>;
template class ENode_Func_Signed<ESignedOperation::kNeg>;

ENode_Func_Sign::ENode_Func_Sign() noexcept {
    put_Name("Sign");
    put_Limits(1, 1);
}

// Serves both getters, since the result fits either width.
i32 ENode_Func_Sign::Sign(RecID recID) {
    if (!IsIntegral(Argument(1).get_DataType())) {
        const double x = ArgDouble(1, recID);
        if (IsNull()) return 0;
        // The difference of two truth values: -0.5 gives 0 - 1 = -1. A NaN fails both comparisons
        // and gives 0.
        return (x > 0.0) - (x < 0.0);
    }
    // Both widths read the whole value: the low word of 2^31 would be negative.
    const i64 x = ArgLLong(1, recID);
    if (IsNull()) return 0;
    if (x < 0 && mUnsigned.Holds(Argument(1))) return 1;
    return (x > 0) - (x < 0);
}

smart_ptr<I_ENode> ENode_Func_Sign::Prepare(Environment* environment) {
    mUnsigned.Forget();
    ENode_Func::Prepare(environment);
    RefuseDateArguments(*this);
    return nullptr;
}

i32 ENode_Func_Sign::get_Long(RecID recID) { return Sign(recID); }
i64 ENode_Func_Sign::get_LLong(RecID recID) { return Sign(recID); }

ENode_Func_Square::ENode_Func_Square() noexcept {
    put_Name("Square");
    put_Limits(1, 1);
}

i32 ENode_Func_Square::get_Long(RecID recID) {
    if (get_DataType() == kDataDouble) return TruncateDouble<i32>(get_Double(recID));
    // The square is formed and checked in 64 bits, then narrowed: 65536 squares to 4294967296,
    // whose low 32 bits are 0.
    return static_cast<i32>(get_LLong(recID));
}

// This getter and get_Double call each other, for opposite kinds: a double goes from here to
// there, anything else from there to here. The two kind tests must stay complementary, or the
// calls would never end.
i64 ENode_Func_Square::get_LLong(RecID recID) {
    if (get_DataType() == kDataDouble) return TruncateDouble<i64>(get_Double(recID));
    const i64 x = ArgLLong(1, recID);
    if (IsNull()) return 0;
    // Must come before the product: the bits of 2^64 - 1 read as -1, and -1 times -1 would pass
    // the check as 1.
    if (x < 0 && mUnsigned.Holds(Argument(1))) ThrowUnsignedOverflow(static_cast<u64>(x), "square");
    return CheckedMultiply(x, x);
}

smart_ptr<I_ENode> ENode_Func_Square::Prepare(Environment* environment) {
    mUnsigned.Forget();
    return ENode_Func_Num::Prepare(environment);
}

double ENode_Func_Square::get_Double(RecID recID) {
    // Beyond 2^53 a double holds no longer every integer: the square of one is computed whole.
    if (get_DataType() != kDataDouble) return static_cast<double>(get_LLong(recID));
    const double x = ArgDouble(1, recID);
    return IsNull() ? 0.0 : x * x;
}

// An integer is already whole, so the formula is not applied to it. An unsigned value from 2^63 on
// is refused because it would otherwise leave here as a negative number.
template <FunctionName Name, double (*Formula)(double) noexcept>
i64 ENode_Func_WholePart<Name, Formula>::get_LLong(RecID recID) {
    if (get_DataType() == kDataDouble) return TruncateDouble<i64>(get_Double(recID));
    const i64 x = ArgLLong(1, recID);
    if (IsNull()) return 0;
    if (x < 0 && mUnsigned.Holds(Argument(1))) ThrowUnsignedOverflow(static_cast<u64>(x), Name.value);
    return x;
}

template <FunctionName Name, double (*Formula)(double) noexcept>
double ENode_Func_WholePart<Name, Formula>::get_Double(RecID recID) {
    // Integers take the 64-bit getter, so an unsigned value it refuses is refused at this width
    // too.
    if (get_DataType() != kDataDouble) return static_cast<double>(get_LLong(recID));
    const double x = ArgDouble(1, recID);
    return IsNull() ? 0.0 : Formula(x);
}

template class ENode_Func_WholePart<"Ceil", math::Ceil>;
template class ENode_Func_WholePart<"Floor", math::Floor>;

ENode_Func_Pow::ENode_Func_Pow() noexcept {
    put_Name("Pow");
    put_Limits(2, 2);
}

double ENode_Func_Pow::get_Double(RecID recID) {
    const double base = ArgDouble(1, recID);
    if (IsNull()) return 0.0;
    const double exponent = ArgDouble(2, recID);
    if (IsNull()) return 0.0;
    // Settled before std::pow, which would answer a zero base and a negative exponent with an
    // infinity instead of NULL.
    if (base == 0.0) {
        if (exponent > 0.0) return 0.0;
        if (exponent == 0.0) return 1.0;
        return NullResult<double>();
    }
    // An exponent equal to its own truncation is whole: -2 to the 3 passes and gives -8, while -8
    // to the 0.5 gives NULL where std::pow would give NaN.
    if (base < 0.0 && exponent != std::trunc(exponent)) return NullResult<double>();
    return std::pow(base, exponent);
}

ENode_Func_Log::ENode_Func_Log() noexcept {
    put_Name("LOG");
    put_Limits(1, 2);
}

double ENode_Func_Log::get_Double(RecID recID) {
    const double first = ArgDouble(1, recID);
    if (IsNull()) return 0.0;
    // Tested before the arguments are counted, because the first one must be positive both as the
    // sole argument and as the base.
    if (!math::Positive(first)) return NullResult<double>();
    if (get_ArgumentCount() == 1) return std::log(first);
    const double second = ArgDouble(2, recID);
    if (IsNull()) return 0.0;
    // The first is the base; no power of 1 is anything but 1.
    if (!math::Positive(second) || first == 1.0) return NullResult<double>();
    // With the base first, log(2, 8) is ln 8 / ln 2 = 3. A base of 1 would have made the divisor
    // 0.
    return std::log(second) / std::log(first);
}

// Rounding and truncation share this class and its name; the flag alone tells them apart.
ENode_Func_Round::ENode_Func_Round(ERounding rounding) noexcept : mTruncate(rounding == ERounding::kTruncate) {
    put_Name("Round");
    put_Limits(1, 2);
}

smart_ptr<I_ENode> ENode_Func_Round::Prepare(Environment* environment) {
    mUnsigned.Forget();
    return ENode_Func_Num::Prepare(environment);
}

// The caller must test IsNull() after this call, as the second argument may be NULL. With one
// argument nothing is read here.
i32 ENode_Func_Round::Decimals(RecID recID) {
    if (get_ArgumentCount() < 2) return 0;
    // Beyond a few hundred places either way every double is its own rounding, or 0.
    constexpr i64 kFarDecimals = 1000;
    // Clamped while still 64 bits wide: narrowed first, 2^32 would become 0 places. The bound also
    // lets callers negate the result without overflow.
    return static_cast<i32>(std::clamp<i64>(ArgLLong(2, recID), -kFarDecimals, kFarDecimals));
}

// Splits the value into a quotient and a rest by the unit 10^n. For 1250 and -2 decimals the unit
// is 100, the quotient 12 and the rest 50, so rounding gives 1300 and truncation 1200.
i64 ENode_Func_Round::RoundWhole(RecID recID) {
    const i64 x = ArgLLong(1, recID);
    if (IsNull()) return 0;
    const i32 decimals = Decimals(recID);
    if (IsNull()) return 0;
    // Stands ahead of the early returns, so such a value is refused whatever the number of
    // decimals.
    if (x < 0 && mUnsigned.Holds(Argument(1))) ThrowUnsignedOverflow(static_cast<u64>(x), "round");
    if (decimals >= 0) return x;
    // 10^19 lies beyond 64 bits: every value rounds to 0 there, or to that unit.
    constexpr i32 kLargestPower = 18;
    const i32 n = -decimals;
    // From 10^20 on, half a unit exceeds every 64-bit value, so the result is 0 for rounding and
    // truncation alike.
    if (n > kLargestPower + 1) return 0;
    i64 unit = 1;
    // Stops at 10^18, the largest power of ten a signed 64-bit integer holds.
    for (i32 i = 0; i < std::min(n, kLargestPower); ++i) unit *= 10;
    i64 quotient = x / unit;
    const i64 rest = x % unit;
    if (n > kLargestPower) {
        // The unit 10^19: only a value of half of it or more rounds away from 0.
        if (mTruncate || (quotient > -5 && quotient < 5)) return 0;
        // The result would be 10^19 in size, so the checked product refuses it here instead of
        // returning.
        return CheckedMultiply<i64>(x < 0 ? -1 : 1, CheckedMultiply<i64>(unit, 10));
    }
    // The rest carries the sign of x, hence the negations. A tie counts as up: -1250 has quotient
    // -12 and rest -50, which moves it to -13.
    if (!mTruncate && (rest < 0 ? -rest : rest) >= unit - (rest < 0 ? -rest : rest)) quotient += x < 0 ? -1 : 1;
    // Rounding up can leave the range: 9223372036854775807 at -1 decimals becomes
    // 922337203685477581 times 10, which is refused.
    return CheckedMultiply(quotient, unit);
}

double ENode_Func_Round::RoundReal(RecID recID) {
    const double x = ArgDouble(1, recID);
    if (IsNull()) return 0.0;
    const i32 decimals = Decimals(recID);
    if (IsNull()) return 0.0;
    const u32 n = decimals < 0 ? 0u - static_cast<u32>(decimals) : static_cast<u32>(decimals);
    // The table covers 10^0 to 10^31; std::pow serves larger powers and gives infinity from 10^309
    // on.
    const double scale = n < kPowersOfTenCount ? gPowersOfTen[n] : std::pow(10.0, static_cast<double>(n));
    // std::round moves halves away from zero, the same rule RoundWhole applies to integers.
    const auto cut = [this](double v) { return mTruncate ? std::trunc(v) : std::round(v); };
    if (decimals >= 0) {
        const double scaled = x * scale;
        // More decimals than the double holds: nothing to round.
        if (!std::isfinite(scaled)) return x;
        // With one decimal, 2.75 scales to 27.5 and gives 2.8 rounded, 2.7 truncated.
        return cut(scaled) / scale;
    }
    // Rounded to a unit above every finite double.
    if (std::isinf(scale)) return std::isfinite(x) ? 0.0 : x;
    return cut(x / scale) * scale;
}

// A double is cut to 64 bits first as well, and the low 32 bits of that are kept.
i32 ENode_Func_Round::get_Long(RecID recID) { return static_cast<i32>(get_LLong(recID)); }

i64 ENode_Func_Round::get_LLong(RecID recID) {
    if (!IsIntegral(get_DataType())) return TruncateDouble<i64>(RoundReal(recID));
    return RoundWhole(recID);
}

double ENode_Func_Round::get_Double(RecID recID) {
    if (!IsIntegral(get_DataType())) return RoundReal(recID);
    // Rounded as an integer before the conversion, so refusals are the same as in the 64-bit
    // getter.
    const i64 whole = RoundWhole(recID);
    return static_cast<double>(whole);
}

std::span<const BuiltinFunction> MathFunctions() noexcept {
    // Static storage keeps the returned span valid after the call. The counts repeat the limits
    // set in the node constructors, so change both together; synonyms such as pow and power share
    // one node class.
    static constexpr BuiltinFunction kTable[] = {
        {"abs", 1, 1, &MakeFunctionNode<ENode_Func_Abs>},
        {"sign", 1, 1, &MakeFunctionNode<ENode_Func_Sign>},
        {"pow", 2, 2, &MakeFunctionNode<ENode_Func_Pow>},
        {"power", 2, 2, &MakeFunctionNode<ENode_Func_Pow>},
        {"square", 1, 1, &MakeFunctionNode<ENode_Func_Square>},
        {"sqrt", 1, 1, &MakeFunctionNode<ENode_Func_Sqrt>},
        {"ceil", 1, 1, &MakeFunctionNode<ENode_Func_Ceil>},
        {"ceiling", 1, 1, &MakeFunctionNode<ENode_Func_Ceil>},
        {"floor", 1, 1, &MakeFunctionNode<ENode_Func_Floor>},
        {"round", 1, 2, &MakeFunctionNode<ENode_Func_Round, ERounding::kRound>},
        {"trunc", 1, 2, &MakeFunctionNode<ENode_Func_Round, ERounding::kTruncate>},
        {"truncate", 1, 2, &MakeFunctionNode<ENode_Func_Round, ERounding::kTruncate>},
        {"exp", 1, 1, &MakeFunctionNode<ENode_Func_Exp>},
        {"ln", 1, 1, &MakeFunctionNode<ENode_Func_Ln>},
        {"log2", 1, 1, &MakeFunctionNode<ENode_Func_Log2>},
        {"log10", 1, 1, &MakeFunctionNode<ENode_Func_Log10>},
        {"log", 1, 2, &MakeFunctionNode<ENode_Func_Log>},
        {"radians", 1, 1, &MakeFunctionNode<ENode_Func_Radians>},
        {"sin", 1, 1, &MakeFunctionNode<ENode_Func_Sin>},
        {"cos", 1, 1, &MakeFunctionNode<ENode_Func_Cos>},
        {"tan", 1, 1, &MakeFunctionNode<ENode_Func_Tan>},
        {"asin", 1, 1, &MakeFunctionNode<ENode_Func_ASin>},
        {"acos", 1, 1, &MakeFunctionNode<ENode_Func_ACos>},
        {"atan", 1, 1, &MakeFunctionNode<ENode_Func_ATan>},
        {"sinh", 1, 1, &MakeFunctionNode<ENode_Func_Sinh>},
        {"cosh", 1, 1, &MakeFunctionNode<ENode_Func_Cosh>},
        {"tanh", 1, 1, &MakeFunctionNode<ENode_Func_Tanh>},
    };
    return kTable;
}

}  // namespace kor
