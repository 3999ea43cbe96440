/*
 * Runs ExecuteJoins against a real RAM database and checks the temporary table it returns. SetUp
 * creates two small linked tables; the tests wrap them in operands and pairs, join them, and turn
 * the result into plain vectors and strings with Records and Columns. Covered are the columns and
 * their nullability, the order of tables and rows, the explain tree, repeated runs and refused
 * arguments. A joined table stays in the database until it is dropped, so the tests drop theirs
 * when done.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "database/storage/storage_place.h"
#include "index/index.h"
#include "kor/database.h"
#include "kshared/base/exception.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "links/link_factory.h"
#include "search/join/join_builders.h"

namespace kor {
namespace {

using Value = std::optional<i32>;

// A RAM database: person (id, unique and indexed), phone (owner, indexed, and number) and a
// link on values from person.id to phone.owner. Person 3 has no phone; phone 3 has no owner.
class ExecuteJoinsTest : public testing::Test {
protected:
    // Builds the schema first, then the records, then the link between fields that already hold
    // values. The phones are added in another order than their owners, so a row order taken from
    // persons can be told from one taken from phones.
    void SetUp() override {
        database = query_interface<I_DatabaseEx>(CreateDatabase(kStorageRAM));
        database->put_Location(place.Location("phones"));
        database->Create();
        person = database->CreateTableEx(String("person"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        phone = database->CreateTableEx(String("phone"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        // Without kFieldNullable this column refuses NULL; the outer join tests rely on that to
        // show that the joined column differs from its source.
        id = query_interface<I_FieldEx>(
            person->AddField(String("id"), kTypeLong, u16(kFieldIndexed | kFieldUnique), nullptr));
        owner = query_interface<I_FieldEx>(
            phone->AddField(String("owner"), kTypeLong, u16(kFieldIndexed | kFieldNullable), nullptr));
        number = query_interface<I_FieldEx>(phone->AddField(String("number"), kTypeLong, kFieldNoFlags, nullptr));
        for (i32 value : {10, 20, 30}) Add(*person, {{id, value}});
        // Phone 1 belongs to person 2 and phone 2 to person 1.
        Add(*phone, {{owner, 20}, {number, 555}});
        Add(*phone, {{owner, 10}, {number, 777}});
        Add(*phone, {{owner, std::nullopt}, {number, 999}});
        // The link is a permanent one: the number is asked for with temporary = false, and the
        // last argument says the same.
        link = CreateLinkOnValues(database, u32(database->NextLinkID(false)), String("PersonPhones"), id, owner,
                                  kOnDeletionSetNull, kOnUpdateCascade, true, false);
        // An empty alias leaves the table under its own name, while phone goes by "p"; the explain
        // text shows [person] and [p].
        persons = new TableOrAlias(person, String());
        phones = new TableOrAlias(phone, String("p"));
    }
    // Releases the link before the database closes. The other smart pointers go when the fixture
    // is destroyed.
    void TearDown() override {
        link = nullptr;
        database->Close();
    }

    // Adds one record: blanks the current one, fills in the given fields, then stores it. The
    // order matters, since the values go into the blank record that AddRecord saves. An empty
    // Value sets the field to NULL.
    static void Add(I_TableEx& table, const std::vector<std::pair<smart_ptr<I_FieldEx>, Value>>& values) {
        table.SetBlank(kChangeWithoutOldValue);
        for (const auto& [field, value] : values) {
            if (value)
                field->get_ValueForChange(kChangeWithoutOldValue)->put_Long(*value);
            else
                field->put_IsNull(true, kChangeWithoutOldValue);
        }
        table.AddRecord();
    }

    // Makes new operands that select all records, with person on the left and phone on the right,
    // but shares the persons and phones entries, so pairs made by different calls refer to the
    // same two tables.
    smart_ptr<JoinPair> Pair(EJoinKind kind) const {
        return new JoinPair(new JoinOperand(persons, person->SelectAllRecords()),
                            new JoinOperand(phones, phone->SelectAllRecords()), link, kind);
    }

    static JoinPairList List(std::initializer_list<smart_ptr<JoinPair>> pairs) {
        JoinPairList list;
        for (const auto& pair : pairs) list.AddItem(pair);
        return list;
    }

    // Each record's values of the user columns, column by column.
    static std::vector<std::vector<Value>> Records(const smart_ptr<I_Table>& table) {
        std::vector<std::vector<Value>> records;
        // Moves the table's current record, and the fields read below follow it. An empty table
        // gives no rows.
        for (bool on = table->FirstRecord(); on; on = table->NextRecord()) {
            std::vector<Value> values;
            // Fields are numbered from 1, so the last index equals the count.
            for (u16 i = 1; i <= table->get_FieldCount(); ++i) {
                const smart_ptr<I_Field> field = table->get_Field(i);
                // The engine's own columns are left out, so expected rows hold user values alone,
                // whether or not the join includes RecID and OID.
                if (field->get_Name() == String("RecID") || field->get_Name() == String("OID")) continue;
                // NULL becomes an empty optional, written {} in the expected rows, which keeps it
                // distinct from 0.
                values.push_back(field->get_IsNull() ? Value() : Value(field->get_Value()->get_Long()));
            }
            records.push_back(values);
        }
        return records;
    }

    // Writes each column as name@n, where n is the position of its table in the join, so one
    // string checks the names, their order and the table they came from.
    static std::string Columns(const smart_ptr<I_Table>& table) {
        std::string text;
        for (u16 i = 1; i <= table->get_FieldCount(); ++i) {
            const smart_ptr<I_FieldEx> field = query_interface<I_FieldEx>(table->get_Field(i));
            text += field->get_Name().toUTF8() + "@" + std::to_string(field->get_JoinColumnIndex()) + " ";
        }
        return text;
    }

    // Declared first and so destroyed last, after the database that was given a location in it.
    test::StoragePlace place;
    smart_ptr<I_DatabaseEx> database;
    smart_ptr<I_TableEx> person, phone;
    smart_ptr<I_FieldEx> id, owner, number;
    smart_ptr<I_Link> link;
    smart_ptr<TableOrAlias> persons, phones;
};

TEST_F(ExecuteJoinsTest, MakesATemporaryTableOfTheRowsWithColumnsOfEveryJoinedTable) {
    const smart_ptr<Node_Explain> explain = new Node_Explain;
    const smart_ptr<I_Table> joined = ExecuteJoins(List({Pair(kFullOuterJoin)}), nullptr, nullptr, explain);
    ASSERT_TRUE(joined);
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix.
    EXPECT_EQ(joined->get_Name().toUTF8().rfind("tmp_table_", 0), 0u);
    // Every field of each table's record, its RecID and OID among them.
    EXPECT_EQ(Columns(joined), "RecID@1 OID@1 id@1 RecID@2 OID@2 owner@2 number@2 ");
    // Person 3 and the ownerless phone each keep a row with NULLs for the other side; the id
    // column takes NULL although person.id does not.
    EXPECT_EQ(Records(joined),
              (std::vector<std::vector<Value>>{{10, 10, 777}, {20, 20, 555}, {30, {}, {}}, {{}, {}, 999}}));
    EXPECT_TRUE(joined->get_Field(String("id"))->get_Value()->get_IsNullable());
    // The source field must stay as it was; the change belongs to the joined table's own column.
    EXPECT_FALSE(id->get_Value()->get_IsNullable());

    const auto* lines = explain->get_Children();
    // The list counts from 1, so its single line is item 1.
    ASSERT_TRUE(lines && lines->get_Count() == 1);
    const Node_Explain& joins = *lines->get_Item(1);
    EXPECT_EQ(joins.action.toUTF8(), "Joins");
    EXPECT_TRUE(joins.rowsKnown);
    // Two matched pairs, person 3 and the ownerless phone: 2 + 1 + 1.
    EXPECT_EQ(joins.rows, 4u);
    ASSERT_TRUE(joins.get_Children() && joins.get_Children()->get_Count() == 1);
    EXPECT_EQ(joins.get_Children()->get_Item(1)->action.toUTF8(), "[person] FULL OUTER JOIN [p] ON [PersonPhones]");

    // A second join of the database takes a name of its own.
    const smart_ptr<I_Table> again = ExecuteJoins(List({Pair(kInnerJoin)}), nullptr, nullptr, nullptr);
    ASSERT_TRUE(again);
    // Both tables exist at this moment, so equal names would clash in the database.
    EXPECT_NE(again->get_Name(), joined->get_Name());
    database->DropTable(again);
    database->DropTable(joined);
}

TEST_F(ExecuteJoinsTest, KeepsOnlyTheColumnsAskedForAndOrdersTheTablesAsAsked) {
    FieldList columns;
    // Number comes before id here, the reverse of the order in which the pair names their tables.
    columns.AddItem(smart_ptr<I_Field>(number.get()));
    columns.AddItem(smart_ptr<I_Field>(id.get()));
    TableOrAliasList order;
    order.AddItem(phones);
    order.AddItem(persons);
    const smart_ptr<I_Table> joined = ExecuteJoins(List({Pair(kInnerJoin)}), &columns, &order, nullptr);
    ASSERT_TRUE(joined);
    // Phones is now table 1 and persons table 2, and RecID and OID are gone because the list
    // doesn't name them.
    EXPECT_EQ(Columns(joined), "number@1 id@2 ");
    // The rows still follow persons although phones comes first: person 1 with 777, then person 2
    // with 555. In the order of the phone records 555 would lead.
    EXPECT_EQ(Records(joined), (std::vector<std::vector<Value>>{{777, 10}, {555, 20}}));
    database->DropTable(joined);
}

// Of a join whose every pair is inner no row lacks a record, and the columns keep the
// nullability of their fields; here the second pair, over tables joined already, filters.
TEST_F(ExecuteJoinsTest, LeavesColumnsAsTheyAreWhenEveryPairIsInner) {
    // The same link walked the other way, from phones to persons. Both tables are in the rows by
    // then, so the pair adds no column and can at most remove rows.
    const smart_ptr<JoinPair> back =
        new JoinPair(new JoinOperand(phones, phone->SelectAllRecords()),
                     new JoinOperand(persons, person->SelectAllRecords()), link, kInnerJoin);
    const smart_ptr<I_Table> joined = ExecuteJoins(List({Pair(kInnerJoin), back}), nullptr, nullptr, nullptr);
    ASSERT_TRUE(joined);
    EXPECT_EQ(Records(joined), (std::vector<std::vector<Value>>{{10, 10, 777}, {20, 20, 555}}));
    // Neither field was created nullable, and with inner pairs alone neither needs to become so.
    EXPECT_FALSE(joined->get_Field(String("id"))->get_Value()->get_IsNullable());
    EXPECT_FALSE(joined->get_Field(String("number"))->get_Value()->get_IsNullable());
    database->DropTable(joined);
}

// The pairs of a statement that runs again give the same rows again.
TEST_F(ExecuteJoinsTest, JoinsTheSamePairsAgainToTheSameRows) {
    const smart_ptr<JoinPair> back =
        new JoinPair(new JoinOperand(phones, phone->SelectAllRecords()),
                     new JoinOperand(persons, person->SelectAllRecords()), link, kInnerJoin);
    for (EJoinKind kind : {kLeftOuterJoin, kRightOuterJoin, kInnerJoin}) {
        // One list serves both runs, with the same operands and selections, so anything the first
        // run changed or used up in them would make the second differ.
        const JoinPairList pairs = List({Pair(kind), back});
        const smart_ptr<I_Table> first = ExecuteJoins(pairs, nullptr, nullptr, nullptr);
        const smart_ptr<I_Table> second = ExecuteJoins(pairs, nullptr, nullptr, nullptr);
        ASSERT_TRUE(first && second);
        // The first run is the reference; what the rows themselves should be is checked by the
        // other tests.
        EXPECT_EQ(Records(second), Records(first)) << kind;
        EXPECT_EQ(Columns(second), Columns(first)) << kind;
        database->DropTable(second);
        database->DropTable(first);
    }
}

// A text column of an outer join reads its record's text, and NULL for a row without one.
TEST_F(ExecuteJoinsTest, GivesTextColumnsRoomForNullToo) {
    smart_ptr<I_PropertyContainer> length = new PropertyContainer;
    length->Add(new Prop_MaxLen(12));
    // The field is added when the records already exist, so the loop below updates them one by one
    // instead of adding new ones.
    const smart_ptr<I_FieldEx> name =
        query_interface<I_FieldEx>(person->AddField(String("name"), kTypeString, kFieldNoFlags, length));
    for (RecID rec = 1; rec <= 3; ++rec) {
        // Makes rec the current record before its value is changed and written back.
        person->put_RecID(rec);
        name->get_ValueForChange(kKeepOldValue)->put_String(String(rec == 1 ? "Ada" : rec == 2 ? "Bob" : "Cy"));
        person->UpdateRecord(rec);
    }
    FieldList columns;
    columns.AddItem(smart_ptr<I_Field>(name.get()));
    const smart_ptr<I_Table> joined = ExecuteJoins(List({Pair(kFullOuterJoin)}), &columns, nullptr, nullptr);
    ASSERT_TRUE(joined);
    // Fetched once, before the loop; the field reads whichever record the table stands on.
    const smart_ptr<I_Field> column = joined->get_Field(String("name"));
    EXPECT_TRUE(column->get_Value()->get_IsNullable());
    std::vector<std::string> texts;
    for (bool on = joined->FirstRecord(); on; on = joined->NextRecord())
        texts.push_back(column->get_IsNull() ? "NULL" : column->get_Value()->get_String().toUTF8());
    // No phone column is asked for, yet phones still shapes the rows: the ownerless phone adds a
    // fourth one, which has no person and so no name.
    EXPECT_EQ(texts, (std::vector<std::string>{"Ada", "Bob", "Cy", "NULL"}));
    database->DropTable(joined);
}

TEST_F(ExecuteJoinsTest, AnswersNoTableForNoPairsAndRefusesATableListOfOtherTables) {
    // No pairs is not an error: the answer is an empty pointer, with nothing to drop.
    EXPECT_FALSE(ExecuteJoins(JoinPairList(), nullptr, nullptr, nullptr));
    TableOrAliasList wrong;
    wrong.AddItem(persons);
    // The table is the right one, but this entry lacks the alias "p" that the pair uses, so it
    // counts as another table and the list is refused.
    wrong.AddItem(new TableOrAlias(phone, String()));
    EXPECT_THROW(ExecuteJoins(List({Pair(kInnerJoin)}), nullptr, &wrong, nullptr), xException);
}

}  // namespace
}  // namespace kor
