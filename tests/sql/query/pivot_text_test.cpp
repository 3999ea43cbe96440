/*
 * Runs PIVOT queries as SQL text and compares the rows that come back, each joined into one
 * string. The fixture fills a sales table next to the one its base creates, and a test can add
 * rows with the same helper and query again. The last test leaves the text path and checks a pivot
 * node built by hand.
 */
#include "sql/query/pivot.h"
#include "sql/query/query_fixture.h"

namespace kor::ksql::test {
namespace {

// sales(year, quarter, amount): 2020 has Q1 10 and 30, Q2 5; 2021 has Q1 7 and Q3 1.
class PivotText : public QueryTest {
protected:
    PivotText() {
        sales = db->CreateTable(String("sales"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        sales->AddField(String("year"), kTypeLong, kFieldNullable, nullptr);
        sales->AddField(String("quarter"), kTypeString, kFieldNullable, nullptr);
        sales->AddField(String("amount"), kTypeLong, kFieldNullable, nullptr);
        Sell({{2020, "Q1", 10}, {2020, "Q2", 5}, {2021, "Q1", 7}, {2020, "Q1", 30}, {2021, "Q3", 1}});
    }
    ~PivotText() override { sales = nullptr; }

    struct Sale {
        i32 year;
        const char* quarter;
        i32 amount;
    };
    void Sell(std::initializer_list<Sale> rows) {
        for (const Sale& row : rows) {
            sales->SetBlank(kKeepOldValue);
            sales->get_Field(String("year"))->get_ValueForChange(kKeepOldValue)->put_Long(row.year);
            sales->get_Field(String("quarter"))->get_ValueForChange(kKeepOldValue)->put_String(String(row.quarter));
            sales->get_Field(String("amount"))->get_ValueForChange(kKeepOldValue)->put_Long(row.amount);
            sales->AddRecord();
        }
    }
    Rows Select(const char* text) { return ReadRows(sql->SqlSelect(String(text))); }

    smart_ptr<I_Table> sales;
};

// Year is the key, so 2020 shows 10 + 30 = 40 under Q1. A cell with no matching sale depends on
// the aggregate: SUM gives 0 for 2021 Q2 and COUNT gives 0 for 2020 Q3, but MAX gives NULL.
TEST_F(PivotText, ValuesOfAColumnBecomeColumnsOfOneRowPerKey) {
    EXPECT_EQ(Select("SELECT year, Q1, Q2 FROM sales PIVOT (SUM(amount) FOR quarter IN (Q1, Q2)) AS p"),
              (Rows{"2020|40|5", "2021|7|0"}));
    EXPECT_EQ(Select("SELECT year, Q1, Q3 FROM sales PIVOT (COUNT(amount) FOR quarter IN (Q1, Q3)) AS p"),
              (Rows{"2020|2|0", "2021|1|1"}));
    // An IN name the select list does not name makes no column.
    EXPECT_EQ(Select("SELECT year, Q2 FROM sales PIVOT (MAX(amount) FOR quarter IN (Q1, Q2, Q4)) AS p"),
              (Rows{"2020|5", "2021|NULL"}));
}

TEST_F(PivotText, PivotColumnsAloneAreOneRowAndKeepTheirQuantifier) {
    // Without year in the select list there is no key, so both years fall into one row: 10 + 7 +
    // 30 = 47.
    EXPECT_EQ(Select("SELECT Q1, Q2 FROM sales PIVOT (SUM(amount) FOR quarter IN (Q1, Q2)) AS p"), (Rows{"47|5"}));
    Sell({{2022, "Q1", 7}});
    // 10, 7, 30, 7: the written DISTINCT counts 7 once.
    EXPECT_EQ(Select("SELECT Q1 FROM sales PIVOT (COUNT(DISTINCT amount) FOR quarter IN (Q1)) AS p"), (Rows{"3"}));
}

TEST_F(PivotText, ARunAfterTheDataChangedPivotsTheNewRows) {
    smart_ptr<BoundValues> none(new BoundValues);
    const char* text = "SELECT year, Q1 FROM sales PIVOT (SUM(amount) FOR quarter IN (Q1)) AS p";
    // This first run matters: if its result were kept and reused, 2021 would still show 7 instead
    // of 7 + 100 = 107.
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    Sell({{2021, "Q1", 100}});
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    EXPECT_EQ(Select(text), (Rows{"2020|40", "2021|107"}));
}

TEST_F(PivotText, APivotTheRewriteDidNotReachIsRefused) {
    // Built directly, the node has not passed through the handling of SQL text. Check gets a null
    // environment, so the refusal must come before one is needed.
    const smart_ptr<Node_TableRef> pivot =
        CreateTablePivot(CreateTableNonJoinByName("sales", ""), nullptr, "quarter", nullptr, "p");
    EXPECT_EQ(kor::test::CodeOf([&] { pivot->Check(nullptr); }), 0x0A000u);
}

}  // namespace
}  // namespace kor::ksql::test
