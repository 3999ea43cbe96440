// ORDER BY with a LIMIT orders only the rows up to the window's end. These tests hold that road
// to the full sort, and to a model of the order, on random rows with NULLs and many ties.

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sql/query/query_fixture.h"

namespace kor::ksql::test {
namespace {

constexpr u32 kRows = 600;

// The number columns of a row of `items`; `d` is NOT NULL.
enum Column { kA, kB, kC, kD, kU, kR, kColumns };

struct Row {
    std::optional<double> values[kColumns];
};

// One key of the model: a column, its direction and where its NULLs go.
struct ModelKey {
    Column column;
    bool ascending = true;
    ENullsPlace nulls = ENullsPlace::kLowest;
};

class FirstRowsTest : public QueryTest {
protected:
    FirstRowsTest() {
        sql->SqlExecute(
            String("CREATE TABLE items (id LONG, a LONG, b SHORT, c LLONG, d LONG NOT NULL, u ULONG, r DOUBLE, "
                   "s VARCHAR(8))"));
        items = db->get_Table(String("items"));
        const char* names[] = {"a", "b", "c", "d", "u", "r"};
        smart_ptr<I_Field> fields[kColumns];
        for (int c = 0; c < kColumns; ++c) fields[c] = items->get_Field(String(names[c]));
        const smart_ptr<I_Field> id = items->get_Field(String("id")), s = items->get_Field(String("s"));
        // Few values each, so that every key has long runs of ties; texts that differ in case and
        // accents only.
        const char* texts[] = {"pear", "Pear", "péar", "apple", "Apple", "b", "B", "", "zz"};
        // -0 and 0 are one value.
        const double reals[] = {-0.0, 0.0, -1.5, 2.25, 1e300, -1e-300, 7.0};
        std::mt19937 random(29);
        const auto chance = [&](u32 percent) { return random() % 100 < percent; };
        for (u32 n = 1; n <= kRows; ++n) {
            Row row;
            if (!chance(15)) row.values[kA] = double(i64(random() % 50) - 10);
            if (!chance(20)) row.values[kB] = double(i64(random() % 41) - 20);
            if (!chance(10)) row.values[kC] = double((i64(random() % 7) - 3) << 40);
            row.values[kD] = double(i64(random() % 11) - 5);
            if (!chance(10)) row.values[kU] = double(i64(random() % 5) * 1000000000);
            if (!chance(10)) row.values[kR] = reals[random() % std::size(reals)];
            items->SetBlank(kKeepOldValue);
            id->get_ValueForChange(kKeepOldValue)->put_Long(i32(n));
            for (int c = 0; c < kColumns; ++c) {
                const smart_ptr<I_Value> value = fields[c]->get_ValueForChange(kKeepOldValue);
                if (!row.values[c])
                    value->put_IsNull(true);
                else if (c == kR)
                    value->put_Double(*row.values[c]);
                else
                    value->put_LLong(i64(*row.values[c]));
            }
            const smart_ptr<I_Value> text = s->get_ValueForChange(kKeepOldValue);
            if (chance(10))
                text->put_IsNull(true);
            else
                text->put_String(String(texts[random() % std::size(texts)]));
            items->AddRecord();
            rows.push_back(row);
        }
    }
    ~FirstRowsTest() override { items = nullptr; }

    Rows Select(const std::string& text) { return ReadRows(sql->SqlSelect(String(text.c_str()))); }

    // The ids in the order of the keys, equal rows by id, as the rows were added; of the rows
    // whose `column` holds a value of at least `least`, when one is given.
    Rows ModelOrder(const std::vector<ModelKey>& keys, Column column = kA,
                    std::optional<double> least = std::nullopt) const {
        std::vector<u32> ids;
        for (u32 n = 1; n <= kRows; ++n)
            if (!least || (rows[n - 1].values[column] && *rows[n - 1].values[column] >= *least)) ids.push_back(n);
        std::stable_sort(ids.begin(), ids.end(), [&](u32 x, u32 y) {
            for (const ModelKey& key : keys) {
                const std::optional<double>& p = rows[x - 1].values[key.column];
                const std::optional<double>& q = rows[y - 1].values[key.column];
                if (!p && !q) continue;
                if (!p || !q) {
                    const bool nullsFirst =
                        key.nulls == ENullsPlace::kFirst || (key.nulls == ENullsPlace::kLowest && key.ascending);
                    return !p == nullsFirst;
                }
                if (*p != *q) return key.ascending ? *p < *q : *p > *q;
            }
            return false;
        });
        Rows order;
        for (u32 n : ids) order.push_back(std::to_string(n));
        return order;
    }

    smart_ptr<I_Table> items;
    std::vector<Row> rows;
};

// The windows each order is read through: the first rows, an offset, one row, a window near the
// end, and a window larger than the rows.
struct Window {
    u32 limit;
    u32 offset;
};
constexpr Window kWindows[] = {{10, 0}, {7, 3}, {1, 0}, {25, 40}, {5, 590}, {70, 0}, {1000, 0}};

Rows Slice(const Rows& all, const Window& window) {
    const size_t from = std::min<size_t>(window.offset, all.size());
    const size_t to = std::min<size_t>(from + window.limit, all.size());
    return Rows(all.begin() + long(from), all.begin() + long(to));
}

TEST_F(FirstRowsTest, AWindowOfASortHoldsTheRowsOfTheFullSortAndTheModel) {
    struct Case {
        const char* order;
        std::vector<ModelKey> keys;  // empty where the keys are texts, which the model does not order
    };
    const Case cases[] = {
        {"a", {{kA}}},
        {"a DESC", {{kA, false}}},
        {"a NULLS LAST", {{kA, true, ENullsPlace::kLast}}},
        {"a DESC NULLS FIRST", {{kA, false, ENullsPlace::kFirst}}},
        {"b", {{kB}}},
        {"b DESC NULLS LAST", {{kB, false, ENullsPlace::kLast}}},
        {"c DESC", {{kC, false}}},
        {"d", {{kD}}},
        {"u DESC", {{kU, false}}},
        {"d DESC, a", {{kD, false}, {kA}}},
        {"a, b DESC NULLS FIRST, c", {{kA}, {kB, false, ENullsPlace::kFirst}, {kC}}},
        {"u, d DESC", {{kU}, {kD, false}}},
        {"r", {{kR}}},
        {"r DESC NULLS FIRST, a", {{kR, false, ENullsPlace::kFirst}, {kA}}},
        {"s", {}},
        {"s DESC, a", {}},
        {"a DESC, s", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const std::string query = std::string("SELECT id FROM items ORDER BY ") + c.order;
        const Rows full = Select(query);
        ASSERT_EQ(full.size(), kRows);
        if (!c.keys.empty()) {
            EXPECT_EQ(full, ModelOrder(c.keys));
        }
        for (const Window& window : kWindows) {
            SCOPED_TRACE(window.limit);
            SCOPED_TRACE(window.offset);
            const Rows part =
                Select(query + " LIMIT " + std::to_string(window.limit) + " OFFSET " + std::to_string(window.offset));
            EXPECT_EQ(part, Slice(full, window));
        }
    }
}

TEST_F(FirstRowsTest, AWindowOfASortedSelectionTakesOnlyTheSelectedRows) {
    // The second selection starts with the run of -0 and 0, which are one value.
    const struct {
        const char* query;
        Rows model;
    } selections[] = {
        {"SELECT id FROM items WHERE a >= 21 ORDER BY b DESC, d", ModelOrder({{kB, false}, {kD}}, kA, 21)},
        {"SELECT id FROM items WHERE r >= 0 ORDER BY r", ModelOrder({{kR}}, kR, 0)},
    };
    for (const auto& selection : selections) {
        SCOPED_TRACE(selection.query);
        ASSERT_GT(selection.model.size(), 100u);
        for (const Window& window : kWindows) {
            SCOPED_TRACE(window.offset);
            EXPECT_EQ(Select(std::string(selection.query) + " LIMIT " + std::to_string(window.limit) + " OFFSET " +
                             std::to_string(window.offset)),
                      Slice(selection.model, window));
        }
    }
}

TEST_F(FirstRowsTest, TheFirstRowsOfANumberColumnNeedNoIndexOfIt) {
    EXPECT_EQ(Select("SELECT id FROM items ORDER BY a DESC LIMIT 5"), Slice(ModelOrder({{kA, false}}), {5, 0}));
    EXPECT_FALSE(items->get_Field(String("a"))->get_Indexed());
}

}  // namespace
}  // namespace kor::ksql::test
