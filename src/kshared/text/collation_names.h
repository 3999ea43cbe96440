#pragma once

#include <string_view>

#include "kshared/base/api.h"
#include "kshared/base/types.h"

namespace kor {

// The texts of collation attribute values, as the property statements and the SQL dump write
// them: "UCOL_DEFAULT" (-1), "UCOL_PRIMARY" (0), "UCOL_SECONDARY", "UCOL_TERTIARY",
// "UCOL_QUATERNARY" (3), "UCOL_IDENTICAL" (15), "UCOL_OFF" (16), "UCOL_ON", "UCOL_SHIFTED" (20),
// "UCOL_NON_IGNORABLE", "UCOL_LOWER_FIRST" (24) and "UCOL_UPPER_FIRST" (25); the numbers are the
// collator's own. Null for any other value.
KSHARED_API const char* ColAttribValue2String(i32 value) noexcept;
// The inverse, in any letter case. Any other text throws the SQL layer's invalid-parameter error
// 0x22023 with the text.
KSHARED_API i32 String2ColAttribValue(std::u16string_view text);

}  // namespace kor
