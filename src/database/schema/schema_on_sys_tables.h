#pragma once

#include "database/schema/sys_item.h"
#include "kor/database.h"
#include "kor/schema.h"
#include "kshared/base/unknown.h"

namespace kor {

// A database's schema kept as rows of its two system tables, "sysItemDescription" and
// "sysItem". Each stored object has one row in "sysItem" under its owner's row, and each of
// its stored properties one row under its own, holding the value as text: integers in
// decimal, texts shorter than 504 characters in "Value", longer ones in "TextValue".
//
// The database makes the schema when it makes its schema object, which makes the two tables
// through the database (so they take its first table IDs) and creates, opens, flushes and
// closes it along with its storage. Property writes need an open schema of a writable
// database; reads and the adding and removing of object rows do not test it.
//
// The schema borrows the database, which owns it and the two tables.
class Schema_OnSysTables final : public Unknown_Imp<I_Schema> {
public:
    static constexpr u32 kSystemTableCount = 2;
    // "Kind", "ColumnName", the description's "ParentPtr", "ItemDescrPtr", the item's "ParentPtr".
    static constexpr u32 kSystemIndexCount = 5;
    // The longest text that "Value" holds is one character shorter.
    static constexpr i32 kLongTextLength = 504;

    explicit Schema_OnSysTables(I_DatabaseEx& database);
    Schema_OnSysTables(const Schema_OnSysTables&) = delete;
    Schema_OnSysTables& operator=(const Schema_OnSysTables&) = delete;

    u32 get_SystemTableCount() const override { return kSystemTableCount; }
    u32 get_SystemLinkCount() const override { return 0; }
    u32 get_SystemIndexCount() const override { return kSystemIndexCount; }
    bool get_IsReadOnly() const override { return mDatabase.get_IsReadOnly(); }
    u64 get_Size() const override { return mItems->get_Size(); }
    bool get_IsOpen() const override { return mOpen; }
    void Close() override;
    void Create() override;
    void Flush() override { mItems->Flush(); }
    void Open() override;

    // An object without an owner gets a row without a parent. No row is made for a kind the
    // description lacks: the answer is then 0.
    u32 get_ChangeCount() const override { return mChangeCount; }
    // While false, rows and properties written leave the count as it is: the engine writes them
    // for an index of its own, made to serve a sort, which changes what no SQL text means.
    bool get_CountsChanges() const noexcept { return mCountsChanges; }
    void put_CountsChanges(bool counts) noexcept { mCountsChanges = counts; }
    u32 AddItem(I_SchemaStorable* object) override;
    void RemoveItem(I_SchemaStorable* object) override;

    i32 get_LongPropertyOfItem(u32 item, SchemaKind kind, bool* found) override;
    i32 get_LongProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) override;
    // An object without a row answers an empty text and leaves `found` as it is.
    String get_PropertyOfItem(u32 item, SchemaKind kind, bool* found) override;
    String get_Property(I_SchemaStorable* object, SchemaKind kind, bool* found) override;
    String get_TextProperty(I_SchemaStorable* object, SchemaKind kind, bool* found) override;
    void put_Property(I_SchemaStorable* object, SchemaKind kind, const String& text) override;
    void put_Property(I_SchemaStorable* object, SchemaKind kind, const UChar* text) override;
    void put_LongProperty(I_SchemaStorable* object, SchemaKind kind, i32 value) override;
    void put_TextProperty(I_SchemaStorable* object, SchemaKind kind, const String& text) override;
    void put_TextProperty(I_SchemaStorable* object, SchemaKind kind, const UChar* text) override;

    smart_ptr<BitSet> FindItems(u32 parent, SchemaKind kind) override;

    void put_Encryptors(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor) override;
    void Reencrypt(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor) override;

    SysItem& get_Items() const { return *mItems; }

private:
    ~Schema_OnSysTables() override = default;

    bool get_CanWrite(const I_SchemaStorable* object) const;
    // The text of the property row, from "Value", or from "TextValue" when "Value" is empty.
    String ReadProperty(u32 item, SchemaKind kind, bool* found, bool longTextOnly);
    // `ReadProperty(...).parseInt()`, without the text where "Value" holds the number.
    i32 ReadLongProperty(u32 item, SchemaKind kind, bool* found);
    void WriteProperty(I_SchemaStorable* object, SchemaKind kind, const UChar* text, i32 length);
    // Whether a property of `object` is written; a read-only schema refuses it with 0x51503,
    // since the change could live only until the close.
    bool MayWrite(const I_SchemaStorable* object) const;
    void CountChange() noexcept {
        if (mCountsChanges) ++mChangeCount;
    }

    I_DatabaseEx& mDatabase;
    smart_ptr<SysItem> mItems;
    bool mOpen = false;
    u32 mChangeCount = 0;
    bool mCountsChanges = true;
};

}  // namespace kor
