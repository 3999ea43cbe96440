/*
 * Saves the field pairs of a link over several columns in the schema and verifies them on loading.
 * Storing turns each side's field IDs into a comma-joined list; loading parses both lists and
 * compares them with the pairs the link was built with, so the lists confirm the pairs and do not
 * set them. Position i in both lists belongs to pair i, which makes the order part of the stored
 * data.
 */
#include "links/values/link_on_values_n.h"

#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "links/link_descriptions.h"
#include "links/link_factory.h"

namespace kor {

namespace {

template <class FieldOf>
String FieldIDList(size_t count, FieldOf field) {
    String text;
    for (size_t i = 0; i < count; ++i) {
        if (i != 0) text += String(",");
        text.addUInt(field(i)->get_ID());
    }
    return text;
}

}  // namespace

// A number is pushed at the comma that ends it, and the last one after the loop. `digits` tells
// whether a number is open, so an empty text, "3,,4" and "3," all give an empty list, as does any
// space.
std::vector<u16> ParseFieldIDList(const String& text) {
    std::vector<u16> ids;
    u32 id = 0;
    bool digits = false;
    for (const UChar unit : text.view()) {
        if (unit >= u'0' && unit <= u'9') {
            id = id * 10 + u32(unit - u'0');
            // Testing after each digit keeps `id` at 65535 or less before the next multiplication,
            // so the u32 cannot overflow however long the number is.
            if (id > 0xFFFF) return {};
            digits = true;
        } else if (unit == u',' && digits) {
            ids.push_back(u16(id));
            id = 0;
            digits = false;
        } else {
            return {};
        }
    }
    if (!digits) return {};
    ids.push_back(u16(id));
    return ids;
}

Link_On_Values_N::Link_On_Values_N(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                   const FieldList& keys, const FieldList& ptrs, EOnDeletion onDelete,
                                   EOnUpdate onUpdate, bool registerWithTables, bool temporary)
    : LinkObject(database, id, name, keys, ptrs, onDelete, onUpdate, temporary) {
    // Only the whole object can be counted by the tables.
    if (registerWithTables) RegisterWithTables();
}

void Link_On_Values_N::StoreProperties() {
    const smart_ptr<I_Schema> schema = get_SchemaPart().get_Schema();
    if (!schema || mTemporary) return;
    Link_Imp::StoreProperties();
    I_SchemaStorable* item = &get_SchemaPart();
    const auto& pairs = get_Pairs();
    schema->put_LongProperty(item, schema_kind::kLinkLeftTable, get_KeyTableEx()->get_ID());
    schema->put_LongProperty(item, schema_kind::kLinkRightTable, get_PtrTableEx()->get_ID());
    schema->put_Property(item, schema_kind::kLinkLeftField,
                         FieldIDList(pairs.size(), [&](size_t i) { return pairs[i].key; }));
    schema->put_Property(item, schema_kind::kLinkRightField,
                         FieldIDList(pairs.size(), [&](size_t i) { return pairs[i].ptr; }));
}

void Link_On_Values_N::LoadProperties() {
    Link_On_Values_Base::LoadProperties();
    const smart_ptr<I_Schema> schema = get_SchemaPart().get_Schema();
    if (!schema || !get_StorableFlag()) return;
    I_SchemaStorable* item = &get_SchemaPart();
    const auto& pairs = get_Pairs();
    const std::vector<u16> keys = ParseFieldIDList(schema->get_Property(item, schema_kind::kLinkLeftField, nullptr));
    const std::vector<u16> ptrs = ParseFieldIDList(schema->get_Property(item, schema_kind::kLinkRightField, nullptr));
    // Sizes come first because the loop indexes both lists by pair. A malformed list parses as
    // empty and fails here. For pairs 3-2 and 4-5, stored lists "4,3" and "5,2" fail too, since
    // order counts.
    bool same = keys.size() == pairs.size() && ptrs.size() == pairs.size();
    for (size_t i = 0; same && i < pairs.size(); ++i)
        same = keys[i] == pairs[i].key->get_ID() && ptrs[i] == pairs[i].ptr->get_ID();
    if (!same) throw xLinkError(err::kLinkFieldsInOtherTables);
}

smart_ptr<I_Link> CreateLinkOnValuesN(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                                      const FieldList& keys, const FieldList& ptrs, EOnDeletion onDelete,
                                      EOnUpdate onUpdate, bool registerWithTables, bool temporary) {
    // Comes before `new`, since the constructor may already enter the link in its tables' lists.
    CheckNewLinkOnValuesN(database.get(), keys, ptrs, onDelete, onUpdate, temporary);
    return smart_ptr<I_Link>(
        new Link_On_Values_N(database, id, name, keys, ptrs, onDelete, onUpdate, registerWithTables, temporary));
}

}  // namespace kor
