/*
 * Translates ICU collation attribute values to their constant names and back by scanning one table
 * in both directions. An unknown number gives a null pointer, while an unknown name throws.
 */
#include "kshared/text/collation_names.h"

#include "kshared/base/exception.h"
#include "kshared/base/string.h"
#include "kshared/values/value_errors.h"

namespace kor {

namespace {

struct ValueName {
    i32 value;
    const char* name;
};

constexpr ValueName kValueNames[] = {
    {-1, "UCOL_DEFAULT"},   {0, "UCOL_PRIMARY"},        {1, "UCOL_SECONDARY"},    {2, "UCOL_TERTIARY"},
    {3, "UCOL_QUATERNARY"}, {15, "UCOL_IDENTICAL"},     {16, "UCOL_OFF"},         {17, "UCOL_ON"},
    {20, "UCOL_SHIFTED"},   {21, "UCOL_NON_IGNORABLE"}, {24, "UCOL_LOWER_FIRST"}, {25, "UCOL_UPPER_FIRST"},
};

// ASCII letters fold; nothing else does, whatever the host's C locale.
char16_t Fold(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameIgnoringCase(std::u16string_view text, const char* name) noexcept {
    size_t i = 0;
    // The terminator test stops a text longer than the name before it reads past the end, and the
    // return below refuses a mere prefix: "ucol_on" matches UCOL_ON, "UCOL_O" does not.
    for (; i < text.size(); ++i)
        if (name[i] == 0 || Fold(text[i]) != static_cast<char16_t>(Fold(static_cast<char16_t>(name[i])))) return false;
    return name[i] == 0;
}

}  // namespace

const char* ColAttribValue2String(i32 value) noexcept {
    for (const ValueName& entry : kValueNames)
        if (entry.value == value) return entry.name;
    return nullptr;
}

i32 String2ColAttribValue(std::u16string_view text) {
    for (const ValueName& entry : kValueNames)
        if (SameIgnoringCase(text, entry.name)) return entry.value;
    // No return value could signal failure as plainly, since -1 is itself the value of
    // UCOL_DEFAULT.
    throw ksql::xKSQLException(err::kInvalidParameterValue,
                               String(u"\"") + String(text) + String(u"\" is no value of a collation setting."));
}

}  // namespace kor
