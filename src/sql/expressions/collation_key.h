#pragma once

#include <optional>
#include <string>

#include "kshared/base/types.h"

namespace kor {
class I_Collator;
class I_Field;
}  // namespace kor

namespace kor::ksql {

// Appends to `key` bytes that are equal for two texts exactly when `collator` finds the texts
// equal, so that texts can be matched by hashing; without a collator, the text's code units.
void AppendCollationKey(std::string& key, const UChar* text, i32 length, const I_Collator* collator);

// Gives the text column `copy` the locale and collation attributes by which `source`'s values
// compare, so that a copy of a query's rows compares its texts as the column they came from.
// False, and nothing changes, when `source` holds no text that compares by a collator.
bool TakeCollation(I_Field& source, I_Field& copy);

// The settings by which a column's texts compare (its locale and collation attributes), empty
// for a column of another kind, nothing for a text column that compares without a collator.
std::optional<std::string> CollationOf(I_Field& column);

}  // namespace kor::ksql
