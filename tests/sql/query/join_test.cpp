#include "sql/query/query_fixture.h"

namespace kor::ksql::test {
namespace {

// people (id, name, score) and pets (holder, pet, legs): every join is checked against the rows
// a join-then-filter over the two small tables gives by hand.
class JoinTest : public QueryTest {
protected:
    JoinTest() {
        Add({{1, "ann", 30}, {2, "bob", 10}, {3, "cy", std::nullopt}});
        pets = db->CreateTable(String("pets"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        pets->AddField(String("holder"), kTypeLong, kFieldNullable, nullptr);
        pets->AddField(String("pet"), kTypeString, kFieldNullable, nullptr);
        pets->AddField(String("legs"), kTypeLong, kFieldNullable, nullptr);
        AddPet(1, "cat", 4);
        AddPet(1, "hen", 2);
        AddPet(2, "dog", 4);
        AddPet(9, "eel", 0);
        AddPet(std::nullopt, "ant", 6);
    }
    ~JoinTest() override { pets = nullptr; }

    void AddPet(std::optional<i32> holder, const char* pet, i32 legs) {
        pets->SetBlank(kKeepOldValue);
        const smart_ptr<I_Value> o = pets->get_Field(String("holder"))->get_ValueForChange(kKeepOldValue);
        if (holder)
            o->put_Long(*holder);
        else
            o->put_IsNull(true);
        pets->get_Field(String("pet"))->get_ValueForChange(kKeepOldValue)->put_String(String(pet));
        pets->get_Field(String("legs"))->get_ValueForChange(kKeepOldValue)->put_Long(legs);
        pets->AddRecord();
    }
    Rows Select(const char* text) { return ReadRows(sql->SqlSelect(String(text))); }
    u32 Code(const char* text) {
        return kor::test::CodeOf([&] { sql->SqlSelect(String(text)); });
    }

    smart_ptr<I_Table> pets;
};

struct JoinCase {
    const char* text;
    Rows rows;
};

TEST_F(JoinTest, EveryKindGivesTheRowsOfJoiningThenFiltering) {
    const JoinCase cases[] = {
        {"SELECT name, pet FROM people JOIN pets ON id = holder ORDER BY pet", {"ann|cat", "bob|dog", "ann|hen"}},
        {"SELECT name, pet FROM people p INNER JOIN pets ON pets.holder = p.id WHERE legs = 4 ORDER BY 2",
         {"ann|cat", "bob|dog"}},
        {"SELECT name, pet FROM people LEFT JOIN pets ON id = holder ORDER BY name, pet",
         {"ann|cat", "ann|hen", "bob|dog", "cy|NULL"}},
        {"SELECT name, pet FROM people RIGHT JOIN pets ON id = holder ORDER BY pet",
         {"NULL|ant", "ann|cat", "bob|dog", "NULL|eel", "ann|hen"}},
        {"SELECT name, pet FROM people FULL JOIN pets ON holder = id ORDER BY pet, name",
         {"cy|NULL", "NULL|ant", "ann|cat", "bob|dog", "NULL|eel", "ann|hen"}},
        // A condition on the side an outer join fills with NULL filters the joined rows.
        {"SELECT name, pet FROM people LEFT JOIN pets ON id = holder WHERE legs = 4 ORDER BY name",
         {"ann|cat", "bob|dog"}},
        {"SELECT name, pet FROM people LEFT JOIN pets ON id = holder WHERE pet IS NULL", {"cy|NULL"}},
        {"SELECT name, pet FROM people, pets WHERE id = holder AND score > 15 ORDER BY pet", {"ann|cat", "ann|hen"}},
        {"SELECT name, pet FROM people, pets WHERE id *= holder AND (legs = 2 OR legs IS NULL) ORDER BY name",
         {"ann|hen", "cy|NULL"}},
        {"SELECT DISTINCT name FROM people JOIN pets ON id = holder ORDER BY legs DESC", {"ann", "bob"}},
        {"SELECT name, COUNT(*) AS n FROM people JOIN pets ON id = holder GROUP BY name ORDER BY n DESC",
         {"ann|2", "bob|1"}},
        {"SELECT a.name, b.name FROM people a JOIN people b ON a.id = b.id WHERE a.id < 3 ORDER BY 1",
         {"ann|ann", "bob|bob"}},
        {"SELECT pet FROM (people JOIN pets ON id = holder) WHERE name = 'bob'", {"dog"}},
    };
    for (const JoinCase& c : cases) {
        Rows rows;
        EXPECT_NO_THROW(rows = Select(c.text)) << c.text;
        EXPECT_EQ(rows, c.rows) << c.text;
    }
}

TEST_F(JoinTest, UnsupportedAndMeaninglessJoinsAreRefused) {
    EXPECT_EQ(Code("SELECT * FROM people, pets"), 0x81514u);
    EXPECT_EQ(Code("SELECT * FROM people JOIN pets ON id < holder"), 0x55000u);
    EXPECT_EQ(Code("SELECT * FROM people NATURAL JOIN pets"), 0x0A000u);
    EXPECT_EQ(Code("SELECT * FROM people, pets JOIN people q ON q.id = holder"), 0x0A000u);
}

TEST_F(JoinTest, ACheckedJoinRunsAgainOnCurrentRows) {
    smart_ptr<BoundValues> none(new BoundValues);
    const char* text = "SELECT name, pet FROM people JOIN pets ON id = holder WHERE legs > 3 ORDER BY pet";
    sql->SqlExecute(String(text), none);
    AddPet(3, "yak", 4);
    sql->SqlExecute(String(text), none);
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(), 1u);
    EXPECT_EQ(Select(text), (Rows{"ann|cat", "bob|dog", "cy|yak"}));
}

// A cached plan runs its subqueries again: the one joined as a FROM item and the one under IN
// read the rows as they are at each run.
TEST_F(JoinTest, ACachedPlanReadsItsSubqueriesAfresh) {
    smart_ptr<BoundValues> none(new BoundValues);
    sql->SqlExecute(String("CREATE TABLE log (name VARCHAR(10), pet VARCHAR(10))"));
    const char* text =
        "INSERT INTO log SELECT name, p.pet FROM people JOIN (SELECT holder, pet FROM pets WHERE legs > 3) AS p "
        "ON id = p.holder WHERE id IN (SELECT holder FROM pets WHERE legs = 4)";
    sql->SqlExecute(String(text), none);
    AddPet(3, "yak", 4);
    sql->SqlExecute(String(text), none);
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(), 1u);
    EXPECT_EQ(Select("SELECT name, pet FROM log ORDER BY name, pet"),
              (Rows{"ann|cat", "ann|cat", "bob|dog", "bob|dog", "cy|yak"}));
}

}  // namespace
}  // namespace kor::ksql::test
