/*
 * Saves tables through one database object, drops it, and loads them again through a second one
 * made over the same storage and schema rows. The round-trip tests note what they expect while the
 * first objects live, call Stored::Close, then compare what Load builds from the rows. Tests of
 * damaged or handmade rows edit the schema's row maps between the close and the load, when no
 * table object can write over them. The StaticModel tests instead define the second table in code
 * while its database is closed, so that Load has to match the defined fields with the stored ones.
 */
#include <functional>
#include <string>
#include <vector>

#include "constraints/constraint_imp.h"
#include "fields/field_imp.h"
#include "frame/error_codes.h"
#include "kor/engine.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "support/doubles/condition_doubles.h"
#include "table/schema/schema_fixture.h"
#include "table/table_storage.h"

namespace kor::test {
namespace {

// The flags given replace the default instead of adding to it: 0 makes a field that is not
// nullable, and an indexed field that may be null needs kFieldNullable | kFieldIndexed.
smart_ptr<I_FieldEx> Add(Table& table, const char* name, u16 flags = kFieldNullable, VALUE_TYPE type = kTypeLong) {
    return table.AddFieldEx(String(name), type, flags, nullptr);
}

std::vector<std::string> FieldNames(const Table& table) {
    std::vector<std::string> names;
    // Field positions start at 1 and the count is the last valid one. Pseudo fields are not part
    // of this count.
    for (u16 p = 1; p <= table.get_FieldCount(); ++p) names.push_back(table.get_Field(p)->get_Name().toUTF8());
    return names;
}

// What a stored property of the table's row reads.
String RowText(FakeSchema& schema, Table& table, SchemaKind kind, bool* found = nullptr) {
    // The row is found through the table object, so this works only while the table lives. Once
    // Stored::Close has run, a row is reached by its number in mRowTexts.
    return schema.get_Property(&table, kind, found);
}

TEST(TableSchema, SavesATableWithItsFieldsAndConstraintsAndLoadsItIntoAFreshObject) {
    Stored stored;
    auto database = stored.Database();
    auto person = database->MakeTable("person", 3);
    auto id = Add(*person, "id", 0);
    auto age = Add(*person, "age", kFieldNullable | kFieldIndexed);
    auto code = Add(*person, "code", kFieldNullable | kFieldUnique);
    // The primary key names its field through a property, so the field must exist before the
    // constraint is created.
    smart_ptr<PropertyContainer> key = make_counted<PropertyContainer>();
    key->Add(new Prop_PrimaryKey(id));
    person->CreateConstraint(String("pk_person"), kConstraintPrimaryKey, false, key);
    // The three columns get different values, so a mix-up of their files would show: v = 10 stores
    // 10, 11 and 12.
    for (i32 v : {10, 20, 30}) {
        Set(*id, v);
        Set(*age, v + 1);
        Set(*code, v + 2);
        person->AddRecord();
    }
    // Holds plain values instead of field pointers, because the field objects are gone by the time
    // the loaded table is compared.
    struct Field {
        std::string name;
        u16 id, position;
        bool nullable, indexed, unique;
    };
    // "id" was added without flags, yet counts as indexed and unique because the primary key
    // covers it. "age" has just its index, while the unique flag of "code" brings an index too.
    const std::vector<Field> fields = {
        {"id", id->get_ID(), 1, false, true, true},
        {"age", age->get_ID(), 2, true, true, false},
        {"code", code->get_ID(), 3, true, true, true},
    };
    std::vector<std::string> constraints;
    for (u16 c = 1; c <= person->get_ConstraintCount(); ++c)
        constraints.push_back(person->get_Constraint(c)->get_Name().toUTF8());
    ASSERT_EQ(constraints.size(), 3u);  // the key, and the unique and index constraints
    // The table's row: its kind rides in "LastAutoID", and "TableStructure" is always 1.
    EXPECT_EQ(RowText(*stored.schema, *person, table_property::kName), String("person"));
    EXPECT_EQ(RowText(*stored.schema, *person, table_property::kTableID), String("3"));
    EXPECT_EQ(RowText(*stored.schema, *person, table_property::kLastAutoID), String("0"));
    EXPECT_EQ(RowText(*stored.schema, *person, table_property::kTableStructure), String("1"));
    // Stored::Close resets only the table pointers it is given, so these field references are
    // dropped by hand first; otherwise the old field objects would live on into the second load.
    id = age = code = nullptr;
    stored.Close(database, {&person});

    auto again = stored.Database();
    again->Load();
    smart_ptr<Table> loaded = again->TableNamed("person");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->get_ID(), 3);
    EXPECT_FALSE(loaded->get_IsStatic());
    // CreateChild puts a loaded table in the list but not in the name map, so a hit here shows
    // that the table's own load entered its name. The capitals show that the lookup ignores case.
    EXPECT_EQ(again->get_Table(String("PERSON")).get(), static_cast<I_Table*>(loaded.get()));
    EXPECT_EQ(loaded->get_PseudoFieldCount(), 2u);
    ASSERT_EQ(loaded->get_FieldCount(), fields.size());
    for (const Field& f : fields) {
        smart_ptr<I_FieldEx> field = loaded->get_FieldEx(f.position);
        EXPECT_EQ(field->get_Name().toUTF8(), f.name);
        EXPECT_EQ(field->get_ID(), f.id) << f.name;
        EXPECT_EQ(field->get_Type(), kTypeLong) << f.name;
        EXPECT_EQ(field->get_Nullable(), f.nullable) << f.name;
        EXPECT_EQ(field->get_Indexed(), f.indexed) << f.name;
        EXPECT_EQ(field->get_Unique(), f.unique) << f.name;
    }
    std::vector<std::string> loadedConstraints;
    for (u16 c = 1; c <= loaded->get_ConstraintCount(); ++c)
        loadedConstraints.push_back(loaded->get_Constraint(c)->get_Name().toUTF8());
    // Compares the order as well as the names, so constraints must come back in the order in which
    // they were numbered before the close.
    EXPECT_EQ(loadedConstraints, constraints);
    ASSERT_TRUE(loaded->get_PrimaryKey());
    EXPECT_EQ(loaded->get_PrimaryKey()->get_Name(), String("pk_person"));

    // The records and their values came back, and the key guards them again.
    ASSERT_EQ(loaded->get_RecordCount(), 3u);
    smart_ptr<I_FieldEx> lid = loaded->get_FieldEx(String("id")), lage = loaded->get_FieldEx(String("age")),
                         lcode = loaded->get_FieldEx(String("code"));
    std::vector<std::vector<i32>> rows;
    for (bool more = loaded->FirstRecord(); more; more = loaded->NextRecord())
        rows.push_back({Get(*lid), Get(*lage), Get(*lcode)});
    EXPECT_EQ(rows, (std::vector<std::vector<i32>>{{10, 11, 12}, {20, 21, 22}, {30, 31, 32}}));
    // Starts a new record in which only the key collides: 20 is already an "id", 99 is no stored
    // "code", and "age" may stay null. A refusal therefore comes from the restored primary key.
    loaded->SetBlank(kChangeWithoutOldValue);
    Set(*lid, 20);
    Set(*lcode, 99);
    EXPECT_NE(CodeOf([&] { loaded->AddRecord(); }), 0u);
    EXPECT_EQ(loaded->get_RecordCount(), 3u);

    // A field added after the load takes an ID that no loaded field has.
    EXPECT_GT(Add(*loaded, "extra")->get_ID(), fields.back().id);
}

TEST(TableSchema, StoresTheKindAndLoadsEveryTableOverSeparateStorage) {
    // The second case asks for solid storage, but its row still says "1" and it loads over
    // separate storage like the others. Only the system kind changes "LastAutoID".
    const struct {
        ETableKind kind;
        ETableStorageKind storage;
        const char* lastAutoID;
    } cases[] = {
        {kTablePersistent, kTableStorageSeparate, "0"},
        {kTablePersistent, kTableStorageSolid, "0"},
        {kTableSystem, kTableStorageSeparate, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.storage);
        Stored stored;
        auto database = stored.Database();
        auto table = database->MakeTable("t", 3, c.kind, c.storage);
        EXPECT_EQ(RowText(*stored.schema, *table, table_property::kLastAutoID), String(c.lastAutoID));
        EXPECT_EQ(RowText(*stored.schema, *table, table_property::kTableStructure), String("1"));
        // Ends the first database without Stored::Close: no records were added, and the load under
        // test depends on the schema rows alone.
        stored.schema->ForgetObjects();
        table = nullptr;
        database = nullptr;

        auto again = stored.Database();
        again->Load();
        smart_ptr<Table> loaded = again->TableNamed("t");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->get_IsSystem(), c.kind == kTableSystem);
        EXPECT_TRUE(dynamic_cast<TableStorage_Separate*>(loaded->get_Storage().get()));
    }
}

// A damaged row of a stored table is refused before the table is set up.
TEST(TableSchema, RefusesARowWithoutAStoredTablesIDKindOrStorage) {
    // Each case spoils one property and leaves the others as saved, so the refusal can be put down
    // to that one. The IDs are not positive, and the other texts differ from those that the test
    // above sees written.
    const struct {
        SchemaKind property;
        const char* text;
    } cases[] = {
        {table_property::kTableID, "0"},    {table_property::kTableID, "-4"},       {table_property::kLastAutoID, "1"},
        {table_property::kLastAutoID, "3"}, {table_property::kTableStructure, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.property << " " << c.text);
        Stored stored;
        auto database = stored.Database();
        auto table = database->MakeTable("t", 3);
        // Taken now because Close sets the table pointer to null.
        const u32 row = table->get_ItemRecID();
        stored.Close(database, {&table});
        stored.schema->mRowTexts[{row, c.property}] = String(c.text);

        auto again = stored.Database();
        // The error arrives here because the double's LoadChildren lets a failing child end the
        // whole load.
        EXPECT_EQ(CodeOf([&] { again->Load(); }), err::kInvalidParameter);
    }
}

TEST(TableSchema, WritesANewNameAtOnceButNotACaseChangeNorAnythingOfATemporaryTable) {
    Stored stored;
    auto database = stored.Database();
    auto table = database->MakeTable("t", 3);
    table->put_Name(String("renamed"));
    EXPECT_EQ(RowText(*stored.schema, *table, table_property::kName), String("renamed"));
    // Taken after the real rename. The count must then stand still to the end of the test, through
    // the case change and through all that is done with the temporary table.
    const int writes = stored.schema->mWrites;
    table->put_Name(String("RENAMED"));
    EXPECT_EQ(table->get_Name(), String("renamed"));
    EXPECT_EQ(stored.schema->mWrites, writes);

    // A temporary table keeps no row: neither its properties nor its fields reach the schema.
    auto temporary = database->MakeTable("tmp", -1, kTableTemporary);
    Add(*temporary, "a");
    temporary->put_Name(String("tmp2"));
    temporary->Save(false);
    // Row numbers start at 1 with the database's own row, so 0 means that the table was never
    // given one, even though MakeTable and the explicit call both ran Save.
    EXPECT_EQ(temporary->get_ItemRecID(), 0u);
    EXPECT_EQ(stored.schema->mWrites, writes);
}

TEST(TableSchema, KeepsOnlyALocaleThatTheTableSetItself) {
    Stored stored;
    auto database = stored.Database();
    auto own = database->MakeTable("own", 3);
    auto inherited = database->MakeTable("inherited", 4);
    own->put_LocaleName("de_DE");
    own->Save(false);
    inherited->Save(false);
    stored.Close(database, {&own, &inherited});

    auto again = stored.Database();
    // The database gets another locale before the load. Had "inherited" stored the locale it
    // merely saw at its save, it would not follow the database to fr_FR now.
    again->put_LocaleName("fr_FR");
    again->Load();
    ASSERT_TRUE(again->TableNamed("own") && again->TableNamed("inherited"));
    EXPECT_TRUE(again->TableNamed("own")->get_HasOwnLocale());
    EXPECT_STREQ(again->TableNamed("own")->get_LocaleName(), "de_DE");
    EXPECT_FALSE(again->TableNamed("inherited")->get_HasOwnLocale());
    EXPECT_STREQ(again->TableNamed("inherited")->get_LocaleName(), "fr_FR");
}

// A stored child that cannot be made is logged and left out; the table and its other fields
// load, and the left-out field's ID, which keys its files, is not given out again.
TEST(TableSchema, LeavesOutAStoredFieldThatCannotBeMadeAndKeepsItsIDTaken) {
    Stored stored;
    auto database = stored.Database();
    auto table = database->MakeTable("t", 3);
    Add(*table, "a");
    Add(*table, "b");
    auto broken = Add(*table, "c");
    const u16 brokenID = broken->get_ID();
    // The row number is read through the storable interface while the field lives; the reference
    // is then dropped so that it does not outlive the close.
    const u32 brokenRow = dynamic_cast<I_SchemaStorable*>(broken.get())->get_ItemRecID();
    broken = nullptr;
    stored.Close(database, {&table});
    stored.schema->mRowTexts[{brokenRow, field_property::kType}] = String("0");

    auto again = stored.Database();
    // Must not throw: a bad field row costs only that field, whereas a bad row of the table itself
    // makes the load fail.
    again->Load();
    smart_ptr<Table> loaded = again->TableNamed("t");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(FieldNames(*loaded), (std::vector<std::string>{"a", "b"}));
    // "c" was the last field added, so an ID worked out from the loaded "a" and "b" alone could be
    // the one that "c" still holds in the schema.
    EXPECT_GT(Add(*loaded, "d")->get_ID(), brokenID);
}

// A stored CHECK keeps its condition as text; a row without text restores nothing, and in
// no case does the condition's row stop the table's other constraints from coming back.
TEST(TableSchema, ACheckRowWithoutItsConditionRestoresNothing) {
    // The database double answers nothing of what compiling a condition asks.
    test::NoConditionCompiler none;
    // The empty text stands for a row with no expression at all. With "a > 0" the test asks only
    // that the unique constraint survives, not what becomes of the check itself.
    for (const char* condition : {"", "a > 0"}) {
        SCOPED_TRACE(condition);
        Stored stored;
        auto database = stored.Database();
        auto table = database->MakeTable("t", 3);
        Add(*table, "a", kFieldNullable | kFieldUnique);
        const u32 tableRow = table->get_ItemRecID();
        stored.Close(database, {&table});
        // Builds the constraint's row by hand. Raising mLastRow first gives a number that no row
        // has and keeps later rows from taking it; the table's row is entered as its parent.
        const u32 row = ++stored.schema->mLastRow;
        stored.schema->mRows[row] = {tableRow, schema_kind::kConstraint};
        auto& texts = stored.schema->mRowTexts;
        texts[{row, schema_kind::kConstraintName}] = String("positive");
        texts[{row, schema_kind::kConstraintKind}] = String().setInt(kConstraintCheck);
        texts[{row, schema_kind::kConstraintLevel}] = String("1");
        if (*condition != '\0') texts[{row, schema_kind::kConstraintExpression}] = String(condition);

        auto again = stored.Database();
        again->Load();
        smart_ptr<Table> loaded = again->TableNamed("t");
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->get_FieldEx(String("a"))->get_Unique());
        if (*condition == '\0') {
            // The one constraint left is the unique one of "a".
            EXPECT_EQ(loaded->get_ConstraintCount(), 1u);
            EXPECT_FALSE(loaded->get_Constraint(String("positive")));
        }
    }
}

// The static model: tables and fields defined in code before the database opens are matched
// with the stored ones by name.
class StaticModel : public testing::Test {
protected:
    // Stores table "t" with the fields `names`.
    void StoreTable(const std::vector<const char*>& names) {
        // This database is local and closed before returning, so only the files and rows in
        // `stored` remain for Define to meet.
        auto database = stored.Database();
        auto table = database->MakeTable("t", 3);
        for (const char* name : names) Add(*table, name);
        stored.Close(database, {&table});
    }
    // Defines table "t" with the fields `names` on a closed database, then opens it.
    std::vector<smart_ptr<I_FieldEx>> Define(const std::vector<const char*>& names) {
        // On a closed database MakeTable neither creates files nor saves, so the definition leaves
        // the stored row of "t" untouched.
        database = stored.Database(false);
        table = database->MakeTable("t", 3);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(table->get_IsStatic());
        std::vector<smart_ptr<I_FieldEx>> fields;
        for (const char* name : names) fields.push_back(Add(*table, name));
        // Comes after the fields are added, because fields added while the database is open are
        // saved as new ones. This only sets the flag; the test calls Load itself.
        database->put_IsOpen(true);
        return fields;
    }

    // Declared first so that it is destroyed last: the table and the database go before the
    // storage and schema they use.
    Stored stored;
    smart_ptr<TableOwningDatabase> database;
    smart_ptr<Table> table;
};

TEST_F(StaticModel, KeepsTheFieldObjectsOfTheCodeAndMarksThemStatic) {
    StoreTable({"a", "b"});
    const auto defined = Define({"a", "b"});
    database->Load();
    // The table's stored name matches the one defined in code, so CreateChild hands back the
    // existing object instead of making a blank one.
    EXPECT_EQ(database->TableNamed("t").get(), table.get());
    ASSERT_EQ(table->get_FieldCount(), 2u);
    for (u16 p = 1; p <= 2; ++p) {
        EXPECT_EQ(table->get_FieldEx(p).get(), defined[p - 1].get());
        EXPECT_TRUE(dynamic_cast<I_SchemaStorable*>(defined[p - 1].get())->get_IsStatic());
    }
}

TEST_F(StaticModel, MakesAStoredFieldThatTheCodeLacksInEveryWarningsMode) {
    // The mode is global to the process, so it is put back right after the load, before the checks
    // and before later tests run.
    const EWarningMode mode = gWarningsMode;
    for (EWarningMode warnings : {kWarningsOff, kWarningsOn}) {
        SCOPED_TRACE(warnings);
        // Each round needs an empty schema, or StoreTable would add a second table "t" beside the
        // first.
        stored = Stored();
        StoreTable({"a", "b", "c"});
        const auto defined = Define({"a", "b"});
        gWarningsMode = warnings;
        database->Load();
        gWarningsMode = mode;
        EXPECT_EQ(FieldNames(*table), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(table->get_FieldEx(u16(1)).get(), defined[0].get());
        // "c" was built from its row and so is not static, unlike the first field, which is still
        // the object made in code.
        EXPECT_FALSE(dynamic_cast<I_SchemaStorable*>(table->get_FieldEx(u16(3)).get())->get_IsStatic());
        // Lets the objects go before the next round replaces the storage and schema beneath them.
        table = nullptr;
        database = nullptr;
    }
}

TEST_F(StaticModel, RefusesAFieldThatOnlyTheCodeHas) {
    StoreTable({"a", "b"});
    Define({"a", "b", "d"});
    // Caught by hand because CodeOf gives only the code, and the error text is checked as well.
    try {
        database->Load();
        ADD_FAILURE() << "the load passed";
    } catch (const xException& e) {
        EXPECT_EQ(e.get_ErrorCode(), err::kFieldNotFound);
        EXPECT_NE(e.get_ErrorString().toUTF8().find('d'), std::string::npos) << e.get_ErrorString().toUTF8();
    }
}

TEST_F(StaticModel, RefusesAFieldOfTheCodeWhoseStoredTypeDiffers) {
    StoreTable({"a", "b"});
    // Repeats the steps of Define, which can add only long fields, so that "b" can be a double
    // here against the long in its row.
    database = stored.Database(false);
    table = database->MakeTable("t", 3);
    Add(*table, "a");
    Add(*table, "b", kFieldNullable, kTypeDouble);
    database->put_IsOpen(true);
    EXPECT_EQ(CodeOf([&] { database->Load(); }), err::kFieldTypeRefused);
}

}  // namespace
}  // namespace kor::test
