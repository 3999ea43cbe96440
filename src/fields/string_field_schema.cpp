// The String field's schema row: the locale settings, the maximum length, the index by words
// and the index style beside what every field keeps. A VarChar field keeps the same row.

#include "fields/string_fields.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "kor/schema.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor {

void KString::StoreSchemaRecord() {
    if (!get_CanWriteSchema()) return;
    SaveSettings();
    Field_Imp::StoreSchemaRecord();
    StoreMaxLengthItem();
    StoreStyleItem();
}

void KString::LoadSchemaRecord() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    Field_Imp::LoadSchemaRecord();
    LoadSettings();
    LoadStringItems(*schema);
}

void KString::StoreFlags() {
    if (!get_CanWriteSchema()) return;
    Field_Imp::StoreFlags();
    StoreByWordsItem();
}

void KString::LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) {
    Field_Imp::LoadProperties(flags, properties);
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    if (ReadByWordsItem(*schema)) flags |= kFieldByWords;
    LoadMaxLengthItem(properties);
}

void KString::CheckProperties() {
    Field_Imp::CheckProperties();
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    if (ReadByWordsItem(*schema) != get_IndexByWords())
        throw xFieldError(err::kFieldPropertyMismatch, mName, String("IndexByWords"));
    CheckMaxLengthItem();
}

}  // namespace kor
