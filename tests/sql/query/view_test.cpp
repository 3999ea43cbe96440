/*
 * Checks views end to end through SQL text over a small table of people: which rows a view shows,
 * which text is kept for it, and which definitions are refused with which code. The fixture fills
 * the table before each test, Select returns the rows of a read, and Code turns a failure into its
 * number so that refusals can be compared. Two tests clear a view's compiled object through the
 * database, so that the next read has only the stored text to work from.
 */
#include "kor/view.h"
#include "sql/query/query_fixture.h"

namespace kor::ksql::test {
namespace {

class ViewTest : public QueryTest {
protected:
    // The null score gives a view that filters on IS NOT NULL a row to leave out.
    ViewTest() { Add({{1, "ann", 30}, {2, "bob", 10}, {3, "cy", std::nullopt}}); }

    Rows Select(const char* text, smart_ptr<BoundValues> values = {}) {
        return ReadRows(sql->SqlSelect(String(text), kDefaultFirstCursorOption, kDefaultCursorLockOption,
                                       kDefaultThirdCursorOption, std::move(values)));
    }
    // Gives 0 when the statement goes through, which the DROP VIEW IF EXISTS check relies on. The
    // rows of a query are not read here, so checks of failures that come with the read wrap Select
    // in CodeOf instead.
    u32 Code(const char* text) {
        return kor::test::CodeOf([&] { sql->SqlExecute(String(text)); });
    }
    std::string ViewText(const char* name) { return db->get_View(String(name))->get_ViewText().toUTF8(); }
};

TEST_F(ViewTest, AViewShowsCurrentRowsAtEveryRead) {
    sql->SqlExecute(
        String("CREATE VIEW scored (who, points) AS SELECT name, score FROM people WHERE score IS NOT NULL"));
    const char* read = "SELECT who FROM scored WHERE points > 5 ORDER BY who";
    EXPECT_EQ(Select(read), (Rows{"ann", "bob"}));
    Add({{4, "dee", 7}});
    EXPECT_EQ(Select(read), (Rows{"ann", "bob", "dee"}));
    // By the check below the same text has run four times, twice through Select without values and
    // twice with this empty set, and just one reuse is counted.
    smart_ptr<BoundValues> none(new BoundValues);
    sql->SqlExecute(String(read), none);
    Add({{5, "eve", 9}});
    sql->SqlExecute(String(read), none);
    EXPECT_EQ(query_interface<I_SqlDatabaseEx>(sql.get())->get_PlanReuseCount(), 1u);
    EXPECT_EQ(Select(read), (Rows{"ann", "bob", "dee", "eve"}));
    // A view over a view, and one compiled again from its stored text.
    sql->SqlExecute(String("CREATE VIEW top AS SELECT who FROM scored WHERE points >= 9"));
    db->get_View(String("top"))->put_SqlObject(nullptr);
    // From 9 points up the view keeps ann (30), bob (10) and eve (9) and leaves out dee (7).
    EXPECT_EQ(Select("SELECT * FROM top ORDER BY 1"), (Rows{"ann", "bob", "eve"}));
}

TEST_F(ViewTest, EachViewKeepsItsOwnStatement) {
    // Three statements in one text: each view must keep just its own part, without the semicolon
    // or its neighbours, in the letter case it was written in.
    sql->SqlExecute(
        String("CREATE VIEW a AS SELECT id FROM people; create or replace view b (n, m, k) as TABLE people; "
               "SELECT 1"));
    EXPECT_EQ(ViewText("a"), "CREATE VIEW a AS SELECT id FROM people");
    EXPECT_EQ(ViewText("b"), "create or replace view b (n, m, k) as TABLE people");
    sql->SqlExecute(String("create view c as select name from people"));
    EXPECT_EQ(ViewText("c"), "create view c as select name from people");
    db->get_View(String("a"))->put_SqlObject(nullptr);
    EXPECT_EQ(Select("SELECT id FROM a WHERE id > 1"), (Rows{"2", "3"}));
}

TEST_F(ViewTest, ReplacingAndDroppingViews) {
    sql->SqlExecute(String("CREATE VIEW v AS SELECT id FROM people"));
    EXPECT_EQ(Code("CREATE VIEW v AS SELECT name FROM people"), 0x88502u);
    sql->SqlExecute(String("CREATE OR REPLACE VIEW v AS SELECT name FROM people WHERE id = 2"));
    EXPECT_EQ(Select("SELECT * FROM v"), (Rows{"bob"}));
    // Names that do not match the query's columns refuse the view; over another view the
    // columns are known only when the query runs.
    EXPECT_EQ(Code("CREATE VIEW w (a, b) AS SELECT id FROM people"), 0x88504u);
    // One name for two columns is too few and gives 0x88505; the two names for one column above
    // were too many and gave 0x88504.
    EXPECT_EQ(Code("CREATE VIEW u (a) AS SELECT id, name FROM people"), 0x88505u);
    // The star stands for the three columns of people, so with id there are four columns for five
    // names.
    EXPECT_EQ(Code("CREATE VIEW u (a, b, c, d, e) AS SELECT *, id FROM people"), 0x88504u);
    EXPECT_EQ(db->get_View(String("u")), nullptr);
    sql->SqlExecute(String("CREATE VIEW w (a, b, c) AS SELECT * FROM people"));
    // Two names are too few for the three columns of w, yet this statement passes and the mismatch
    // comes out at the read.
    sql->SqlExecute(String("CREATE VIEW u (a, b) AS SELECT * FROM w"));
    EXPECT_EQ(kor::test::CodeOf([&] { Select("SELECT * FROM u"); }), 0x88505u);
    sql->SqlExecute(String("CREATE OR REPLACE VIEW u (a, b, c, d) AS SELECT * FROM w"));
    EXPECT_EQ(kor::test::CodeOf([&] { Select("SELECT * FROM u"); }), 0x88504u);
    // The view u still reads w, and that does not stop the drop.
    sql->SqlExecute(String("DROP VIEW v, w"));
    EXPECT_EQ(db->get_View(String("w")), nullptr);
    EXPECT_EQ(db->get_View(String("v")), nullptr);
    EXPECT_EQ(Code("DROP VIEW v"), 0x88501u);
    EXPECT_EQ(Code("DROP VIEW IF EXISTS v"), 0u);
    EXPECT_EQ(Code("SELECT * FROM v"), 0x70503u);
}

TEST_F(ViewTest, AViewThatReadsItselfIsRefused) {
    sql->SqlExecute(String("CREATE VIEW v AS SELECT id FROM people"));
    EXPECT_EQ(Code("CREATE OR REPLACE VIEW v AS SELECT id FROM v WHERE id > 1"), 0x0A000u);
    EXPECT_EQ(Select("SELECT * FROM v"), (Rows{"1", "2", "3"}));
    // Also through another view: the old v stays.
    sql->SqlExecute(String("CREATE VIEW w AS SELECT id FROM v"));
    sql->SqlExecute(String("CREATE VIEW x2 AS SELECT id FROM w"));
    // The circle goes from v to x2 to w and back to v, so looking only at the views named in the
    // new query would miss it.
    EXPECT_EQ(Code("CREATE OR REPLACE VIEW v AS SELECT id FROM x2"), 0x0A000u);
    EXPECT_EQ(Select("SELECT * FROM x2"), (Rows{"1", "2", "3"}));
    sql->SqlExecute(String("DROP VIEW x2, w"));
    // A stored text that names its own view, as a load may bring one, is refused when compiled.
    const smart_ptr<I_DatabaseEx> kernel = query_interface<I_DatabaseEx>(db.get());
    kernel->DropView(kernel->get_View(String("v")));
    // The kernel takes this text without compiling it, so the circle is first met by the SELECT
    // below.
    kernel->CreateView(String("v"), String("CREATE VIEW v AS SELECT id FROM v"), nullptr, nullptr);
    EXPECT_EQ(Code("SELECT * FROM v"), 0x0A000u);
}

}  // namespace
}  // namespace kor::ksql::test
