#pragma once

#include "database/schema/schema_storable.h"
#include "kor/index_style.h"
#include "kor/schema.h"
#include "kshared/base/foreign_plugin.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor {

namespace schema_kind {
// The item kind of index styles and the rows of their stored properties.
inline constexpr SchemaKind kIndexStyle = 16;
inline constexpr SchemaKind kIndexStyleID = 125;
inline constexpr SchemaKind kIndexStyleName = 126;
inline constexpr SchemaKind kIndexStyleIgnoreLength = 127;
inline constexpr SchemaKind kIndexStyleIgnoreWords = 128;
}  // namespace schema_kind

// An index style kept by its database as a schema object. Of its options, "IgnoreLength"
// (words of at most this many characters are not indexed) and "IgnoreWords" (a text whose
// words are not indexed) are stored, and written again after every change of the container;
// others, such as the "bywords" flag of a field's own temporary style, live only in memory.
// A temporary style writes nothing.
class IndexStyle final : public I_IndexStyle,
                         public I_SchemaStorable_Impl,
                         public PropertyContainer,
                         public ForeignPlugin_imp {
public:
    // `owner` is the database's schema part (borrowed; may be null while it has none).
    IndexStyle(I_SchemaStorable* owner, const String& name, bool temporary, u32 id);

    void* QueryInterface(InterfaceID iid) noexcept override;

    // I_IndexStyle
    u32 get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return mTemporary; }
    void put_Name(const String& name) override;

    // I_PropertyContainer
    void Add(smart_ptr<I_Property> property) override;
    void Remove(const String& name) override;
    void Clear() override;

    // Writes the style's row: ID, name and the stored options.
    void SaveToSchema();
    // Reads the ID and the stored options back; the name came with construction.
    void LoadFromSchema();

private:
    ~IndexStyle() override = default;

    // The stored options, after a change of the container.
    void WriteOptions();
    bool get_IsStored() const { return !mTemporary && get_Schema(); }

    u32 mID;
    String mName;
    bool mTemporary;
};

}  // namespace kor
