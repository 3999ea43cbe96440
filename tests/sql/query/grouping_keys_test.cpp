#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "sql/query/query_fixture.h"

namespace kor::ksql::test {
namespace {

// Keys of every kind over a few thousand rows, grouped by SQL against models kept in ordered
// maps: NULL keys first, then the values in ascending order, each group once.
class GroupingKeys : public QueryTest {
protected:
    static constexpr u32 kRows = 3000;

    GroupingKeys() {
        sql->SqlExecute(
            String("CREATE TABLE k (a LONG, b LLONG, c ULLONG, d DOUBLE, s VARCHAR(10), v LONG, e LONG, f LONG)"));
        sql->SqlExecute(String("SET PROPERTY CollationStrength OF FIELD k.s TO 'UCOL_SECONDARY'"));
        table = db->get_Table(String("k"));
        for (u32 r = 0; r < kRows; ++r) {
            table->SetBlank(kKeepOldValue);
            Put("a", r % 97 == 0 ? std::nullopt : std::optional<i64>(r % 2000));
            Put("b", i64(r % 50) * 1000000000000 - 25000000000000);
            Put("v", i64(r % 13) - 6);
            Put("e", i64(r % 2001));
            Put("f", i64(r % 1999));
            const smart_ptr<I_Value> c = Field("c");
            if (r % 11 == 0)
                c->put_IsNull(true);
            else
                c->put_ULLong(~u64(0) - r % 30);
            Field("d")->put_Double(r % 9 == 0 ? -0.0 : double(i64(r % 40) - 20) / 4);
            // Five spellings of three words: the collation ties the cases.
            static const char* const kWords[] = {"pear", "Apple", "PEAR", "apple", "fig"};
            Field("s")->put_String(String(kWords[r % 5]));
            table->AddRecord();
        }
    }

    smart_ptr<I_Value> Field(const char* name) {
        return table->get_Field(String(name))->get_ValueForChange(kKeepOldValue);
    }
    void Put(const char* name, std::optional<i64> value) {
        if (value)
            Field(name)->put_LLong(*value);
        else
            Field(name)->put_IsNull(true);
    }
    Rows Select(const char* text) { return ReadRows(sql->SqlSelect(String(text))); }

    // The rows of a model as the cursor shows them: key text, count and sum of v.
    template <class Key>
    static Rows RowsOf(const std::map<Key, std::pair<i64, i64>>& model, auto&& keyText) {
        Rows rows;
        for (const auto& [key, totals] : model)
            rows.push_back(keyText(key) + "|" + std::to_string(totals.first) + "|" + std::to_string(totals.second));
        return rows;
    }

    smart_ptr<I_Table> table;
};

TEST_F(GroupingKeys, NumbersOfEveryKindGroupInTheirOrder) {
    std::map<std::optional<i64>, std::pair<i64, i64>> a, b;
    std::map<std::optional<u64>, std::pair<i64, i64>> c;
    std::map<double, std::pair<i64, i64>> d;  // 0.0 and -0.0 are one key
    for (u32 r = 0; r < kRows; ++r) {
        const i64 v = i64(r % 13) - 6;
        const auto add = [v](auto& totals) {
            ++totals.first;
            totals.second += v;
        };
        add(a[r % 97 == 0 ? std::nullopt : std::optional<i64>(r % 2000)]);
        add(b[i64(r % 50) * 1000000000000 - 25000000000000]);
        add(c[r % 11 == 0 ? std::nullopt : std::optional<u64>(~u64(0) - r % 30)]);
        add(d[r % 9 == 0 ? -0.0 : double(i64(r % 40) - 20) / 4]);
    }
    const auto text = [](const auto& key) { return key ? std::to_string(*key) : std::string("NULL"); };
    EXPECT_EQ(Select("SELECT a, COUNT(*), SUM(v) FROM k GROUP BY a"), RowsOf(a, text));
    // A span of keys far wider than the rows.
    EXPECT_EQ(Select("SELECT b, COUNT(*), SUM(v) FROM k GROUP BY b"),
              RowsOf(b, [](const std::optional<i64>& key) { return std::to_string(*key); }));
    EXPECT_EQ(Select("SELECT c, COUNT(*), SUM(v) FROM k GROUP BY c"), RowsOf(c, text));
    // Negative doubles below positive ones; the key column is shown by its count and sum only.
    Rows byD;
    for (const auto& [key, totals] : d)
        byD.push_back(std::to_string(totals.first) + "|" + std::to_string(totals.second));
    EXPECT_EQ(Select("SELECT COUNT(*), SUM(v) FROM k GROUP BY d"), byD);
}

TEST_F(GroupingKeys, TextsGroupByTheirCollationAndShowTheFirstSpelling) {
    // pear and PEAR, Apple and apple are equal at secondary strength; rows 0, 1 and 4 come first.
    std::map<std::string, std::pair<i64, i64>> model;
    for (u32 r = 0; r < kRows; ++r) {
        static const char* const kKeys[] = {"pear", "apple", "pear", "apple", "fig"};
        auto& totals = model[kKeys[r % 5]];
        ++totals.first;
        totals.second += i64(r % 13) - 6;
    }
    const std::map<std::string, std::string> shown = {{"apple", "Apple"}, {"fig", "fig"}, {"pear", "pear"}};
    const Rows expected = RowsOf(model, [&](const std::string& key) { return shown.at(key); });
    EXPECT_EQ(Select("SELECT s, COUNT(*), SUM(v) FROM k GROUP BY s"), expected);
}

TEST_F(GroupingKeys, SeveralKeysOrderByEachInTurn) {
    // With a, e and f nearly every row is a group of its own; the counts of distinct keys
    // multiply past 32 bits, so that the combined key is made dense on the way.
    using Key = std::tuple<std::optional<i64>, i64, u64>;
    std::map<Key, std::pair<i64, i64>> model;
    for (u32 r = 0; r < kRows; ++r) {
        auto& totals = model[Key(r % 97 == 0 ? std::nullopt : std::optional<i64>(r % 2000), r % 2001, r % 1999)];
        ++totals.first;
        totals.second += i64(r % 13) - 6;
    }
    const Rows expected = RowsOf(model, [](const Key& key) {
        const auto& [a, e, f] = key;
        return (a ? std::to_string(*a) : std::string("NULL")) + "|" + std::to_string(e) + "|" + std::to_string(f);
    });
    EXPECT_EQ(Select("SELECT a, e, f, COUNT(*), SUM(v) FROM k GROUP BY a, e, f"), expected);
}

TEST_F(GroupingKeys, AFilteredSelectionGroupsOnlyItsRows) {
    std::map<std::optional<i64>, std::pair<i64, i64>> model;
    for (u32 r = 0; r < kRows; ++r) {
        if (r % 2000 >= 100) continue;
        auto& totals = model[r % 97 == 0 ? std::nullopt : std::optional<i64>(r % 2000)];
        ++totals.first;
        totals.second += i64(r % 13) - 6;
    }
    // a < 100 leaves the NULL rows out.
    model.erase(std::nullopt);
    EXPECT_EQ(Select("SELECT a, COUNT(*), SUM(v) FROM k WHERE a < 100 GROUP BY a"),
              RowsOf(model, [](const std::optional<i64>& key) { return std::to_string(*key); }));
}

TEST_F(GroupingKeys, MinAndMaxOfIndexedColumnsAnswerAsTheScanDid) {
    // The greatest text stands under one key for 1,200 records, more than a page holds: its
    // first record gives the spelling.
    const char* const text = "SELECT MIN(a), MAX(a), MIN(b), MAX(b), MIN(c), MAX(c), MIN(s), MAX(s) FROM k";
    const Rows scanned = Select(text);
    EXPECT_EQ(scanned,
              (Rows{"0|1999|-25000000000000|24000000000000|18446744073709551586|18446744073709551615|Apple|pear"}));
    for (const char* column : {"a", "b", "c", "s"})
        sql->SqlExecute(String((std::string("CREATE INDEX k_") + column + " ON k (" + column + ")").c_str()));
    EXPECT_EQ(Select(text), scanned);
    // Without the records that held the extremes of a and s, the next ones answer: 'apple' takes
    // 'Apple' with it, and with both the rows where a is 1 and 1998.
    sql->SqlExecute(String("DELETE FROM k WHERE a = 0 OR a = 1999 OR s = 'apple'"));
    EXPECT_EQ(Select("SELECT MIN(a), MAX(a), MIN(s), MAX(s) FROM k"), (Rows{"2|1997|fig|pear"}));
}

}  // namespace
}  // namespace kor::ksql::test
