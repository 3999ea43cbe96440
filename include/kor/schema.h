#pragma once

#include "kshared/base/smart_ptr.h"
#include "kshared/base/string.h"

namespace kor {

class BitSet;
class I_Encryptor;
class I_Schema;

// A property or kind of the schema, named by its row in the schema's item-kind table.
using SchemaKind = u32;

// The rows of the item-kind table that more than one subsystem reads and writes.
namespace schema_kind {
// Item kinds.
inline constexpr SchemaKind kDatabase = 0;
inline constexpr SchemaKind kTable = 1;
inline constexpr SchemaKind kField = 3;
inline constexpr SchemaKind kLink = 4;
inline constexpr SchemaKind kProcedure = 9;
inline constexpr SchemaKind kConstraint = 12;
inline constexpr SchemaKind kTrigger = 14;
inline constexpr SchemaKind kView = 15;
// Properties.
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
// It remembers where the object stands in the schema and runs the two fixed sequences that
// store the object and read it back; what is stored is the object's own hooks.
class I_SchemaStorable : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1952;

    // The object's row in the item-kind table (schema_kind::kTable ...).
    virtual SchemaKind get_SchemaKind() const = 0;
    // The object's row in the item table; 0 while it has none.
    virtual u32 get_ItemRecID() const = 0;
    virtual void put_ItemRecID(u32 rec) = 0;
    // Borrowed; null for the database.
    virtual I_SchemaStorable* get_Owner() const = 0;
    // A non-null owner also hands over its schema.
    virtual void put_Owner(I_SchemaStorable* owner) = 0;
    // The schema the object is kept in, or null while it has none.
    virtual smart_ptr<I_Schema> get_Schema() const = 0;
    virtual void put_Schema(const smart_ptr<I_Schema>& schema) = 0;
    // An unstored object neither saves nor loads.
    virtual bool get_IsUnstored() const = 0;
    virtual void put_IsUnstored(bool unstored) = 0;
    // True while the database reads its schema back; setters then do not write back what
    // they are reading. An object with an owner asks, and sets, the owner's flag.
    virtual bool get_IsLoading() const = 0;
    virtual void put_IsLoading(bool loading) = 0;
    // The object was defined in code before its database was opened.
    virtual bool get_IsStatic() const = 0;
    virtual void put_IsStatic(bool isStatic) = 0;

    // Makes, or finds among the objects defined in code, the child of `kind` kept in row
    // `rec`; null when there is none to make.
    virtual smart_ptr<I_SchemaStorable> CreateChild(SchemaKind kind, u32 rec) = 0;
    // Writes the object's row, making it when there is none yet.
    virtual void Save(bool flush) = 0;
    virtual void Load() = 0;

    // The object's own part of saving and loading.
    virtual void StoreProperties() = 0;
    virtual void StoreChildren() = 0;
    virtual void LoadProperties() = 0;
    virtual void LoadChildren() = 0;
    virtual void FinishLoad() = 0;
};

// A database's schema: the stored properties of its objects, one row per object under the row
// of its owner. Each property operation addresses one property of one object; writes are
// immediate. Texts of 504 characters or more are kept in the row's long-text column, and every
// reader falls back to it.
class I_Schema : public virtual I_Unknown {
public:
    static constexpr InterfaceID kIID = 1951;

    // The system tables, links and indexes that the database leaves out of its counts.
    virtual u32 get_SystemTableCount() const = 0;
    virtual u32 get_SystemLinkCount() const = 0;
    virtual u32 get_SystemIndexCount() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual u64 get_Size() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual void Close() = 0;
    virtual void Create() = 0;
    virtual void Flush() = 0;
    virtual void Open() = 0;

    // Counts the changes of the stored schema: rows added or removed and properties written.
    // Only differences of two readings mean anything; caches of compiled SQL compare them.
    virtual u32 get_ChangeCount() const = 0;

    // Adds a row for `object` under its owner's row and stores its RecID into the object.
    virtual u32 AddItem(I_SchemaStorable* object) = 0;
    // Removes the object's row and those under it; the object's RecID becomes 0.
    virtual void RemoveItem(I_SchemaStorable* object) = 0;

    // An integer property, 0 when absent; `found` (when given) tells whether it is stored.
    virtual i32 get_LongPropertyOfItem(u32 item, SchemaKind kind, bool* found) = 0;
    virtual i32 get_LongProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) = 0;
    // The text of a property, empty when absent.
    virtual String get_PropertyOfItem(u32 item, SchemaKind kind, bool* found) = 0;
    virtual String get_Property(I_SchemaStorable* object, SchemaKind kind, bool* found) = 0;
    // The text of a property kept in the long-text column.
    virtual String get_TextProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) = 0;
    virtual void put_Property(I_SchemaStorable* object, SchemaKind kind, const String& text) = 0;
    // A null text stores no text.
    virtual void put_Property(I_SchemaStorable* object, SchemaKind kind, const UChar* text) = 0;
    virtual void put_LongProperty(I_SchemaStorable* object, SchemaKind kind, i32 value) = 0;
    virtual void put_TextProperty(I_SchemaStorable* object, SchemaKind kind, const String& text) = 0;
    virtual void put_TextProperty(I_SchemaStorable* object, SchemaKind kind, const UChar* text) = 0;

    // The rows of `kind` under the row `parent`, or null when there are none.
    virtual smart_ptr<BitSet> FindItems(u32 parent, SchemaKind kind) = 0;

    // The ciphers of the schema's own tables; `Reencrypt` rewrites them under the new pair.
    virtual void put_Encryptors(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor) = 0;
    virtual void Reencrypt(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor) = 0;
};

}  // namespace kor
