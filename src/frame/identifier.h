#pragma once

#include "kshared/base/string.h"

namespace kor {

// The longest name a schema object may have, in UTF-16 units.
inline constexpr i32 kMaxIdentifierLength = 128;

// A name of a table, field, link, view, trigger or stored procedure: not empty, at most
// `kMaxIdentifierLength` units, beginning with a letter or "_". The later characters are free.
bool IsValidIdentifier(const UChar* name);
inline bool IsValidIdentifier(const String& name) { return IsValidIdentifier(name.c_str()); }

}  // namespace kor
