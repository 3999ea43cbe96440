#pragma once

#include "kshared/values/value.h"

namespace kor {

class Environment;

// Date and time nodes use `DefaultDTFormat` until a database gives its own.

// The longest texts of packed values, the zero not included: a year of seven digits and its
// sign, a millisecond field of five digits, as damaged or extreme values can hold them. Every
// buffer a text is written into has this room, whatever the lengths that nodes announce.
inline constexpr u32 kWidestDateText = 14;  // -4194304-15-31
inline constexpr u32 kWidestTimeText = 14;  // 31:63:63.32767
inline constexpr u32 kWidestDateTimeText = kWidestDateText + 1 + kWidestTimeText;

// The date-time format of the database that `environment` prepares for; null without an
// environment or a database. Borrowed from the database.
const DTFormat* EnvironmentDTFormat(Environment* environment);

}  // namespace kor
