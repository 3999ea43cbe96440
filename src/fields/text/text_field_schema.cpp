// The Text field's schema row: the locale settings, the index by words and the index style
// beside what a BLOB field keeps.

#include "fields/fld_storage.h"
#include "fields/text/text_field.h"
#include "frame/error_codes.h"
#include "frame/exceptions.h"
#include "index/styles/index_style.h"
#include "kor/database.h"
#include "kor/table.h"

namespace kor {

void KText::StoreSchemaRecord() {
    if (!get_CanWriteSchema()) return;
    SaveSettings();
    KBlob::StoreSchemaRecord();
    smart_ptr<I_IndexStyle> style = mIndexStyle;
    WriteSchemaLong(field_property::kIndexStyleID, style && !style->get_IsTemporary() ? i32(style->get_ID()) : 0);
}

void KText::LoadSchemaRecord() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    KBlob::LoadSchemaRecord();
    LoadSettings();
    if (mStorage && mStorage->get_Index(false)) {
        if (FldStorage* storage = get_FldStorage()) storage->ReopenIndex();
    }
    if (!get_Indexed()) return;
    const u32 styleID = u32(schema->get_LongProperty(this, field_property::kIndexStyleID, nullptr));
    if (styleID == 0) return;
    smart_ptr<I_TableEx> table = get_TableEx();
    smart_ptr<I_Database> database = table ? table->get_Database() : nullptr;
    if (smart_ptr<I_IndexStyle> style = database ? database->get_IndexStyleByID(styleID) : nullptr)
        put_IndexStyle(style);
}

void KText::StoreFlags() {
    if (!get_CanWriteSchema()) return;
    KBlob::StoreFlags();
    WriteSchemaLong(field_property::kByWords, get_IndexByWords() ? 1 : 0);
}

void KText::LoadProperties(u16& flags, const smart_ptr<I_PropertyContainer>& properties) {
    Field_Imp::LoadProperties(flags, properties);
    smart_ptr<I_Schema> schema = get_Schema();
    if (schema && ReadSchemaFlag(*schema, field_property::kByWords)) flags |= kFieldByWords;
}

void KText::CheckProperties() {
    KBlob::CheckProperties();
    smart_ptr<I_Schema> schema = get_Schema();
    if (schema && ReadSchemaFlag(*schema, field_property::kByWords) != get_IndexByWords())
        throw xFieldError(err::kFieldPropertyMismatch, mName, String("IndexByWords"));
}

}  // namespace kor
