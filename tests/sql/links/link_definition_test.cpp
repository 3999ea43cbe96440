/*
 * Creates, replaces, copies and drops links between tables with SQL text, then inspects the
 * outcome through the database interfaces. The first fixture supplies three tables with records to
 * link, and the tests look at cardinalities, sides, stored pairs and error codes. One test reopens
 * the database to see what is left of links to a temporary table. The second fixture runs on disk
 * and in memory and looks at the links that come into being with OBJECTPTR columns.
 */
#include <gtest/gtest.h>

#include "kor/kor.h"
#include "kor/sql.h"
#include "support/sql_database_test.h"

namespace kor::ksql {
namespace {

class LinkDefinitions : public test::SqlDatabaseTest {
protected:
    LinkDefinitions() {
        for (const char* name : {"a", "b", "c"}) {
            smart_ptr<I_Table> table =
                db->CreateTable(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
            table->AddField(String("n"), kTypeLong, kFieldNullable, nullptr);
            // Gives each table records 1 to 3, the ids that the tests link.
            for (int i = 0; i < 3; ++i) table->AddRecord();
        }
    }
    // Looks the link up by name on each call, so after a replacement the caller gets the new link
    // and not a handle to the old one.
    smart_ptr<I_Link2> Link(const char* name) { return query_interface<I_Link2>(db->get_Link(String(name)).get()); }
    smart_ptr<I_Table> Table(const char* name) { return db->get_Table(String(name)); }
};

TEST_F(LinkDefinitions, CreateGivesEachSideItsWrittenCardinality) {
    struct Case {
        const char* text;
        ELinkCardinality left, right;
        const char* leftTable;
    };
    const Case cases[] = {
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY", kOneRecord, kManyRecords, "a"},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO ONE ON DELETE CASCADE", kManyRecords, kOneRecord, "a"},
        // Any count above one is many.
        {"CREATE BINARY LINK l ON TABLES (a, b) AS 2 TO MANY", kManyRecords, kManyRecords, "a"},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO 5", kOneRecord, kManyRecords, "a"},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS 1 TO 1 OWNER b", kOneRecord, kOneRecord, "b"},
    };
    // All cases use the name l, so the link must be dropped before the next case can create its
    // own.
    for (const Case& c : cases) {
        Run(c.text);
        const smart_ptr<I_Link2> link = Link("l");
        ASSERT_TRUE(link) << c.text;
        EXPECT_EQ(link->get_LeftType(), c.left) << c.text;
        EXPECT_EQ(link->get_RightType(), c.right) << c.text;
        // The left side is the first table listed unless OWNER names the other: over (a, b), OWNER
        // b puts b on the left.
        EXPECT_EQ(query_interface<I_Link>(link.get())->get_Table(kLeftSide).get(), Table(c.leftTable).get()) << c.text;
        Run("DROP LINK l");
        EXPECT_FALSE(db->get_Link(String("l"))) << c.text;
    }
}

TEST_F(LinkDefinitions, ReplaceStartsEmptyAndIfNotExistsKeepsThePairs) {
    Run("CREATE BINARY LINK l ON TABLES (a, b) AS MANY TO MANY");
    // This pair is the mark that tells whether the link was kept or made anew.
    Link("l")->LinkRecords(1, 2);
    // The name is taken, so the statement does nothing, although it asks for another table and
    // cardinality. Record 1 still has its one partner.
    Run("CREATE BINARY LINK IF NOT EXISTS l ON TABLES (a, c) AS ONE TO ONE");
    EXPECT_EQ(Link("l")->CountLinkedFromLeft(1), 1u);
    Run("CREATE OR REPLACE BINARY LINK l ON TABLES (a, c) AS ONE TO ONE");
    EXPECT_EQ(Link("l")->CountLinkedFromLeft(1), 0u);
    EXPECT_EQ(query_interface<I_Link>(Link("l").get())->get_Table(kRightSide).get(), Table("c").get());
}

TEST_F(LinkDefinitions, CopyLinksCopiesThePairsIntoAnotherLink) {
    // No record of b appears twice in the pairs below, as ONE TO MANY requires, while record 3 of
    // a has two partners.
    Run("CREATE BINARY LINK s ON TABLES (a, b) AS ONE TO MANY; CREATE BINARY LINK t ON TABLES (a, b) AS MANY TO MANY");
    Link("s")->LinkRecords(1, 2);
    Link("s")->LinkRecords(3, 1);
    Link("s")->LinkRecords(3, 3);
    Run("COPY LINKS FROM s TO t");
    const smart_ptr<I_Link> target = db->get_Link(String("t"));
    EXPECT_TRUE(target->IsLinked({1, 2}));
    EXPECT_TRUE(target->IsLinked({3, 1}));
    EXPECT_TRUE(target->IsLinked({3, 3}));
    // A pair that was not in s, to show that the copy adds no others.
    EXPECT_FALSE(target->IsLinked({1, 1}));
}

TEST_F(LinkDefinitions, RefusalsChangeNothing) {
    Run("CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY");
    // A taken name gives 0x81501 even when it belongs to a table and the statement says OR
    // REPLACE. An owner that exists but is not one of the two tables gives 0x81506, while an
    // unknown table gives 0x70503 as owner or as side.
    ExpectRefusals({
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY", 0x81501},
        {"CREATE OR REPLACE BINARY LINK a ON TABLES (a, b) AS ONE TO MANY", 0x81501},
        {"CREATE BINARY LINK m ON TABLES (a, b) AS ONE TO MANY OWNER c", 0x81506},
        {"CREATE BINARY LINK m ON TABLES (a, b) AS ONE TO MANY OWNER nowhere", 0x70503},
        {"CREATE BINARY LINK m ON TABLES (a, nowhere) AS ONE TO MANY", 0x70503},
        {"DROP LINK nowhere", 0x81502},
        {"COPY LINKS FROM l TO l", 0x81525},
        {"COPY LINKS FROM l AND nowhere TO l", 0x81502},
    });
    // The link made at the start is the sole one, so no refused CREATE left an m behind.
    EXPECT_EQ(db->get_LinkCount(), 1u);
}

// A binary link that joins a temporary table lives as long as that table: it links and counts
// records while the database is open, and the next open finds neither it nor damage from it.
TEST_F(LinkDefinitions, ALinkOfATemporaryTableEndsWithIt) {
    Run("CREATE TEMPORARY TABLE t (m LONG); INSERT INTO t VALUES (7); INSERT INTO t VALUES (8)");
    Run("CREATE BINARY LINK a_t ON TABLES (a, t) AS ONE TO MANY; CREATE BINARY LINK t_b ON TABLES (t, b) AS MANY TO "
        "MANY");
    // The second statement has no USING and still reaches t_b, the one link that joins t and b.
    Run("LINK RECORDS (2) OF a WITH EACH RECORD (1, 2) OF t USING a_t; LINK RECORDS (2) OF t WITH RECORD (3) OF b");
    EXPECT_TRUE(db->get_Link(String("a_t"))->IsLinked({2, 1}));
    EXPECT_TRUE(db->get_Link(String("t_b"))->IsLinked({2, 3}));
    Reopen();
    EXPECT_FALSE(db->get_Link(String("a_t")));
    EXPECT_FALSE(db->get_Link(String("t_b")));
    EXPECT_EQ(db->get_LinkCount(), 0u);
    EXPECT_TRUE(db->Diagnose(nullptr, 0));
    // The names are free for links of the stored tables.
    Run("CREATE BINARY LINK a_t ON TABLES (a, b) AS ONE TO MANY");
    // Record ids 2 and 1 exist in both a and b, so a pair surviving from the old a_t would show up
    // here.
    EXPECT_FALSE(db->get_Link(String("a_t"))->IsLinked({2, 1}));
}

// A database in memory names the links of ObjectPtr columns as one on disk does, with names that
// a statement can write.
class PointerLinkNames : public test::SqlDatabaseTest, public testing::WithParamInterface<EStorageType> {
protected:
    // GetParam is a static function, so it can be called before the parameter base class is
    // constructed.
    PointerLinkNames() : SqlDatabaseTest(GetParam()) {}
};

TEST_P(PointerLinkNames, CountUpFromOne) {
    Run("CREATE TABLE home (n LONG); CREATE TABLE a (p OBJECTPTR REFERENCES home); "
        "CREATE TABLE b (p OBJECTPTR REFERENCES home)");
    // Each of the two OBJECTPTR columns brought one link with it. Links are counted from one, and
    // the test stops here if one is missing.
    ASSERT_EQ(db->get_LinkCount(), 2u);
    EXPECT_EQ(db->get_LinkAt(1)->get_Name(), String("Link_1"));
    EXPECT_EQ(db->get_LinkAt(2)->get_Name(), String("Link_2"));
    Run("DROP LINK Link_2");
    EXPECT_EQ(db->get_LinkCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Storages, PointerLinkNames, testing::Values(kStorageDisk, kStorageRAM),
                         [](const testing::TestParamInfo<EStorageType>& info) {
                             // The text becomes part of the test's name, where GoogleTest accepts
                             // letters, digits and underscores.
                             return std::string(info.param == kStorageRAM ? "InMemory" : "OnDisk");
                         });

}  // namespace
}  // namespace kor::ksql
