#pragma once

#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/foreign_plugin.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "links/link_imp.h"

namespace kor {

class I_Index;
class I_Value;

// A foreign key on one pair of fields. The key table (left, the owner) holds the key field;
// the pointer table (right) holds the pointer field. A pointer record is linked to a key
// record when its stored pointer value equals the key record's stored key value; a NULL on
// either side links nothing. Both may be one table: a recursive link.
//
// The link keeps no storage: every question is a value search of one field, through the
// field's index when it has one, and every change is a write of pointer values straight into
// the pointer field's storage and index. Such writes run no record update of the pointer
// table: no trigger, constraint or link of that table hears them.
//
// A pointer being written must be NULL or name a key; on a recursive link the record's own
// new key counts. When a key record goes or its key changes, the referring pointers are
// deleted with it, follow the new key, or become NULL or the pointer field's default (NULL
// without one), by the rule; a pointer field that cannot take NULL refuses before anything
// is written (`xConstraintError` 0x23000).
//
// The rules act only on real changes: an update rule only when the new key differs from the
// stored one, and a record that refers only to itself never blocks its own deletion. A
// cascade that comes back to a record whose deletion is under way leaves it alone, so each
// record goes once whatever the links loop.
//
// The fields and tables are borrowed: the tables own the fields and the link.
class Link_On_Values_Base : public Link2Ex_Imp, public I_LinkOnValues, public ForeignPlugin_imp {
public:
    // Takes the two fields' tables. A missing field, or one without a table, is refused with
    // `xFieldError` 0x8050B. The link is temporary when either table is.
    Link_On_Values_Base(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name,
                        const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& ptr, EOnDeletion onDelete,
                        EOnUpdate onUpdate, bool temporary);

    // I_Link
    ELinkType get_LinkType() const override { return kLinkOnValues; }
    smart_ptr<I_Table> get_Table(ELinkSide side) const override;
    smart_ptr<I_Table> get_LinkOwner() const override;
    // Only the key table: any other gives `xLinkError` 0x81506.
    void put_LinkOwner(const smart_ptr<I_Table>& owner) override;
    I_ForeignPlugin* get_ForeignPlugin() override { return this; }

    // A pair is (key record, pointer record); key record 0 in `LinkRecords` stands for the
    // key table's record being edited, whose key is the key field's current value.
    bool IsLinked(const RecIDPair& pair) override;
    void LinkRecords(const RecIDPair& pair) override;
    // The pointer records of key record `rec` get NULL; a pointer record is not unlinked so.
    void UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) override;
    void UnlinkRecordPair(const RecIDPair& pair) override;
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecordPair;

    void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool whileDeleting) override;
    // Runs before the records of `table` leave, with the same effect as deleting each.
    void DeleteAllLinkedRecords(const smart_ptr<I_Table>& table, bool keepPointers) override;
    void UpdateLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool asked) override;
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) override;
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>& table, RecID rec, bool fromRight) override;

    void StoreProperties() override;
    void LoadProperties() override;

    // I_Link2
    ELinkCardinality get_LeftType() const override { return kOneRecord; }
    ELinkCardinality get_RightType() const override;
    u32 CountLinkedFromLeft(RecID key) override;
    u32 CountLinkedFromRight(RecID ptr) override;
    smart_ptr<ArraySet> FindLinkedFromLeft(RecID key) override;
    smart_ptr<ArraySet> FindLinkedFromRight(RecID ptr) override;
    // The pointer records whose pointer names a key record.
    smart_ptr<BitSet> FindAllLinkedFromLeft() override;
    // The key records that some pointer record names.
    smart_ptr<BitSet> FindAllLinkedFromRight() override;
    void ConvertFromLink(const smart_ptr<I_Link>& link) override;
    void SplitToLinkPair(const smart_ptr<I_Link>& a, const smart_ptr<I_Link>& b) override;
    // The index iterator of the field on `table`'s side; null on a recursive link, whose one
    // table does not tell the side, and for a field without an index.
    smart_ptr<I_IndexIterator> CreateIterator(const smart_ptr<I_Table>& table) override;

    // I_LinkOnValues: one pair, whatever the index.
    u16 get_FieldCount() const override { return 1; }
    smart_ptr<I_Field> get_KeyField(u16) const override { return get_KeyField(); }
    smart_ptr<I_Field> get_PtrField(u16) const override { return get_PtrField(); }

    smart_ptr<I_Field> get_KeyField() const { return smart_ptr<I_Field>(mKeyField); }
    smart_ptr<I_Field> get_PtrField() const { return smart_ptr<I_Field>(mPtrField); }

protected:
    ~Link_On_Values_Base() override = default;

    // The key table and then the pointer table enter the link in their lists; a recursive
    // link is entered once.
    void RegisterWithTables();

private:
    bool IsRecursive() const { return mKeyTable == mPtrTable; }
    bool IsKeyTable(const I_Table* table) const { return table == mKeyTable; }
    bool IsPtrTable(const I_Table* table) const { return table == mPtrTable; }

    // New values of each field's class: empty, or the stored value of a record.
    smart_ptr<I_Value> NewKeyValue() const;
    smart_ptr<I_Value> NewPtrValue() const;
    smart_ptr<I_Value> StoredKey(RecID rec) const;
    smart_ptr<I_Value> StoredPtr(RecID rec) const;
    // NULL in the pointer field's class; `xConstraintError` 0x23000 when the field takes none.
    smart_ptr<I_Value> NullPointer() const;
    // The pointer field's default, or NULL without one.
    smart_ptr<I_Value> DefaultPointer() const;
    // What a rule (numbered alike for deletions and updates) writes into the referring
    // pointers: NULL, the default, or the new key (NULL when the key becomes NULL). Null for a
    // rule that writes nothing.
    smart_ptr<I_Value> RuleValue(u32 rule, const smart_ptr<I_Value>& newKey) const;

    // The one search behind every question about one record: the records of `to`'s table
    // whose `to` value equals the stored `from` value of live record `rec` of `from`'s table,
    // in ascending order; null for none. Key to pointer is forward, pointer to key backward.
    smart_ptr<ArraySet> FindLinkedByValue(RecID rec, I_FieldEx& from, I_FieldEx& to) const;
    // The forward search; `withSelf` keeps `rec` among the records on a recursive link.
    smart_ptr<ArraySet> ReferringTo(RecID rec, bool withSelf) const;
    // Some key record holds `value`.
    bool KeyExists(const smart_ptr<I_Value>& value) const;

    // Writes `value` as the stored pointer of each record, keeping the index in step.
    void SetPointerValues(const Set& records, const smart_ptr<I_Value>& value);
    // `value` is of the pointer field's class; `scratch` receives the value it replaces.
    void WritePointer(RecID rec, const smart_ptr<I_Value>& value, I_Index* index, const smart_ptr<I_Value>& scratch);

    I_FieldEx* mKeyField;
    I_FieldEx* mPtrField;
    I_TableEx* mKeyTable;
    I_TableEx* mPtrTable;
};

class Link_On_Values final : public LinkObject<Link_On_Values_Base, I_Link, I_Link2, I_LinkOnValues, I_ForeignPlugin> {
public:
    // With `registerWithTables` the link enters its tables' lists once it is whole.
    Link_On_Values(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name, const smart_ptr<I_Field>& key,
                   const smart_ptr<I_Field>& ptr, EOnDeletion onDelete, EOnUpdate onUpdate, bool registerWithTables,
                   bool temporary);

private:
    ~Link_On_Values() override = default;
};

}  // namespace kor
