#pragma once

#include "kshared/base/types.h"

namespace kor {

// The codes by which the tree walker names the operator forms of an expression to the
// operator factories; merging nested operators compares them too.
enum EOperatorCode : u32 {
    kOperatorShiftLeft = 1,   // a << b
    kOperatorShiftRight = 2,  // a >> b
    kOperatorPlus = 3,
    kOperatorMinus = 4,
    kOperatorConcat = 5,  // a || b
    kOperatorMult = 6,
    kOperatorDiv = 7,
    kOperatorMod = 8,
    kOperatorNegate = 9,       // - a
    kOperatorPosition = 10,    // POSITION(a IN b)
    kOperatorCharLength = 11,  // CHAR_LENGTH
    kOperatorOctetLength = 12,
    kOperatorBitLength = 13,
    kOperatorSubstring = 14,  // SUBSTRING(s FROM p [FOR k])
    kOperatorUpper = 15,
    kOperatorLower = 16,
    kOperatorTrimBoth = 17,  // TRIM BOTH, and TRIM without a trim specification
    kOperatorTrimLeading = 18,
    kOperatorTrimTrailing = 19,
};

}  // namespace kor
