/*
 * Checks a cursor built directly from computed rows of expression nodes, with no query behind it.
 * The fixture creates a RAM database for each test and closes it afterwards, and one helper
 * supplies the three-column rows. The tests walk the rows, then check what the cursor answers
 * without rows, on an added record and on Requery.
 */
#include "sql/cursor/cursor_on_values.h"

#include <gtest/gtest.h>

#include "database/storage/storage_place.h"
#include "expressions/constants.h"
#include "kor/kor.h"

namespace kor::ksql {
namespace {

class CursorOnValuesTest : public testing::Test {
protected:
    // Members initialise in declaration order, so sql already holds the database when ex is
    // queried from it.
    CursorOnValuesTest() : sql(CreateSqlDatabase(kStorageRAM)), ex(query_interface<I_SqlDatabaseEx>(sql.get())) {
        db = query_interface<I_Database>(sql.get());
        db->put_Location(place.Location("values"));
        db->Create();
    }
    ~CursorOnValuesTest() override { db->Close(); }

    // Rows of an integer, a text and a double: (1, "a", 0.5), (2, "b", 1.5), ...
    static std::vector<ValueRow> Rows(int count) {
        std::vector<ValueRow> rows;
        for (int i = 1; i <= count; ++i) {
            // The letter follows the row number: i = 1 gives "a", i = 3 gives "c". Counts above 26
            // run past "z".
            const std::string text(1, char('a' + i - 1));
            rows.push_back({smart_ptr<I_ENode>(new ENode_Int(i)), smart_ptr<I_ENode>(new ENode_Str(text)),
                            smart_ptr<I_ENode>(new ENode_Double(i - 0.5))});
        }
        return rows;
    }

    // Declared first, so it is destroyed last, after the database pointers are released.
    test::StoragePlace place;
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_SqlDatabaseEx> ex;
    smart_ptr<I_Database> db;
};

TEST_F(CursorOnValuesTest, ShowsItsRowsUnderTheGivenNames) {
    // Two names for three columns: the third falls back to No_name3, numbered from 1.
    smart_ptr<CursorOnValues> cursor(new CursorOnValues(ex.get(), Rows(2), {String("id"), String("name")}));
    EXPECT_EQ(cursor->get_FieldCount(), 3);
    EXPECT_EQ(cursor->get_RecordCount(), 2u);
    EXPECT_EQ(cursor->get_Field(1)->get_Name(), String("id"));
    EXPECT_EQ(cursor->get_Field(3)->get_Name(), String("No_name3"));

    std::vector<std::string> seen;
    // The first Next lands on row 1 rather than skipping it, so both rows are seen.
    while (cursor->Next()) {
        seen.push_back(std::to_string(cursor->get_Field(String("id"))->get_Value()->get_Long()) + "|" +
                       cursor->get_Field(String("name"))->get_Value()->get_String().toUTF8() + "|" +
                       std::to_string(cursor->get_Field(3)->get_Value()->get_Double()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1|a|0.500000", "2|b|1.500000"}));
    EXPECT_TRUE(cursor->IsEOF());
    EXPECT_EQ(ex->get_CursorCount(), 1u);
}

TEST_F(CursorOnValuesTest, WithoutRowsHasNoFields) {
    smart_ptr<CursorOnValues> cursor(new CursorOnValues(ex.get(), {}));
    EXPECT_EQ(cursor->get_FieldCount(), 0);
    EXPECT_TRUE(cursor->IsEOF());
    EXPECT_FALSE(cursor->First());
}

TEST_F(CursorOnValuesTest, IsWritableWithoutLocksAndItsTableIgnoresChanges) {
    smart_ptr<CursorOnValues> cursor(new CursorOnValues(ex.get(), Rows(3)));
    EXPECT_FALSE(cursor->get_IsReadOnly());
    EXPECT_EQ(cursor->get_Field(1)->get_Name(), String("No_name1"));
    EXPECT_EQ(cursor->AddRecord(), 0u);
    EXPECT_EQ(cursor->get_RecordCount(), 3u);
    EXPECT_EQ(cursor->get_Selection(), nullptr);
    EXPECT_EQ(cursor->get_LockMode(1), LockMode::kFree);
}

// Its rows were computed once, and nothing here can compute them again: Requery refuses and
// the rows stay as they were. A cursor of a query runs the query again instead.
TEST_F(CursorOnValuesTest, RequeryWithoutAQueryRefusesAndKeepsTheRows) {
    smart_ptr<CursorOnValues> cursor(new CursorOnValues(ex.get(), Rows(3)));
    cursor->Next();
    cursor->Next();
    // Holding this reference keeps the old table alive, so an equal pointer below means the same
    // table and not a new one at a reused address.
    const smart_ptr<I_TableEx> before = cursor->get_Table();
    EXPECT_EQ(cursor->Requery(), 0x0A000u);
    EXPECT_EQ(cursor->get_Table(), before);
    EXPECT_EQ(cursor->get_RecordCount(), 3u);
    // The position survives the refusal too: two moves reached row 2, so one more reaches row 3
    // and the next fails.
    EXPECT_TRUE(cursor->Next());
    EXPECT_FALSE(cursor->Next());
    EXPECT_TRUE(cursor->IsEOF());
}

}  // namespace
}  // namespace kor::ksql
