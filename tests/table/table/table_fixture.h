#pragma once

// A table of the engine over RAM volumes of a database double that is open, counts nothing
// and keeps the table-name map and the last RecID it is told. Its index registry keeps nothing.
// Dropping a link notes its name and unregisters it from its tables; the schema is the one a
// test gives, or none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/field_imp.h"
#include "frame/hash_map.h"
#include "index/index.h"
#include "kor/link.h"
#include "kor/view.h"
#include "kshared/values/value.h"
#include "table/support/table_doubles.h"
#include "table/table.h"

namespace kor::test {

class OpenDatabase final : public Unknown_Over<Stub_DatabaseEx, I_Database, I_DatabaseEx> {
public:
    explicit OpenDatabase(smart_ptr<I_DatabaseStorage> storage) : mStorage(std::move(storage)) {}
    smart_ptr<I_DatabaseStorage> get_Storage() const override { return mStorage; }
    bool get_IsOpen() const override { return true; }
    void put_LastRecID(RecID rec) override { lastRecID = rec; }
    HashMap* get_TableNames() override { return &names; }
    smart_ptr<I_Table> get_Table(const String& name) const override {
        return smart_ptr<I_Table>(static_cast<I_Table*>(names.Find(name)));
    }
    smart_ptr<I_Link> get_Link(const String&) const override { return nullptr; }
    smart_ptr<I_View> get_View(const String&) const override { return nullptr; }
    void RegisterIndex(const smart_ptr<I_Index>&) override {}
    void UnregisterIndex(const smart_ptr<I_Index>&) override {}
    // The tables' files lie in storage of their own, which keeps what they write.
    void Flush() override {}
    smart_ptr<I_Schema> get_Schema() const override { return schema; }
    void DropLink(const smart_ptr<I_Link>& link) override {
        const smart_ptr<I_Link> held = link;
        droppedLinks.push_back(held->get_Name().toUTF8());
        for (ELinkSide side : {kLeftSide, kRightSide})
            if (auto table = dynamic_pointer_cast<I_TableEx>(held->get_Table(side))) table->RemoveLink(held);
    }

    RecID lastRecID = 0;
    HashMap names;
    smart_ptr<I_Schema> schema;
    std::vector<std::string> droppedLinks;

private:
    smart_ptr<I_DatabaseStorage> mStorage;
};

class TableTest : public testing::Test {
protected:
    void SetUp() override {
        database = new OpenDatabase(smart_ptr<I_DatabaseStorage>(new RamDatabaseStorage));
        table = Table::Make(database.get(), String("t"), 3, kTablePersistent, kStorageDefault, kTableStorageSeparate);
        table->get_Storage()->Create();
    }

    smart_ptr<I_FieldEx> Add(const char* name, u16 flags = kFieldNullable) {
        return table->AddFieldEx(String(name), kTypeLong, flags, nullptr);
    }
    static void Set(I_FieldEx& field, i32 value) { field.get_ValueForChange(kKeepOldValue)->put_Long(value); }
    static i32 Get(const I_FieldEx& field) { return field.get_Value()->get_Long(); }
    // The records that the field's index holds under `value`.
    static std::vector<RecID> Indexed(I_FieldEx& field, i32 value, u32 slots) {
        smart_ptr<I_Value> key = field.get_Value()->Clone(false);
        key->put_Long(value);
        std::vector<RecID> recs;
        smart_ptr<I_Index> index = field.get_Storage()->get_Index(true);
        if (smart_ptr<BitSet> found = index->FindEqual(*key, slots)) {
            smart_ptr<SetIterator> it = found->get_Iterator();
            for (RecID r = it->FirstItem(); r != 0; r = it->NextItem()) recs.push_back(r);
        }
        return recs;
    }
    static u32 IndexSize(I_FieldEx& field) { return field.get_Storage()->get_Index(true)->get_RecordCount(); }

    smart_ptr<OpenDatabase> database;
    smart_ptr<Table> table;
};

}  // namespace kor::test
