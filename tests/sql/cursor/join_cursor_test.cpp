#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kor/kor.h"
#include "kor/sql.h"
#include "support/sql_database_test.h"

namespace kor::ksql {
namespace {

using Rows = std::vector<std::string>;

// A host's cursor over joins of keeper (id, name) and pet (holder, pet, legs) in a disk
// database: the rows name stored records, which the checks read back after a reopen.
class JoinCursor : public test::SqlDatabaseTest {
protected:
    JoinCursor() {
        Run("CREATE TABLE keeper (id LONG, name VARCHAR(10))");
        Run("CREATE TABLE pet (holder LONG, pet VARCHAR(10), legs LONG NOT NULL)");
        Run("INSERT INTO keeper VALUES (1, 'ann'); INSERT INTO keeper VALUES (2, 'bob')");
        Run("INSERT INTO pet VALUES (1, 'cat', 4); INSERT INTO pet VALUES (1, 'hen', 2); "
            "INSERT INTO pet VALUES (2, 'dog', 4)");
    }

    // The cursor's rows from its first, its values joined by "|"; the cursor is left past the end.
    static Rows Read(I_Cursor& cursor) {
        Rows rows;
        for (bool on = cursor.First(); on; on = cursor.Next()) rows.push_back(Row(cursor));
        return rows;
    }
    // The row the cursor stands on.
    static std::string Row(I_Cursor& cursor) {
        std::string row;
        for (u16 c = 1; c <= cursor.get_FieldCount(); ++c) {
            const smart_ptr<I_Value> value = cursor.get_Field(c)->get_Value();
            if (c > 1) row += '|';
            row += value->get_IsNull() ? std::string("NULL") : value->get_String().toUTF8();
        }
        return row;
    }
    Rows Query(const std::string& text) { return Read(*Select(text)); }
    static void Put(I_Cursor& cursor, const char* column, i32 value) {
        cursor.get_Field(String(column))->get_ValueForChange(kKeepOldValue)->put_Long(value);
    }
    static void Put(I_Cursor& cursor, const char* column, const char* value) {
        cursor.get_Field(String(column))->get_ValueForChange(kKeepOldValue)->put_String(String(value));
    }

    // The derived tables the database holds: the numbers of temporary tables count down from -1.
    u32 DerivedTables() const {
        u32 count = 0;
        for (i32 id = -1; id > db->PeekTableID(true); --id) count += db->get_TableByID(id) ? 1 : 0;
        return count;
    }

    Rows Keepers() { return Query("SELECT id, name FROM keeper ORDER BY id"); }
    Rows Pets() { return Query("SELECT holder, pet, legs FROM pet ORDER BY pet"); }
    const Rows kKeepers{"1|ann", "2|bob"};
    const Rows kPets{"1|cat|4", "2|dog|4", "1|hen|2"};

    static constexpr const char* kJoin = "SELECT name, pet, legs FROM keeper JOIN pet ON id = holder ORDER BY pet";
};

// A row of a join stands for a record of each joined table: deleting it, alone or with others,
// is refused, the cursor keeps the row and every record stays stored.
TEST_F(JoinCursor, DeletingARowIsRefusedAndTakesNothingAway) {
    smart_ptr<I_Cursor> cursor = Select(kJoin);
    ASSERT_TRUE(cursor->put_Position(2));
    EXPECT_EQ(test::CodeOf([&] { cursor->DeleteRecord(0); }), 0x0A000u);
    EXPECT_EQ(test::CodeOf([&] { cursor->DeleteRecord(3); }), 0x0A000u);
    EXPECT_EQ(test::CodeOf([&] { cursor->DeleteRecords(nullptr); }), 0x0A000u);
    EXPECT_EQ(cursor->get_RecordCount(), 3u);
    EXPECT_EQ(cursor->get_Position(), 2u);
    EXPECT_EQ(Row(*cursor), "bob|dog|4");
    EXPECT_EQ(Read(*cursor), (Rows{"ann|cat|4", "bob|dog|4", "ann|hen|2"}));
    cursor = nullptr;
    Reopen();
    EXPECT_EQ(Keepers(), kKeepers);
    EXPECT_EQ(Pets(), kPets);
}

// A write goes to the records of the columns' tables; moving away and back shows it, and so
// does the stored table after a reopen.
TEST_F(JoinCursor, AnUpdatedRowShowsItsNewValuesAfterMovingAwayAndBack) {
    smart_ptr<I_Cursor> cursor = Select(kJoin);
    ASSERT_TRUE(cursor->put_Position(3));
    Put(*cursor, "legs", 3);
    Put(*cursor, "name", "al");
    cursor->UpdateRecord(0);
    ASSERT_TRUE(cursor->First());
    // ann's other pet shows her new name, read from the one record both rows hold.
    EXPECT_EQ(Row(*cursor), "al|cat|4");
    ASSERT_TRUE(cursor->Last());
    EXPECT_EQ(Row(*cursor), "al|hen|3");
    cursor = nullptr;
    Reopen();
    EXPECT_EQ(Keepers(), (Rows{"1|al", "2|bob"}));
    EXPECT_EQ(Pets(), (Rows{"1|cat|4", "2|dog|4", "1|hen|3"}));
}

// A computed column over the joined tables is worked out from the records as they are now, like
// its plain neighbours, whoever changed them; it takes no write itself.
TEST_F(JoinCursor, AComputedColumnFollowsTheStoredRecords) {
    const smart_ptr<I_Cursor> cursor = Select(
        "SELECT pet, legs * 2 + id AS feet, UPPER(name) || '-' || pet AS tag FROM keeper JOIN pet ON id = holder "
        "ORDER BY pet");
    ASSERT_EQ(Read(*cursor), (Rows{"cat|9|ANN-cat", "dog|10|BOB-dog", "hen|5|ANN-hen"}));
    Run("UPDATE pet SET legs = 6 WHERE pet = 'cat'");
    Run("UPDATE keeper SET name = 'al' WHERE id = 1");
    EXPECT_EQ(Read(*cursor), (Rows{"cat|13|AL-cat", "dog|10|BOB-dog", "hen|5|AL-hen"}));

    ASSERT_TRUE(cursor->put_Position(2));
    Put(*cursor, "pet", "pug");
    cursor->UpdateRecord(0);
    EXPECT_EQ(Row(*cursor), "pug|10|BOB-pug");
    Put(*cursor, "feet", 1);
    EXPECT_EQ(test::CodeOf([&] { cursor->UpdateRecord(0); }), 0x0A000u);
    EXPECT_EQ(Read(*cursor), (Rows{"cat|13|AL-cat", "pug|10|BOB-pug", "hen|5|AL-hen"}));
}

// A value that belongs to the run, as a subquery's, is the one the run worked out; the column
// leaves beside it in the same expression do not make it run again.
TEST_F(JoinCursor, AComputedColumnOfTheRunKeepsItsValue) {
    Run("CREATE TABLE bonus (n LONG)");
    Run("INSERT INTO bonus VALUES (10)");
    const smart_ptr<I_Cursor> cursor = Select(
        "SELECT pet, legs + (SELECT MAX(n) FROM bonus) AS more, legs AS plain FROM keeper JOIN pet ON id = holder "
        "WHERE pet = 'dog'");
    ASSERT_EQ(Read(*cursor), (Rows{"dog|14|4"}));
    Run("UPDATE bonus SET n = 20");
    Run("UPDATE pet SET legs = 5 WHERE pet = 'dog'");
    EXPECT_EQ(Read(*cursor), (Rows{"dog|14|5"}));
}

// A row whose record was deleted since the join leaves the cursor, as a deleted record leaves a
// cursor over one table; the rows left still read their records as stored now and take writes.
TEST_F(JoinCursor, ARowWhoseRecordWasDeletedSinceTheJoinLeavesIt) {
    const smart_ptr<I_Cursor> cursor =
        Select("SELECT name, pet, legs, legs + id AS more FROM keeper JOIN pet ON id = holder ORDER BY pet");
    ASSERT_TRUE(cursor->put_Position(2));
    Run("DELETE FROM pet WHERE pet = 'dog'");
    EXPECT_EQ(cursor->get_RecordCount(), 2u);
    EXPECT_EQ(cursor->get_Position(), 2u);
    EXPECT_EQ(Row(*cursor), "ann|hen|2|3");
    EXPECT_EQ(Read(*cursor), (Rows{"ann|cat|4|5", "ann|hen|2|3"}));
    ASSERT_TRUE(cursor->put_Position(2));
    Put(*cursor, "legs", 3);
    cursor->UpdateRecord(0);
    EXPECT_EQ(Row(*cursor), "ann|hen|3|4");
    EXPECT_EQ(Keepers(), kKeepers);
    EXPECT_EQ(Pets(), (Rows{"1|cat|4", "1|hen|3"}));
}

// The joined tables are busy while a cursor reads them and free again once it goes; nothing
// made for the join (the result, copies of subqueries and of values, links) stays behind.
TEST_F(JoinCursor, ClosingLeavesNoTableOrLinkBehind) {
    Run("CREATE TABLE vet (pet VARCHAR(10), visits LONG)");
    Run("INSERT INTO vet VALUES ('dog', 2)");
    const u32 tables = db->get_TableCount();
    const u32 links = db->get_LinkCount();
    ASSERT_EQ(DerivedTables(), 0u);
    struct Case {
        const char* text;
        std::vector<const char*> read;  // the stored tables the cursor reads
    };
    for (const Case& c : std::vector<Case>{
             {"SELECT name, pet FROM keeper JOIN pet ON id = holder", {"keeper", "pet"}},
             {"SELECT name, pet, legs * 2 AS feet FROM keeper LEFT JOIN pet ON id = holder ORDER BY feet",
              {"keeper", "pet"}},
             {"SELECT DISTINCT name FROM keeper, pet WHERE id = holder", {"keeper", "pet"}},
             {"SELECT name, pet, (SELECT COUNT(*) FROM vet) AS n FROM pet RIGHT JOIN keeper ON id = holder",
              {"keeper", "pet"}},
             // The subquery's rows are a copy of the run: pet itself is not read.
             {"SELECT name, s.pet FROM keeper JOIN (SELECT holder, pet FROM pet) AS s ON id = s.holder", {"keeper"}},
             {"SELECT name, p.pet, visits FROM keeper JOIN pet p ON id = holder JOIN vet v ON p.pet = v.pet",
              {"keeper", "pet", "vet"}},
         }) {
        SCOPED_TRACE(c.text);
        smart_ptr<I_Cursor> cursor = Select(c.text);
        ASSERT_NE(cursor, nullptr);
        EXPECT_FALSE(Read(*cursor).empty());
        EXPECT_NE(DerivedTables(), 0u);
        for (const char* table : c.read) EXPECT_EQ(FailureCode(std::string("DROP TABLE ") + table), 0x70508u);
        cursor->Close();
        EXPECT_EQ(DerivedTables(), 0u);
        EXPECT_EQ(db->get_TableCount(), tables);
        EXPECT_EQ(db->get_LinkCount(), links);
        // Let go of without a Close, the cursor takes its tables with it as well.
        cursor = Select(c.text);
        EXPECT_NE(DerivedTables(), 0u);
        cursor = nullptr;
        EXPECT_EQ(DerivedTables(), 0u);
    }
    EXPECT_EQ(FailureCode("DROP TABLE vet"), 0u);
    EXPECT_EQ(FailureCode("DROP TABLE pet"), 0u);
    EXPECT_EQ(FailureCode("DROP TABLE keeper"), 0u);
}

}  // namespace
}  // namespace kor::ksql
