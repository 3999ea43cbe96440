#pragma once

// The three truth values of a predicate's evaluation, for tables of cases.

#include <ostream>

#include "kor/enode.h"

namespace kor::test {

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

}  // namespace kor::test
