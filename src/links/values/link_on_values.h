#pragma once

#include <vector>

#include "kor/field.h"
#include "kor/table.h"
#include "kshared/base/foreign_plugin.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "links/link_imp.h"

namespace kor {

class I_Index;
class WriteUndo;
class I_Value;

// A foreign key on one or several pairs of fields, pair i counted from 1. The key table (left,
// the owner) holds the key fields; the pointer table (right) holds the pointer fields. The
// values of a record's fields in pair order are its tuple; a tuple is complete when none of
// them is NULL. A pointer record is linked to a key record when its stored pointer tuple
// equals the key record's stored key tuple; a tuple with a NULL links nothing. Both may be
// one table: a recursive link.
//
// The link keeps no storage: every question is a value search of the fields, through their
// indexes where they have them, and every change is a write of pointer values straight into
// the pointer fields' storage and indexes. Such writes run no record update of the pointer
// table: no trigger, constraint or link of that table hears them.
//
// A pointer tuple being written must hold a NULL or name a key; on a recursive link the
// record's own new key counts. When a key record goes or its key changes, the referring
// pointers are deleted with it, follow the new key, or become NULL or the pointer fields'
// defaults (NULL without one), by the rule; a pointer field that cannot take NULL refuses
// before anything is written (`xConstraintError` 0x23000). A key that becomes incomplete
// under CASCADE leaves the referring pointers NULL.
//
// The rules act only on real changes: an update rule only when the new key tuple differs from
// the stored one, and a record that refers only to itself never blocks its own deletion. A
// cascade that comes back to a record whose deletion is under way leaves it alone, so each
// record goes once whatever the links loop.
//
// The fields and tables are borrowed: the tables own the fields and the link.
class Link_On_Values_Base : public Link2Ex_Imp, public I_LinkOnValues, public ForeignPlugin_imp {
public:
    // Takes the tables of the first key and the first pointer field; the factories see to it
    // that every field of a side is of that side's table. A missing field, or one without a
    // table, is refused with `xFieldError` 0x8050B. The link is temporary when either table is.
    Link_On_Values_Base(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name, const FieldList& keys,
                        const FieldList& ptrs, EOnDeletion onDelete, EOnUpdate onUpdate, bool temporary);

    // I_Link
    ELinkType get_LinkType() const override { return kLinkOnValues; }
    // The foreign key that carries the link bears the link's name: it takes the new name too.
    void put_Name(const String& name) override;
    smart_ptr<I_Table> get_Table(ELinkSide side) const override;
    smart_ptr<I_Table> get_LinkOwner() const override;
    // Only the key table: any other gives `xLinkError` 0x81506.
    void put_LinkOwner(const smart_ptr<I_Table>& owner) override;
    I_ForeignPlugin* get_ForeignPlugin() override { return this; }

    // A pair is (key record, pointer record); key record 0 in `LinkRecords` stands for the
    // key table's record being edited, whose key is the key fields' current values.
    bool IsLinked(const RecIDPair& pair) override;
    // Checks everything before it writes: a live key record with a complete key (0x70504,
    // 0x81520), a live pointer record not yet linked to it (0x70504, 0x81518), and room in
    // each unique pointer field (0x23503).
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

    void LoadProperties() override;

    // While held, a pointer tuple being written is not judged against the keys, so that a load
    // may bring pointer records before their key records; the other rules stay in force. The
    // loader checks every stored pointer at once with `CheckStoredPointers` when all records
    // are in.
    void put_HoldPointerChecks(bool hold) noexcept { mHoldPointerChecks = hold; }
    bool get_HoldPointerChecks() const noexcept { return mHoldPointerChecks; }
    // `xLinkError` 0x81524 (pointer field, record, key field) for the first stored pointer
    // tuple that names no key record.
    void CheckStoredPointers() const;

    // I_Link2
    ELinkCardinality get_LeftType() const override { return kOneRecord; }
    u32 CountLinkedFromLeft(RecID key) override;
    u32 CountLinkedFromRight(RecID ptr) override;
    smart_ptr<ArraySet> FindLinkedFromLeft(RecID key) override;
    smart_ptr<ArraySet> FindLinkedFromRight(RecID ptr) override;
    // The pointer records whose pointer tuple names a key record.
    smart_ptr<BitSet> FindAllLinkedFromLeft() override;
    // The key records that some pointer record names.
    smart_ptr<BitSet> FindAllLinkedFromRight() override;
    // The key field takes the key records' RecIDs, and the pointer field of each right record
    // of `link` its left partner's RecID; a link on values is refused as the source.
    void ConvertFromLink(const smart_ptr<I_Link>& link) override;

    // I_LinkOnValues: pair `index` from 1; null outside 1 to the count.
    u16 get_FieldCount() const override { return u16(mPairs.size()); }
    smart_ptr<I_Field> get_KeyField(u16 index) const override;
    smart_ptr<I_Field> get_PtrField(u16 index) const override;

protected:
    ~Link_On_Values_Base() override = default;

    // The key table and then the pointer table enter the link in their lists; a recursive
    // link is entered once.
    void RegisterWithTables();

    struct FieldPair {
        I_FieldEx* key;
        I_FieldEx* ptr;
    };
    const std::vector<FieldPair>& get_Pairs() const noexcept { return mPairs; }
    I_TableEx* get_KeyTableEx() const noexcept { return mKeyTable; }
    I_TableEx* get_PtrTableEx() const noexcept { return mPtrTable; }
    bool IsRecursive() const { return mKeyTable == mPtrTable; }
    bool IsKeyTable(const I_Table* table) const { return table == mKeyTable; }
    bool IsPtrTable(const I_Table* table) const { return table == mPtrTable; }

private:
    // One value for each pair, in pair order.
    using Tuple = std::vector<smart_ptr<I_Value>>;
    enum class ESide { kKey, kPtr };

    static I_FieldEx& FieldOf(const FieldPair& pair, ESide side) {
        return *(side == ESide::kKey ? pair.key : pair.ptr);
    }
    // New values of each field's class: empty, or the stored values of a record.
    Tuple NewTuple(ESide side) const;
    Tuple Stored(ESide side, RecID rec) const;
    // The values a write of record `rec` (0 for a record being added) brings: a field's
    // current value when the record is new or the field is marked changed, else its stored
    // value. Fields not marked changed may hold anything in their buffers.
    Tuple Written(ESide side, RecID rec) const;
    bool AnyChanged(ESide side) const;
    // NULL in each pointer field's class; `xConstraintError` 0x23000 when a field takes none.
    Tuple NullPointers() const;
    // Each pointer field's default, or NULL without one.
    Tuple DefaultPointers() const;
    // What a rule (numbered alike for deletions and updates) writes into the referring
    // pointers of key record `rec`, which goes or takes `newKey` (`kEveryKey`: all key
    // records go): NULL, the defaults, or the new key (NULL when the new key is incomplete).
    // Empty for a rule that writes nothing. Whole defaults must name a key record that stays,
    // or the new key, else the rule is refused with 0x23502 before anything is written.
    static constexpr RecID kEveryKey = 0;
    Tuple RuleValues(u32 rule, const Tuple& newKey, RecID rec) const;

    // The records of `to`'s table whose tuple equals `values`, in ascending order; null for
    // none and for an incomplete tuple. The search goes through one field, an indexed one
    // where there is one, and the other pairs sift what it finds.
    smart_ptr<ArraySet> FindTuple(ESide to, const Tuple& values) const;
    u32 CountTuple(ESide to, const Tuple& values) const;
    // The records of the other side linked to live record `rec` of side `from`; null for none.
    smart_ptr<ArraySet> FindLinkedTo(ESide from, RecID rec) const;
    // The forward search; `withSelf` keeps `rec` among the records on a recursive link.
    smart_ptr<ArraySet> ReferringTo(RecID rec, bool withSelf) const;
    // The records of side `side` with a complete tuple, or null.
    smart_ptr<BitSet> CompleteTuples(ESide side) const;
    // The records of side `from` with a complete tuple that some record of the other side
    // holds too, or null.
    smart_ptr<BitSet> FindAllNaming(ESide from) const;

    // The CHECK constraints of the pointer table that read a pointer field.
    std::vector<smart_ptr<I_Constraint>> ChecksOnPointers() const;
    // Whether `records` may take `values` by a rule: `CheckUniquePointers`, and each CHECK over
    // a pointer field judged on the records with the values written, which go back after.
    void CheckRuleWrites(const Set& records, const Tuple& values);
    // Judges the records of `before` by `checks`; on a refusal they take back the pointers
    // `before` holds, and the refusal is thrown.
    void JudgeOrTakeBack(const std::vector<smart_ptr<I_Constraint>>& checks,
                         const std::vector<std::pair<RecID, Tuple>>& before,
                         const std::vector<smart_ptr<I_Index>>& indexes, const Tuple& scratch);
    // A unique pointer field takes a value that is not NULL into one record only, and only
    // when no record holds it yet: else `xConstraintError` 0x23503, before anything is written.
    void CheckUniquePointers(const Set& records, const Tuple& values) const;
    // Writes `values` (of the pointer fields' classes) as the stored pointers of each live
    // record of `records`, keeping the indexes in step. Pointers that are the keys of further
    // links have those links' update rules run first, all of them checked before any writes.
    // Where a CHECK over a pointer field refuses a record so written, the records take their
    // pointers back and the refusal (0x23504) is thrown.
    void SetPointerValues(const Set& records, const Tuple& values);
    // The other links on values whose key fields are this link's pointer fields.
    std::vector<Link_On_Values_Base*> KeyedOnPointers() const;
    // Key records `keys` are about to hold `newKey`: the update rule runs on the records that
    // refer to them, or with `write` false is only checked, through every further level. A
    // rule that refuses throws.
    void FollowKeyChange(const Set& keys, const Tuple& newKey, bool write);
    // Writes the pointers of `rec`; `undo`, when given, first notes the values they held.
    void WritePointers(RecID rec, const Tuple& values, const std::vector<smart_ptr<I_Index>>& indexes,
                       const Tuple& scratch, WriteUndo* undo = nullptr);
    std::vector<smart_ptr<I_Index>> PointerIndexes() const;

    std::vector<FieldPair> mPairs;
    I_TableEx* mKeyTable;
    I_TableEx* mPtrTable;
    bool mHoldPointerChecks = false;
};

// The link on one pair. Its pointer side counts as one when the pointer field is unique, and
// it stores its two fields' IDs.
class Link_On_Values final : public LinkObject<Link_On_Values_Base, I_Link, I_Link2, I_LinkOnValues, I_ForeignPlugin> {
public:
    // With `registerWithTables` the link enters its tables' lists once it is whole.
    Link_On_Values(const smart_ptr<I_DatabaseEx>& database, u32 id, const String& name, const smart_ptr<I_Field>& key,
                   const smart_ptr<I_Field>& ptr, EOnDeletion onDelete, EOnUpdate onUpdate, bool registerWithTables,
                   bool temporary);

    ELinkCardinality get_RightType() const override;
    // The index iterator of the field on `table`'s side; null on a recursive link, whose one
    // table does not tell the side, and for a field without an index.
    smart_ptr<I_IndexIterator> CreateIterator(const smart_ptr<I_Table>& table) override;
    // The base properties, the two tables' IDs and the two fields' IDs.
    void StoreProperties() override;

    // The one pair, whatever the index.
    smart_ptr<I_Field> get_KeyField(u16) const override { return Link_On_Values_Base::get_KeyField(1); }
    smart_ptr<I_Field> get_PtrField(u16) const override { return Link_On_Values_Base::get_PtrField(1); }
    smart_ptr<I_Field> get_KeyField() const { return get_KeyField(1); }
    smart_ptr<I_Field> get_PtrField() const { return get_PtrField(1); }

private:
    ~Link_On_Values() override = default;
};

}  // namespace kor
