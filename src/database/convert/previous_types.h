#pragma once

#include <optional>
#include <string_view>

#include "kor/previous_format.h"
#include "kshared/base/string.h"
#include "kshared/base/types.h"

namespace kor {

class I_PropertyContainer;
class I_DatabaseEx;

// The longest VarChar and VarBinary of this format; a longer field of the previous format
// becomes a Text or a BLOB.
inline constexpr u16 kLongestVarField = 2044;

// A text of the previous format, each byte widened to the code point of its value.
String FromLatin1(std::string_view text);

// The type a previous field becomes here, or nothing for the types this format has no field
// for (Sound, Movie, Money and the unused codes), which a conversion leaves out.
std::optional<VALUE_TYPE> MapOmbuFieldType(const I_PreviousField& field);

// The flags of the new field: nullable, indexed, unique, by words, compressed, method.
u16 MapOmbuFieldFlags(const I_PreviousField& field);

// The properties the new field is made with: its formula, its maximum length or segment size,
// and an ObjectPtr's target and deletion rule. The target is the table of `database` named
// like the previous target.
smart_ptr<I_PropertyContainer> MakeFieldProperties(I_DatabaseEx& database, const I_PreviousField& field);

}  // namespace kor
