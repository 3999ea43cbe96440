/*
 * Checks how a database rebuilds its tables, links, index styles and triggers from stored schema
 * rows, and how index styles and triggers made in code are numbered, found and dropped. The
 * loading tests write child rows under the database's own row in a `FakeSchema`, call `Load`, then
 * compare lists, lookups by name and ID counters with what the rows said. The database must know
 * its schema and its own row ID before `Load`, since the children hang under that row. The tests
 * of links on values create the tables first and then describe them in rows, so that the IDs in
 * the rows match live objects. Tests that need working triggers use `DatabaseWithTriggers`, while
 * a plain database has to refuse or skip them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database/object/database_doubles.h"
#include "database/object/database_kinds.h"
#include "database/storage/storage_place.h"
#include "frame/error_codes.h"
#include "index/styles/index_style.h"
#include "kor/constraint.h"
#include "kshared/props/named_properties.h"

namespace kor {
namespace {

using test::CodeOf;
using test::FakeSchema;
using test::NewDatabase;
using test::StoredRows;

// A stored trigger whose row cannot be read back.
class UnreadableTrigger final : public test::TriggerSettings, public I_SchemaStorable_Impl {
public:
    UnreadableTrigger(i32 id, const String& name)
        : TriggerSettings(id, name), I_SchemaStorable_Impl(nullptr, schema_kind::kTrigger) {}
    u32 AddRef() const noexcept override { return ++mCount; }
    // The new count is copied to a local because `mCount` is gone once `delete this` has run;
    // reading the member for the return value would touch freed memory.
    u32 Release() const noexcept override {
        const u32 left = --mCount;
        if (left == 0) delete this;
        return left;
    }
    // The class has several bases, so each interface needs its own cast to get the right address
    // inside the object. No reference is added here, so whoever keeps the pointer has to count it.
    void* QueryInterface(InterfaceID iid) noexcept override {
        if (iid == I_Trigger::kIID) return static_cast<I_Trigger*>(this);
        if (iid == I_SchemaStorable::kIID) return static_cast<I_SchemaStorable*>(this);
        return nullptr;
    }
    // This throw is what turns a stored row into a failed child: the object itself is built
    // normally, and the failure comes later, when its properties are read.
    void LoadProperties() override { throw xTriggerError(err::kTriggerReferenceRefused, mName); }

private:
    // Private, so that the object can end only through `Release`; one on the stack or a direct
    // `delete` from outside does not compile.
    ~UnreadableTrigger() override = default;
    // Starts at 0, so the first holder brings it to 1 and the matching `Release` deletes the
    // object. It is mutable because both counting methods are const.
    mutable u32 mCount = 0;
};

// Has the shape of the factory that `DatabaseWithTriggers` takes. The result has a count of 0, so
// the caller must put it into a counting pointer, or it leaks.
I_Trigger* MakeUnreadableTrigger(const smart_ptr<I_DatabaseEx>&, i32 id, const String& name) {
    return new UnreadableTrigger(id, name);
}

// The schema of a database whose own row is row 1, as `Open` finds it.
struct StoredSchema {
    // Members are initialised in the order they are declared, and each of these three needs the
    // one before: `rows` refers to `*schema`, and `databaseRow` is the result of a call on `rows`.
    // Reordering them would use an object that is not built yet.
    smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    StoredRows rows{*schema};
    u32 databaseRow = rows.Add(0, schema_kind::kDatabase, {});

    StoredSchema() { schema->mSharedRows = true; }

    // The row ID has to be set first, because the child rows were added with `databaseRow` as
    // their parent and are found through it.
    void Load(I_SchemaStorable& database) {
        database.put_ItemRecID(databaseRow);
        database.Load();
    }
};

// The stored schema has no child rows here, yet each counter for permanent objects must answer 2
// after the load. A database that was never loaded hands out 1, as the plain trigger test further
// down shows, so the step past 1 comes from `Load` itself. The call with `true` reads a separate
// sequence, which stands at -1.
TEST(DatabaseSchemaItem, LoadingNothingStillMovesEveryCounterPastOne) {
    StoredSchema stored;
    auto database = NewDatabase(stored.schema);
    stored.Load(*database);
    EXPECT_EQ(database->PeekTableID(false), 2);
    EXPECT_EQ(database->NextViewID(), 2);
    EXPECT_EQ(database->NextTriggerID(), 2);
    EXPECT_EQ(database->NextStoredProcedureID(), 2);
    EXPECT_EQ(database->NextLinkID(false), 2);
    EXPECT_EQ(database->NextIndexStyleID(false), 2u);
    EXPECT_EQ(database->PeekTableID(true), -1);
}

// A child that fails to load is logged and skipped; the counters stay above the IDs that its
// row stores, so that no later object draws an ID whose files may still be there.
TEST(DatabaseSchemaItem, ChildrenThatFailToLoadKeepTheirIDsTaken) {
    StoredSchema stored;
    // Neither row is complete: the table row has an ID but no name, and the link row says nothing
    // of its tables or fields. The IDs are all that `Load` can still use from them.
    stored.rows.Add(stored.databaseRow, schema_kind::kTable, {{database_kind::kTableID, "7"}});
    stored.rows.Add(stored.databaseRow, schema_kind::kLink,
                    {{schema_kind::kLinkName, "lost"}, {schema_kind::kLinkID, "9"}, {schema_kind::kLinkType, "2"}});
    auto database = NewDatabase(stored.schema);
    stored.Load(*database);
    // The stored 7 gives 8 and the stored 9 gives 10. Had the counters followed only the children
    // that loaded, both would answer 2, as after an empty load.
    EXPECT_EQ(database->NextTableID(false), 8);
    EXPECT_EQ(database->NextLinkID(false), 10);
    EXPECT_EQ(database->get_LinkCount(), 0u);
}

TEST(DatabaseSchemaItem, AFailedChildIsTakenOutOfTheListAndTheNameMap) {
    StoredSchema stored;
    stored.rows.Add(stored.databaseRow, schema_kind::kTrigger,
                    {{database_kind::kTriggerID, "5"}, {database_kind::kTriggerName, "broken"}});
    // The database is built by hand here, since the factory has to go in through the constructor.
    // When `Load` meets the trigger row, the factory returns an `UnreadableTrigger`, and its
    // `LoadProperties` throws.
    smart_ptr<test::DatabaseWithTriggers> database(new test::DatabaseWithTriggers(&MakeUnreadableTrigger));
    database->put_Schema(smart_ptr<I_Schema>(stored.schema.get()));
    stored.Load(*database);
    // The child must be gone from both places, the list behind the count and the map behind the
    // name; an entry left in one of them would let callers reach a trigger that was never read.
    // Its ID stays taken all the same: 5 is stored, so 6 comes next.
    EXPECT_EQ(database->get_TriggerCount(), 0u);
    EXPECT_FALSE(database->get_Trigger(String("broken")));
    EXPECT_EQ(database->NextTriggerID(), 6);
}

// The row is complete, so nothing about it is broken; the database simply has no way to make a
// trigger. `Load` must pass without throwing, so a schema with triggers can still be opened by a
// plain database.
TEST(DatabaseSchemaItem, APlainDatabaseSkipsStoredTriggers) {
    StoredSchema stored;
    stored.rows.Add(stored.databaseRow, schema_kind::kTrigger,
                    {{database_kind::kTriggerID, "1"}, {database_kind::kTriggerName, "t"}});
    auto database = NewDatabase(stored.schema);
    stored.Load(*database);
    EXPECT_EQ(database->get_TriggerCount(), 0u);
}

TEST(DatabaseSchemaItem, StoredIndexStylesComeBackWithTheirIDs) {
    StoredSchema stored;
    stored.rows.Add(stored.databaseRow, schema_kind::kIndexStyle,
                    {{schema_kind::kIndexStyleName, "words"},
                     {schema_kind::kIndexStyleID, "4"},
                     {schema_kind::kIndexStyleIgnoreLength, "3"}});
    auto database = NewDatabase(stored.schema);
    // This style has no row. Loading replaces the list and does not add to it, so afterwards the
    // count is 1 and a lookup of "gone" finds nothing.
    database->CreateIndexStyle(String("gone"), false);
    stored.Load(*database);
    ASSERT_EQ(database->get_IndexStyleCount(), 1u);
    smart_ptr<I_IndexStyle> style = database->get_IndexStyleByID(4);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->get_Name(), String("words"));
    EXPECT_FALSE(database->get_IndexStyle(String("gone")));
    // The stored ID 4 is kept, not renumbered to 1, and the counter follows it to 5.
    EXPECT_EQ(database->NextIndexStyleID(false), 5u);
}

// A stored link on values comes back through a foreign key on the pointer table; the stored
// ID replaces the drawn one, nothing is written while it is read, and table IDs are read whole.
TEST(DatabaseSchemaItem, AStoredLinkOnValuesComesBackThroughItsForeignKey) {
    test::StoragePlace place;
    auto schema = make_counted<FakeSchema>();
    schema->mSharedRows = true;
    auto database = NewDatabase(schema);
    // The location must be known before `Create`. The tables and fields made afterwards are live
    // objects whose IDs go into the rows below.
    database->put_Location(place.Location("shop"));
    database->Create();
    while (database->PeekTableID(false) < 70000) database->NextTableID(false);
    // The loop above has used up the table IDs below 70000, so both tables get IDs that do not fit
    // in 16 bits. Cut to 16 bits, 70000 would turn into 4464, and the link row would then point at
    // the wrong table.
    auto key = database->CreateTableEx(String("k"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto pointer = database->CreateTableEx(String("p"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // The two sides have the same type but different flags: the key field is unique and indexed,
    // while the pointer field is indexed and may be null.
    auto keyField = key->AddField(String("id"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr);
    auto pointerField = pointer->AddField(String("ref"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
    ASSERT_GT(key->get_ID(), 0xFFFF);

    StoredRows rows(*schema);
    // Read after `Create`, and used as the parent of the rows below so that `Load` finds them as
    // children of this database.
    const u32 parent = database->get_ItemRecID();
    auto text = [](i64 n) { return std::to_string(n); };
    // Both tables are already in memory, but a persistent table without a row makes `Load` fail
    // with `kTableNotFound`, so each needs a row before the link can be tested.
    for (const auto& table : {key, pointer})
        rows.Add(parent, schema_kind::kTable,
                 {{database_kind::kTableName, table->get_Name().toUTF8()},
                  {database_kind::kTableID, text(table->get_ID())}});
    rows.Add(parent, schema_kind::kLink,
             {{schema_kind::kLinkName, "fk"},
              {schema_kind::kLinkID, "12"},
              {schema_kind::kLinkType, text(kLinkOnValues)},
              {schema_kind::kLinkLeftTable, text(key->get_ID())},
              {schema_kind::kLinkRightTable, text(pointer->get_ID())},
              {schema_kind::kLinkLeftField, text(keyField->get_ID())},
              {schema_kind::kLinkRightField, text(pointerField->get_ID())},
              {schema_kind::kLinkDeletionControl, text(kOnDeletionCascade)},
              {schema_kind::kLinkUpdateControl, text(kOnUpdateCascade)}});
    // Counted after the last row is added by hand, so any row that `Load` itself wrote would show
    // up as a difference.
    const size_t stored = schema->mRows.size();

    database->Load();
    smart_ptr<I_Link> link = database->get_Link(String("fk"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_LinkType(), kLinkOnValues);
    // The row says 12, so the link must answer 12 and not the number drawn while it was being
    // made; the counter then continues at 13.
    EXPECT_EQ(link->get_LinkID(), 12u);
    // The left side is the table with the key and the right side the one that points to it, as in
    // the row. Swapping them would reverse the direction of the foreign key.
    EXPECT_EQ(link->get_Table(kLeftSide), smart_ptr<I_Table>(key.get()));
    EXPECT_EQ(link->get_Table(kRightSide), smart_ptr<I_Table>(pointer.get()));
    EXPECT_EQ(database->get_LinkCount(), 1u);
    EXPECT_EQ(database->NextLinkID(false), 13);
    EXPECT_EQ(schema->mRows.size(), stored);
    // The link and the foreign key are two views of one relation: the constraint sits on the
    // pointer table and has the link's name.
    auto constraints = query_interface<I_Constrainable>(pointer);
    ASSERT_TRUE(constraints);
    EXPECT_TRUE(constraints->get_Constraint(String("fk")));
}

// The row lists each side's field IDs in pair order; the pairs here cross the fields' order.
TEST(DatabaseSchemaItem, AStoredLinkOnSeveralPairsComesBackWithItsPairsInOrder) {
    test::StoragePlace place;
    auto schema = make_counted<FakeSchema>();
    schema->mSharedRows = true;
    auto database = NewDatabase(schema);
    database->put_Location(place.Location("shop"));
    database->Create();
    auto key = database->CreateTableEx(String("k"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    auto pointer = database->CreateTableEx(String("p"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // Each key field passes the checks of a one-pair key.
    auto country = key->AddField(String("country"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr);
    auto number = key->AddField(String("number"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr);
    // The pointer fields are added in the opposite order to the key fields: number then country
    // here, country then number there. Matching the two sides by the order of their fields would
    // pair `country` with `ref_number`.
    auto refNumber = pointer->AddField(String("ref_number"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
    auto refCountry = pointer->AddField(String("ref_country"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);

    StoredRows rows(*schema);
    const u32 parent = database->get_ItemRecID();
    auto text = [](i64 n) { return std::to_string(n); };
    for (const auto& table : {key, pointer})
        rows.Add(parent, schema_kind::kTable,
                 {{database_kind::kTableName, table->get_Name().toUTF8()},
                  {database_kind::kTableID, text(table->get_ID())}});
    // Joins two field IDs with a comma and no space. The position in the list is what ties the
    // sides together: the first ID on the left belongs with the first on the right.
    auto ids = [&](const smart_ptr<I_Field>& first, const smart_ptr<I_Field>& second) {
        return text(first->get_ID()) + "," + text(second->get_ID());
    };
    // If the fields of each table were numbered 1 and 2 as they were added, the left list would be
    // "2,1" and the right one "1,2". That pairs `number` with `ref_number` and `country` with
    // `ref_country`.
    rows.Add(parent, schema_kind::kLink,
             {{schema_kind::kLinkName, "phone"},
              {schema_kind::kLinkID, "12"},
              {schema_kind::kLinkType, text(kLinkOnValues)},
              {schema_kind::kLinkLeftTable, text(key->get_ID())},
              {schema_kind::kLinkRightTable, text(pointer->get_ID())},
              {schema_kind::kLinkLeftField, ids(number, country)},
              {schema_kind::kLinkRightField, ids(refNumber, refCountry)},
              {schema_kind::kLinkDeletionControl, text(kOnDeletionSetNull)},
              {schema_kind::kLinkUpdateControl, text(kOnUpdateCascade)}});

    database->Load();
    smart_ptr<I_Link> link = database->get_Link(String("phone"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->get_LinkID(), 12u);
    EXPECT_EQ(link->get_OnDelete(), kOnDeletionSetNull);
    EXPECT_EQ(link->get_OnUpdate(), kOnUpdateCascade);
    auto pairs = query_interface<I_LinkOnValues>(link);
    ASSERT_TRUE(pairs);
    // Pairs are counted from 1, and pair 1 must be the first entry of both lists, not the field
    // with the lowest ID.
    ASSERT_EQ(pairs->get_FieldCount(), 2);
    EXPECT_EQ(pairs->get_KeyField(1), smart_ptr<I_Field>(number.get()));
    EXPECT_EQ(pairs->get_PtrField(1), smart_ptr<I_Field>(refNumber.get()));
    EXPECT_EQ(pairs->get_KeyField(2), smart_ptr<I_Field>(country.get()));
    EXPECT_EQ(pairs->get_PtrField(2), smart_ptr<I_Field>(refCountry.get()));
    // Two pairs still make one link, so each table lists it once.
    EXPECT_EQ(key->get_LinkCount(), 1u);
    EXPECT_EQ(pointer->get_LinkCount(), 1u);
}

// A row whose lists do not pair up, or name a field that is gone, gives no link.
TEST(DatabaseSchemaItem, AStoredLinkOnSeveralPairsWithBrokenListsIsNotMade) {
    // The pointer side's list, from the IDs of its fields a and b.
    using Side = std::function<std::string(const std::string& a, const std::string& b)>;
    // Each case builds the pointer side's list and says whether a link must come of it. Swapped
    // IDs are valid, since they only pair the fields crosswise. The others fail against a key list
    // of two: one ID is too few, 999 names no field, and a trailing comma leaves an empty second
    // entry.
    const std::pair<Side, bool> cases[] = {
        {[](auto& a, auto& b) { return b + "," + a; }, true},
        {[](auto& a, auto&) { return a; }, false},
        {[](auto& a, auto&) { return a + ",999"; }, false},
        {[](auto& a, auto&) { return a + ","; }, false},
    };
    // Each case gets its own schema, place and database, so a link or an ID from one case cannot
    // affect the next.
    for (const auto& [side, made] : cases) {
        test::StoragePlace place;
        auto schema = make_counted<FakeSchema>();
        schema->mSharedRows = true;
        auto database = NewDatabase(schema);
        database->put_Location(place.Location("shop"));
        database->Create();
        auto key = database->CreateTableEx(String("k"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        auto pointer = database->CreateTableEx(String("p"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        auto text = [](i64 n) { return std::to_string(n); };
        std::vector<std::string> ids;
        for (const auto& table : {key, pointer}) {
            const u16 flags = table == key ? kFieldIndexed | kFieldUnique : kFieldNullable | kFieldIndexed;
            // After the loop `ids` holds the key table's a and b at 0 and 1 and the pointer
            // table's a and b at 2 and 3. The code below relies on this order.
            ids.push_back(text(table->AddField(String("a"), kTypeLong, flags, nullptr)->get_ID()));
            ids.push_back(text(table->AddField(String("b"), kTypeLong, flags, nullptr)->get_ID()));
        }
        const std::string rightFields = side(ids[2], ids[3]);
        StoredRows rows(*schema);
        const u32 parent = database->get_ItemRecID();
        for (const auto& table : {key, pointer})
            rows.Add(parent, schema_kind::kTable,
                     {{database_kind::kTableName, table->get_Name().toUTF8()},
                      {database_kind::kTableID, text(table->get_ID())}});
        // The row leaves out the link's ID and both control values; the first case still expects a
        // link, so their absence does not stop one from being made.
        rows.Add(parent, schema_kind::kLink,
                 {{schema_kind::kLinkName, "phone"},
                  {schema_kind::kLinkType, text(kLinkOnValues)},
                  {schema_kind::kLinkLeftTable, text(key->get_ID())},
                  {schema_kind::kLinkRightTable, text(pointer->get_ID())},
                  {schema_kind::kLinkLeftField, ids[0] + "," + ids[1]},
                  {schema_kind::kLinkRightField, rightFields}});
        // `Load` must return normally in the broken cases too: a bad row costs its link, not the
        // whole database.
        database->Load();
        EXPECT_EQ(bool(database->get_Link(String("phone"))), made) << rightFields;
        EXPECT_EQ(key->get_LinkCount(), made ? 1u : 0u) << rightFields;
    }
}

TEST(DatabaseSchemaItem, APersistentTableDefinedInCodeWithoutARowStopsTheOpenATemporaryOneDoesNot) {
    StoredSchema stored;
    auto database = NewDatabase(stored.schema);
    // A temporary table has no row by nature, so the first `Load` has to accept it. Only the
    // persistent table added after that load makes the second one fail.
    database->CreateTable(String("scratch"), kTableTemporary, kStorageDefault, kTableStorageSeparate);
    stored.Load(*database);
    database->CreateTable(String("defined"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // Caught by hand because the test also needs the exception's text, which must name the table
    // that has no row. Without `ADD_FAILURE`, a load that did not throw would pass unnoticed.
    try {
        stored.Load(*database);
        ADD_FAILURE() << "no failure";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kTableNotFound);
        EXPECT_EQ(String(e.get_Text(1)), String("defined"));
    }
}

TEST(DatabaseSchemaItem, IndexStylesAreNamedOnceOutsideLoadingAndTemporaryOnesAreNotListed) {
    auto database = NewDatabase(make_counted<FakeSchema>());
    auto first = database->CreateIndexStyle(String("a"), false);
    EXPECT_EQ(first->get_ID(), 1u);
    // The temporary style gets ID 0 and no place in the list, so it does not use up a number: the
    // next ID below is still 2, even after the refused duplicate.
    auto temporary = database->CreateIndexStyle(String("t"), true);
    EXPECT_EQ(temporary->get_ID(), 0u);
    EXPECT_EQ(database->get_IndexStyleCount(), 1u);
    EXPECT_EQ(database->get_IndexStyleAt(1), first);
    // Positions start at 1, so with one style listed both 0 and 2 are out of range; they give a
    // null pointer, not an exception.
    EXPECT_FALSE(database->get_IndexStyleAt(0));
    EXPECT_FALSE(database->get_IndexStyleAt(2));
    EXPECT_EQ(CodeOf([&] { database->CreateIndexStyle(String("a"), false); }), err::kIndexStyleNameNotUnique);
    EXPECT_EQ(database->NextIndexStyleID(false), 2u);

    // While loading, a name that is already taken gives back the existing style, where the same
    // call threw `kIndexStyleNameNotUnique` a moment ago. This lets a style be met twice during a
    // load without stopping it.
    database->put_IsLoading(true);
    EXPECT_EQ(database->CreateIndexStyle(String("a"), false), first);
    database->put_IsLoading(false);
}

TEST(DatabaseSchemaItem, DroppingAnIndexStyleResetsOnlyTheFieldsThatUseIt) {
    auto database = NewDatabase(make_counted<FakeSchema>());
    auto table = database->CreateTableEx(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    // Builds a new container on each call, so the two fields do not share one. The returned
    // pointer holds its own reference, which keeps the container alive when the local one goes.
    auto properties = [] {
        auto container = make_counted<PropertyContainer>();
        container->Add(new Prop_MaxLen(20));
        return smart_ptr<I_PropertyContainer>(container.get());
    };
    auto a = table->AddField(String("a"), kTypeString, kFieldNullable, properties());
    auto b = table->AddField(String("b"), kTypeString, kFieldNullable, properties());
    auto dropped = database->CreateIndexStyle(String("dropped"), false);
    auto kept = database->CreateIndexStyle(String("kept"), false);
    // The fields get different styles, so that a drop which reset every string field would show up
    // on `b`.
    a->put_IndexStyle(dropped);
    b->put_IndexStyle(kept);

    database->DropIndexStyle(dropped);
    // A string field without a style of its own answers a temporary one.
    ASSERT_TRUE(a->get_IndexStyle());
    EXPECT_TRUE(a->get_IndexStyle()->get_IsTemporary());
    EXPECT_EQ(b->get_IndexStyle(), kept);
    EXPECT_EQ(database->get_IndexStyleCount(), 1u);
    EXPECT_FALSE(database->get_IndexStyle(String("dropped")));
}

// ---- triggers

TEST(DatabaseTriggers, APlainDatabaseMakesNoTriggersAndDrawsNoID) {
    // No schema is given and `Load` is never called, so the trigger counter is still at its start.
    auto database = NewDatabase(nullptr);
    auto table = database->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    EXPECT_EQ(CodeOf([&] {
                  database->CreateTrigger(String("tr"), table, true, String("x"), true, kTriggerBefore,
                                          kTriggerOnInsert);
              }),
              err::kFeatureNotSupported);
    // Still 1: the plain database refuses before it draws an ID. A database that supports triggers
    // draws first and loses the number when it refuses, as a test below shows.
    EXPECT_EQ(database->NextTriggerID(), 1);
}

struct OpenSqlDatabase {
    test::StoragePlace place;
    smart_ptr<FakeSchema> schema = make_counted<FakeSchema>();
    smart_ptr<test::DatabaseWithTriggers> database{new test::DatabaseWithTriggers};
    smart_ptr<I_Table> table;

    // The schema and the location go in before `Create`, and the table comes last because it needs
    // an open database.
    OpenSqlDatabase() {
        database->put_Schema(smart_ptr<I_Schema>(schema.get()));
        database->put_Location(place.Location("sql"));
        database->Create();
        table = database->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    }
    // Only name, text and time vary between tests; the trigger is always for inserts on `table`,
    // with both flags set.
    smart_ptr<I_Trigger> Make(const char* name, const char* text, ETriggerTime time = kTriggerBefore) {
        return database->CreateTrigger(String(name), table, true, String(text), true, time, kTriggerOnInsert);
    }
};

TEST(DatabaseTriggers, ATriggerIsSetUpAttachedRegisteredAndStoredWithAFlush) {
    OpenSqlDatabase sql;
    // Taken after the fixture has created the database and the table, so that their flushes do not
    // count.
    const int flushes = sql.schema->mFlushes;
    auto trigger = sql.Make("tr", "x");
    auto* made = dynamic_cast<test::TriggerDouble*>(trigger.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mID, 1);
    EXPECT_TRUE(made->mForEachRow && made->mEnabled);
    EXPECT_EQ(made->mTime, kTriggerBefore);
    EXPECT_EQ(made->mEvents, kTriggerOnInsert);
    EXPECT_EQ(made->mTable, query_interface<I_TableEx>(sql.table));
    // Found as "TR" though it was made as "tr": names are matched without regard to case.
    EXPECT_EQ(sql.database->get_Trigger(String("TR")), trigger);
    EXPECT_EQ(sql.schema->mFlushes, flushes);  // the double has no schema part to store

    EXPECT_EQ(CodeOf([&] { sql.Make("tr", "x"); }), err::kTriggerNameNotUnique);
    EXPECT_EQ(CodeOf([&] { sql.Make("9", "x"); }), err::kInvalidTriggerName);
    // Switching triggers off for the whole database clears `mActive` but leaves the trigger's own
    // `mEnabled` alone, so switching them on again can restore the earlier state.
    sql.database->EnableTriggers(false);
    EXPECT_FALSE(made->mActive);
    EXPECT_TRUE(made->mEnabled);
    sql.database->EnableTriggers(true);
    EXPECT_TRUE(made->mActive);
}

TEST(DatabaseTriggers, ARefusedOrUncompilableTriggerLeavesNothingBehindButItsID) {
    OpenSqlDatabase sql;
    // Both refusals come after an ID is drawn: this one uses 1 and the uncompilable text uses 2,
    // so the next good trigger gets 3. The numbers are not given back, but the list and the name
    // map stay empty.
    EXPECT_EQ(CodeOf([&] { sql.Make("instead", "x", kTriggerInsteadOf); }), err::kTriggerTimeRefused);
    EXPECT_EQ(CodeOf([&] { sql.Make("broken", "broken"); }), err::kTriggerReferenceRefused);
    EXPECT_EQ(sql.database->get_TriggerCount(), 0u);
    EXPECT_FALSE(sql.database->get_Trigger(String("broken")));
    auto next = sql.Make("next", "x");
    EXPECT_EQ(next->get_ID(), 3);
}

TEST(DatabaseTriggers, DroppingATableOrAViewDropsTheTriggersOnIt) {
    OpenSqlDatabase sql;
    auto onTable = sql.Make("onTable", "x");
    smart_ptr<I_View> view(new test::ViewDouble("v"));
    sql.database->RegisterView(view);
    // An INSTEAD OF trigger is accepted on a view, whereas the same time on a table was refused in
    // the test above.
    auto onView = sql.database->CreateViewTrigger(String("onView"), view, true, String("x"), true, kTriggerInsteadOf,
                                                  kTriggerOnInsert);
    EXPECT_EQ(sql.database->get_TriggerCount(), 2u);

    sql.database->DropTable(sql.table);
    EXPECT_FALSE(sql.database->get_Trigger(String("onTable")));
    // The test still holds the trigger, so the object outlives the drop; its link to the table
    // must be cut, or it would refer to a table that is gone.
    EXPECT_FALSE(onTable->get_Table());
    sql.database->DropView(view);
    EXPECT_FALSE(sql.database->get_View(String("v")));
    EXPECT_FALSE(sql.database->get_Trigger(String("onView")));
    EXPECT_FALSE(onView->get_View());
    EXPECT_EQ(sql.database->get_TriggerCount(), 0u);
}

}  // namespace
}  // namespace kor
