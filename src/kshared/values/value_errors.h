#pragma once

#include "kshared/base/types.h"

namespace kor::err {

// A text that a value cannot read, or a value that cannot take another's data.
inline constexpr u32 kValueError = 0x62507;
// The SQL layer's invalid parameter value, for names that no setting knows.
inline constexpr u32 kInvalidParameterValue = 0x22023;

}  // namespace kor::err
