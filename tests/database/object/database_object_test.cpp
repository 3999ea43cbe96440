/*
 * Checks how a database that no test here opens keeps its tables and links in memory: how it
 * numbers them, finds them by position, name or ID, and lets go of them. Tests build their own
 * database with NewDatabase, usually without a schema, so numbering starts afresh in each.
 * Refusals are compared by error code through CodeOf, and usually followed by a look at the
 * counts, since a refused call must leave the lists as they were. Link doubles write their file
 * work to a log owned by the test, which shows what a drop did and in which order.
 */
#include <gtest/gtest.h>

#include "database/object/database_doubles.h"
#include "frame/error_codes.h"
#include "kor/encryptable.h"
#include "kor/goods.h"
#include "kshared/registry/database_manager.h"
#include "table/table.h"

namespace kor {
namespace {

using test::CodeOf;
using test::FakeSchema;
using test::NewDatabase;

TEST(Database, ANewDatabaseIsEmptyRegisteredAndAnswersItsInterfaces) {
    auto database = NewDatabase(nullptr);
    EXPECT_EQ(database->get_TableCount(), 0u);
    EXPECT_EQ(database->get_LinkCount(), 0u);
    EXPECT_EQ(database->get_ViewCount(), 0u);
    EXPECT_EQ(database->get_IndexCount(), 0u);
    EXPECT_FALSE(database->get_Schema());
    EXPECT_EQ(database->get_LastRecID(), 0u);
    EXPECT_FALSE(database->get_IsOpen());
    EXPECT_TRUE(database->get_Name().isEmpty());
    // Positions start at 1, so 0 lies outside the range of any database, while 1 is out of range
    // only because this one is empty. Both answer with a null pointer, not an exception.
    EXPECT_FALSE(database->get_TableAt(0));
    EXPECT_FALSE(database->get_TableAt(1));
    EXPECT_FALSE(database->get_LinkAt(0));
    EXPECT_FALSE(database->get_UserTableAt(0));
    EXPECT_FALSE(database->get_Table(String("nothing")));
    for (InterfaceID iid : {I_Database::kIID, I_DatabaseEx::kIID, I_Encryptable::kIID, I_Localizable::kIID,
                            I_SchemaStorable::kIID, I_ForeignPlugin::kIID})
        EXPECT_NE(database->QueryInterface(iid), nullptr) << iid;
    // The registry is searched through the I_RegisteredDatabase base, hence the cast of the
    // object's pointer to that interface.
    const auto& all = DatabaseManager::get_DatabaseManager()->get_Databases();
    EXPECT_TRUE(all.Include(static_cast<I_RegisteredDatabase*>(database.get())));
}

TEST(Database, CountersCountUpForPersistentObjectsAndDownForTemporaryOnes) {
    auto database = NewDatabase(nullptr);
    // Peek shows the next number without taking it, so the Next that follows still returns 1. The
    // temporary numbers run separately: after 1 and 2 are taken, the first of them is still -1.
    EXPECT_EQ(database->PeekTableID(false), 1);
    EXPECT_EQ(database->NextTableID(false), 1);
    EXPECT_EQ(database->NextTableID(false), 2);
    EXPECT_EQ(database->PeekTableID(true), -1);
    EXPECT_EQ(database->NextTableID(true), -1);
    EXPECT_EQ(database->NextTableID(true), -2);
    // Links have counters of their own: the first temporary link gets -1 although tables have used
    // up -1 and -2.
    EXPECT_EQ(database->NextLinkID(true), -1);
    EXPECT_EQ(database->NextLinkID(false), 1);
    // Index style IDs do not go below zero: the temporary one gets 0, and the persistent one after
    // it gets 1.
    EXPECT_EQ(database->NextIndexStyleID(true), 0u);
    EXPECT_EQ(database->NextIndexStyleID(false), 1u);
    EXPECT_EQ(database->NextViewID(), 1);
    EXPECT_EQ(database->NextTriggerID(), 1);
    EXPECT_EQ(database->NextStoredProcedureID(), 1);
}

TEST(Database, CreateTableNamesKindsAndNumbersTablesOnAClosedDatabase) {
    auto database = NewDatabase(nullptr);
    // A table that stays needs a name of its own; the engine's own tables are named for it.
    EXPECT_EQ(
        CodeOf([&] { database->CreateTable(String(), kTablePersistent, kStorageDefault, kTableStorageSeparate); }),
        err::kInvalidTableName);
    auto first = database->CreateTableEx(String("table_1"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    EXPECT_EQ(first->get_Name(), String("table_1"));
    EXPECT_EQ(first->get_ID(), 1);
    EXPECT_TRUE(first->get_IsStatic());
    // A temporary table may come without a name. The engine then makes one, here ending in 1 while
    // the ID is -1.
    auto temporary = database->CreateTable(String(), kTableTemporary, kStorageDefault, kTableStorageSeparate);
    EXPECT_EQ(temporary->get_Name(), String("tmp_table_1"));
    EXPECT_EQ(temporary->get_ID(), -1);
    // RAM storage outweighs the persistent kind: the table is temporary and takes a negative ID,
    // although it was asked for as persistent.
    auto inRam = database->CreateTable(String("inRam"), kTablePersistent, kStorageRAM, kTableStorageSeparate);
    EXPECT_LT(inRam->get_ID(), 0);
    EXPECT_TRUE(inRam->get_IsTemporary());

    EXPECT_EQ(database->get_TableCount(), 3u);
    EXPECT_EQ(database->get_TableAt(1), smart_ptr<I_Table>(first.get()));
    // Names are matched without regard to case, by get_Table and FindTable alike.
    EXPECT_EQ(database->get_Table(String("TABLE_1")), smart_ptr<I_Table>(first.get()));
    EXPECT_EQ(database->FindTable(String("inram")), query_interface<I_TableEx>(inRam));
    EXPECT_EQ(database->get_TableByID(-1), temporary);

    EXPECT_EQ(
        CodeOf([&] { database->CreateTable(String("1st"), kTablePersistent, kStorageDefault, kTableStorageSeparate); }),
        err::kInvalidTableName);
    // Uniqueness ignores case too, so Table_1 collides with table_1. Neither refused call may
    // leave a table behind, and the count stays at 3.
    EXPECT_EQ(CodeOf([&] {
                  database->CreateTable(String("Table_1"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
              }),
              err::kTableNameNotUnique);
    EXPECT_EQ(database->get_TableCount(), 3u);
}

TEST(Database, EveryTableOfARamDatabaseIsTemporary) {
    auto database = NewDatabase(nullptr, kStorageRAM);
    // The database's storage decides over both the persistent kind and the disk storage asked for
    // here, so the first table gets -1, not 1.
    auto table = database->CreateTable(String("t"), kTablePersistent, kStorageDisk, kTableStorageSeparate);
    EXPECT_EQ(table->get_ID(), -1);
    EXPECT_TRUE(table->get_IsTemporary());
}

// Derived tables stand beside the user tables: positions 1 to the count reach every user
// table, so the passes over them (flush, close, save) miss none.
TEST(Database, DerivedTablesAreLeftOutOfCountsAndPositions) {
    auto database = NewDatabase(nullptr);
    auto a = database->CreateTable(String("a"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // Made between a and b on purpose: if derived tables took positions, b would be found at 3
    // instead of 2.
    auto derived = database->CreateTable(String("d"), kTableDerived, kStorageRAM, kTableStorageBitSet);
    auto b = database->CreateTable(String("b"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    EXPECT_EQ(database->get_TableCount(), 2u);
    EXPECT_EQ(database->get_DerivedTableCount(), 1u);
    EXPECT_EQ(database->get_TableAt(1), a);
    EXPECT_EQ(database->get_TableAt(2), b);
    EXPECT_FALSE(database->get_TableAt(3));
    EXPECT_EQ(database->get_Table(String("d")), derived);

    database->DropTable(derived);
    EXPECT_EQ(database->get_DerivedTableCount(), 0u);
    EXPECT_FALSE(database->get_Table(String("d")));
    // The test's own pointer keeps the dropped table alive, but the table no longer refers to a
    // database.
    EXPECT_FALSE(query_interface<I_TableEx>(derived)->get_DatabaseEx());
}

// A host reaches none of them either, by position, name or ID: it would write the schema's rows.
TEST(Database, TheSchemasOwnTablesComeFirstAndCannotBeDropped) {
    auto schema = make_counted<FakeSchema>();
    auto database = NewDatabase(nullptr);
    auto items =
        database->CreateTable(String("sysItemDescription"), kTableSystem, kStorageDefault, kTableStorageSeparate);
    auto rows = database->CreateTable(String("sysItem"), kTableSystem, kStorageDefault, kTableStorageSeparate);
    // Matches the two tables made above. IDs run on across system and user tables while positions
    // skip the system ones, so the user table made next has ID 3 but position 1.
    schema->mSystemTables = 2;
    database->put_Schema(smart_ptr<I_Schema>(schema.get()));
    auto user = database->CreateTable(String("user"), kTablePersistent, kStorageDefault, kTableStorageSeparate);

    EXPECT_EQ(items->get_ID(), 1);
    EXPECT_EQ(rows->get_ID(), 2);
    EXPECT_EQ(user->get_ID(), 3);
    EXPECT_EQ(database->get_TableCount(), 1u);
    EXPECT_EQ(database->get_TableAt(1), user);
    EXPECT_EQ(database->get_TableByID(3), user);
    EXPECT_EQ(database->get_Table(String("USER")), user);
    for (const auto& system : {items, rows}) {
        EXPECT_EQ(CodeOf([&] { database->DropTable(system); }), err::kTableInUse);
        EXPECT_FALSE(database->get_Table(system->get_Name()));
        EXPECT_FALSE(database->get_TableByID(system->get_ID()));
        // FindTable still reaches the system tables that get_Table and get_TableByID hide.
        EXPECT_EQ(database->FindTable(system->get_Name()), query_interface<I_TableEx>(system));
        // Their names stay taken.
        EXPECT_EQ(CodeOf([&] {
                      database->CreateTable(system->get_Name(), kTablePersistent, kStorageDefault,
                                            kTableStorageSeparate);
                  }),
                  err::kTableNameNotUnique);
    }
}

TEST(Database, DropTableRefusesABusyTableAndAKeyThatAnotherTablesForeignKeyUses) {
    // Declared before the database because the link doubles are given its address: locals are
    // destroyed in reverse order, so the log outlives them.
    test::Log log;
    auto database = NewDatabase(nullptr);
    auto key = database->CreateTableEx(String("k"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto pointer = database->CreateTableEx(String("p"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    smart_ptr<I_Link> foreignKey(new test::LinkDouble("fk", kLinkOnValues, key.get(), pointer.get(), &log));
    database->RegisterLink(foreignKey);

    // Two reasons now forbid the drop, the busy mark and the foreign key. The busy mark is
    // reported first; once it is cleared, the foreign key is what refuses.
    key->put_IsBusy(true);
    EXPECT_EQ(CodeOf([&] { database->DropTable(smart_ptr<I_Table>(key.get())); }), err::kTableInUse);
    key->put_IsBusy(false);
    EXPECT_EQ(CodeOf([&] { database->DropTable(smart_ptr<I_Table>(key.get())); }), err::kConstraintHasDependents);
    // Both refusals come before any change: the tables and the link are still registered, and no
    // link file was touched.
    EXPECT_EQ(database->get_TableCount(), 2u);
    EXPECT_EQ(database->get_LinkCount(), 1u);
    EXPECT_TRUE(log.empty());

    // The pointer side may go: its foreign key goes with it.
    database->DropTable(smart_ptr<I_Table>(pointer.get()));
    EXPECT_EQ(database->get_LinkCount(), 0u);
    EXPECT_EQ(database->get_TableCount(), 1u);
}

TEST(Database, DropTableRefusesATableThatAnotherObjectDependsOn) {
    auto database = NewDatabase(nullptr);
    auto source = database->CreateTable(String("source"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto reader = database->CreateTable(String("reader"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto consumer = query_interface<I_Consumer>(reader);
    ASSERT_TRUE(consumer);
    // Makes reader depend on source, with no link between the two tables.
    consumer->AddGoods(query_interface<I_Goods>(source).get());
    // Caught by hand, not through CodeOf, because the message text is checked as well: text 2 must
    // describe the dependent object, so that the user learns what blocks the drop.
    try {
        database->DropTable(source);
        ADD_FAILURE() << "dropped";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kTableInUse);
        EXPECT_EQ(String(e.get_Text(2)), consumer->get_Description());
    }
    EXPECT_EQ(database->get_Table(String("source")), source);
    // With the dependency gone, the same drop goes through.
    consumer->RemoveAllGoods();
    database->DropTable(source);
    EXPECT_FALSE(database->get_Table(String("source")));
}

TEST(Database, DropTableTakesTheTablesLinksEvenOneOfTheTableToItself) {
    test::Log log;
    auto database = NewDatabase(nullptr);
    auto a = database->CreateTableEx(String("a"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto b = database->CreateTableEx(String("b"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // Both ends are the table to be dropped, so the drop meets this link from either side and must
    // still remove it just once.
    smart_ptr<I_Link> self(new test::LinkDouble("self", kLinkObjectPtr, a.get(), a.get(), &log));
    smart_ptr<I_Link> binary(new test::LinkDouble("ab", kLinkBinary, a.get(), b.get(), &log));
    smart_ptr<I_Link> other(new test::LinkDouble("bb", kLinkBinary, b.get(), b.get(), &log));
    for (const auto& link : {self, binary, other}) database->RegisterLink(link);
    // Registering a link a second time adds nothing: the count is 3, not 4.
    database->RegisterLink(binary);
    EXPECT_EQ(database->get_LinkCount(), 3u);

    database->DropTable(smart_ptr<I_Table>(a.get()));
    // Of the three links, self and ab touch a and go with it. The link bb joins b to itself, so it
    // stays and moves up to position 1.
    EXPECT_EQ(database->get_LinkCount(), 1u);
    EXPECT_EQ(database->get_LinkAt(1), other);
    // Only the binary link keeps files of its own.
    EXPECT_EQ(log, (test::Log{"ab close", "ab throw out"}));
    EXPECT_FALSE(database->get_Table(String("a")));
    EXPECT_FALSE(a->get_DatabaseEx());
}

TEST(Database, DropLinkTakesTheLinkOutOfTheDatabaseAndThrowsOutItsFiles) {
    test::Log log;
    auto schema = make_counted<FakeSchema>();
    auto database = NewDatabase(schema);
    auto a = database->CreateTableEx(String("a"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    smart_ptr<I_Link> link(new test::LinkDouble("ab", kLinkBinary, a.get(), a.get(), &log));
    database->RegisterLink(link);
    // Link names ignore case as table names do: AB finds ab.
    EXPECT_EQ(database->get_Link(String("AB")), link);
    EXPECT_EQ(database->get_LinkByID(40), link);

    database->DropLink(link);
    EXPECT_FALSE(database->get_Link(String("ab")));
    EXPECT_EQ(database->get_LinkCount(), 0u);
    // The log compares order as well as content: the link is closed before its files are thrown
    // out.
    EXPECT_EQ(log, (test::Log{"ab close", "ab throw out"}));
}

TEST(Database, CreateLinkChecksNameAndPropertiesBeforeTheFactory) {
    auto database = NewDatabase(nullptr);
    database->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // An empty container is enough to pass the null check, so the calls that use it can fail only
    // on the link's name.
    auto properties = smart_ptr<I_PropertyContainer>(new PropertyContainer);
    EXPECT_EQ(CodeOf([&] { database->CreateLink(String(), kLinkBinary, properties, false, true); }),
              err::kInvalidLinkName);
    EXPECT_EQ(CodeOf([&] { database->CreateLink(String("l"), kLinkBinary, nullptr, false, true); }),
              err::kNullArgument);
    // Links and tables share one set of names, again without regard to case: the table t already
    // takes the name T.
    EXPECT_EQ(CodeOf([&] { database->CreateLink(String("T"), kLinkBinary, properties, false, true); }),
              err::kLinkNameNotUnique);
}

}  // namespace
}  // namespace kor
