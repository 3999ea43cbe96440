#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kor/kor.h"
#include "kor/sql.h"
#include "support/sql_database_test.h"

namespace kor::test {
namespace {

// What a host may do wrong through the interfaces: each call gives an exception that says what
// is wrong, and nothing crashes or answers as if all were well.
class HostMisuse : public SqlDatabaseTest {
protected:
    HostMisuse() {
        Run("CREATE TABLE t (a LONG INDEXED, s VARCHAR(20), b BLOB); INSERT INTO t (a, s) VALUES (1, 'x'); "
            "INSERT INTO t (a, s) VALUES (2, 'y')");
        table = db->get_Table(String("t"));
    }

    static u32 Code(const std::function<void()>& call) {
        try {
            call();
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }

    smart_ptr<I_Table> table;
};

TEST_F(HostMisuse, FieldsOfAClosedDatabaseSearchNothingAndSaySo) {
    const smart_ptr<I_Field> a = table->get_Field(String("a"));
    const smart_ptr<I_Field> s = table->get_Field(String("s"));
    smart_ptr<I_Value> one = a->get_Value()->Clone(false);
    one->put_Long(1);
    smart_ptr<I_Value> pattern = s->get_Value()->Clone(false);
    pattern->put_String(u"%");
    db->Close();
    const std::function<void()> searches[] = {
        [&] { a->FindValue(one, nullptr, false); },  // through the index
        [&] { a->FindValue(one, nullptr, true); },   // record by record
        [&] { a->FindNulls(nullptr); },
        [&] { s->FindLike(pattern, u'\\', nullptr, false); },
    };
    for (const auto& search : searches) {
        try {
            search();
            ADD_FAILURE() << "a field of a closed database answered a search";
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), 0x51504u);
            EXPECT_NE(std::string(failure.what()).find("its database was closed"), std::string::npos) << failure.what();
        }
    }
}

TEST_F(HostMisuse, ACursorOfAClosedDatabaseMovesNoMore) {
    const smart_ptr<ksql::I_Cursor> cursor = Select("SELECT a FROM t");
    ASSERT_TRUE(cursor->First());
    db->Close();
    EXPECT_EQ(Code([&] { cursor->Next(); }), 0x56502u);
    EXPECT_EQ(Code([&] { cursor->First(); }), 0x56502u);
}

TEST_F(HostMisuse, AFailedMoveOfACursorLeavesItOnItsRow) {
    const smart_ptr<ksql::I_Cursor> cursor = Select("SELECT a FROM t ORDER BY a");
    ASSERT_TRUE(cursor->First());
    EXPECT_FALSE(cursor->put_Position(999));
    EXPECT_EQ(cursor->get_Field(String("a"))->get_Value()->get_Long(), 1);
    ASSERT_TRUE(cursor->Next());  // on to the second row, not back to the first
    EXPECT_EQ(cursor->get_Field(String("a"))->get_Value()->get_Long(), 2);
}

// A statement owns no lock, so the records a cursor holds, shared or exclusive, are not its to
// write; the records it does not hold are.
TEST_F(HostMisuse, StatementsLeaveTheRecordsThatACursorHoldsAlone) {
    for (const u32 lock : {2u, 3u}) {
        SCOPED_TRACE(lock);
        const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String("SELECT a FROM t WHERE a = 1"), 2, lock);
        ASSERT_TRUE(cursor->First());
        EXPECT_EQ(Code([&] { Run("UPDATE t SET a = 5 WHERE a = 1"); }), 0x70505u);
        EXPECT_EQ(Code([&] { Run("DELETE FROM t WHERE a < 3"); }), 0x70505u);
        EXPECT_EQ(Run("UPDATE t SET a = 7 WHERE a = 2"), 1u);
        cursor->Close();
        EXPECT_EQ(Run("UPDATE t SET a = 2 WHERE a = 7"), 1u);
        const smart_ptr<ksql::I_Cursor> rows = Select("SELECT a FROM t ORDER BY a");
        ASSERT_EQ(rows->get_RecordCount(), 2u);
        ASSERT_TRUE(rows->First());
        EXPECT_EQ(rows->get_Field(String("a"))->get_Value()->get_Long(), 1);
    }
    EXPECT_EQ(Run("UPDATE t SET a = 5 WHERE a = 1"), 1u);  // once let go, the record is free
}

TEST_F(HostMisuse, BlobDataNeedsABufferForItsBytes) {
    const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(table->get_Field(String("b")).get());
    table->put_RecID(1);
    EXPECT_EQ(Code([&] { blob->WriteData(nullptr, 10); }), 0x99513u);
    EXPECT_EQ(Code([&] { blob->ReadData(nullptr, 10); }), 0x99513u);
    EXPECT_EQ(Code([&] { blob->WriteData(nullptr, 0); }), 0u);  // no bytes need no buffer
}

TEST_F(HostMisuse, APersistentTableNeedsAName) {
    EXPECT_EQ(Code([&] { db->CreateTable(String(), kTablePersistent, kStorageDefault, kTableStorageSeparate); }),
              0x70502u);
    EXPECT_EQ(db->get_TableCount(), 1u);
}

}  // namespace
}  // namespace kor::test
