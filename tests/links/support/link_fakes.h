#pragma once

// Small doubles for the link base: a table of live records whose deletions run its links'
// rules, a database that finds tables and links by name and ID, and a two-table link that
// keeps its pairs in a list and cascades deletions both ways.

#include <algorithm>
#include <set>
#include <vector>

#include "frame/error_codes.h"
#include "kor/exceptions.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "links/cascade_deletion.h"
#include "links/link_imp.h"
#include "links/link_lookup.h"
#include "support/doubles/stub_database_ex.h"

namespace kor::test {

// Records 1 to `slots`, all live at first. Deleting a record first applies the deletion rule
// of each registered link, from the last registered, while the record still exists, then
// removes it; a record that is no longer live is refused, as a real table refuses it.
class FakeTable final : public Unknown_Over<Stub_TableEx, I_Table, I_TableEx> {
public:
    FakeTable(i32 id, const char16_t* name, u32 slots) : id(id), name(name), slots(slots) {
        for (RecID rec = 1; rec <= slots; ++rec) live.insert(rec);
    }

    i32 get_ID() const override { return id; }
    const String& get_Name() const override { return name; }
    u32 get_PhysicalRecordCount() const override { return slots; }
    u32 get_RecordCount() const override { return static_cast<u32>(live.size()); }
    bool IsRecordExists(RecID rec) const override { return live.contains(rec); }
    smart_ptr<BitSet> SelectAllRecords() override {
        smart_ptr<BitSet> all = make_counted<BitSet>(slots);
        for (RecID rec : live) all->Append(rec);
        return all;
    }
    smart_ptr<BitSet> MakeEmptySelection() override { return make_counted<BitSet>(slots); }
    // No cursor locks a record of the fake.
    smart_ptr<Set> FindLockedRecords(const smart_ptr<Set>&, LockMode, u16) override { return nullptr; }
    void DeleteRecord(RecID rec) override {
        if (!live.contains(rec)) throw xTableError(err::kRecordNotFound, name);
        deleted.push_back(rec);
        for (auto it = links.rbegin(); it != links.rend(); ++it) (*it)->DeleteLinkedRecords(rec, this, true);
        live.erase(rec);
    }

    i32 id;
    String name;
    u32 slots;
    std::set<RecID> live;
    std::vector<RecID> deleted;  // in the order the deletions began
    std::vector<I_Link*> links;  // borrowed, as a table borrows nothing it does not own
};

// Tables and links found by name in any letter case, and tables by ID.
class FakeDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    smart_ptr<I_Table> get_Table(const String& wanted) const override {
        ++nameLookups;
        for (const auto& table : tables)
            if (table->get_Name().caseCompare(wanted) == 0) return table;
        return nullptr;
    }
    smart_ptr<I_Link> get_Link(const String& wanted) const override {
        ++nameLookups;
        return FindLinkByName(links, wanted);
    }
    smart_ptr<I_Table> get_TableByID(i32 wanted) const override {
        for (const auto& table : tables)
            if (table->get_ID() == wanted) return table;
        return nullptr;
    }

    std::vector<smart_ptr<I_Table>> tables;
    smart_ptr<ArrayOfSmartPtrs<I_Link>> links = make_counted<ArrayOfSmartPtrs<I_Link>>();
    mutable int nameLookups = 0;
};

// A link whose pairs are a list of {left, right}. Under CASCADE, deleting a record deletes
// its partners on both sides through their tables; the other rules do nothing here.
class PairLinkImp : public Link2Ex_Imp {
public:
    PairLinkImp(const smart_ptr<I_DatabaseEx>& database, const String& name, FakeTable* left, FakeTable* right,
                EOnDeletion onDelete = kOnDeletionRestrict, EOnUpdate onUpdate = kOnUpdateRestrict,
                bool temporary = false)
        : Link2Ex_Imp(database, 7, name, onDelete, onUpdate, temporary), left(left), right(right) {}

    ELinkType get_LinkType() const override { return type; }
    smart_ptr<I_Table> get_Table(ELinkSide side) const override {
        return side == kLeftSide ? left : side == kRightSide ? right : nullptr;
    }
    smart_ptr<I_Table> get_LinkOwner() const override { return owner; }
    void put_LinkOwner(const smart_ptr<I_Table>& table) override { owner = table.get(); }
    I_ForeignPlugin* get_ForeignPlugin() override { return nullptr; }

    ELinkCardinality get_LeftType() const override { return kManyRecords; }
    ELinkCardinality get_RightType() const override { return kManyRecords; }
    u32 CountLinkedFromLeft(RecID rec) override { return Count(rec, 0); }
    u32 CountLinkedFromRight(RecID rec) override { return Count(rec, 1); }
    smart_ptr<ArraySet> FindLinkedFromLeft(RecID rec) override { return Partners(rec, 0); }
    smart_ptr<ArraySet> FindLinkedFromRight(RecID rec) override { return Partners(rec, 1); }
    smart_ptr<BitSet> FindAllLinkedFromLeft() override { return AllOnSide(1, right->slots); }
    smart_ptr<BitSet> FindAllLinkedFromRight() override { return AllOnSide(0, left->slots); }

    bool IsLinked(const RecIDPair& pair) override { return std::ranges::find(pairs, pair) != pairs.end(); }
    void LinkRecords(const RecIDPair& pair) override { pairs.push_back(pair); }
    void UnlinkRecords(RecID rec, const smart_ptr<I_Table>& table) override {
        std::erase_if(pairs, [&](const RecIDPair& p) { return Touches(p, rec, table.get()); });
    }
    void UnlinkRecordPair(const RecIDPair& pair) override { std::erase(pairs, pair); }
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecordPair;

    void DeleteLinkedRecords(RecID rec, const smart_ptr<I_Table>& table, bool) override {
        if (mOnDelete != kOnDeletionCascade) return;
        RecordDeletionScope deleting(*table, rec);
        smart_ptr<ArraySet> lefts = make_counted<ArraySet>();
        smart_ptr<ArraySet> rights = make_counted<ArraySet>();
        for (const RecIDPair& p : pairs) {
            if (table.get() == static_cast<I_Table*>(left) && p[0] == rec) rights->Append(p[1]);
            if (table.get() == static_cast<I_Table*>(right) && p[1] == rec) lefts->Append(p[0]);
        }
        UnlinkRecords(rec, table);
        DeleteRecordsOfSet(rights, right);
        DeleteRecordsOfSet(lefts, left);
    }
    void DeleteAllLinkedRecords(const smart_ptr<I_Table>&, bool) override {}
    void UpdateLinkedRecords(RecID, const smart_ptr<I_Table>&, bool) override {}
    bool IsUpdateAllowedFor(const smart_ptr<I_Table>&, RecID, bool) override { return true; }
    bool IsDeletionAllowedFor(const smart_ptr<I_Table>&, RecID, bool) override { return true; }
    void ConvertFromLink(const smart_ptr<I_Link>&) override { throw NotInDouble(); }
    void SplitToLinkPair(const smart_ptr<I_Link>&, const smart_ptr<I_Link>&) override { throw NotInDouble(); }

    void Verify() { VerifyStoredLink(); }

    FakeTable* left;
    FakeTable* right;
    I_Table* owner = nullptr;
    ELinkType type = kLinkBinary;
    std::vector<RecIDPair> pairs;

private:
    bool Touches(const RecIDPair& p, RecID rec, const I_Table* table) const {
        return (table == static_cast<I_Table*>(left) && p[0] == rec) ||
               (table == static_cast<I_Table*>(right) && p[1] == rec);
    }
    u32 Count(RecID rec, int side) const {
        return static_cast<u32>(std::ranges::count_if(pairs, [&](const RecIDPair& p) { return p[side] == rec; }));
    }
    smart_ptr<ArraySet> Partners(RecID rec, int side) const {
        smart_ptr<ArraySet> found;
        for (const RecIDPair& p : pairs)
            if (p[side] == rec) {
                if (!found) found = make_counted<ArraySet>();
                found->Append(p[1 - side]);
            }
        return found;
    }
    smart_ptr<BitSet> AllOnSide(int side, u32 slots) const {
        smart_ptr<BitSet> found = make_counted<BitSet>(slots);
        for (const RecIDPair& p : pairs) found->Append(p[side]);
        return found;
    }
};

class PairLink final : public LinkObject<PairLinkImp, I_Link, I_Link2> {
public:
    using LinkObject::LinkObject;
};

}  // namespace kor::test
