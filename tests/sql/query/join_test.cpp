#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "frame/error_codes.h"
#include "kor/engine.h"
#include "kshared/io/text_stream.h"
#include "kshared/values/value_factory.h"
#include "sql/database/sql_database.h"
#include "sql/query/query_fixture.h"
#include "support/address_space.h"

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

// The rows of a join name the joined records: the cursor reads what the tables hold at each
// move, and a write goes to the record of the column's table, which keeps it.
TEST_F(JoinTest, ACursorOverAJoinReadsAndWritesTheStoredRecords) {
    smart_ptr<I_Cursor> cursor =
        sql->SqlSelect(String("SELECT name, pet, legs FROM people JOIN pets ON id = holder ORDER BY pet"));
    ASSERT_EQ(ReadRows(cursor), (Rows{"ann|cat|4", "bob|dog|4", "ann|hen|2"}));
    sql->SqlExecute(String("UPDATE pets SET legs = 3 WHERE pet = 'hen'"));
    sql->SqlExecute(String("UPDATE people SET name = 'al' WHERE id = 1"));
    EXPECT_EQ(ReadRows(cursor), (Rows{"al|cat|4", "bob|dog|4", "al|hen|3"}));

    ASSERT_TRUE(cursor->put_Position(2));
    cursor->get_Field(String("name"))->get_ValueForChange(kKeepOldValue)->put_String(String("bo"));
    cursor->get_Field(String("legs"))->get_ValueForChange(kKeepOldValue)->put_Long(5);
    cursor->UpdateRecord(0);
    EXPECT_EQ(ReadRows(cursor), (Rows{"al|cat|4", "bo|dog|5", "al|hen|3"}));
    EXPECT_EQ(Select("SELECT id, name, score FROM people ORDER BY id"), (Rows{"1|al|30", "2|bo|10", "3|cy|NULL"}));
    EXPECT_EQ(Select("SELECT pet, legs FROM pets WHERE holder = 2"), (Rows{"dog|5"}));
    // A row of a join adds no record of its tables, and deleting one is refused.
    EXPECT_EQ(cursor->AddRecord(), 0u);
    EXPECT_EQ(kor::test::CodeOf([&] { cursor->DeleteRecord(0); }), 0x0A000u);
    EXPECT_EQ(kor::test::CodeOf([&] { cursor->DeleteRecords(nullptr); }), 0x0A000u);
    EXPECT_EQ(Select("SELECT COUNT(*) FROM pets"), (Rows{"5"}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM people"), (Rows{"3"}));
    // The joined tables stay while the cursor reads them.
    EXPECT_EQ(Code("DROP TABLE pets"), 0x70508u);
    cursor->Close();
    cursor = nullptr;
    EXPECT_NO_THROW(sql->SqlExecute(String("DROP TABLE pets")));
}

// Beside a computed column the shown columns still read and write the joined records; the
// computed one takes no write.
TEST_F(JoinTest, AComputedColumnBesideStoredOnesKeepsTheirReadsAndWrites) {
    const smart_ptr<I_Cursor> cursor = sql->SqlSelect(
        String("SELECT name, legs * 2 AS feet, pet FROM people JOIN pets ON id = holder ORDER BY feet, pet LIMIT 2"));
    ASSERT_EQ(ReadRows(cursor), (Rows{"ann|4|hen", "ann|8|cat"}));
    sql->SqlExecute(String("UPDATE pets SET pet = 'cow' WHERE pet = 'cat'"));
    EXPECT_EQ(ReadRows(cursor), (Rows{"ann|4|hen", "ann|8|cow"}));
    ASSERT_TRUE(cursor->put_Position(1));
    cursor->get_Field(String("feet"))->get_ValueForChange(kKeepOldValue)->put_Long(9);
    EXPECT_EQ(kor::test::CodeOf([&] { cursor->UpdateRecord(0); }), 0x0A000u);
    ASSERT_TRUE(cursor->put_Position(1));
    cursor->get_Field(String("pet"))->get_ValueForChange(kKeepOldValue)->put_String(String("emu"));
    cursor->UpdateRecord(0);
    EXPECT_EQ(Select("SELECT pet, legs FROM pets WHERE holder = 1 ORDER BY pet"), (Rows{"cow|4", "emu|2"}));
}

// DISTINCT and ORDER BY choose and order the rows once, by the values of that run; the rows
// then read what the tables hold.
TEST_F(JoinTest, ADistinctJoinReadsTheRecordsItKept) {
    const smart_ptr<I_Cursor> cursor =
        sql->SqlSelect(String("SELECT DISTINCT name FROM people JOIN pets ON id = holder ORDER BY name DESC"));
    ASSERT_EQ(ReadRows(cursor), (Rows{"bob", "ann"}));
    sql->SqlExecute(String("UPDATE people SET name = 'al' WHERE id = 1"));
    EXPECT_EQ(ReadRows(cursor), (Rows{"bob", "al"}));
}

TEST_F(JoinTest, ALockingCursorOverAJoinLocksTheJoinedRecords) {
    auto lockingSelect = [&](const char* text) { return sql->SqlSelect(String(text), 2, 3, 1); };
    smart_ptr<I_Cursor> holder =
        lockingSelect("SELECT name, pet FROM people JOIN pets ON id = holder WHERE pet = 'dog'");
    ASSERT_EQ(ReadRows(holder), (Rows{"bob|dog"}));
    EXPECT_EQ(kor::test::CodeOf([&] { lockingSelect("SELECT pet FROM pets WHERE legs = 4"); }), 0x70505u);
    EXPECT_EQ(kor::test::CodeOf([&] { lockingSelect("SELECT name FROM people WHERE id = 2"); }), 0x70505u);
    EXPECT_NE(lockingSelect("SELECT name FROM people WHERE id = 1"), nullptr);
    holder = nullptr;
    EXPECT_NE(lockingSelect("SELECT pet FROM pets WHERE legs = 4"), nullptr);
}

TEST_F(JoinTest, AWriteToTheMissingSideOfAnOuterJoinIsRefused) {
    const smart_ptr<I_Cursor> cursor =
        sql->SqlSelect(String("SELECT name, pet FROM people LEFT JOIN pets ON id = holder WHERE name = 'cy'"));
    ASSERT_EQ(ReadRows(cursor), (Rows{"cy|NULL"}));
    ASSERT_TRUE(cursor->put_Position(1));
    cursor->get_Field(String("name"))->get_ValueForChange(kKeepOldValue)->put_String(String("cyd"));
    cursor->get_Field(String("pet"))->get_ValueForChange(kKeepOldValue)->put_String(String("owl"));
    EXPECT_EQ(kor::test::CodeOf([&] { cursor->UpdateRecord(0); }), 0x70504u);
    EXPECT_EQ(Select("SELECT name FROM people WHERE id = 3"), (Rows{"cy"}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM pets"), (Rows{"5"}));
}

// The rows of a subquery are a copy made for the query: a column of it takes no write, while a
// stored table beside it does.
TEST_F(JoinTest, AColumnOfASubqueryInAJoinTakesNoWrite) {
    const smart_ptr<I_Cursor> cursor = sql->SqlSelect(
        String("SELECT name, s.pet FROM people JOIN (SELECT holder, pet FROM pets) AS s ON id = s.holder "
               "WHERE s.pet = 'dog'"));
    ASSERT_EQ(ReadRows(cursor), (Rows{"bob|dog"}));
    ASSERT_TRUE(cursor->put_Position(1));
    cursor->get_Field(String("pet"))->get_ValueForChange(kKeepOldValue)->put_String(String("owl"));
    EXPECT_EQ(kor::test::CodeOf([&] { cursor->UpdateRecord(0); }), 0x0A000u);
    ASSERT_TRUE(cursor->put_Position(1));
    cursor->get_Field(String("name"))->get_ValueForChange(kKeepOldValue)->put_String(String("rob"));
    cursor->UpdateRecord(0);
    EXPECT_EQ(Select("SELECT name FROM people WHERE id = 2"), (Rows{"rob"}));
    EXPECT_EQ(Select("SELECT pet FROM pets WHERE holder = 2"), (Rows{"dog"}));
}

// The line a step of the explain tree records: what it did and the rows it gave.
using ExplainLine = std::pair<std::string, u32>;

// The first line of the tree, depth first, that did `action`.
const Node_Explain* FindLine(const Node_Explain& node, const char* action) {
    if (node.action == String(action)) return &node;
    if (const ArrayOfSmartPtrs<Node_Explain>* children = node.get_Children())
        for (const smart_ptr<Node_Explain>& child : *children)
            if (const Node_Explain* found = FindLine(*child, action)) return found;
    return nullptr;
}

std::vector<ExplainLine> LinesUnder(const Node_Explain& node) {
    std::vector<ExplainLine> lines;
    if (const ArrayOfSmartPtrs<Node_Explain>* children = node.get_Children())
        for (const smart_ptr<Node_Explain>& child : *children) lines.push_back({child->action.toUTF8(), child->rows});
    return lines;
}

// The join records its work: one "Joins" line with the rows it gives and one line per step,
// the condition on one table applied before it under a line of its own.
TEST_F(JoinTest, EachStepOfAJoinHasItsExplainLine) {
    struct ExplainCase {
        const char* text;
        std::vector<ExplainLine> steps;
        u32 rows;
    };
    const ExplainCase cases[] = {
        {"SELECT name, pet FROM people JOIN pets ON id = holder WHERE score > 15",
         {{"[people] INNER JOIN [pets] ON [people.id = pets.holder]", 2}},
         2},
        {"SELECT name, pet FROM pets p RIGHT JOIN people ON people.id = p.holder",
         {{"[p] RIGHT OUTER JOIN [people] ON [p.holder = people.id]", 4}},
         4},
        {"SELECT a.name FROM people a JOIN pets ON a.id = pets.holder JOIN people b ON b.id = pets.holder",
         {{"[a] INNER JOIN [pets] ON [a.id = pets.holder]", 3}, {"[pets] INNER JOIN [b] ON [pets.holder = b.id]", 3}},
         3},
    };
    for (const ExplainCase& c : cases) {
        Check(ParseFirstStatement(String(c.text)));
        const smart_ptr<Node_Explain> explain(new Node_Explain);
        env->statement->Execute(env.get(), explain);
        const Node_Explain* joins = FindLine(*explain, "Joins");
        ASSERT_NE(joins, nullptr) << c.text;
        EXPECT_EQ(joins->rows, c.rows) << c.text;
        EXPECT_TRUE(joins->rowsKnown) << c.text;
        EXPECT_EQ(LinesUnder(*joins), c.steps) << c.text;
    }
}

// DISTINCT over a join's stored columns keeps the first row of each set of equal ones as the
// join gives them, before any copy or sort: what follows handles the distinct rows alone.
TEST_F(JoinTest, DistinctOverAJoinGoesOnWithTheDistinctRowsAlone) {
    struct DistinctCase {
        const char* text;
        Rows rows;
    };
    const DistinctCase cases[] = {
        {"SELECT DISTINCT legs FROM people JOIN pets ON id = holder ORDER BY legs", {"2", "4"}},
        {"SELECT DISTINCT name, legs FROM people JOIN pets ON id = holder ORDER BY 2, 1", {"ann|2", "ann|4", "bob|4"}},
        {"SELECT DISTINCT legs FROM people LEFT JOIN pets ON id = holder ORDER BY legs", {"NULL", "2", "4"}},
        {"SELECT DISTINCT pets.* FROM people JOIN pets ON id = holder ORDER BY pet", {"1|cat|4", "2|dog|4", "1|hen|2"}},
    };
    for (const DistinctCase& c : cases) {
        Check(ParseFirstStatement(String(c.text)));
        const smart_ptr<Node_Explain> explain(new Node_Explain);
        env->statement->Execute(env.get(), explain);
        EXPECT_EQ(ReadRows(env->resultCursor), c.rows) << c.text;
        const Node_Explain* distinct = FindLine(*explain, "Distinct Join Rows");
        ASSERT_NE(distinct, nullptr) << c.text;
        EXPECT_EQ(distinct->rows, c.rows.size()) << c.text;
    }
}

// A list of tables joins along one specification per table after the first: more, the same
// one twice, or a list they leave unconnected are refused, the last naming the tables by their
// own names, those left out first.
TEST_F(JoinTest, AListOfTablesNeedsOneJoinSpecificationPerAddedTable) {
    sql->SqlExecute(String("CREATE TABLE toys (kid LONG)"));
    EXPECT_EQ(Code("SELECT name FROM people, pets WHERE id = holder AND score = legs"), 0x55000u);
    EXPECT_EQ(Code("SELECT name FROM people, pets WHERE id = holder AND holder = id"), 0x21505u);
    EXPECT_EQ(Code("SELECT name FROM people a, pets, people b WHERE a.id = holder AND b.id = holder AND "
                   "a.id = b.id"),
              0x55000u);
    struct TextCase {
        const char* text;
        const char* names;
    };
    const TextCase cases[] = {
        {"SELECT name FROM people, pets, toys WHERE id = holder AND score = legs", "toys and people, pets"},
        {"SELECT name FROM people q, pets WHERE score > 1", "people and pets"},
        {"SELECT name FROM people, pets, toys WHERE score > 1", "people, pets and toys"},
    };
    for (const TextCase& c : cases) {
        try {
            sql->SqlSelect(String(c.text));
            ADD_FAILURE() << c.text;
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x81514u) << c.text;
            EXPECT_EQ(String(e.get_Text(1)).toUTF8(), c.names) << c.text;
        }
    }
}

// An outer join whose NULL-filled rows a condition on one table rejects anyway runs as the
// narrower join, the condition applied to that table before it; a condition that a missing row
// passes keeps the outer join. The rows are always those of joining first and filtering then.
TEST_F(JoinTest, WhereNarrowsAnOuterJoinOnlyWhenItRejectsTheRowsTheJoinAdds) {
    struct NarrowCase {
        const char* where;
        const char* step;
        Rows rows;
    };
    const char* leftJoin = "SELECT name, pet FROM people LEFT JOIN pets ON id = holder WHERE ";
    const NarrowCase cases[] = {
        {"legs = 4", "[people] INNER JOIN [pets]", {"ann|cat", "bob|dog"}},
        {"NOT (legs < 4)", "[people] INNER JOIN [pets]", {"ann|cat", "bob|dog"}},
        {"legs = 4 OR pet IS NULL", "[people] LEFT OUTER JOIN [pets]", {"ann|cat", "bob|dog", "cy|NULL"}},
        {"COALESCE(legs, 4) = 4", "[people] LEFT OUTER JOIN [pets]", {"ann|cat", "bob|dog", "cy|NULL"}},
    };
    for (const NarrowCase& c : cases) {
        const std::string text = std::string(leftJoin) + c.where + " ORDER BY name, pet";
        Check(ParseFirstStatement(String(text.c_str())));
        const smart_ptr<Node_Explain> explain(new Node_Explain);
        env->statement->Execute(env.get(), explain);
        EXPECT_EQ(ReadRows(env->resultCursor), c.rows) << c.where;
        const Node_Explain* joins = FindLine(*explain, "Joins");
        ASSERT_NE(joins, nullptr) << c.where;
        const std::vector<ExplainLine> steps = LinesUnder(*joins);
        ASSERT_EQ(steps.size(), 1u) << c.where;
        EXPECT_EQ(steps[0].first.rfind(c.step, 0), 0u) << steps[0].first;
    }
    const JoinCase others[] = {
        {"SELECT name, pet FROM people RIGHT JOIN pets ON id = holder WHERE score > 5 ORDER BY pet",
         {"ann|cat", "bob|dog", "ann|hen"}},
        {"SELECT name, pet FROM people FULL JOIN pets ON holder = id WHERE legs > 1 ORDER BY pet",
         {"NULL|ant", "ann|cat", "bob|dog", "ann|hen"}},
        {"SELECT name, pet FROM people FULL JOIN pets ON holder = id WHERE score < 20 ORDER BY name", {"bob|dog"}},
        {"SELECT a.name, b.name FROM people a LEFT JOIN (pets JOIN people b ON b.id = holder) ON a.id = holder "
         "WHERE b.score > 20 ORDER BY 1",
         {"ann|ann", "ann|ann"}},
    };
    for (const JoinCase& c : others) EXPECT_EQ(Select(c.text), c.rows) << c.text;
}

// Whether a missing row passes is asked at each run: a bound value may decide it.
TEST_F(JoinTest, ACachedPlanDecidesTheNarrowingWithTheValuesOfItsRun) {
    sql->SqlExecute(String("CREATE TABLE log (name VARCHAR(10), pet VARCHAR(10))"));
    const char* text =
        "INSERT INTO log SELECT name, pet FROM people LEFT JOIN pets ON id = holder WHERE legs = 4 OR ? = 1";
    smart_ptr<BoundValues> values(new BoundValues);
    const smart_ptr<I_Value> flag = internal::CreateValue(kTypeLong, kValueNullable);
    values->AddItem(flag);
    flag->put_Long(0);
    sql->SqlExecute(String(text), values);
    EXPECT_EQ(Select("SELECT name, pet FROM log ORDER BY name, pet"), (Rows{"ann|cat", "bob|dog"}));
    sql->SqlExecute(String("DELETE FROM log"));
    flag->put_Long(1);
    sql->SqlExecute(String(text), values);
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(), 1u);
    EXPECT_EQ(Select("SELECT name, pet FROM log ORDER BY name, pet"),
              (Rows{"ann|cat", "ann|hen", "bob|dog", "cy|NULL"}));
}

// Each table's own conditions go through the planner before the join: under the line of the
// join table, with the rows WHERE leaves, a line for that step holds the searches and a line for
// each table read whole.
TEST_F(JoinTest, TheJoinTableAndItsPushDownHaveExplainLines) {
    Check(ParseFirstStatement(String("SELECT name, pet FROM people JOIN pets ON id = holder WHERE score > 15")));
    const smart_ptr<Node_Explain> explain(new Node_Explain);
    env->statement->Execute(env.get(), explain);
    EXPECT_EQ(ReadRows(env->resultCursor), (Rows{"ann|cat", "ann|hen"}));
    const Node_Explain* build = FindLine(*explain, "Build JoinTable");
    ASSERT_NE(build, nullptr);
    EXPECT_TRUE(build->rowsKnown);
    EXPECT_EQ(build->rows, 2u);
    const Node_Explain* pushDown =
        FindLine(*build, "For each Table from 2 resolve its WHERE conditions that we can do before Joins");
    ASSERT_NE(pushDown, nullptr);
    const Node_Explain* whole = FindLine(*pushDown, "SelectAllRecords");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->what.toUTF8(), "Table");
    EXPECT_EQ(whole->name.toUTF8(), "pets");
    EXPECT_EQ(whole->rows, 5u);
    EXPECT_NE(FindLine(*build, "Joins"), nullptr);

    // Two conditions on one table are one search.
    Check(ParseFirstStatement(String(
        "SELECT name, pet FROM people JOIN pets ON id = holder WHERE score > 5 AND legs = 4 AND name <> 'bob'")));
    const smart_ptr<Node_Explain> both(new Node_Explain);
    env->statement->Execute(env.get(), both);
    EXPECT_EQ(ReadRows(env->resultCursor), (Rows{"ann|cat"}));
    const Node_Explain* searches =
        FindLine(*both, "For each Table from 2 resolve its WHERE conditions that we can do before Joins");
    ASSERT_NE(searches, nullptr);
    ASSERT_NE(searches->get_Children(), nullptr);
    EXPECT_EQ(searches->get_Children()->get_Count(), 2u);
    const Node_Explain& people = *searches->get_Children()->get_Item(1);
    EXPECT_EQ(people.name.toUTF8(), "people");
    ASSERT_NE(people.get_Children(), nullptr);
    EXPECT_EQ(people.get_Children()->get_Item(1)->name.toUTF8(), "AND");

    // A condition over both tables is read over the joined rows, after the join.
    Check(ParseFirstStatement(String("SELECT name, pet FROM people JOIN pets ON id = holder WHERE score > legs * 5")));
    const smart_ptr<Node_Explain> after(new Node_Explain);
    env->statement->Execute(env.get(), after);
    EXPECT_EQ(ReadRows(env->resultCursor), (Rows{"ann|cat", "ann|hen"}));
    const Node_Explain* joins = FindLine(*after, "Joins");
    const Node_Explain* scan =
        FindLine(*after, "Scan of Join Table on condition(s) which could not be resolved before join");
    ASSERT_NE(joins, nullptr);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(joins->rows, 3u);
    EXPECT_EQ(scan->rows, 2u);
    EXPECT_EQ(FindLine(*after, "Build JoinTable")->rows, 2u);
}

// The text of the warnings log so far. The log stays where the first test that used it made it,
// which may be a folder removed since: then it is read through the process's open file.
std::string WarningsText() {
    const smart_ptr<I_TextStream> log = query_interface<I_TextStream>(GetWarningsLog());
    if (!log) return {};
    log->Flush();
    std::string path = log->get_File()->get_Path().toUTF8();
    if (!std::filesystem::exists(path))
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code failed;
            const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
            if (!failed && target.rfind(path, 0) == 0) path = entry.path().string();
        }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(JoinTest, WithWarningsOnAJoinLogsItsSteps) {
    // The log is made in the current folder on its first line: there it goes with the test's files.
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(place / "");
    const EWarningMode before = gWarningsMode;
    gWarningsMode = kWarningsOn;
    EXPECT_EQ(Select("SELECT pet FROM people JOIN pets ON id = holder WHERE name = 'bob'"), (Rows{"dog"}));
    gWarningsMode = before;
    std::filesystem::current_path(folder);
    const std::string text = WarningsText();
    for (const char* line : {" DO Build JoinTable : ",
                             " DO For each Table from 2 resolve its WHERE conditions that we can do before Joins : ",
                             "FOR Table [pets]  DO SelectAllRecords : ", "DO Joins : "})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// The address space is bounded in a child process, which a build with the address sanitizer
// cannot do: its shadow memory takes more than the bound.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(JoinTest, AJoinOfMoreRowsThanMemoryHoldsIsRefusedAndTheDatabaseGoesOn) {
    // 20,000 records of one key: joined to themselves they make 400,000,000 rows, 3.2 GB of
    // RecIDs before WHERE keeps about half of them.
    constexpr i32 kRecords = 20000;
    for (i32 i = 0; i < kRecords; ++i) {
        people->SetBlank(kKeepOldValue);
        people->get_Field(String("id"))->get_ValueForChange(kKeepOldValue)->put_Long(7);
        people->get_Field(String("score"))->get_ValueForChange(kKeepOldValue)->put_Long(i);
        people->AddRecord();
    }
    // A gigabyte more than the process has mapped so far.
    const int ended = kor::test::RunWithinAddressSpace(size_t{1} << 30, [&] {
        const u32 code = Code("SELECT COUNT(*) FROM people a JOIN people b ON a.id = b.id WHERE a.score < b.score");
        // Three left records meet 19,999, 19,998 and 19,997 greater scores.
        const bool goesOn = Select(
                                "SELECT COUNT(*) FROM people a JOIN people b ON a.id = b.id WHERE a.score < 3 "
                                "AND a.score < b.score") == Rows{"59994"};
        return code == kor::err::kOutOfResources && goesOn;
    });
    ASSERT_NE(ended, -1) << "the join ended the process";
    EXPECT_EQ(ended, 0) << "the join was not refused with 0x53502, or the next one failed";
}
#endif

using JoinAggregates = QueryTest;

TEST_F(JoinAggregates, EveryRowOfAJoinAddsUpAsTheRowsListedOneByOneDo) {
    // l and r on random keys with repeats on both sides, keys and values NULL now and then. SUM,
    // AVG and COUNT over every row take each record as often as it is joined; with MIN beside
    // them the rows are listed and read one by one. Both must give the sums of a nested loop.
    sql->SqlExecute(String("CREATE TABLE l (k INT, v LLONG)"));
    sql->SqlExecute(String("CREATE TABLE r (k INT, w LLONG)"));
    std::mt19937 random(29);
    const auto maybe = [&](i64 value) { return random() % 10 == 0 ? std::optional<i64>() : std::optional(value); };
    const auto text = [](std::optional<i64> value) { return value ? std::to_string(*value) : std::string("NULL"); };
    struct Row {
        std::optional<i64> key, value;
    };
    std::vector<Row> left, right;
    for (int n = 0; n < 2000; ++n) left.push_back({maybe(random() % 200), maybe(i64(random() % 2000001) - 1000000)});
    for (int n = 0; n < 300; ++n) right.push_back({maybe(random() % 250), maybe(i64(random() % 2001) - 1000)});
    for (const auto& [table, rows] : {std::pair{"l", &left}, std::pair{"r", &right}})
        for (const Row& row : *rows)
            sql->SqlExecute(String(
                ("INSERT INTO " + std::string(table) + " VALUES (" + text(row.key) + ", " + text(row.value) + ")")
                    .c_str()));

    for (const bool positiveW : {false, true}) {
        i64 sumW = 0, rows = 0, countW = 0, sumV = 0, countV = 0;
        for (const Row& a : left)
            for (const Row& b : right) {
                if (!a.key || a.key != b.key || (positiveW && !(b.value && *b.value > 0))) continue;
                ++rows;
                if (b.value) sumW += *b.value, ++countW;
                if (a.value) sumV += *a.value, ++countV;
            }
        const std::string from =
            positiveW ? " FROM r JOIN l ON r.k = l.k WHERE r.w > 0" : " FROM l JOIN r ON l.k = r.k";
        const std::string items = "SELECT SUM(r.w), COUNT(*), COUNT(r.w), SUM(l.v), COUNT(l.v), AVG(r.w), AVG(l.v)";
        const Rows counted = ReadRows(sql->SqlSelect(String((items + from).c_str())));
        Rows listed = ReadRows(sql->SqlSelect(String((items + ", MIN(r.k)" + from).c_str())));
        ASSERT_EQ(counted.size(), 1u);
        ASSERT_EQ(listed.size(), 1u);
        listed[0].erase(listed[0].rfind('|'));
        EXPECT_EQ(counted, listed) << from;
        const std::string sums = std::to_string(sumW) + "|" + std::to_string(rows) + "|" + std::to_string(countW) +
                                 "|" + std::to_string(sumV) + "|" + std::to_string(countV) + "|";
        EXPECT_EQ(counted[0].substr(0, sums.size()), sums) << from;
    }
}

}  // namespace
}  // namespace kor::ksql::test
