/*
 * Keeps a named index style with its options and mirrors it into the schema. Changes through
 * put_Name, Add, Remove and Clear take effect in memory first and are then written, provided the
 * style is stored. LoadFromSchema goes the other way and fills the options through Add, with the
 * loading flag set so that nothing is written back.
 */
#include "index/styles/index_style.h"

namespace kor {

IndexStyle::IndexStyle(I_SchemaStorable* owner, const String& name, bool temporary, u32 id)
    : I_SchemaStorable_Impl(owner, schema_kind::kIndexStyle), mID(id), mName(name), mTemporary(temporary) {}

void* IndexStyle::QueryInterface(InterfaceID iid) noexcept {
    switch (iid) {
        case I_IndexStyle::kIID:
            return static_cast<I_IndexStyle*>(this);
        case I_SchemaStorable::kIID:
            return static_cast<I_SchemaStorable*>(this);
        case I_ForeignPlugin::kIID:
            return static_cast<I_ForeignPlugin*>(this);
        default:
            return PropertyContainer::QueryInterface(iid);
    }
}

void IndexStyle::put_Name(const String& name) {
    mName = name;
    // A style that is not stored yet keeps the name in memory only, until SaveToSchema writes it.
    if (!get_IsStored()) return;
    get_Schema()->put_Property(this, schema_kind::kIndexStyleName, mName);
}

void IndexStyle::Add(smart_ptr<I_Property> property) {
    // Noted before the move, after which the pointer can no longer be relied on to tell.
    const bool given = static_cast<bool>(property);
    PropertyContainer::Add(std::move(property));
    // Writing during a load would do harm: after the length alone is added, WriteOptions would
    // store an empty word list over the existing one.
    if (given && !get_IsLoading()) WriteOptions();
}

void IndexStyle::Remove(const String& name) {
    PropertyContainer::Remove(name);
    WriteOptions();
}

void IndexStyle::Clear() {
    PropertyContainer::Clear();
    WriteOptions();
}

void IndexStyle::WriteOptions() {
    if (!get_IsStored()) return;
    smart_ptr<I_Schema> schema = get_Schema();
    const smart_ptr<I_Property> length = get_Property(String("IgnoreLength"));
    // A missing option is written as 0 or as empty text, which replaces an earlier stored value;
    // LoadFromSchema reads both as no option.
    schema->put_LongProperty(this, schema_kind::kIndexStyleIgnoreLength, length ? length->get_Long() : 0);
    const smart_ptr<I_Property> words = get_Property(String("IgnoreWords"));
    // The word list always lives in the long-text column, whatever its length.
    schema->put_TextProperty(this, schema_kind::kIndexStyleIgnoreWords, words ? words->get_String() : String());
}

void IndexStyle::SaveToSchema() {
    if (!get_IsStored()) return;
    smart_ptr<I_Schema> schema = get_Schema();
    // The ID passes through a signed property and is cast back on load: 4294967295 is stored as -1
    // and comes back unchanged.
    schema->put_LongProperty(this, schema_kind::kIndexStyleID, static_cast<i32>(mID));
    schema->put_Property(this, schema_kind::kIndexStyleName, mName);
    WriteOptions();
}

void IndexStyle::LoadFromSchema() {
    smart_ptr<I_Schema> schema = get_Schema();
    if (!schema) return;
    const bool wasLoading = get_IsLoading();
    put_IsLoading(true);
    // Puts the former flag back on every way out, including an exception from the schema; a flag
    // left set would keep later Add calls from being stored.
    struct Restore {
        IndexStyle& style;
        bool value;
        ~Restore() { style.put_IsLoading(value); }
    } restore{*this, wasLoading};
    mID = static_cast<u32>(schema->get_LongProperty(this, schema_kind::kIndexStyleID, nullptr));
    const i32 length = schema->get_LongProperty(this, schema_kind::kIndexStyleIgnoreLength, nullptr);
    bool inLongText = false;
    String words = schema->get_TextProperty(this, schema_kind::kIndexStyleIgnoreWords, &inLongText);
    // A list found in the short-text column only is taken from there.
    if (!inLongText) words = schema->get_Property(this, schema_kind::kIndexStyleIgnoreWords, nullptr);
    if (length != 0) Add(make_counted<Prop_IgnoreLength>(static_cast<u32>(length)));
    if (!words.isEmpty()) Add(make_counted<Prop_IgnoreWords>(words));
}

}  // namespace kor
