/*
 * Turns text into bytes that can be hashed under a column's collation, and describes or copies the
 * settings behind that collation. The two column functions reach the settings through the column's
 * string value and walk the same range of attributes.
 */
#include "sql/expressions/collation_key.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kor/field.h"
#include "kshared/text/text_services.h"
#include "kshared/values/value_string.h"
#include "text/locale/localizable_imp.h"

namespace kor::ksql {

void AppendCollationKey(std::string& key, const UChar* text, i32 length, const I_Collator* collator) {
    // The handle must be an ICU collator, as the cast does not check it. A missing collator and a
    // missing handle both lead to the raw copy below.
    const auto* handle = collator != nullptr ? static_cast<const UCollator*>(collator->get_Handle()) : nullptr;
    if (handle == nullptr) {
        // Three code units append six bytes; a negative length appends none.
        key.append(reinterpret_cast<const char*>(text), static_cast<size_t>(std::max(length, 0)) * sizeof(UChar));
        return;
    }
    // ICU's sort keys are equal exactly when the collator compares the texts as equal.
    uint8_t buffer[256];
    // ICU returns the full size of the key even when the buffer is too small. A key of 300 bytes
    // does not fit the 256 here, so the partial result is dropped and the key is made again in a
    // vector of 300.
    const i32 needed = ucol_getSortKey(handle, text, length, buffer, sizeof buffer);
    if (needed <= static_cast<i32>(sizeof buffer)) {
        key.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(std::max(needed, 0)));
        return;
    }
    std::vector<uint8_t> large(static_cast<size_t>(needed));
    const i32 written = ucol_getSortKey(handle, text, length, large.data(), needed);
    key.append(reinterpret_cast<const char*>(large.data()), static_cast<size_t>(std::max(written, 0)));
}

std::optional<std::string> CollationOf(I_Field& column) {
    const smart_ptr<I_Value> value = column.get_Value();
    if (!value || value->get_Category() != kCategoryString) return std::string();
    const auto* text = dynamic_cast<const Value_string*>(value.get());
    const I_Localizable* settings = text != nullptr ? text->get_Localizable() : nullptr;
    if (settings == nullptr || settings->get_Collator() == nullptr) return std::nullopt;
    const char* locale = settings->get_LocaleName();
    std::string described = locale != nullptr ? locale : "";
    // The blank keeps neighbouring numbers apart: 1 and 12 would otherwise read the same as 11 and
    // 2.
    for (i32 a = 0; a < Localizable_Imp::kCollationAttributeCount; ++a)
        described += ' ' + std::to_string(settings->get_CollationAttribute(a));
    return described;
}

bool TakeCollation(I_Field& source, I_Field& copy) {
    const smart_ptr<I_Value> value = source.get_Value();
    // The cast of a null value gives null, so a column without a value ends at the test below.
    const auto* text = dynamic_cast<const Value_string*>(value.get());
    I_Localizable* from = text != nullptr ? text->get_Localizable() : nullptr;
    const smart_ptr<I_Localizable> to = query_interface<I_Localizable>(&copy);
    // Every condition is tested before the first setting is written, which is what leaves the copy
    // untouched on false.
    if (from == nullptr || !to || from->get_Collator() == nullptr) return false;
    to->put_LocaleName(from->get_LocaleName());
    for (i32 a = 0; a < Localizable_Imp::kCollationAttributeCount; ++a)
        to->put_CollationAttribute(a, from->get_CollationAttribute(a));
    return true;
}

}  // namespace kor::ksql
