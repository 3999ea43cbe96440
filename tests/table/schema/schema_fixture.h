#pragma once

// A database double that owns its tables and keeps its schema in memory: its row is the
// schema's first, and loading it makes each stored table again (or finds the one defined in
// code under the stored name). Its RAM volumes outlive the tables, so a database made again
// over the same storage and schema finds the tables' files and rows, as a reopened one does.
//
//   Stored stored;                                 // the storage and the schema
//   auto first = stored.Database();                // open, with its row
//   auto t = first->MakeTable("person", 3);        // saved; fields added now are saved too
//   ...
//   stored.Close(first);                           // flushed and closed; the objects go
//   auto again = stored.Database();  again->Load(); // every table made again from its row

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "frame/hash_map.h"
#include "kor/link.h"
#include "kor/view.h"
#include "kshared/props/property_container.h"
#include "support/code_of.h"
#include "support/doubles/fake_schema.h"
#include "table/support/table_doubles.h"
#include "table/table.h"
#include "text/locale/localizable_imp.h"

namespace kor::test {

class SchemaDatabaseParts : public Stub_DatabaseEx, public I_SchemaStorable_Impl, public Localizable_Imp {
public:
    SchemaDatabaseParts() : I_SchemaStorable_Impl(nullptr, schema_kind::kDatabase) {}
};

class TableOwningDatabase final
    : public Unknown_Over<SchemaDatabaseParts, I_Database, I_DatabaseEx, I_SchemaStorable, I_Localizable> {
public:
    TableOwningDatabase(smart_ptr<I_DatabaseStorage> storage, const smart_ptr<I_Schema>& schema, bool open)
        : mStorage(std::move(storage)), mOpen(open) {
        put_Schema(schema);
        put_IsStatic(false);
    }
    ~TableOwningDatabase() override {
        for (const smart_ptr<Table>& table : mTables) table->DetachFromDatabase();
    }

    // A new table of the database, saved when the database is open.
    smart_ptr<Table> MakeTable(const char* name, i32 id, ETableKind kind = kTablePersistent,
                               ETableStorageKind storageKind = kTableStorageSeparate) {
        smart_ptr<Table> table = Table::Make(this, String(name), id, kind, kStorageDefault, storageKind);
        Enter(table);
        if (mOpen) {
            table->get_Storage()->Create();
            table->Save(false);
        }
        return table;
    }
    smart_ptr<Table> TableNamed(const char* name) const {
        for (const smart_ptr<Table>& table : mTables)
            if (table->get_Name() == String(name)) return table;
        return nullptr;
    }
    void put_IsOpen(bool open) { mOpen = open; }

    bool get_IsByteSwapped() const override { return false; }

    smart_ptr<I_DatabaseStorage> get_Storage() const override { return mStorage; }
    smart_ptr<I_Schema> get_Schema() const override { return I_SchemaStorable_Impl::get_Schema(); }
    bool get_IsOpen() const override { return mOpen; }
    void put_LastRecID(RecID) override {}
    HashMap* get_TableNames() override { return &mNames; }
    smart_ptr<I_Table> get_Table(const String& name) const override {
        return smart_ptr<I_Table>(static_cast<I_Table*>(mNames.Find(name)));
    }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    smart_ptr<I_View> get_View(const String&) const override { return nullptr; }
    void RegisterIndex(const smart_ptr<I_Index>&) override {}
    void UnregisterIndex(const smart_ptr<I_Index>&) override {}

    // A table defined in code answers for its stored row; any other stored table is made
    // blank and set up by its own load.
    smart_ptr<I_SchemaStorable> CreateChild(SchemaKind kind, u32 rec) override {
        if (kind != schema_kind::kTable) return nullptr;
        const String name = get_Schema()->get_PropertyOfItem(rec, table_property::kName, nullptr);
        for (const smart_ptr<Table>& table : mTables)
            if (table->get_Name().caseCompare(name) == 0) return smart_ptr<I_SchemaStorable>(table.get());
        smart_ptr<Table> table = Table::MakeBlank(this);
        mTables.push_back(table);
        return smart_ptr<I_SchemaStorable>(table.get());
    }
    // Unlike the engine's walk, a failure reaches the test.
    void LoadChildren() override {
        const smart_ptr<BitSet> rows = get_Schema()->FindItems(get_ItemRecID(), schema_kind::kTable);
        if (!rows) return;
        rows->ForEach_1_Bit([&](RecID rec) {
            smart_ptr<I_SchemaStorable> child = CreateChild(schema_kind::kTable, rec);
            child->put_Owner(this);
            child->put_ItemRecID(rec);
            child->Load();
        });
    }

private:
    void Enter(const smart_ptr<Table>& table) {
        mTables.push_back(table);
        mNames.Add(table->get_Name(), static_cast<I_Table*>(table.get()));
    }

    smart_ptr<I_DatabaseStorage> mStorage;
    bool mOpen;
    HashMap mNames;
    std::vector<smart_ptr<Table>> mTables;
};

// What outlives one database object: the volumes and the schema's rows. The volumes are kept
// in memory, or in files on disk when `reopen` is given: it opens the files again in a new
// storage each time the database closes.
struct Stored {
    smart_ptr<I_DatabaseStorage> storage{new RamDatabaseStorage};
    smart_ptr<FakeSchema> schema{new FakeSchema};
    std::function<smart_ptr<I_DatabaseStorage>()> reopen;

    // A database over the stored files, with the first row of the schema.
    smart_ptr<TableOwningDatabase> Database(bool open = true) {
        smart_ptr<TableOwningDatabase> database(new TableOwningDatabase(storage, schema, open));
        if (schema->mRows.empty())
            schema->AddItem(database.get());
        else
            database->put_ItemRecID(1);
        return database;
    }
    // Flushes and closes every table's files and lets the database and its tables go; the
    // rows stay.
    void Close(smart_ptr<TableOwningDatabase>& database, std::initializer_list<smart_ptr<Table>*> tables) {
        for (smart_ptr<Table>* table : tables) {
            (*table)->Flush();
            (*table)->get_Storage()->Close();
            *table = nullptr;
        }
        schema->ForgetObjects();
        database = nullptr;
        if (reopen) {
            storage->Close();
            storage = reopen();
        }
    }
};

inline void Set(I_FieldEx& field, i32 value) { field.get_ValueForChange(kKeepOldValue)->put_Long(value); }
inline i32 Get(const I_FieldEx& field) { return field.get_Value()->get_Long(); }

}  // namespace kor::test
