#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"

namespace kor {
namespace {

using test::CodeOf;
using test::StoragePlace;

// Tables defined in code on a closed database, matched with the stored schema when it opens.
class StaticModelOnDisk : public testing::Test {
protected:
    // Stores "first" (fields a, b) and "second" (field c), each with `kRecords` records.
    void SetUp() override {
        auto database = Make();
        database->Create();
        for (const char* name : {"first", "second"}) {
            auto table =
                database->CreateTableEx(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
            const std::vector<const char*> fields =
                std::string(name) == "first" ? std::vector<const char*>{"a", "b"} : std::vector<const char*>{"c"};
            for (const char* field : fields) table->AddField(String(field), kTypeLong, kFieldNullable, nullptr);
            for (i32 r = 1; r <= kRecords; ++r) {
                for (u16 p = 1; p <= table->get_FieldCount(); ++p)
                    table->get_FieldEx(p)->get_ValueForChange(kKeepOldValue)->put_Long(ValueOf(name, p, r));
                table->AddRecord();
            }
        }
        database->Close();
    }
    smart_ptr<Database> Make() {
        smart_ptr<Database> made = make_counted<Database>(kStorageDisk);
        made->MakeSchema();
        made->put_Location(place.Location("shop"));
        return made;
    }
    static i32 ValueOf(const char* table, u16 position, i32 record) {
        return (std::string(table) == "first" ? 1000 : 2000) + position * 100 + record;
    }
    // Whether every stored value of `name` reads back at its field's position.
    static bool ValuesAreIntact(I_Database& database, const char* name) {
        auto table = query_interface<I_TableEx>(database.get_Table(String(name)));
        if (!table || table->get_RecordCount() != u32(kRecords)) return false;
        const u16 fields = std::string(name) == "first" ? 2 : 1;
        for (i32 r = 1; r <= kRecords; ++r) {
            table->put_RecID(RecID(r));
            if (table->get_RecID() != RecID(r)) return false;
            for (u16 p = 1; p <= fields; ++p)
                if (table->get_FieldEx(p)->get_Value()->get_Long() != ValueOf(name, p, r)) return false;
        }
        return true;
    }

    static constexpr i32 kRecords = 50;
    StoragePlace place;
};

// The code defines the tables in the other order, so that their IDs differ from the stored
// ones until the schema is read.
TEST_F(StaticModelOnDisk, TablesDefinedInCodeInAnyOrderFindTheirStoredRecords) {
    auto database = Make();
    auto second = database->CreateTableEx(String("second"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    second->AddField(String("c"), kTypeLong, kFieldNullable, nullptr);
    auto first = database->CreateTableEx(String("first"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    first->AddField(String("a"), kTypeLong, kFieldNullable, nullptr);
    database->Open();
    EXPECT_EQ(database->get_Table(String("first")).get(), static_cast<I_Table*>(first.get()));
    EXPECT_EQ(database->get_Table(String("second")).get(), static_cast<I_Table*>(second.get()));
    EXPECT_EQ(database->get_TableCount(), 2u);
    // The stored field that the code lacks comes from its row.
    EXPECT_EQ(first->get_FieldCount(), 2u);
    EXPECT_TRUE(ValuesAreIntact(*database, "first"));
    EXPECT_TRUE(ValuesAreIntact(*database, "second"));
    database->Close();

    // Opened again, as the code left it.
    database->Open();
    EXPECT_TRUE(ValuesAreIntact(*database, "first"));
    EXPECT_TRUE(ValuesAreIntact(*database, "second"));
}

TEST_F(StaticModelOnDisk, AFieldThatOnlyTheCodeHasFailsTheOpen) {
    auto database = Make();
    auto first = database->CreateTableEx(String("first"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    first->AddField(String("a"), kTypeLong, kFieldNullable, nullptr);
    first->AddField(String("d"), kTypeLong, kFieldNullable, nullptr);
    EXPECT_EQ(CodeOf([&] { database->Open(); }), err::kFieldNotFound);
}

}  // namespace
}  // namespace kor
