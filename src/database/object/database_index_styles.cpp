/*
 * Keeps the database's list of index styles: finds them by name, position or ID, makes new ones
 * and drops them. Only lasting styles enter the list, so the lookups never return a temporary one.
 * Dropping a style first clears it from the fields of the user tables, then takes it off the list
 * and out of the schema.
 */
#include "database/object/database_imp.h"
#include "frame/error_codes.h"
#include "index/styles/index_style.h"
#include "kor/exceptions.h"
#include "kor/field.h"

namespace kor {

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(const String& name) const {
    for (const auto& style : mIndexStyles)
        if (style && style->get_Name() == name) return style;
    return nullptr;
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyleAt(u32 position) const {
    // Positions count from 1: with three styles, 1 to 3 are valid, while 0 and 4 give null.
    if (position == 0 || position > mIndexStyles.get_Count()) return nullptr;
    return mIndexStyles.get_Item(position);
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyleByID(u32 id) const {
    for (const auto& style : mIndexStyles)
        if (style && style->get_ID() == id) return style;
    return nullptr;
}

smart_ptr<I_IndexStyle> Database_imp::CreateIndexStyle(const String& name, bool temporary) {
    // During loading a repeated name yields the style already listed; otherwise it is an error.
    if (smart_ptr<I_IndexStyle> existing = get_IndexStyle(name)) {
        if (get_IsLoading()) return existing;
        throw xIndexStyleError(err::kIndexStyleNameNotUnique, name);
    }
    const u32 id = NextIndexStyleID(temporary);
    auto style = make_counted<IndexStyle>(this, name, temporary, id);
    // A temporary style is neither listed nor saved, so its name is not checked against later
    // ones.
    if (!temporary) {
        mIndexStyles.AddItem(smart_ptr<I_IndexStyle>(style.get()));
        if (get_IsOpen()) {
            style->Save(false);
            style->SaveToSchema();
        }
    }
    return smart_ptr<I_IndexStyle>(style.get());
}

void Database_imp::DropIndexStyle(const smart_ptr<I_IndexStyle>& given) {
    // Holds its own reference, since `given` may alias a pointer that the steps below clear.
    const smart_ptr<I_IndexStyle> style = given;
    if (!style) throw xInternalError(err::kNullArgument, "DropIndexStyle, no index style to drop");
    // A stored style that is not listed here is another database's, or dropped already: its
    // schema row number is no row of this schema.
    if (!style->get_IsTemporary() && mIndexStyles.FindIndex(style.get()) == 0)
        throw xInternalError(err::kNullArgument, "DropIndexStyle, an index style that is not one of this database's");
    ForEachUserTable([&](const smart_ptr<I_TableEx>& table) {
        for (u16 i = 1; i <= table->get_FieldCount(); ++i) {
            const smart_ptr<I_Field> field = table->get_Field(i);
            if (field && field->get_IndexStyle() == style) field->put_IndexStyle(nullptr);
        }
    });
    // FindIndex gives 0 for a temporary style, which has no list entry to remove.
    if (const u32 at = mIndexStyles.FindIndex(style.get())) mIndexStyles.RemoveItemByIndex(at);
    if (!style->get_IsTemporary() && get_Schema())
        if (auto storable = query_interface<I_SchemaStorable>(style); storable && storable->get_ItemRecID() != 0)
            get_Schema()->RemoveItem(storable.get());
}

}  // namespace kor
