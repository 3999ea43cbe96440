#include "sql/query/query_fixture.h"

namespace kor::ksql::test {
namespace {

class SetOperationText : public QueryTest {
protected:
    SetOperationText() {
        Add({{1, "ann", 30}, {2, "bob", 10}, {3, "cy", std::nullopt}, {4, "dee", 20}, {5, "bob", 40}});
    }

    Rows Select(const char* text) { return ReadRows(sql->SqlSelect(String(text))); }
    // The rows in sorted order, for operations whose answer has no order of its own.
    Rows Sorted(const char* text) {
        Rows rows = Select(text);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    u32 Code(const char* text) {
        return kor::test::CodeOf([&] { sql->SqlSelect(String(text)); });
    }
};

TEST_F(SetOperationText, EachOperatorOverSelectTableAndValues) {
    struct Case {
        const char* text;
        Rows sorted;
    };
    const Case cases[] = {
        {"SELECT name FROM people UNION SELECT name FROM people", {"ann", "bob", "cy", "dee"}},
        {"SELECT name FROM people UNION ALL VALUES ('zed')", {"ann", "bob", "bob", "cy", "dee", "zed"}},
        {"SELECT name FROM people EXCEPT VALUES ('bob'), ('cy')", {"ann", "dee"}},
        {"SELECT name FROM people EXCEPT ALL VALUES ('bob'), ('cy')", {"ann", "bob", "dee"}},
        {"SELECT name FROM people INTERSECT VALUES ('bob'), ('bob'), ('eve')", {"bob"}},
        {"SELECT name FROM people INTERSECT ALL VALUES ('bob'), ('bob'), ('bob')", {"bob", "bob"}},
        {"SELECT score FROM people UNION VALUES (10), (99)", {"10", "20", "30", "40", "99", "NULL"}},
        {"TABLE people EXCEPT SELECT * FROM people WHERE id > 1", {"1|ann|30"}},
        {"VALUES (1), (1), (2) INTERSECT ALL VALUES (1), (1), (1)", {"1", "1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Sorted(c.text), c.sorted) << c.text;
}

TEST_F(SetOperationText, UnionAllKeepsEachOperandsOrderAndTheOtherFlagsStayTheirOwn) {
    EXPECT_EQ(Select("SELECT id FROM people WHERE id < 3 UNION ALL SELECT id FROM people WHERE id < 3"),
              (Rows{"1", "2", "1", "2"}));
    // (x UNION ALL y) UNION z: the outer UNION drops the duplicates the inner one kept.
    EXPECT_EQ(Sorted("VALUES (1) UNION ALL VALUES (1) UNION VALUES (2)"), (Rows{"1", "2"}));
    EXPECT_EQ(Sorted("VALUES (1) UNION VALUES (1) UNION ALL VALUES (1)"), (Rows{"1", "1"}));
}

TEST_F(SetOperationText, IntersectBindsTighterThanUnion) {
    // 1 UNION (2 INTERSECT 3) is {1}; (1 UNION 2) INTERSECT 3 would be empty.
    EXPECT_EQ(Sorted("VALUES (1) UNION VALUES (2) INTERSECT VALUES (3)"), (Rows{"1"}));
    EXPECT_EQ(Sorted("VALUES (1) EXCEPT VALUES (1) INTERSECT VALUES (2)"), (Rows{"1"}));
}

TEST_F(SetOperationText, OrderAndLimitApplyOnceToTheCombinedRows) {
    EXPECT_EQ(Select("SELECT name FROM people WHERE id > 2 UNION SELECT name FROM people ORDER BY name DESC LIMIT 3"),
              (Rows{"dee", "cy", "bob"}));
    EXPECT_EQ(Select("VALUES (3), (1) UNION ALL VALUES (2) ORDER BY 1 LIMIT 2 OFFSET 1"), (Rows{"2", "3"}));
}

TEST_F(SetOperationText, ARunAfterTheDataChangedSeesTheNewRows) {
    smart_ptr<BoundValues> none(new BoundValues);
    const char* text = "SELECT name FROM people UNION SELECT name FROM people ORDER BY name";
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    Add({{6, "eve", 1}});
    EXPECT_EQ(sql->SqlExecute(String(text), none), 0u);
    EXPECT_EQ(Select(text), (Rows{"ann", "bob", "cy", "dee", "eve"}));
}

TEST_F(SetOperationText, LongChainsRunAndDeepNestingIsRefusedWithoutOverflow) {
    const auto chain = [](int operands, const char* op) {
        std::string text = "VALUES (0)";
        for (int i = 1; i < operands; ++i) text += std::string(" ") + op + " VALUES (" + std::to_string(i) + ")";
        return text;
    };
    EXPECT_EQ(Select(chain(5000, "UNION ALL").c_str()).size(), 5000u);
    // One chain of two operators, applied left to right: 0 to 2999, then 5 taken away.
    const Rows mixed = Select((chain(3000, "UNION") + " EXCEPT VALUES (5)").c_str());
    EXPECT_EQ(mixed.size(), 2999u);
    EXPECT_EQ(std::count(mixed.begin(), mixed.end(), "5"), 0);
    // Nesting by parentheses is real depth: beyond what the walker takes it is a syntax error.
    std::string nested = "VALUES (0)";
    for (int i = 1; i < 5000; ++i) nested = "VALUES (" + std::to_string(i) + ") UNION (" + nested + ")";
    EXPECT_EQ(Code(nested.c_str()), 0x71000u);
}

// Each operand of a chain is a cursor while the chain runs, and a database holds at most 65535:
// a longer chain is refused as out of cursors, and the ids it took are free again after it.
TEST_F(SetOperationText, AChainOfMoreOperandsThanCursorsIsRefusedAndFreesThem) {
    std::string text = "SELECT id FROM people";
    for (int i = 1; i < 65536; ++i) text += " UNION ALL SELECT id FROM people";
    const auto [code, message] = kor::test::FailureOf([&] { sql->SqlSelect(String(text.c_str())); });
    EXPECT_EQ(code, 0x53502u);
    EXPECT_NE(message.find("65535 cursors"), std::string::npos) << message;
    EXPECT_EQ(Select("SELECT id FROM people WHERE id < 3 UNION ALL SELECT 7").size(), 3u);
}

// Refused on either side, by kind or by width, and with no table of the run left behind.
TEST_F(SetOperationText, OperandsThatDoNotPairUpAreRefused) {
    const smart_ptr<I_DatabaseEx> ex = query_interface<I_DatabaseEx>(db.get());
    const auto runTables = [&] {
        u32 count = 0;
        for (i32 id = -1; id > ex->PeekTableID(true); --id) count += ex->get_TableByID(id) ? 1 : 0;
        return count;
    };
    const u32 before = runTables();
    for (const char* text :
         {"SELECT name FROM people UNION SELECT id FROM people", "SELECT name, id FROM people UNION VALUES ('x')",
          "SELECT name FROM people INTERSECT SELECT name, id FROM people", "VALUES (1) EXCEPT ALL VALUES (1, 2)"}) {
        EXPECT_EQ(Code(text), 0x80508u) << text;
        EXPECT_EQ(runTables(), before) << text;
    }
}

}  // namespace
}  // namespace kor::ksql::test
