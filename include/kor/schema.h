#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

class I_Schema;

// A property or kind of the schema, named by its row in the schema's item-kind table.
using SchemaKind = u32;

// The rows of the item-kind table that the text and encryption services read and write.
namespace schema_kind {
inline constexpr SchemaKind kDatabaseIsEncrypted = 34;
inline constexpr SchemaKind kDatabaseEncryptedExample = 35;
inline constexpr SchemaKind kLocaleName = 38;
inline constexpr SchemaKind kStorageEncoding = 39;
inline constexpr SchemaKind kIOEncoding = 40;
// ICU's collation attribute a (0 to 7) is kept at kFirstCollationAttribute + a.
inline constexpr SchemaKind kFirstCollationAttribute = 41;
inline constexpr SchemaKind kTableIsEncrypted = 52;
inline constexpr SchemaKind kTableEncryptedExample = 53;
inline constexpr SchemaKind kFieldIsEncrypted = 81;
inline constexpr SchemaKind kFieldEncryptedExample = 82;
}  // namespace schema_kind

// The schema part of an object that the schema keeps: a database, table, field, link ...
// The object's own settings reach its stored row through it.
class I_SchemaStorable : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1952;

    // The schema the object is kept in, or null while it has none.
    virtual smart_ptr<I_Schema> get_Schema() const = 0;
    // True while the object, or its owner, is being read back from the schema; setters
    // then do not write back what they are reading.
    virtual bool get_IsLoading() const = 0;
};

// A database's schema: the stored properties of its objects. Each operation addresses one
// property of one object; writes are immediate.
class I_Schema : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1951;

    // The text of a property, empty when absent; `found` (when given) tells whether it is stored.
    virtual String get_Property(I_SchemaStorable* object, SchemaKind kind, bool* found) = 0;
    // An integer property, the value of an empty text when absent.
    virtual i32 get_LongProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) = 0;
    virtual void put_Property(I_SchemaStorable* object, SchemaKind kind, const String& text) = 0;
    virtual void put_LongProperty(I_SchemaStorable* object, SchemaKind kind, i32 value) = 0;
};

}  // namespace kor
