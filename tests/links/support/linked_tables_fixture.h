#pragma once

// Engine tables over the RAM volumes of a database double, and links of every kind made
// between them: binary links through their factory, links on values over Long fields, and
// ObjectPtr fields. The database finds, registers, numbers and drops its links.
//
//   smart_ptr<Table> persons = MakeTable("persons", 3);
//   smart_ptr<I_Link> link = Binary("pb", persons, orders);
//   smart_ptr<I_FieldEx> owner = Pointer(orders, persons, "owner");

#include <gtest/gtest.h>

#include <vector>

#include "index/styles/index_style.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "kshared/values/dtformat.h"
#include "links/binary/binary_link_fixture.h"
#include "links/link_lookup.h"

namespace kor::test {

class LinkingDatabase final : public LinkDatabase {
public:
    LinkingDatabase() : LinkDatabase(new RamDatabaseStorage) {}
    smart_ptr<I_Schema> get_Schema() const override { return nullptr; }
    // The default format, for date fields.
    DTFormat* get_DTFormat() override { return &format; }
    smart_ptr<I_TableEx> FindTable(const String& name) const override {
        return query_interface<I_TableEx>(get_Table(name));
    }
    smart_ptr<I_Link> get_Link(const String& name) const override { return FindLinkByName(links, name); }
    i32 NextLinkID(bool temporary) override { return temporary ? --lastTemporary : ++last; }
    // Only the temporary styles that indexed text columns make for themselves.
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override {
        if (!temporary) throw NotInDouble();
        return new IndexStyle(nullptr, name, true, 0);
    }
    void RegisterLink(const smart_ptr<I_Link>& link) override {
        if (links->FindIndex(link.get()) == 0) links->AddItem(link);
    }
    // Unregisters the link from its tables, as dropping it does.
    void DropLink(const smart_ptr<I_Link>& link) override {
        for (const ELinkSide side : {kLeftSide, kRightSide})
            if (const smart_ptr<I_TableEx> table = query_interface<I_TableEx>(link->get_Table(side)))
                table->RemoveLink(link);
    }

    smart_ptr<ArrayOfSmartPtrs<I_Link>> links = new ArrayOfSmartPtrs<I_Link>(1);
    DTFormat format;
    i32 last = 100;
    i32 lastTemporary = 0;
};

class LinkedTablesBase : public testing::Test {
protected:
    ~LinkedTablesBase() override {
        // The tables hold their links, which borrow the tables and fields.
        db->links = nullptr;
        for (const smart_ptr<Table>& table : made) table->RemoveAllLinks();
        db->tables.clear();
    }

    // A table with `records` empty records, its ID the next one free.
    smart_ptr<Table> MakeTable(const char* name, u32 records) {
        smart_ptr<Table> table = Table::Make(db.get(), String(name), i32(made.size()) + 1, kTablePersistent,
                                             kStorageDefault, kTableStorageSeparate);
        table->get_Storage()->Create();
        for (u32 i = 0; i < records; ++i) table->AddRecord();
        db->tables.push_back(table.get());
        made.push_back(table);
        return table;
    }

    smart_ptr<I_Link> Binary(const char* name, const smart_ptr<Table>& left, const smart_ptr<Table>& right,
                             ELinkCardinality leftType = kOneRecord, ELinkCardinality rightType = kManyRecords) {
        smart_ptr<I_Link> link = CreateBinaryLink(db, u32(++db->last), String(name), left, right, leftType, rightType,
                                                  kOnDeletionSetNull, kStorageDefault, false);
        link->Create();
        db->RegisterLink(link);
        return link;
    }

    smart_ptr<I_Link> OnValues(const char* name, const smart_ptr<I_FieldEx>& key, const smart_ptr<I_FieldEx>& ptr) {
        smart_ptr<I_Link> link = CreateLinkOnValues(db, u32(++db->last), String(name), key, ptr, kOnDeletionSetNull,
                                                    kOnUpdateCascade, true, false);
        db->RegisterLink(link);
        return link;
    }

    // An ObjectPtr field of `owner` into `target`; the field is the link, which takes `linkName`
    // when one is given.
    static smart_ptr<I_FieldEx> Pointer(const smart_ptr<Table>& owner, const smart_ptr<Table>& target, const char* name,
                                        u16 flags = kFieldNullable, const char* linkName = nullptr) {
        smart_ptr<I_PropertyContainer> properties = new PropertyContainer;
        if (linkName != nullptr) properties->Add(new Prop_LinkName(String(linkName)));
        properties->Add(new Prop_Target(smart_ptr<I_Unknown>(static_cast<I_Table*>(target.get()))));
        properties->Add(new Prop_OnDeletion(kOnDeletionSetNull));
        return owner->AddFieldEx(String(name), kTypeObjectPtr, flags, properties);
    }

    smart_ptr<LinkingDatabase> db = new LinkingDatabase;
    std::vector<smart_ptr<Table>> made;
};

}  // namespace kor::test
