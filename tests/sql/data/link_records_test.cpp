/*
 * Runs LINK RECORDS and UNLINK RECORDS statements against a small in-memory database and compares
 * the resulting pairs, counts and failure codes with expected ones. The fixture builds the tables
 * and an empty link anew for each test, so pairs add up only within one test. Statements go in
 * through the SQL interface, while the outcome is read from the link object itself, so the check
 * does not depend on SQL queries.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "database/storage/storage_place.h"
#include "kor/kor.h"
#include "kor/link.h"
#include "kor/sql.h"
#include "kshared/props/property.h"
#include "kshared/props/property_container.h"
#include "kshared/values/value.h"
#include "kshared/values/value_factory.h"

namespace kor::ksql {
namespace {

// Tables a, b and c (of two columns) of five records each, and a many-to-many link "ab" from a to b. The pairs
// are read back from the link itself, side 1's record first.
class LinkRecordsStatement : public testing::Test {
protected:
    using Pairs = std::set<std::pair<RecID, RecID>>;

    // The initializer of db reads sql, so sql must stay declared before db. The tables must exist
    // before MakeLink looks them up by name.
    LinkRecordsStatement() : sql(CreateSqlDatabase(kStorageRAM)), db(query_interface<I_Database>(sql.get())) {
        db->put_Location(place.Location("links"));
        db->Create();
        Run("CREATE TABLE a (n LONG); CREATE TABLE b (n LONG); CREATE TABLE c (n LONG, m LONG)");
        // Record i of a and of b holds n = i * 10, so record 4 has n = 40. The subquery test
        // relies on this to turn conditions on n into record numbers.
        for (int i = 1; i <= 5; ++i)
            Run(("INSERT INTO a VALUES (" + std::to_string(i * 10) + "); INSERT INTO b VALUES (" +
                 std::to_string(i * 10) + "); INSERT INTO c VALUES (1, 2)")
                    .c_str());
        link = MakeLink("ab", "a", "b");
    }
    // The body runs before the members are destroyed, so the database is closed while its storage
    // place still exists.
    ~LinkRecordsStatement() override { db->Close(); }

    // Both sides are of type kManyRecords, so a record on either side may have several partners.
    // The left table is side 1.
    smart_ptr<I_Link> MakeLink(const char* name, const char* left, const char* right) {
        smart_ptr<PropertyContainer> properties = make_counted<PropertyContainer>();
        properties->Add(make_counted<PropertyIUnknown>(String("LeftTable"), db->get_Table(String(left))));
        properties->Add(make_counted<PropertyIUnknown>(String("RightTable"), db->get_Table(String(right))));
        properties->Add(make_counted<PropertyLong>(String("LeftType"), i32(kManyRecords)));
        properties->Add(make_counted<PropertyLong>(String("RightType"), i32(kManyRecords)));
        properties->Add(make_counted<PropertyLong>(String("StorageType"), i32(kStorageRAM)));
        return db->CreateLink(String(name), kLinkBinary, properties, false, true);
    }

    // Asks about all 25 combinations of records 1 to 5; a test that links higher record numbers
    // must widen both loops.
    Pairs Linked() {
        Pairs pairs;
        for (RecID left = 1; left <= 5; ++left)
            for (RecID right = 1; right <= 5; ++right)
                if (link->IsLinked(RecIDPair{left, right})) pairs.emplace(left, right);
        return pairs;
    }

    u32 Run(const char* text, smart_ptr<BoundValues> values = {}) { return sql->SqlExecute(String(text), values); }
    // Gives 0 when the statement runs, and its effects then stay. Exceptions other than xException
    // pass through and fail the test.
    u32 FailureCode(const char* text) {
        try {
            Run(text);
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }

    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_Link> link;
};

// Each statement answers the number of pairs it made or took away.
TEST_F(LinkRecordsStatement, ListsPairInOrderOrWithEach) {
    EXPECT_EQ(Run("LINK RECORDS (1, 2) OF a WITH RECORDS (4, 5) OF b"), 2u);
    EXPECT_EQ(Linked(), (Pairs{{1, 4}, {2, 5}}));
    EXPECT_EQ(Run("UNLINK RECORDS (1, 2) OF a FROM RECORDS (4, 5) OF b"), 2u);
    EXPECT_TRUE(Linked().empty());
    // EACH crosses the lists, 2 * 2 = 4 pairs, where the first statement matched them by position
    // and made 2.
    EXPECT_EQ(Run("LINK RECORDS (1, 2) OF a WITH EACH RECORDS (4, 5) OF b USING ab"), 4u);
    EXPECT_EQ(Linked(), (Pairs{{1, 4}, {1, 5}, {2, 4}, {2, 5}}));
    EXPECT_EQ(Run("UNLINK RECORD (1) OF a FROM RECORDS (4, 5) OF b"), 2u);
    EXPECT_EQ(Linked(), (Pairs{{2, 4}, {2, 5}}));
}

TEST_F(LinkRecordsStatement, OneRecordOfSideOnePairsWithEachOfTheOtherSide) {
    Run("LINK RECORD (3) OF a WITH RECORDS (1, 2, 3) OF b");
    // Written the other way round, b's list is side 2 and a's single record side 1.
    Run("LINK RECORDS (4, 5) OF b WITH RECORD (5) OF a");
    EXPECT_EQ(Linked(), (Pairs{{3, 1}, {3, 2}, {3, 3}, {5, 4}, {5, 5}}));
    // Several records of side 1 beside one of side 2 need EACH.
    EXPECT_EQ(FailureCode("LINK RECORDS (1, 2, 3) OF a WITH RECORD (5) OF b"), 0x21502u);
    // The refused statement before this one added nothing, so the five earlier pairs plus these
    // two make seven.
    Run("LINK RECORDS (1, 2) OF a WITH EACH RECORD (5) OF b");
    EXPECT_EQ(Linked(), (Pairs{{1, 5}, {2, 5}, {3, 1}, {3, 2}, {3, 3}, {5, 4}, {5, 5}}));
}

TEST_F(LinkRecordsStatement, SubqueriesAndBoundValuesGiveRecordNumbers) {
    // n > 30 picks records 4 and 5 of a, and n = 10 picks record 1 of b.
    Run("LINK RECORDS (SELECT RecID FROM a WHERE n > 30) OF a WITH EACH RECORDS (SELECT RecID FROM b WHERE n = 10) OF "
        "b");
    EXPECT_EQ(Linked(), (Pairs{{4, 1}, {5, 1}}));
    auto bound = [](std::initializer_list<i64> numbers) {
        smart_ptr<BoundValues> values(new BoundValues);
        for (const i64 n : numbers) {
            smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, kValueNullable);
            value->put_LLong(n);
            values->AddItem(value);
        }
        return values;
    };
    // The same text from its cached plan, with the tables in the other order than the link's.
    const char* text = "LINK RECORDS (?, ?) OF b WITH RECORDS (?, :4) OF a";
    // b's records 1 and 2 meet a's 1 and 3, read back side 1 first as {1, 1} and {3, 2}. The next
    // run names a's record 2 twice, giving {2, 3} and {2, 4}.
    Run(text, bound({1, 2, 1, 3}));
    Run(text, bound({3, 4, 2, 2}));
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(), 1u);
    EXPECT_EQ(Linked(), (Pairs{{1, 1}, {2, 3}, {2, 4}, {3, 2}, {4, 1}, {5, 1}}));
}

TEST_F(LinkRecordsStatement, RefusedStatementsLinkNothing) {
    // Two links now join a and c, so a statement on them without USING is ambiguous (0x81515),
    // while b and c have none (0x81514). The member link still refers to ab.
    MakeLink("ab2", "a", "c");
    MakeLink("ac3", "a", "c");
    struct Case {
        const char* text;
        u32 code;
    };
    // The largest n is 50, so n > 99 yields an empty list. Both 0x21503 cases select two columns
    // where one record number is expected.
    for (const Case& c : {
             Case{"LINK RECORDS (1) OF nowhere WITH RECORDS (1) OF b", 0x70503u},
             Case{"LINK RECORDS (1) OF a WITH RECORDS (1) OF nowhere", 0x70503u},
             Case{"LINK RECORDS (1) OF a WITH RECORDS (1) OF b USING nolink", 0x81502u},
             Case{"LINK RECORDS (1) OF a WITH RECORDS (1) OF c USING ab", 0x81505u},
             Case{"LINK RECORDS (1) OF b WITH RECORDS (1) OF c", 0x81514u},
             Case{"LINK RECORDS (1) OF a WITH RECORDS (1) OF c", 0x81515u},
             Case{"LINK RECORDS (1, 2) OF a WITH RECORDS (1, 2, 3) OF b", 0x21502u},
             Case{"LINK RECORDS (SELECT RecID FROM a WHERE n > 99) OF a WITH RECORDS (1) OF b", 0x21501u},
             Case{"LINK RECORDS (SELECT RecID, n FROM a) OF a WITH EACH RECORDS (1) OF b", 0x21503u},
             Case{"LINK RECORDS (SELECT * FROM c) OF a WITH EACH RECORDS (1) OF b", 0x21503u},
         })
        EXPECT_EQ(FailureCode(c.text), c.code) << c.text;
    EXPECT_TRUE(Linked().empty());
}

}  // namespace
}  // namespace kor::ksql
