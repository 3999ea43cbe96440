#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "kshared/props/link_properties.h"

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

// What the code did not define is read from the schema at each open and forgotten at each close.
TEST_F(StaticModelOnDisk, TheCodesObjectsServeTheOpenAndTheRestComeFromTheSchema) {
    auto database = Make();
    auto first = database->CreateTableEx(String("FIRST"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto b = first->AddField(String("b"), kTypeLong, kFieldNullable, nullptr);
    auto a = first->AddField(String("a"), kTypeLong, kFieldNullable, nullptr);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        database->Open();
        EXPECT_EQ(first->get_Field(String("a")), a);
        EXPECT_EQ(first->get_Field(String("b")), b);
        EXPECT_EQ(database->get_TableCount(), 2u);
        EXPECT_TRUE(ValuesAreIntact(*database, "first"));
        EXPECT_TRUE(ValuesAreIntact(*database, "second"));
        database->Close();
        EXPECT_EQ(database->get_TableCount(), 1u);
        EXPECT_FALSE(database->get_Table(String("second")));
    }
}

// A link that the code defines between its tables is the one the open uses, with its pairs.
TEST_F(StaticModelOnDisk, ALinkDefinedInCodeIsMatchedByNameAndOutlivesTheClose) {
    auto rules = [](const smart_ptr<I_TableEx>& left, const smart_ptr<I_TableEx>& right) {
        return smart_ptr<I_PropertyContainer>(
            Create_Binary_Link_Properties(smart_ptr<I_Unknown>(static_cast<I_Table*>(left.get())),
                                          smart_ptr<I_Unknown>(static_cast<I_Table*>(right.get())), kManyRecords,
                                          kManyRecords, kOnDeletionSetNull, kStorageDefault)
                .get());
    };
    {
        auto database = Make();
        database->Open();
        auto first = query_interface<I_TableEx>(database->get_Table(String("first")));
        auto second = query_interface<I_TableEx>(database->get_Table(String("second")));
        auto link = database->CreateLink(String("pairs"), kLinkBinary, rules(first, second), false, true);
        link->LinkRecords(RecIDPair{1, 2});
        database->Close();
    }
    auto database = Make();
    auto first = database->CreateTableEx(String("first"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto second = database->CreateTableEx(String("second"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto pairs = database->CreateLink(String("Pairs"), kLinkBinary, rules(first, second), false, true);
    ASSERT_TRUE(pairs);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        database->Open();
        EXPECT_EQ(database->get_LinkCount(), 1u);
        EXPECT_EQ(database->get_Link(String("pairs")), pairs);
        EXPECT_TRUE(pairs->IsLinked(RecIDPair{1, 2}));
        EXPECT_FALSE(pairs->IsLinked(RecIDPair{2, 1}));
        database->Close();
        EXPECT_EQ(database->get_Link(String("pairs")), pairs);
    }
}

}  // namespace
}  // namespace kor
