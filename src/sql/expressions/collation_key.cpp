#include "sql/expressions/collation_key.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <vector>

#include "kshared/text/text_services.h"

namespace kor::ksql {

void AppendCollationKey(std::string& key, const UChar* text, i32 length, const I_Collator* collator) {
    const auto* handle = collator != nullptr ? static_cast<const UCollator*>(collator->get_Handle()) : nullptr;
    if (handle == nullptr) {
        key.append(reinterpret_cast<const char*>(text), static_cast<size_t>(std::max(length, 0)) * sizeof(UChar));
        return;
    }
    // ICU's sort keys are equal exactly when the collator compares the texts as equal.
    uint8_t buffer[256];
    const i32 needed = ucol_getSortKey(handle, text, length, buffer, sizeof buffer);
    if (needed <= static_cast<i32>(sizeof buffer)) {
        key.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(std::max(needed, 0)));
        return;
    }
    std::vector<uint8_t> large(static_cast<size_t>(needed));
    const i32 written = ucol_getSortKey(handle, text, length, large.data(), needed);
    key.append(reinterpret_cast<const char*>(large.data()), static_cast<size_t>(std::max(written, 0)));
}

}  // namespace kor::ksql
