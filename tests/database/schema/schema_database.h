#pragma once

// A database for tests of its schema: it makes the schema's tables as the engine's base tables
// over a real database storage, draws table IDs from 1, and runs the schema's life cycle
// beside its storage as a database does. Every other operation throws `NotInDouble`.

#include <algorithm>
#include <vector>

#include "database/schema/schema_factory.h"
#include "database/schema/schema_storable.h"
#include "database/storage/db_storage.h"
#include "index/styles/index_style.h"
#include "support/doubles/stub_database_ex.h"
#include "table/table.h"

namespace kor::test {

class SchemaDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    explicit SchemaDatabase(EStorageType type) : mStorage(new DbStorage(this, type)) {}
    ~SchemaDatabase() override {
        mSchema = nullptr;
        for (const smart_ptr<Table>& table : mTables) table->DetachFromDatabase();
        mTables.clear();
        mStorage->DetachFromDatabase();
    }

    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    void put_Location(const smart_ptr<I_Location>& location) override { mStorage->put_Location(location); }
    void Create() override {
        mStorage->Create();
        mSchema->Create();
        mOpen = true;
    }
    void Open() override {
        mStorage->Open();
        mSchema->Open();
        mOpen = true;
    }
    void Close() override {
        mOpen = false;
        mSchema->Close();
        mStorage->Close();
    }
    void Flush() override {
        mSchema->Flush();
        mStorage->Flush();
    }

    smart_ptr<I_DatabaseStorage> get_Storage() const override { return mStorage; }
    smart_ptr<I_Schema> get_Schema() const override { return mSchema; }
    void MakeSchema() override {
        if (mSchema) return;
        mNextTableID = 1;
        mSchema = CreateSchemaOnSysTables(this);
    }
    RecID get_LastRecID() const override { return mLastRecID; }
    void put_LastRecID(RecID rec) override { mLastRecID = rec; }
    i32 NextTableID(bool temporary) override { return temporary ? mNextTemporaryID-- : mNextTableID++; }
    smart_ptr<I_Table> MakeTableObject(const String& name, ETableKind kind, EStorageType storageType,
                                       ETableStorageKind storageKind) override {
        smart_ptr<Table> table = Table::Make(this, name, NextTableID(false), kind, storageType, storageKind);
        mTables.push_back(table);
        return table;
    }
    // The schema's tables are no user tables.
    u32 get_TableCount() const override { return 0; }
    u32 get_LinkCount() const override { return 0; }
    void DropDynamicObjects() override {}
    // Only the temporary styles that indexed text columns make for themselves.
    smart_ptr<I_IndexStyle> CreateIndexStyle(const String& name, bool temporary) override {
        if (!temporary) throw NotInDouble();
        return new IndexStyle(nullptr, name, true, 0);
    }
    void RegisterIndex(const smart_ptr<I_Index>& index) override { mIndexes.push_back(index); }
    void UnregisterIndex(const smart_ptr<I_Index>& index) override { std::erase(mIndexes, index); }

    const std::vector<smart_ptr<Table>>& get_MadeTables() const { return mTables; }
    const std::vector<smart_ptr<I_Index>>& get_Indexes() const { return mIndexes; }
    void put_ReadOnly(bool readOnly) { mReadOnly = readOnly; }
    const smart_ptr<DbStorage>& get_DbStorage() const { return mStorage; }

private:
    smart_ptr<DbStorage> mStorage;
    std::vector<smart_ptr<Table>> mTables;
    std::vector<smart_ptr<I_Index>> mIndexes;
    smart_ptr<I_Schema> mSchema;
    RecID mLastRecID = 0;
    i32 mNextTableID = 1;
    i32 mNextTemporaryID = -1;
    bool mOpen = false;
    bool mReadOnly = false;
};

// A stored object of any kind with no hooks of its own.
class StoredObject final : public Unknown_Over<I_SchemaStorable_Impl, I_SchemaStorable> {
public:
    using Unknown_Over::Unknown_Over;
};

}  // namespace kor::test
