/*
 * Turns the words and digits of a schedule into expression nodes: timestamps, current-time markers
 * and intervals.
 */
#include "sql/statements/events/schedule_values.h"

#include <antlr/NoViableAltException.hpp>

#include <array>
#include <limits>

#include "expressions/current_markers.h"
#include "expressions/date_constants.h"
#include "sql/parser/sql_parser.h"

namespace kor::ksql {

smart_ptr<I_ENode> MakeTimestampConstant(const std::string& text) {
    return smart_ptr<I_ENode>(new ENode_DateTime(text, nullptr));
}

smart_ptr<I_ENode> MakeCurrentMarker(CurrentMarkerKind kind) {
    // The timestamp case leaves the switch for the final return, so every path yields a node.
    switch (kind) {
        case CurrentMarkerKind::kDate:
            return smart_ptr<I_ENode>(new ENode_Current_Date);
        case CurrentMarkerKind::kTime:
            return smart_ptr<I_ENode>(new ENode_Current_Time);
        case CurrentMarkerKind::kTimestamp:
            break;
    }
    return smart_ptr<I_ENode>(new ENode_Current_TimeStamp);
}

smart_ptr<I_ENode> MakeTimeInterval(const std::string& amount, u32 unit) {
    // The scanner gives only digits; a count too long for 64 bits is as much too large as any.
    i64 count = 0;
    for (const char digit : amount) {
        // Tested before the multiplication, because signed overflow is undefined. The largest
        // count let through is 922337203685477579, and ten times that plus 9 still fits in 64
        // bits.
        if (count > (std::numeric_limits<i64>::max() - 9) / 10) {
            count = std::numeric_limits<i64>::max();
            break;
        }
        count = count * 10 + (digit - '0');
    }
    return smart_ptr<I_ENode>(new ENode_TimeInterval(count, static_cast<EnumTimeType>(unit)));
}

u32 IntervalUnitCode(const antlr::RefAST& word) {
    // The position plus one is the code that MakeTimeInterval casts to EnumTimeType, so the order
    // is fixed: "week" at index 2 gives 3. Only singular words are listed.
    static constexpr std::array<const char*, 7> kUnits = {"year", "month", "week", "day", "hour", "minute", "second"};
    const std::string text = word->getText();
    for (u32 i = 0; i < kUnits.size(); ++i)
        if (IsEqualIgnoreCase(text.c_str(), kUnits[i])) return i + 1;
    throw antlr::NoViableAltException(word);
}

}  // namespace kor::ksql
