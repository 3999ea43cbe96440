// Defaults read back from the system tables of a database on disk, where a field without a
// default keeps its schema row with no text.

#include <gtest/gtest.h>

#include "database/object/database_imp.h"
#include "database/storage/storage_place.h"
#include "kshared/values/value_factory.h"

namespace kor::test {
namespace {

TEST(FieldDefaultOnDisk, AFieldWithoutDefaultHasNoneAfterReopeningAndOneWithADefaultKeepsIt) {
    StoragePlace place;
    auto open = [&](bool create) {
        smart_ptr<Database> database = make_counted<Database>(kStorageDisk);
        database->MakeSchema();
        database->put_Location(place.Location("defaults"));
        create ? database->Create() : database->Open();
        return database;
    };
    struct Column {
        const char* name;
        VALUE_TYPE type;
        const char* fallback;  // the default as text; null for none
    };
    const Column columns[] = {
        {"amount", kTypeLong, nullptr},
        {"price", kTypeDouble, nullptr},
        {"day", kTypeDate, nullptr},
        {"count", kTypeLong, "7"},
        {"label", kTypeString, "x"},
        // Texts: no default must not come back as the empty one, nor the empty one as none.
        {"code", kTypeString, nullptr},
        {"note", kTypeVarChar, nullptr},
        {"memo", kTypeText, nullptr},
        {"blank", kTypeVarChar, ""},
        {"empty", kTypeText, ""},
    };
    {
        smart_ptr<Database> database = open(true);
        smart_ptr<I_TableEx> table =
            database->CreateTableEx(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        for (const Column& c : columns) {
            smart_ptr<I_FieldEx> field = table->AddFieldEx(String(c.name), c.type, kFieldNullable, nullptr);
            if (c.fallback) {
                smart_ptr<I_Value> value = field->get_Value()->Clone(false);
                value->put_String(String(c.fallback));
                field->put_DefaultValue(value);
            }
        }
        database->Close();
    }
    smart_ptr<Database> database = open(false);
    smart_ptr<I_TableEx> table = query_interface<I_TableEx>(database->get_Table(String("t")));
    ASSERT_TRUE(table);
    for (const Column& c : columns) {
        const smart_ptr<I_Value> fallback = table->get_FieldEx(String(c.name))->get_DefaultValue();
        if (!c.fallback) {
            EXPECT_TRUE(!fallback || fallback->get_IsNull()) << c.name << " came back with a default";
            continue;
        }
        ASSERT_TRUE(fallback && !fallback->get_IsNull()) << c.name;
        EXPECT_EQ(fallback->get_String().toUTF8(), c.fallback) << c.name;
    }
    database->Close();
}

}  // namespace
}  // namespace kor::test
