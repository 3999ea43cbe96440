#include <gtest/gtest.h>

#include <string>

#include "support/sql_database_test.h"

namespace kor::test {
namespace {

class TableWidth : public SqlDatabaseTest {
protected:
    TableWidth() : SqlDatabaseTest(kStorageRAM) {}

    static std::string Columns(int from, int count) {
        std::string text;
        for (int i = from; i < from + count; ++i) text += (i == from ? "c" : ", c") + std::to_string(i) + " INT";
        return text;
    }
};

// A table's fields, RecID and OID among them, take the 16-bit IDs below the detached field's:
// 65532 columns are the most, and one more is refused at once, by CREATE or by ADD, with the
// table as it was.
TEST_F(TableWidth, ATableTakesAtMost65532ColumnsAndRefusesOneMore) {
    EXPECT_EQ(FailureCode("CREATE TABLE over (" + Columns(0, 65533) + ")"), 0x0A000u);
    EXPECT_EQ(FailureCode("SELECT COUNT(*) FROM over"), 0x70503u);
    Run("CREATE TABLE widest (" + Columns(0, 65532) + ")");
    EXPECT_EQ(FailureCode("ALTER TABLE widest ADD " + Columns(65532, 1)), 0x0A000u);
    Run("INSERT INTO widest (c65531) VALUES (7)");
    const smart_ptr<ksql::I_Cursor> cursor = Select("SELECT c65531 FROM widest WHERE c65531 = 7");
    ASSERT_EQ(cursor->get_RecordCount(), 1u);
}

}  // namespace
}  // namespace kor::test
