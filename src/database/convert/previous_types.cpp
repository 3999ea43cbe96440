#include "database/convert/previous_types.h"

#include <array>
#include <string>

#include "kor/database.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor {

namespace {

// By previous type code, 0 to 30; kTypeEmpty marks a code that is left out.
constexpr std::array<VALUE_TYPE, 31> kTypes = {
    kTypeEmpty,                                       // 0
    kTypeEmpty,     kTypeBoolean,  kTypeByte,         // 1 to 3
    kTypeShort,     kTypeUShort,   kTypeLong,         // 4 to 6
    kTypeULong,     kTypeFloat,    kTypeDouble,       // 7 to 9
    kTypeString,    kTypeEmpty,    kTypeDate,         // 10 to 12
    kTypeTime,      kTypeDateTime, kTypeObjectPtr,    // 13 to 15
    kTypeEmpty,     kTypeText,     kTypeEmpty,        // 16 to 18: Sound
    kTypePicture,   kTypeEmpty,    kTypeBLOB,         // 19 to 21: Movie
    kTypeMedium,    kTypeUMedium,  kTypeFixedBinary,  // 22 to 24
    kTypeVarBinary, kTypeVarChar,  kTypeLLong,        // 25 to 27
    kTypeULLong,    kTypeEmpty,    kTypeRecID,        // 28 to 30: Money
};

struct FlagPair {
    u32 previous;
    u16 flag;
};

constexpr FlagPair kFlags[] = {
    {kPreviousIndexed, kFieldIndexed}, {kPreviousUnique, kFieldUnique},         {kPreviousNullable, kFieldNullable},
    {kPreviousByWords, kFieldByWords}, {kPreviousCompressed, kFieldCompressed}, {kPreviousMethod, kFieldMethod},
};

bool IsLong(const I_PreviousField& field) { return field.GetMaxLen() > kLongestVarField; }

}  // namespace

String FromLatin1(std::string_view text) {
    std::u16string wide(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
    return String(std::u16string_view(wide));
}

std::optional<VALUE_TYPE> MapOmbuFieldType(const I_PreviousField& field) {
    const u8 code = field.get_TypeCode();
    if (code >= kTypes.size() || kTypes[code] == kTypeEmpty) return std::nullopt;
    switch (PreviousType(code)) {
        case PreviousType::kVarBinary:
            return IsLong(field) ? kTypeBLOB : kTypeVarBinary;
        case PreviousType::kVarChar:
            return IsLong(field) ? kTypeText : kTypeVarChar;
        default:
            return kTypes[code];
    }
}

u16 MapOmbuFieldFlags(const I_PreviousField& field) {
    u16 flags = kFieldNoFlags;
    for (const FlagPair& pair : kFlags)
        if (field.CheckFlags(pair.previous)) flags |= pair.flag;
    return flags;
}

smart_ptr<I_PropertyContainer> MakeFieldProperties(I_DatabaseEx& database, const I_PreviousField& field) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    if (const char* method = field.GetMethod()) properties->Add(new Prop_MethodSql(FromLatin1(method)));
    switch (PreviousType(field.get_TypeCode())) {
        case PreviousType::kString:
        case PreviousType::kFixedBinary:
            properties->Add(new Prop_MaxLen(field.GetMaxLen()));
            break;
        case PreviousType::kVarChar:
        case PreviousType::kVarBinary:
            if (!IsLong(field)) properties->Add(new Prop_MaxLen(field.GetMaxLen()));
            break;
        case PreviousType::kText:
        case PreviousType::kSound:
        case PreviousType::kPicture:
        case PreviousType::kMovie:
        case PreviousType::kBlob:
            properties->Add(new Prop_SegmentSize(field.get_SegmentSize()));
            break;
        case PreviousType::kObjectPtr: {
            const std::string_view name = field.get_TargetTable();
            smart_ptr<I_Table> target = name.empty() ? nullptr : database.get_Table(FromLatin1(name));
            properties->Add(new Prop_Target(smart_ptr<I_Unknown>(target.get())));
            constexpr EOnDeletion kRules[] = {kOnDeletionSetNull, kOnDeletionCascade, kOnDeletionRestrict};
            const u8 control = field.get_DeletionControl();
            if (control < std::size(kRules)) properties->Add(new Prop_OnDeletion(kRules[control]));
            break;
        }
        default:
            break;
    }
    return properties;
}

}  // namespace kor
