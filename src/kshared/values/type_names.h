#pragma once

#include <string_view>

#include "kshared/base/api.h"
#include "kshared/base/types.h"

namespace kor {

// The name a value reports for its type: "Boolean", "Byte", "Short", "UShort", "Medium",
// "UMedium", "Long", "ULong", "LLong", "ULLong", "Float", "Double", "Date", "Time", "DateTime",
// "String", "VarChar", "FixedBinary", "VarBinary", "BLOB", "Text", "Picture", "RecID", "OID",
// "ObjectPtr"; "Decimal" for the reserved code and "Empty" for any other.
KSHARED_API const char* TypeCodeName(VALUE_TYPE code) noexcept;

// The type code of such a name, in any letter case; `locale` is accepted for the callers that
// name one and changes nothing. An unknown name gives `kTypeEmpty`, which no field takes.
KSHARED_API VALUE_TYPE String2TypeCode(std::u16string_view name, const char* locale = "en_US") noexcept;

// The SQL keyword of a type code, which the scanner reads back as the same code: "BOOLEAN",
// "BYTE", ... "OBJECTPTR"; null for a code that has no keyword.
KSHARED_API const char* GetInternalTypeCodeString(VALUE_TYPE code) noexcept;

}  // namespace kor
