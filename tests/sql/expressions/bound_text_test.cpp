#include <gtest/gtest.h>

#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/values/value_factory.h"
#include "support/code_of.h"
#include "support/sql_database_test.h"

namespace kor::ksql {
namespace {

class BoundTexts : public test::SqlDatabaseTest {
protected:
    BoundTexts() {
        Run("CREATE TABLE t (k LONG, s VARCHAR(8))");
        Run("INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (2, 'b'); INSERT INTO t VALUES (3, NULL)");
    }

    // The keys of the rows a query over t answers with the texts bound to its markers.
    std::vector<i64> Keys(const char* text, std::initializer_list<const char16_t*> texts) {
        smart_ptr<BoundValues> values(new BoundValues);
        for (const char16_t* bound : texts) {
            const smart_ptr<I_Value> value = internal::CreateValue(kTypeString, kValueNullable, 20);
            value->put_String(bound, bound + std::char_traits<char16_t>::length(bound));
            values->AddItem(value);
        }
        const smart_ptr<I_Cursor> cursor = sql->SqlSelect(String(text), kDefaultFirstCursorOption,
                                                          kDefaultCursorLockOption, kDefaultThirdCursorOption, values);
        std::vector<i64> keys;
        while (cursor->Next()) keys.push_back(cursor->get_Field(1)->get_Value()->get_LLong());
        return keys;
    }
};

// A marker inside an expression that is compared is bound when the statement runs, not when the
// comparison is built.
TEST_F(BoundTexts, JoinTextsInComparedExpressions) {
    EXPECT_EQ(Keys("SELECT k FROM t WHERE s || :1 = 'ax' ORDER BY 1", {u"x"}), std::vector<i64>{1});
    EXPECT_EQ(Keys("SELECT k FROM t WHERE s || :1 = s || :2 ORDER BY 1", {u"x", u"x"}), (std::vector<i64>{1, 2}));
    EXPECT_EQ(Keys("SELECT k FROM t WHERE :1 || s >= 'yb' ORDER BY 1", {u"y"}), std::vector<i64>{2});
}

// A subquery of an expression runs in an environment of its own, which holds no bound value.
TEST_F(BoundTexts, AMarkerInsideASubqueryHasNoBoundValue) {
    EXPECT_EQ(test::CodeOf([&] { Keys("SELECT k FROM t WHERE EXISTS (SELECT * FROM t AS u WHERE u.s = :1)", {u"a"}); }),
              0x7004u);
    EXPECT_EQ(test::CodeOf([&] { Keys("SELECT k FROM t WHERE k IN (SELECT k FROM t WHERE s = ?)", {u"a"}); }), 0x7004u);
    EXPECT_EQ(test::CodeOf([&] { Keys("SELECT (SELECT MAX(k) FROM t WHERE s <> ?) FROM t", {u"a"}); }), 0x7004u);
}

}  // namespace
}  // namespace kor::ksql
