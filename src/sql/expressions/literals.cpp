#include "sql/expressions/literals.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "expressions/factories/expression_factories.h"
#include "expressions/factories/operator_codes.h"
#include "frame/error_codes.h"
#include "kshared/base/exception.h"
#include "kshared/values/type_names.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

char AsciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsAsciiNoCase(const std::string& text, const char* lowerWord) noexcept {
    const size_t length = std::strlen(lowerWord);
    if (text.size() != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (AsciiLower(text[i]) != lowerWord[i]) return false;
    return true;
}

// A whole number beyond 64 bits can still be written as a DOUBLE; a real beyond a DOUBLE cannot.
[[noreturn]] void ThrowTooWide(const char* text) {
    const std::string written(text);
    const bool whole = written.find_first_of(".eE") == std::string::npos;
    const std::string message = whole ? "The number " + written +
                                            " does not fit in 64 bits (whole numbers run from -9223372036854775808 to "
                                            "18446744073709551615); write it with a decimal point, as " +
                                            written + ".0, to take it as a DOUBLE."
                                      : "The number " + written + " lies beyond the largest DOUBLE, about 1.8e308.";
    throw xDataSQLError(err::kInvalidParameterValue, String(message.c_str()));
}

// Reads the decimal digits at `text` into a count that stops at `limit`; no digits read 0.
u64 ReadClamped(const std::string& text, u64 limit) noexcept {
    u64 value = 0;
    for (char c : text) {
        if (!IsDigit(c)) break;
        value = value * 10 + static_cast<u64>(c - '0');
        if (value >= limit) return limit;
    }
    return value;
}

}  // namespace

bool ParseInt64Literal(const char* text, i64* result) {
    if (text == nullptr) return false;
    if (std::strlen(text) >= 4 && AsciiLower(text[0]) == 't' && AsciiLower(text[1]) == 'r' &&
        AsciiLower(text[2]) == 'u' && AsciiLower(text[3]) == 'e') {
        *result = 1;
        return true;
    }
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return false;
    u64 magnitude = 0;
    for (; IsDigit(*p); ++p) {
        const u64 digit = static_cast<u64>(*p - '0');
        if (magnitude > (std::numeric_limits<u64>::max() - digit) / 10) ThrowTooWide(text);
        magnitude = magnitude * 10 + digit;
    }
    // A positive literal up to 2^64 - 1 keeps its bits, as an unsigned column takes them; no
    // negative one goes below the most negative signed value.
    if (negative && magnitude > u64(1) << 63) ThrowTooWide(text);
    // Unsigned arithmetic: the negation of 2^63 is the most negative signed value.
    *result = static_cast<i64>(negative ? 0 - magnitude : magnitude);
    return true;
}

smart_ptr<I_ENode> MakeIntegerLiteral(const std::string& text, bool negative) {
    i64 value = 0;
    ParseInt64Literal(negative ? ("-" + text).c_str() : text.c_str(), &value);
    // Only a number above the signed range reads as negative without a minus sign: it keeps its
    // value as an unsigned constant.
    if (!negative && value < 0) return make_counted<ENode_UInt>(static_cast<u64>(value));
    return make_counted<ENode_Int>(value);
}

smart_ptr<I_ENode> MakeNegation(smart_ptr<I_ENode> operand) {
    if (const auto* literal = dynamic_cast<const ENode_UInt*>(operand.get())) {
        constexpr u64 kLowestMagnitude = u64(1) << 63;
        if (literal->get_Value() != kLowestMagnitude) {
            const std::string text = "-" + std::to_string(literal->get_Value());
            ThrowTooWide(text.c_str());
        }
        return make_counted<ENode_Int>(std::numeric_limits<i64>::min());
    }
    return MakeUnaryFunc(kOperatorNegate, std::move(operand));
}

smart_ptr<I_ENode> MakeDoubleLiteral(const std::string& text, bool negative) {
    double value = 0.0;
    // from_chars reads the C locale's form whatever the process locale is, so "." is the point.
    const char* end = text.data() + text.size();
    if (std::from_chars(text.data(), end, value).ec == std::errc::result_out_of_range) {
        // Too large for a double, or so small that it is 0 or subnormal: the wider reading
        // tells which. One beyond even that is large unless its exponent is negative.
        long double wide = 0.0L;
        const bool readable = std::from_chars(text.data(), end, wide).ec != std::errc::result_out_of_range;
        const bool tooLarge =
            readable ? wide > std::numeric_limits<double>::max() : text.find_first_of("-") == std::string::npos;
        if (tooLarge) ThrowTooWide(text.c_str());
        value = readable ? static_cast<double>(wide) : 0.0;
    }
    return make_counted<ENode_Double>(negative ? -value : value);
}

void RefuseHexLiteral() { throw xFeatureError(err::kFeatureNotSupported, String("X'..'")); }

namespace {

// An empty text is no date or time; any other text is read when the statement is checked.
template <class Constant>
smart_ptr<I_ENode> MakeDateTimeConstant(const std::string& text, VALUE_TYPE type) {
    if (text.empty()) RefuseText(String(), type);
    return make_counted<Constant>(text, nullptr);
}

}  // namespace

smart_ptr<I_ENode> MakeDateLiteral(const std::string& text) {
    return MakeDateTimeConstant<ENode_Date>(text, kTypeDate);
}
smart_ptr<I_ENode> MakeTimeLiteral(const std::string& text) {
    return MakeDateTimeConstant<ENode_Time>(text, kTypeTime);
}
smart_ptr<I_ENode> MakeDateTimeLiteral(const std::string& text) {
    return MakeDateTimeConstant<ENode_DateTime>(text, kTypeDateTime);
}

u32 ReadLengthNumber(const std::string& text) {
    return static_cast<u32>(ReadClamped(text, std::numeric_limits<i32>::max()));
}

u32 ReadTypeLength(VALUE_TYPE code, const std::string& text) {
    const u32 length = ReadLengthNumber(text);
    const bool room = code == kTypeString || code == kTypeVarChar || code == kTypeFixedBinary || code == kTypeVarBinary;
    if (length == 0 && room) {
        const std::string what = std::string(TypeCodeName(code)) +
                                 "(0), for a text or binary type of no length holds nothing; give 1 or more";
        throw xFeatureError(err::kFeatureNotSupported, String(what.c_str()));
    }
    return length;
}

u16 ReadPrecisionNumber(const std::string& text) {
    return static_cast<u16>(ReadClamped(text, std::numeric_limits<u16>::max()));
}

i32 IntervalUnitCode(const std::string& word) {
    static constexpr const char* kUnits[] = {"year", "month", "week", "day", "hour", "minute", "second"};
    for (i32 i = 0; i < 7; ++i)
        if (EqualsAsciiNoCase(word, kUnits[i])) return i + 1;
    return 0;
}

smart_ptr<I_ENode> MakeTimeInterval(const std::string& amount, i32 unit, const std::string& event) {
    // Read one past the largest count, so that a larger amount is refused and not wrapped.
    const u64 count = ReadClamped(amount, ENode_TimeInterval::kMaxCount + 1);
    if (count > ENode_TimeInterval::kMaxCount)
        throw xScheduleError(err::kScheduleIntervalEmpty, StringFromUTF8(event),
                             StringFromUTF8("too large: " + amount + " units, where an interval holds at most " +
                                            std::to_string(ENode_TimeInterval::kMaxCount)));
    return make_counted<ENode_TimeInterval>(static_cast<i64>(count), static_cast<EnumTimeType>(unit));
}

}  // namespace kor::ksql
