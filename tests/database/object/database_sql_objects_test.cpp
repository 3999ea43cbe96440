/*
 * Checks views and stored procedures through their whole life in a database: creating, numbering,
 * renaming, dropping, closing and reading back. The first tests use an in-memory `FakeSchema`, so
 * they can read what was stored, count writes or make writes fail. They also use the consumer and
 * goods interfaces to tie a compiled view or procedure to what it was compiled against, and check
 * that a change or drop clears the compiled query of the dependants. The last tests keep the
 * schema in the database's own system tables, where a text is stored differently by length, and
 * open the same location again with a new object.
 */
#include <gtest/gtest.h>

#include "database/object/database_doubles.h"
#include "database/object/database_kinds.h"
#include "database/storage/storage_place.h"
#include "database/views/sql_text_object.h"
#include "frame/error_codes.h"
#include "kshared/sets/bit_set.h"

namespace kor {
namespace {

using test::CodeOf;
using test::FakeSchema;

// The least that can serve as a compiled query. The tests look only at whether a view or procedure
// still holds its node, never at what is in it.
class QueryNode final : public Unknown_Imp<I_Node> {
public:
    void Dump(I_OStream&) override {}
};

smart_ptr<I_Node> Compiled() { return make_counted<QueryNode>(); }

// A plain database on disk, open, with an in-memory schema.
struct OpenDatabase {
    // Declared first so that it is destroyed last, after the database that has its files there.
    test::StoragePlace place;
    smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    smart_ptr<Database> database = test::NewDatabase(schema);

    OpenDatabase() {
        database->put_Location(place.Location("shop"));
        database->Create();
    }
    // Without `query` the view has text but no compiled form, so tests that watch the compiled
    // form being cleared must pass one.
    smart_ptr<I_View> View(const char* name, const smart_ptr<I_Node>& query = nullptr) {
        return database->CreateView(String(name), String("SELECT * FROM t"), nullptr, query);
    }
    smart_ptr<I_StoredProcedure> Procedure(const char* name, const smart_ptr<I_Node>& compiled = nullptr) {
        return database->CreateStoredProcedure(String(name), String("BEGIN END"), compiled);
    }
    // Reads from the schema and not from the object, so a value that changed in memory but was
    // never written is noticed.
    String StoredText(I_Unknown* object, SchemaKind kind) {
        auto storable = query_interface<I_SchemaStorable>(object);
        return schema->get_Property(storable.get(), kind, nullptr);
    }
};

TEST(DatabaseViews, NewViewsAndProceduresAreNumberedFromOneListedFoundAndStored) {
    OpenDatabase open;
    auto query = Compiled();
    auto sales = open.View("Sales", query);
    auto stock = open.View("Stock");
    auto restock = open.Procedure("Restock");

    EXPECT_EQ(sales->get_ID(), 1u);
    EXPECT_EQ(stock->get_ID(), 2u);
    // Views and procedures have separate counters, so the first procedure gets 1 although two
    // views exist already.
    EXPECT_EQ(restock->get_ID(), 1u);
    EXPECT_EQ(sales->get_SqlObject(), query);
    EXPECT_EQ(open.database->get_ViewCount(), 2u);
    EXPECT_EQ(open.database->get_View(String("SALES")), sales);
    EXPECT_EQ(open.database->get_ViewAt(2), stock);
    EXPECT_EQ(open.database->get_ViewByID(2), stock);
    EXPECT_FALSE(open.database->get_ViewAt(3));
    EXPECT_EQ(open.database->get_StoredProcedureCount(), 1u);
    EXPECT_EQ(open.database->get_StoredProcedure(String("restock")), restock);
    EXPECT_EQ(open.database->get_StoredProcedureByID(1), restock);

    EXPECT_EQ(open.StoredText(sales.get(), schema_kind::kViewID), String("1"));
    EXPECT_EQ(open.StoredText(sales.get(), schema_kind::kViewName), String("Sales"));
    EXPECT_EQ(open.StoredText(sales.get(), schema_kind::kViewText), String("SELECT * FROM t"));
    EXPECT_EQ(open.StoredText(restock.get(), schema_kind::kProcedureID), String("1"));
    EXPECT_EQ(open.StoredText(restock.get(), schema_kind::kProcedureText), String("BEGIN END"));
    EXPECT_EQ(open.schema->FindItems(open.database->get_ItemRecID(), schema_kind::kView)->get_Count(), 2u);
}

TEST(DatabaseViews, BadOrTakenNamesAreRefusedBeforeAnIDIsDrawn) {
    OpenDatabase open;
    open.View("v");
    open.Procedure("p");
    // The four refusals cover a leading digit, an empty name, and names that differ from a taken
    // one only in case. None of them uses a number, so the next view and the next procedure both
    // get 2.
    EXPECT_EQ(CodeOf([&] { open.View("1v"); }), err::kInvalidViewName);
    EXPECT_EQ(CodeOf([&] { open.View("V"); }), err::kViewNameNotUnique);
    EXPECT_EQ(CodeOf([&] { open.Procedure(""); }), err::kInvalidProcedureName);
    EXPECT_EQ(CodeOf([&] { open.Procedure("P"); }), err::kProcedureNameNotUnique);
    EXPECT_EQ(open.View("w")->get_ID(), 2u);
    EXPECT_EQ(open.Procedure("q")->get_ID(), 2u);
}

TEST(DatabaseViews, AViewOrProcedureThatCannotBeStoredIsNotKept) {
    OpenDatabase open;
    // Set after the fixture has created the database, so that only the writes for the view and the
    // procedure fail.
    open.schema->mFailWrites = true;
    EXPECT_EQ(CodeOf([&] { open.View("v"); }), err::kStorageIsReadOnly);
    EXPECT_EQ(CodeOf([&] { open.Procedure("p"); }), err::kStorageIsReadOnly);
    EXPECT_EQ(open.database->get_ViewCount(), 0u);
    EXPECT_FALSE(open.database->get_View(String("v")));
    EXPECT_EQ(open.database->get_StoredProcedureCount(), 0u);
    EXPECT_FALSE(open.database->get_StoredProcedure(String("p")));
    // With no rows of the kind, `FindItems` gives a null set and not an empty one, so a
    // half-written row would make this fail.
    EXPECT_FALSE(open.schema->FindItems(open.database->get_ItemRecID(), schema_kind::kView));
}

TEST(DatabaseViews, AViewMadeOnAClosedDatabaseIsOnlyTheCallers) {
    // `Create` is never called, so the database stays closed. The view still draws ID 1, but it is
    // not listed and has no row, which its row ID of 0 shows.
    auto database = test::NewDatabase(make_counted<FakeSchema>());
    smart_ptr<I_View> view = database->CreateView(String("v"), String("SELECT 1"), nullptr, nullptr);
    smart_ptr<I_StoredProcedure> procedure = database->CreateStoredProcedure(String("p"), String("BEGIN END"), nullptr);
    EXPECT_EQ(view->get_ID(), 1u);
    EXPECT_EQ(database->get_ViewCount(), 0u);
    EXPECT_EQ(database->get_StoredProcedureCount(), 0u);
    EXPECT_EQ(query_interface<I_SchemaStorable>(view)->get_ItemRecID(), 0u);
    // The database is let go before the renames. Both objects must manage without it; a rename
    // that still went through its name map would use freed memory.
    database = nullptr;
    view->put_Name(String("w"));
    procedure->put_Name(String("q"));
    EXPECT_EQ(view->get_Name(), String("w"));
}

TEST(DatabaseViews, RenamingMovesTheNameInTheMapAndTheSchema) {
    OpenDatabase open;
    auto view = open.View("Sales");
    open.View("Stock");
    const int writes = open.schema->mWrites;
    // A new name that differs only in case counts as the same name: the old spelling stays and
    // nothing is written.
    view->put_Name(String("SALES"));
    EXPECT_EQ(view->get_Name(), String("Sales"));
    EXPECT_EQ(open.schema->mWrites, writes);

    // The refusal must come before any change, so the view keeps its old name.
    EXPECT_EQ(CodeOf([&] { view->put_Name(String("stock")); }), err::kViewNameNotUnique);
    EXPECT_EQ(view->get_Name(), String("Sales"));

    // Three places must agree after a rename: the new name finds the view, the old one finds
    // nothing, and the stored row has the new name.
    view->put_Name(String("Orders"));
    EXPECT_EQ(open.database->get_View(String("orders")), view);
    EXPECT_FALSE(open.database->get_View(String("Sales")));
    EXPECT_EQ(open.StoredText(view.get(), schema_kind::kViewName), String("Orders"));

    auto procedure = open.Procedure("p");
    open.Procedure("q");
    EXPECT_EQ(CodeOf([&] { procedure->put_Name(String("Q")); }), err::kProcedureNameNotUnique);
    procedure->put_Name(String("r"));
    EXPECT_EQ(open.database->get_StoredProcedure(String("R")), procedure);
    EXPECT_FALSE(open.database->get_StoredProcedure(String("p")));
}

TEST(DatabaseViews, ADroppedViewLeavesEverythingAndTellsWhatWasCompiledAgainstIt) {
    OpenDatabase open;
    auto table = open.database->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto view = open.View("v", Compiled());
    auto other = open.View("w");
    // Sets up a chain by hand: `v` depends on table `t`, and `d` below depends on `v`. Dropping
    // `v` must therefore release `t` on one side and clear the compiled query of `d` on the other.
    query_interface<I_Consumer>(view)->AddGoods(query_interface<I_Goods>(table).get());
    auto dependant = open.View("d", Compiled());
    query_interface<I_Consumer>(dependant)->AddGoods(query_interface<I_Goods>(view).get());

    open.database->DropView(view);
    EXPECT_FALSE(open.database->get_View(String("v")));
    // The views behind the dropped one move up: `w` goes from position 2 to 1 and `d` from 3 to 2.
    EXPECT_EQ(open.database->get_ViewAt(1), other);
    EXPECT_EQ(open.database->get_ViewCount(), 2u);
    EXPECT_EQ(query_interface<I_SchemaStorable>(view)->get_ItemRecID(), 0u);
    EXPECT_FALSE(dependant->get_SqlObject());
    // Dropping the same view again must do nothing. If the list were changed again, the count
    // would fall to 1.
    open.database->DropView(view);
    EXPECT_EQ(open.database->get_ViewCount(), 2u);

    // The dropped view reaches nothing: its old name space and its tables are free of it.
    view->put_Name(String("w"));
    // "w" is taken by `other`, yet the rename above did not throw, because a dropped view no
    // longer takes part in the name check. The lookup must still find `other`.
    EXPECT_EQ(open.database->get_View(String("w")), other);
    // A table that a compiled view depends on cannot be dropped, as the next test shows, so this
    // passes only if `v` has let go of `t`.
    open.database->DropTable(table);
    EXPECT_FALSE(open.database->get_Table(String("t")));
}

TEST(DatabaseViews, ChangingATableClearsTheViewsCompiledOnItAndTheViewsOverThem) {
    OpenDatabase open;
    auto table = query_interface<I_TableEx>(
        open.database->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate));
    table->AddField(String("a"), kTypeLong, kFieldNullable, nullptr);
    // The second of two fields, so the table still has one left when this is dropped.
    auto dropped = table->AddField(String("b"), kTypeLong, kFieldNullable, nullptr);
    auto view = open.View("v", Compiled());
    auto over = open.View("w", Compiled());
    query_interface<I_Consumer>(view)->AddGoods(query_interface<I_Goods>(table).get());
    query_interface<I_Consumer>(over)->AddGoods(query_interface<I_Goods>(view).get());
    // A compiled view holds its table.
    EXPECT_EQ(CodeOf([&] { open.database->DropTable(table); }), err::kTableInUse);

    // The change travels along the chain: `t` tells `v`, and `v` tells `w`, which never referred
    // to the table itself.
    table->DropField(dropped);
    EXPECT_FALSE(view->get_SqlObject());
    EXPECT_FALSE(over->get_SqlObject());
    // The same call failed with `kTableInUse` above; it works now because clearing the compiled
    // query also gave up the hold on the table.
    open.database->DropTable(table);
    EXPECT_FALSE(open.database->get_Table(String("t")));
}

TEST(DatabaseViews, ADroppedProcedureLeavesEverythingAndTellsItsDependants) {
    OpenDatabase open;
    auto procedure = open.Procedure("p");
    auto caller = open.Procedure("caller", Compiled());
    // Makes `caller` depend on `p`, so the drop must clear the compiled query of `caller` while
    // `caller` itself stays listed.
    query_interface<I_Consumer>(caller)->AddGoods(query_interface<I_Goods>(procedure).get());
    open.database->DropStoredProcedure(procedure);
    EXPECT_FALSE(open.database->get_StoredProcedure(String("p")));
    EXPECT_EQ(open.database->get_StoredProcedureCount(), 1u);
    EXPECT_EQ(query_interface<I_SchemaStorable>(procedure)->get_ItemRecID(), 0u);
    EXPECT_FALSE(caller->get_SqlObject());
}

TEST(DatabaseViews, ViewsHeldPastCloseAndTheDatabaseAreDetached) {
    smart_ptr<I_View> view;
    smart_ptr<I_StoredProcedure> procedure;
    {
        OpenDatabase open;
        view = open.View("v");
        procedure = open.Procedure("p");
        // Closing empties the list while the test still holds both objects. The block then ends
        // and takes the database and its storage place with it.
        open.database->Close();
        EXPECT_EQ(open.database->get_ViewCount(), 0u);
    }
    view->put_Name(String("w"));
    // Setting the text would normally store it. With the schema pointer cleared there is nowhere
    // to write, and the call has to succeed in memory alone.
    view->put_ViewText(String("SELECT 2"));
    procedure->put_Name(String("q"));
    EXPECT_EQ(view->get_Name(), String("w"));
    EXPECT_FALSE(query_interface<I_SchemaStorable>(view)->get_Schema());
}

// An SQL database makes its triggers, also those it reads back; registering one twice lists it once.
TEST(DatabaseTriggers, AnSqlDatabaseReadsItsStoredTriggersBack) {
    auto schema = make_counted<FakeSchema>();
    schema->mSharedRows = true;
    test::StoredRows rows(*schema);
    const u32 databaseRow = rows.Add(0, schema_kind::kDatabase, {});
    rows.Add(databaseRow, schema_kind::kTrigger,
             {{database_kind::kTriggerID, "4"}, {database_kind::kTriggerName, "audit"}});
    // Built without a factory of its own, so it makes readable triggers, unlike the database with
    // `MakeUnreadableTrigger` in the loading tests.
    smart_ptr<test::DatabaseWithTriggers> database(new test::DatabaseWithTriggers);
    database->put_Schema(smart_ptr<I_Schema>(schema.get()));
    database->put_ItemRecID(databaseRow);
    database->Load();

    ASSERT_EQ(database->get_TriggerCount(), 1u);
    auto trigger = database->get_Trigger(String("AUDIT"));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->get_ID(), 4);
    EXPECT_EQ(database->get_TriggerByID(4), trigger);
    // The trigger is already listed from the load, so this second registration must leave the
    // count at 1. The stored ID 4 puts the counter at 5.
    database->RegisterTrigger(trigger);
    EXPECT_EQ(database->get_TriggerCount(), 1u);
    EXPECT_EQ(database->NextTriggerID(), 5);
}

// ---- through the system tables

// A database on disk with the schema on its system tables.
struct StoredDatabase {
    test::StoragePlace place;

    // Each call gives a new object for the same location, neither created nor open. The caller
    // runs `Create` the first time and `Open` on a later object to read back what the first one
    // left.
    smart_ptr<Database> Make() {
        auto database = make_counted<Database>(kStorageDisk);
        database->MakeSchema();
        database->put_Location(place.Location("shop"));
        return database;
    }
    u32 Rows(const smart_ptr<Database>& database, SchemaKind kind) {
        const smart_ptr<BitSet> rows = database->get_Schema()->FindItems(database->get_ItemRecID(), kind);
        // A null set means that there are no rows of this kind, so it counts as 0.
        return rows ? rows->get_Count() : 0;
    }
};

// Repeats seven characters from `fill` on, so 'a' gives "abcdefgabc" for length 10. A text of one
// repeated character would hide pieces that were lost and replaced or put back in the wrong order;
// this pattern reveals most such mix-ups.
String Text(i32 length, char fill) {
    String text;
    for (i32 i = 0; i < length; ++i) text += static_cast<UChar>(fill + i % 7);
    return text;
}

// 504 characters is the first length kept in the long-text column.
TEST(DatabaseViews, ViewsAndProceduresComeBackWholeInANewDatabaseObject) {
    StoredDatabase stored;
    // The two lengths lie on either side of the limit. One view goes from 503 to 504 characters
    // and the other from 504 to 503, so each crosses it in a different direction; the different
    // fill letters keep the texts apart.
    const String shortText = Text(503, 'a');
    const String longText = Text(504, 'A');
    {
        auto database = stored.Make();
        database->Create();
        auto grows = database->CreateView(String("Grows"), shortText, nullptr, nullptr);
        auto shrinks = database->CreateView(String("Shrinks"), longText, nullptr, nullptr);
        database->CreateView(String("Gone"), String("SELECT 0"), nullptr, nullptr);
        auto procedure = database->CreateStoredProcedure(String("Restock"), longText, nullptr);
        grows->put_ViewText(longText);
        shrinks->put_ViewText(shortText);
        procedure->put_ProcText(shortText);
        grows->put_Name(String("Grown"));
        // "Gone" had ID 3, the highest. With its row removed, the highest stored ID is 2, which is
        // why the view made after reopening gets 3 again.
        database->DropView(database->get_View(String("Gone")));
        database->Close();
    }
    auto again = stored.Make();
    again->Open();
    ASSERT_EQ(again->get_ViewCount(), 2u);
    auto grown = again->get_View(String("grown"));
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->get_ID(), 1u);
    EXPECT_EQ(grown->get_ViewText(), longText);
    EXPECT_FALSE(grown->get_SqlObject());
    auto shrunk = again->get_View(String("Shrinks"));
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->get_ID(), 2u);
    EXPECT_EQ(shrunk->get_ViewText(), shortText);
    EXPECT_FALSE(again->get_View(String("Gone")));
    // Asks for the long-text column directly, since `get_ViewText` gives the right text wherever
    // it is kept and would not show which column holds it.
    auto longColumn = [&](const smart_ptr<I_View>& view) {
        return again->get_Schema()->get_TextProperty(query_interface<I_SchemaStorable>(view).get(),
                                                     schema_kind::kViewText, nullptr);
    };
    EXPECT_EQ(longColumn(grown), longText);
    // The column must be emptied when a text becomes short, or the old 504 characters would stay
    // behind in it.
    EXPECT_TRUE(longColumn(shrunk).isEmpty());
    auto procedure = again->get_StoredProcedure(String("Restock"));
    ASSERT_TRUE(procedure);
    EXPECT_EQ(procedure->get_ID(), 1u);
    EXPECT_EQ(procedure->get_ProcText(), shortText);
    // The counter goes past the highest stored ID.
    EXPECT_EQ(again->CreateView(String("Next"), String("SELECT 1"), nullptr, nullptr)->get_ID(), 3u);
    // The three rows are Grown, Shrinks and Next; a row left over from the dropped view would make
    // it four.
    EXPECT_EQ(stored.Rows(again, schema_kind::kView), 3u);
    // Taken before closing, so that an item added while the schema is read back shows up as a
    // higher count after `Open`.
    const u32 items = again->FindTable(String("sysItem"))->get_RecordCount();
    again->Close();

    // Reading the schema back writes nothing into it.
    again->Open();
    EXPECT_EQ(again->get_ViewCount(), 3u);
    EXPECT_EQ(again->get_StoredProcedureCount(), 1u);
    EXPECT_EQ(again->FindTable(String("sysItem"))->get_RecordCount(), items);
    EXPECT_EQ(again->get_View(String("Grown"))->get_ViewText(), longText);
}

TEST(DatabaseViews, ARamDatabaseKeepsItsViewsWhileItIsOpen) {
    test::StoragePlace place;
    auto database = make_counted<Database>(kStorageRAM);
    database->MakeSchema();
    database->put_Location(place.Location("mem"));
    database->Create();
    // 600 characters are above the limit of 503 for a short text, so this starts in the long-text
    // column, and the short text set below has to move it out, here on RAM storage.
    auto view = database->CreateView(String("v"), Text(600, 'a'), nullptr, nullptr);
    view->put_Name(String("w"));
    view->put_ViewText(String("SELECT 1"));
    EXPECT_EQ(database->get_View(String("w")), view);
    database->DropView(view);
    EXPECT_EQ(database->get_ViewCount(), 0u);
    database->Close();
}

}  // namespace
}  // namespace kor
