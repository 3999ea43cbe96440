#pragma once

#include <string>

#include "kshared/base/types.h"

namespace kor {
class I_Collator;
}

namespace kor::ksql {

// Appends to `key` bytes that are equal for two texts exactly when `collator` finds the texts
// equal, so that texts can be matched by hashing; without a collator, the text's code units.
void AppendCollationKey(std::string& key, const UChar* text, i32 length, const I_Collator* collator);

}  // namespace kor::ksql
