/*
 * Checks that a CHECK constraint and the schema rows outlive the closing of a database on disk.
 * Each test builds a table with one database object, closes it, then opens the same place with a
 * new object, so what the second one knows comes from the stored files. The test compiler outlives
 * both objects and supplies the condition for a given SQL text, the first time and again on
 * reopening.
 */
#include <gtest/gtest.h>

#include <string>

#include "database/object/database_doubles.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "frame/expression_properties.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "support/doubles/condition_doubles.h"

namespace kor {
namespace {

using test::CodeOf;
using test::StoragePlace;

smart_ptr<Database> MakeDatabase(const StoragePlace& place) {
    // Only prepares the object: the caller picks Create for a new database or Open for a stored
    // one. The fixed name "shop" makes every object made for one place use the same files.
    smart_ptr<Database> made = make_counted<Database>(kStorageDisk);
    made->MakeSchema();
    made->put_Location(place.Location("shop"));
    return made;
}

// A CHECK given as SQL text is compiled again from its stored text when the schema is read,
// so it guards the reopened table as it guarded the first; a long text comes back whole.
TEST(DatabaseCheckRestore, AReopenedTableIsGuardedByItsStoredCondition) {
    // The texts have 11 and 612 characters. The condition is registered under the full text, so a
    // text that came back cut or trimmed would not be the registered one.
    for (const std::string& text : {std::string("amount >= 0"), "amount >= 0 " + std::string(600, ' ')}) {
        SCOPED_TRACE(text.size());
        StoragePlace place;
        test::TestConditionCompiler compiler;
        // The condition reads "amount" of whichever table it is compiled for.
        compiler.texts[text] = [&compiler] {
            // compiledFor is read when the lambda runs, not when it is registered, so one entry
            // serves both the first table and the reopened one.
            auto table = query_interface<I_TableEx>(smart_ptr<I_Table>(compiler.compiledFor));
            return test::AtLeastOf(test::Read(*table->get_FieldEx(String("amount"))), test::Number(0));
        };
        {
            auto database = MakeDatabase(place);
            database->Create();
            auto table = database->CreateTableEx(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
            table->AddField(String("amount"), kTypeLong, kFieldNullable, nullptr);
            smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
            properties->Add(new Prop_CheckSql(String(text.c_str())));
            table->CreateConstraint(String("positive"), kConstraintCheck, false, properties);
            table->get_FieldEx(String("amount"))->get_ValueForChange(kKeepOldValue)->put_Long(5);
            table->AddRecord();
            database->Close();
        }
        auto database = MakeDatabase(place);
        database->Open();
        auto table = query_interface<I_TableEx>(database->get_Table(String("t")));
        ASSERT_TRUE(table);
        auto constraints = query_interface<I_Constrainable>(table);
        ASSERT_TRUE(constraints->get_Constraint(String("positive")));
        auto amount = table->get_FieldEx(String("amount"));
        amount->get_ValueForChange(kKeepOldValue)->put_Long(-1);
        // -1 breaks the condition and must leave the count at 1; the 7 that follows shows that the
        // guard judges the value and that a refused record does not block the next.
        EXPECT_EQ(CodeOf([&] { table->AddRecord(); }), err::kCheckViolated);
        EXPECT_EQ(table->get_RecordCount(), 1u);
        amount->get_ValueForChange(kKeepOldValue)->put_Long(7);
        table->AddRecord();
        EXPECT_EQ(table->get_RecordCount(), 2u);
    }
}

// Reading the schema back writes no row: every open finds as many rows as the first.
TEST(DatabaseCheckRestore, RepeatedOpensAddNoRowToTheSchema) {
    StoragePlace place;
    test::TestConditionCompiler compiler;
    compiler.texts["k >= 0"] = [&compiler] {
        auto table = query_interface<I_TableEx>(smart_ptr<I_Table>(compiler.compiledFor));
        return test::AtLeastOf(test::Read(*table->get_FieldEx(String("k"))), test::Number(0));
    };
    // Declared outside the block because the count must outlive the first database object.
    u32 rows = 0;
    {
        auto database = MakeDatabase(place);
        database->Create();
        auto table = database->CreateTableEx(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        table->AddField(String("k"), kTypeLong, kFieldUnique, nullptr);
        table->AddField(String("i"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
        properties->Add(new Prop_CheckSql(String("k >= 0")));
        table->CreateConstraint(String("positive"), kConstraintCheck, false, properties);
        // Counted after the last schema change, so it covers the table, its fields and its
        // constraints.
        rows = database->FindTable(String("sysItem"))->get_RecordCount();
        database->Close();
    }
    // The files stay in place between rounds, so rows added by one open would still be counted in
    // the next.
    for (int open = 1; open <= 3; ++open) {
        SCOPED_TRACE(open);
        auto database = MakeDatabase(place);
        database->Open();
        auto items = database->FindTable(String("sysItem"));
        ASSERT_TRUE(items);
        EXPECT_EQ(items->get_RecordCount(), rows);
        auto constraints = query_interface<I_Constrainable>(database->get_Table(String("t")));
        ASSERT_TRUE(constraints);
        // Only "positive" was created by name; the other constraints came with the table and its
        // fields. Restoring one twice would raise the count.
        EXPECT_EQ(constraints->get_ConstraintCount(), 3u);
        database->Close();
    }
}

}  // namespace
}  // namespace kor
