/*
 * Maps type codes to names and SQL keywords, and names back to codes, by a linear search of one
 * constant table. One row there makes a type known to all three functions. The strings returned
 * are literals, so they stay valid for the whole run and are not to be freed.
 */
#include "kshared/values/type_names.h"

namespace kor {

namespace {

struct TypeName {
    VALUE_TYPE code;
    const char* name;
    const char* keyword;
};

constexpr TypeName kTypeNames[] = {
    {kTypeBoolean, "Boolean", "BOOLEAN"},
    {kTypeByte, "Byte", "BYTE"},
    {kTypeShort, "Short", "SHORT"},
    {kTypeUShort, "UShort", "USHORT"},
    {kTypeMedium, "Medium", "MEDIUM"},
    {kTypeUMedium, "UMedium", "UMEDIUM"},
    {kTypeLong, "Long", "LONG"},
    {kTypeULong, "ULong", "ULONG"},
    {kTypeLLong, "LLong", "LLONG"},
    {kTypeULLong, "ULLong", "ULLONG"},
    {kTypeFloat, "Float", "FLOAT"},
    {kTypeDouble, "Double", "DOUBLE"},
    {kTypeDecimal, "Decimal", nullptr},
    {kTypeDate, "Date", "DATE"},
    {kTypeTime, "Time", "TIME"},
    {kTypeDateTime, "DateTime", "DATETIME"},
    {kTypeString, "String", "STRING"},
    {kTypeVarChar, "VarChar", "VARCHAR"},
    {kTypeFixedBinary, "FixedBinary", "FIXEDBINARY"},
    {kTypeVarBinary, "VarBinary", "VARBINARY"},
    {kTypeBLOB, "BLOB", "BLOB"},
    {kTypeText, "Text", "TEXT"},
    {kTypePicture, "Picture", "PICTURE"},
    {kTypeRecID, "RecID", nullptr},
    {kTypeOID, "OID", nullptr},
    {kTypeObjectPtr, "ObjectPtr", "OBJECTPTR"},
};

constexpr char Lower(char16_t c) noexcept { return static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + 'a' : c); }

}  // namespace

const char* TypeCodeName(VALUE_TYPE code) noexcept {
    for (const TypeName& t : kTypeNames)
        if (t.code == code) return t.name;
    return "Empty";
}

VALUE_TYPE String2TypeCode(std::u16string_view name, const char*) noexcept {
    for (const TypeName& t : kTypeNames) {
        // "decimal" therefore gives `kTypeEmpty`, although `TypeCodeName` has a name for the code:
        // this one name does not make the round trip.
        if (t.code == kTypeDecimal) continue;
        std::string_view candidate(t.name);
        if (candidate.size() != name.size()) continue;
        bool same = true;
        // The test against 128 must come before `Lower`, which narrows to `char`: U+0161 would
        // otherwise become 0x61 and pass for 'a'. The sizes are equal here, so `candidate[i]`
        // stays in range.
        for (size_t i = 0; same && i < name.size(); ++i)
            same = name[i] < 128 && Lower(name[i]) == Lower(static_cast<char16_t>(candidate[i]));
        if (same) return t.code;
    }
    return kTypeEmpty;
}

const char* GetInternalTypeCodeString(VALUE_TYPE code) noexcept {
    // A row without a keyword answers null just as an unlisted code does, so a caller cannot tell
    // the two apart.
    for (const TypeName& t : kTypeNames)
        if (t.code == code) return t.keyword;
    return nullptr;
}

}  // namespace kor
