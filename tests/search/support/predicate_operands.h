#pragma once

// Truth values and operands for tests of predicates.

#include <optional>
#include <ostream>
#include <string>

#include "expressions/date_constants.h"
#include "kor/enode.h"
#include "kshared/base/exception.h"
#include "support/doubles/stub_database_ex.h"

namespace kor::test {

// The three truth values of a predicate's evaluation, for tables of cases.
enum class Truth { kFalse, kTrue, kUnknown };

inline std::ostream& operator<<(std::ostream& out, Truth truth) {
    return out << (truth == Truth::kTrue ? "TRUE" : truth == Truth::kFalse ? "FALSE" : "UNKNOWN");
}

// TRUE is a non-zero answer, UNKNOWN a zero one with the NULL flag set.
inline Truth TruthOf(I_ENode& predicate, RecID recID = 0) {
    const i32 answer = predicate.get_Long(recID);
    if (answer != 0) return Truth::kTrue;
    return predicate.IsNull() ? Truth::kUnknown : Truth::kFalse;
}

// The truth of `predicate`, or none when it refuses a value it reads (a text that spells no
// number, compared with a number).
inline std::optional<Truth> OutcomeOf(I_ENode& predicate, RecID recID = 0) {
    try {
        return TruthOf(predicate, recID);
    } catch (const xValueError&) {
        return std::nullopt;
    }
}

// A date, time or date-time literal read in the default format.
template <class Literal>
smart_ptr<I_ENode> DefaultFormatLiteral(const char* text) {
    smart_ptr<Literal> literal = new Literal(std::string(text), nullptr);
    literal->BindDTFormat(nullptr);
    return literal;
}
inline smart_ptr<I_ENode> DateLiteral(const char* text) { return DefaultFormatLiteral<ENode_Date>(text); }
inline smart_ptr<I_ENode> TimeLiteral(const char* text) { return DefaultFormatLiteral<ENode_Time>(text); }
inline smart_ptr<I_ENode> DateTimeLiteral(const char* text) { return DefaultFormatLiteral<ENode_DateTime>(text); }

// A database that has only its date-time format.
class FormatDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    DTFormat* get_DTFormat() override { return &format; }
    DTFormat format;
};

}  // namespace kor::test
