/*
 * Runs SELECT texts whose WHERE clause contains a subquery and compares the rows that come back,
 * or the error code, with what is expected. The fixture fills two small tables through the
 * interfaces, and Rows turns a result into one string, so an expectation reads as a list like
 * "2,3". The NULL stored in u matters throughout, because IN, NOT IN and ALL treat it differently.
 */
#include <gtest/gtest.h>

#include <string>

#include "database/storage/storage_place.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/values/value.h"
#include "support/code_of.h"

namespace kor::ksql {
namespace {

using test::CodeOf;

// Subqueries in conditions and values, run through SQL texts over two tables made through the
// interfaces: t(a) holds 1, 2, 3 and u(b) holds 1 and NULL.
class Subqueries : public testing::Test {
protected:
    Subqueries() : sql(CreateSqlDatabase(kStorageRAM)), db(query_interface<I_Database>(sql.get())) {
        db->put_Location(place.Location("subqueries"));
        db->Create();
        t = db->CreateTable(String("t"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        t->AddField(String("a"), kTypeLong, kFieldNullable, nullptr);
        u = db->CreateTable(String("u"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        u->AddField(String("b"), kTypeLong, kFieldNullable, nullptr);
        for (i32 a : {1, 2, 3}) Add(t, a);
        Add(u, 1);
        u->get_Field(String("b"))->get_ValueForChange(kKeepOldValue)->put_IsNull(true);
        u->AddRecord();
    }
    ~Subqueries() override { db->Close(); }

    // Fields are counted from one, so this writes the table's single column.
    static void Add(const smart_ptr<I_Table>& table, i32 value) {
        table->get_Field(1)->get_ValueForChange(kKeepOldValue)->put_Long(value);
        table->AddRecord();
    }

    // The first column of every row, joined by ",".
    std::string Rows(const char* text) {
        const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String(text));
        std::string rows;
        // First is called just for a result that has records. A missing cursor and an empty result
        // both give an empty string.
        for (bool at = cursor && cursor->get_RecordCount() > 0 && cursor->First(); at; at = cursor->Next()) {
            const smart_ptr<I_Value> value = cursor->get_Field(1)->get_Value();
            rows +=
                (rows.empty() ? "" : ",") + (value->get_IsNull() ? std::string("NULL") : value->get_String().toUTF8());
        }
        if (cursor) cursor->Close();
        return rows;
    }

    test::StoragePlace place;
    // Must stay declared before db: members are initialised in declaration order, and db is
    // obtained from this pointer.
    smart_ptr<I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_Table> t, u;
};

TEST_F(Subqueries, InAndNotInPassOverNulls) {
    EXPECT_EQ(Rows("select a from t where a in (select b from u)"), "1");
    EXPECT_EQ(Rows("select a from t where a not in (select b from u)"), "2,3");
    // For a = 1 the left side is 1.5; cut down to a LONG it would become 1 and match.
    EXPECT_EQ(Rows("select a from t where a + 0.5 in (select b from u)"), "");  // no narrowing
    EXPECT_EQ(CodeOf([&] { Rows("select a from t where a in (select b, b from u)"); }), 0x21503u);
}

TEST_F(Subqueries, ExistsAndUnique) {
    EXPECT_EQ(Rows("select a from t where exists (select b from u where b = 1)"), "1,2,3");
    EXPECT_EQ(Rows("select a from t where exists (select b from u where b = 5)"), "");
    EXPECT_EQ(Rows("select a from t where unique (select b from u)"), "1,2,3");
    // Until now u held 1 and NULL, which counts as unique. A second 1 is a real duplicate, so the
    // condition fails for all rows of t.
    Add(u, 1);
    EXPECT_EQ(Rows("select a from t where unique (select b from u)"), "");
}

TEST_F(Subqueries, QuantifiedComparisons) {
    // When the subquery gives no rows, as with b > 9, ALL holds for all rows of t and ANY for
    // none.
    struct Case {
        const char* text;
        const char* rows;
    } const cases[] = {
        {"select a from t where a = any (select b from u)", "1"},
        {"select a from t where a > some (select b from u)", "2,3"},
        {"select a from t where a > all (select b from u where b is not null)", "2,3"},
        {"select a from t where a > all (select b from u)", ""},  // a NULL row fails ALL
        {"select a from t where a < all (select b from u where b > 9)", "1,2,3"},
        {"select a from t where a = any (select b from u where b > 9)", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Rows(c.text), c.rows) << c.text;
}

TEST_F(Subqueries, AScalarSubqueryIsOneRowOfOneColumn) {
    EXPECT_EQ(Rows("select a from t where a = (select max(a) from t)"), "3");
    // The subquery yields 1, and no a is below 1, so the result is empty without an error.
    EXPECT_EQ(Rows("select a from t where a < (select b from u where b is not null)"), "");
    EXPECT_EQ(CodeOf([&] { Rows("select a from t where a = (select a from t)"); }), 0x21000u);
    // No row is refused with the same code as three rows; it is not taken as NULL.
    EXPECT_EQ(CodeOf([&] { Rows("select a from t where a = (select b from u where b = 7)"); }), 0x21000u);
}

TEST_F(Subqueries, EveryRunReadsTheDataAsItIsThen) {
    const char* text = "select a from t where a in (select b from u)";
    EXPECT_EQ(Rows(text), "1");
    // The same text is run again after the change, so a subquery result kept from the first run
    // would still give "1".
    Add(u, 3);
    EXPECT_EQ(Rows(text), "1,3");
}

}  // namespace
}  // namespace kor::ksql
