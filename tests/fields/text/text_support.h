/*
 * Gives the text-field tests access to two interfaces of a field and a round trip of UTF-16 text
 * through the table's record buffer. StoreText and LoadText both point the test record at the
 * wanted record before the field writes or reads it, so each call leaves the buffer on that
 * record.
 */
#pragma once

#include <string>

#include "fields/blob/blob_support.h"
#include "kor/fld_string.h"
#include "kshared/props/named_properties.h"
#include "kshared/values/value_string.h"

namespace kor::test {

// The field must answer the interface, as the pointer is dereferenced unchecked; the same holds
// for Strings.
inline I_Localizable& Settings(const smart_ptr<I_FieldEx>& field) {
    return *static_cast<I_Localizable*>(field->QueryInterface(I_Localizable::kIID));
}

inline I_FldString& Strings(const smart_ptr<I_FieldEx>& field) {
    return *static_cast<I_FldString*>(field->QueryInterface(I_FldString::kIID));
}

inline smart_ptr<I_PropertyContainer> Properties(I_Property* property) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(property);
    return properties;
}

// The buffer shows `rec`, takes `text` and stores it, as a record update does.
inline void StoreText(const smart_ptr<TestTable>& table, const smart_ptr<I_FieldEx>& field, RecID rec,
                      const std::u16string& text) {
    table->get_TestRecord()->put_RecID(rec);
    field->get_ValueForChange(kKeepOldValue)->put_String(text.data(), text.data() + text.size());
    field->WriteRecord(rec);
    field->put_IsChanged(false);
}

// The record's text as the buffer reads it; "<NULL>" for NULL.
inline std::u16string LoadText(const smart_ptr<TestTable>& table, const smart_ptr<I_FieldEx>& field, RecID rec) {
    table->get_TestRecord()->put_RecID(rec);
    field->ReadRecord(rec);
    // Null is decided before the value is touched, so a record that really stores "<NULL>" looks
    // the same to the caller.
    if (field->get_IsNull()) return u"<NULL>";
    const String text = field->get_Value()->get_String();
    return std::u16string(text.c_str(), size_t(text.length()));
}

inline smart_ptr<I_Value> TextValue(const std::u16string& text) {
    smart_ptr<I_Value> value = CreateValue_Text(kValueFlagsNone);
    value->put_String(text.data(), text.data() + text.size());
    return value;
}

}  // namespace kor::test
