#pragma once

// Schema objects and records made through the kernel's interfaces in a few words, for tests
// that build a database to look at what an operation makes of it.

#include <initializer_list>
#include <string>

#include "kor/blob.h"
#include "kor/database.h"
#include "kor/field.h"
#include "kor/link.h"
#include "kor/table.h"
#include "kshared/props/link_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"

namespace kor::test {

// A field; `length` is the maximum length of a text or binary field, 0 for none.
inline smart_ptr<I_FieldEx> Field(const smart_ptr<I_TableEx>& table, const char* name, VALUE_TYPE type,
                                  u16 flags = kFieldNullable, u32 length = 0) {
    smart_ptr<I_PropertyContainer> properties;
    if (length != 0) {
        properties = new PropertyContainer;
        properties->Add(new Prop_MaxLen(length));
    }
    return table->AddFieldEx(String(name), type, flags, properties);
}

// An ObjectPtr field onto `target` whose deletions set it NULL.
inline smart_ptr<I_FieldEx> Pointer(const smart_ptr<I_TableEx>& owner, const smart_ptr<I_TableEx>& target,
                                    const char* name, u16 flags = kFieldNullable | kFieldIndexed) {
    smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
    properties->Add(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(target.get()))));
    properties->Add(new Prop_OnDeletion(kOnDeletionSetNull));
    return owner->AddFieldEx(String(name), kTypeObjectPtr, flags, properties);
}

// A link on values from `ptr` to `key`: deletions set NULL, updates cascade.
inline smart_ptr<I_Link> ForeignKey(I_Database& database, const char* name, const smart_ptr<I_FieldEx>& key,
                                    const smart_ptr<I_FieldEx>& ptr) {
    return database.CreateLink(
        String(name), kLinkOnValues,
        smart_ptr<I_PropertyContainer>(Create_ForeignKey_Properties(smart_ptr<I_Unknown>(key.get()),
                                                                    smart_ptr<I_Unknown>(ptr.get()), kOnDeletionSetNull,
                                                                    kOnUpdateCascade)
                                           .get()),
        false, true);
}

// A binary link between two tables whose deletions set NULL.
inline smart_ptr<I_Link> Binary(I_Database& database, const char* name, const smart_ptr<I_TableEx>& left,
                                const smart_ptr<I_TableEx>& right, ELinkCardinality leftType,
                                ELinkCardinality rightType, bool temporary = false) {
    return database.CreateLink(
        String(name), kLinkBinary,
        smart_ptr<I_PropertyContainer>(
            Create_Binary_Link_Properties(smart_ptr<I_Unknown>(static_cast<I_Table*>(left.get())),
                                          smart_ptr<I_Unknown>(static_cast<I_Table*>(right.get())), leftType, rightType,
                                          kOnDeletionSetNull, kStorageDefault)
                .get()),
        temporary, true);
}

// Adds a record; each value is given as text in field order, nullptr for NULL. BLOB and
// Picture values are written as their bytes.
inline RecID Add(const smart_ptr<I_TableEx>& table, std::initializer_list<const char*> values) {
    table->SetBlank(kKeepOldValue);
    u16 position = 0;
    for (const char* text : values) {
        const smart_ptr<I_Field> field = table->get_Field(++position);
        if (text == nullptr) {
            field->put_IsNull(true, kKeepOldValue);
            continue;
        }
        const size_t length = std::char_traits<char>::length(text);
        if (const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(field);
            blob && field->get_Type() != kTypeText) {
            blob->WriteData(text, u32(length));
            continue;
        }
        const smart_ptr<I_Value> value = field->get_ValueForChange(kKeepOldValue);
        value->put_IsNull(false);
        value->put_String(text, text + length);
    }
    return table->AddRecord();
}

}  // namespace kor::test
