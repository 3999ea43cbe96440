#pragma once

#include <antlr/AST.hpp>

#include <string>

#include "kor/enode.h"
#include "kshared/base/smart_ptr.h"

namespace kor::ksql {

enum class CurrentMarkerKind { kDate, kTime, kTimestamp };

// TIMESTAMP 'text': read in the database's format when the statement is checked.
smart_ptr<I_ENode> MakeTimestampConstant(const std::string& text);
// CURRENT_DATE, CURRENT_TIME or CURRENT_TIMESTAMP, read from the clock at each evaluation.
smart_ptr<I_ENode> MakeCurrentMarker(CurrentMarkerKind kind);
// An interval of `amount` (decimal digits, read whole) units; more than an interval holds is
// 0x65504.
smart_ptr<I_ENode> MakeTimeInterval(const std::string& amount, u32 unit);
// The code of an interval's unit word, in any letter case: year 1 to second 7. Any other word is
// not a unit, and the tree is refused.
u32 IntervalUnitCode(const antlr::RefAST& word);

}  // namespace kor::ksql
