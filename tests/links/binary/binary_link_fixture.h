#pragma once

// Binary links between tables of the engine over the RAM volumes of a database double. The
// volumes outlive the tables and links, so that both can be closed and made again over the
// same files, as a database does when it is reopened.

#include <gtest/gtest.h>

#include <vector>

#include "frame/hash_map.h"
#include "kor/view.h"
#include "kshared/sets/array_set.h"
#include "kshared/sets/bit_set.h"
#include "links/binary/binary_link_kinds.h"
#include "links/link_factory.h"
#include "links/support/record_lists.h"
#include "support/code_of.h"
#include "table/support/table_doubles.h"
#include "table/table.h"

namespace kor::test {

// An open database that finds its tables by name and ID and its links by name.
class LinkDatabase : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    explicit LinkDatabase(smart_ptr<I_DatabaseStorage> storage) : mStorage(std::move(storage)) {}
    smart_ptr<I_DatabaseStorage> get_Storage() const override { return mStorage; }
    bool get_IsOpen() const override { return true; }
    void put_LastRecID(RecID) override {}
    HashMap* get_TableNames() override { return &names; }
    smart_ptr<I_Table> get_Table(const String& name) const override {
        for (I_Table* table : tables)
            if (table->get_Name().caseCompare(name) == 0) return smart_ptr<I_Table>(table);
        return nullptr;
    }
    smart_ptr<I_Table> get_TableByID(i32 id) const override {
        for (I_Table* table : tables)
            if (table->get_ID() == id) return smart_ptr<I_Table>(table);
        return nullptr;
    }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    smart_ptr<I_View> get_View(const String&) const override { return nullptr; }
    void RegisterIndex(const smart_ptr<I_Index>&) override {}
    void UnregisterIndex(const smart_ptr<I_Index>&) override {}

    std::vector<I_Table*> tables;  // borrowed
    HashMap names;

private:
    smart_ptr<I_DatabaseStorage> mStorage;
};

// Tables "a" (ID 1) and "b" (ID 2) with records, and a database whose storage is on disk in
// kind but keeps its volumes in RAM.
class BinaryLinkTest : public testing::Test {
protected:
    BinaryLinkTest() : storage(new RamDatabaseStorage), db(new LinkDatabase(storage)) {}

    ~BinaryLinkTest() override {
        link = nullptr;
        db->tables.clear();
    }

    smart_ptr<Table> MakeTable(const char* name, i32 id, u32 records) {
        smart_ptr<Table> table =
            Table::Make(db.get(), String(name), id, kTablePersistent, kStorageDefault, kTableStorageSeparate);
        table->get_Storage()->Create();
        for (u32 i = 0; i < records; ++i) table->AddRecord();
        db->tables.push_back(table.get());
        return table;
    }

    // A new link of the kind between `left` and `right`, created and registered.
    smart_ptr<I_Link> MakeLink(ELinkCardinality leftType, ELinkCardinality rightType, const smart_ptr<Table>& left,
                               const smart_ptr<Table>& right, EOnDeletion rule = kOnDeletionSetNull, u32 id = 7,
                               EStorageType storageType = kStorageDefault) {
        smart_ptr<I_Link> made =
            CreateBinaryLink(db, id, String("ab"), left, right, leftType, rightType, rule, storageType, false);
        made->Create();
        return made;
    }

    static I_Link2& Two(const smart_ptr<I_Link>& link) {
        return *static_cast<I_Link2*>(link->QueryInterface(I_Link2::kIID));
    }

    smart_ptr<RamDatabaseStorage> storage;
    smart_ptr<LinkDatabase> db;
    smart_ptr<I_Link> link;
};

}  // namespace kor::test
