// The Text field's schema row: the locale settings, the index by words and the index style
// beside what a BLOB field keeps.

#include "fields/text/text_field.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"

namespace kor {

void KText::StoreSchemaRecord() {
    if (!get_CanWriteSchema()) return;
    SaveSettings();
    KBlob::StoreSchemaRecord();
    StoreStyleItem();
}

void KText::LoadSchemaRecord() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    KBlob::LoadSchemaRecord();
    LoadSettings();
    LoadStringItems(*schema);
}

void KText::StoreFlags() {
    if (!get_CanWriteSchema()) return;
    KBlob::StoreFlags();
    StoreByWordsItem();
}

void KText::LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) {
    Field_Imp::LoadProperties(flags, properties);
    smart_ptr<I_Schema> schema = get_Schema();
    if (schema && ReadByWordsItem(*schema)) flags |= kFieldByWords;
}

void KText::CheckProperties() {
    KBlob::CheckProperties();
    smart_ptr<I_Schema> schema = get_Schema();
    if (schema && ReadByWordsItem(*schema) != get_IndexByWords())
        throw xFieldError(err::kFieldPropertyMismatch, mName, String("IndexByWords"));
}

}  // namespace kor
