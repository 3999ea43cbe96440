// Generated queries run on the engine without indexes, on the engine with an index on every
// column, and on SQLite, over the same rows; the three answers must agree. SQLite serves only as
// a yardstick, through its public API.
//
// Settings of a run: KOR_DIFF_SEED the seed; KOR_DIFF_QUERIES and KOR_DIFF_CHANGES the number
// of queries and of changes; KOR_DIFF_SHOWN the number of mismatches shown in full;
// KOR_DIFF_LIST=1 lists every query with the time the three sides took. KOR_DIFF_TEXT runs that
// one query instead and shows the three answers: KOR_DIFF_LITE is its SQLite spelling, when it
// differs, and KOR_DIFF_BIND the values of its markers, integers or quoted texts.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "database/storage/storage_place.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/values/value_factory.h"
#include "query_generator.h"
#include "sql/database/sql_pools.h"

namespace kor::test::differential {
namespace {

constexpr uint64_t kSeed = 20261229;
#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers a query costs some thirty times as much; a fifth of the queries still
// reaches every form of the grammar.
constexpr int kShare = 5;
#else
constexpr int kShare = 1;
#endif
constexpr int kQueries = 2000 / kShare;
constexpr int kLargeScale = 25;
constexpr int kLargeQueries = 60 / kShare;
constexpr int kChanges = 150 / kShare;

uint64_t Setting(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Numbers compare by value whatever their type: an integer average may come as a double on one
// side. Nine significant digits hide only the rounding of the last bits.
std::string NumberText(double value) {
    char text[40];
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

using Row = std::vector<std::string>;

// An answer: its rows of canonical cell texts, or the failure that came instead.
struct Answer {
    std::vector<Row> rows;
    std::string failure;
};

std::string Show(const Answer& answer) {
    if (!answer.failure.empty()) return "  failed: " + answer.failure + "\n";
    std::string text;
    for (const Row& row : answer.rows) {
        text += "  ";
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "|" : "") + row[i];
        text += "\n";
    }
    return text.empty() ? "  (no rows)\n" : text;
}

std::string CellText(const smart_ptr<I_Value>& value) {
    if (!value || value->get_IsNull()) return "NULL";
    switch (value->get_Type()) {
        case kTypeFloat:
        case kTypeDouble:
            return NumberText(value->get_Double());
        case kTypeULLong:
            return std::to_string(value->get_ULLong());
        case kTypeString:
        case kTypeVarChar:
        case kTypeText: {
            std::vector<UChar> buffer(value->get_StringLength() + 1);
            value->get_String(buffer.data(), static_cast<i32>(buffer.size()));
            return "'" + String(buffer.data()).toUTF8() + "'";
        }
        default:
            if (value->get_Type() >= kTypeBoolean && value->get_Type() <= kTypeLLong)
                return std::to_string(value->get_LLong());
            return "type " + std::to_string(value->get_Type());
    }
}

// One engine database in a folder of its own.
class EngineSide {
public:
    EngineSide(const StoragePlace& place, const char* name) : sql(ksql::CreateSqlDatabase(kStorageDisk)) {
        db = query_interface<I_Database>(sql.get());
        db->put_Location(place.Location(name));
        db->Create();
    }
    ~EngineSide() {
        if (db && db->get_IsOpen()) db->Close();
    }

    void Run(const std::string& text) { sql->SqlExecute(String(text.c_str())); }

    // The number of records a change touched, or the failure that came instead.
    std::string Change(const std::string& text) {
        try {
            return std::to_string(sql->SqlExecute(String(text.c_str())));
        } catch (const xException& failure) {
            return "failed: " + std::string(failure.what());
        }
    }

    Answer Ask(const std::string& text, const std::vector<Marker>& markers = {}) {
        Answer answer;
        try {
            const smart_ptr<ksql::I_Cursor> cursor =
                sql->SqlSelect(String(text.c_str()), ksql::kDefaultFirstCursorOption, ksql::kDefaultCursorLockOption,
                               ksql::kDefaultThirdCursorOption, Bound(markers));
            if (!cursor) {
                answer.failure = "no cursor";
                return answer;
            }
            const u16 columns = cursor->get_FieldCount();
            while (cursor->Next()) {
                Row row;
                for (u16 c = 1; c <= columns; ++c) row.push_back(CellText(cursor->get_Field(c)->get_Value()));
                answer.rows.push_back(std::move(row));
            }
        } catch (const xException& failure) {
            char code[16];
            std::snprintf(code, sizeof code, "%05X", failure.get_ErrorCode());
            answer.failure = std::string(code) + " " + failure.what();
        }
        return answer;
    }

    smart_ptr<ksql::I_SqlDatabase> sql;
    smart_ptr<I_Database> db;

private:
    static smart_ptr<ksql::BoundValues> Bound(const std::vector<Marker>& markers) {
        if (markers.empty()) return nullptr;
        smart_ptr<ksql::BoundValues> values(new ksql::BoundValues);
        for (const Marker& marker : markers) {
            smart_ptr<I_Value> value;
            switch (marker.kind) {
                case Kind::kInt:
                    value = internal::CreateValue(kTypeLong, kValueNullable);
                    if (marker.literal != "NULL") value->put_LLong(std::stoll(marker.literal));
                    break;
                case Kind::kDouble:
                    value = internal::CreateValue(kTypeDouble, kValueNullable);
                    if (marker.literal != "NULL") {
                        // Read with "." whatever the C locale says.
                        double number = 0;
                        std::from_chars(marker.literal.data(), marker.literal.data() + marker.literal.size(), number);
                        value->put_Double(number);
                    }
                    break;
                case Kind::kText: {
                    value = internal::CreateValue(kTypeString, kValueNullable, 20);
                    if (marker.literal == "NULL") break;
                    const String text(marker.literal.substr(1, marker.literal.size() - 2).c_str());
                    value->put_String(text.c_str(), text.c_str() + text.length());
                }
            }
            if (marker.literal == "NULL") value->put_IsNull(true);
            values->AddItem(value);
        }
        return values;
    }
};

class SqliteSide {
public:
    SqliteSide() { sqlite3_open(":memory:", &mDb); }
    ~SqliteSide() { sqlite3_close(mDb); }
    SqliteSide(const SqliteSide&) = delete;
    SqliteSide& operator=(const SqliteSide&) = delete;

    void Run(const std::string& text) {
        char* message = nullptr;
        if (sqlite3_exec(mDb, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string problem = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(problem + " in " + text);
        }
    }

    std::string Change(const std::string& text) {
        char* message = nullptr;
        if (sqlite3_exec(mDb, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
            return std::to_string(sqlite3_changes(mDb));
        const std::string problem = "failed: " + std::string(message ? message : "?");
        sqlite3_free(message);
        return problem;
    }

    Answer Ask(const std::string& text) {
        Answer answer;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(mDb, text.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            answer.failure = sqlite3_errmsg(mDb);
            return answer;
        }
        const int columns = sqlite3_column_count(statement);
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_NULL:
                        row.push_back("NULL");
                        break;
                    case SQLITE_INTEGER:
                        row.push_back(std::to_string(sqlite3_column_int64(statement, c)));
                        break;
                    case SQLITE_FLOAT:
                        row.push_back(NumberText(sqlite3_column_double(statement, c)));
                        break;
                    default:
                        row.push_back(
                            "'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c))) + "'");
                }
            }
            answer.rows.push_back(std::move(row));
        }
        if (step != SQLITE_DONE) answer.failure = sqlite3_errmsg(mDb);
        sqlite3_finalize(statement);
        return answer;
    }

private:
    sqlite3* mDb = nullptr;
};

bool Agree(Answer got, Answer expected, bool ordered) {
    if (!got.failure.empty() || !expected.failure.empty()) return false;
    if (!ordered) {
        std::sort(got.rows.begin(), got.rows.end());
        std::sort(expected.rows.begin(), expected.rows.end());
    }
    return got.rows == expected.rows;
}

// The three sides over the same rows; `scale` multiplies the rows and the spread of their
// integers.
class DifferentialQueries : public testing::Test {
protected:
    void Fill(int scale) {
        for (const Dual& statement : SchemaStatements()) {
            plain.Run(statement.ours);
            indexed.Run(statement.ours);
            lite.Run(statement.lite);
        }
        for (const std::string& statement : IndexStatements()) indexed.Run(statement);
        for (const std::string& statement : DataStatements(seed, scale)) {
            plain.Run(statement);
            indexed.Run(statement);
            lite.Run(statement);
        }
    }

    void RunQueries(QueryGenerator& generator, int count) {
        if (const char* text = std::getenv("KOR_DIFF_TEXT")) {
            const char* liteText = std::getenv("KOR_DIFF_LITE");
            const auto timed = [](const char* side, auto ask) {
                const auto start = std::chrono::steady_clock::now();
                const Answer answer = ask();
                const auto spent = std::chrono::steady_clock::now() - start;
                std::printf(
                    "%s (%lld ms):\n%s", side,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()),
                    Show(answer).c_str());
            };
            timed("SQLite", [&] { return lite.Ask(liteText ? liteText : text); });
            std::vector<Marker> markers;
            if (const char* bound = std::getenv("KOR_DIFF_BIND"))
                for (std::istringstream list(bound); list;) {
                    std::string value;
                    if (list >> value) markers.push_back({value[0] == '\'' ? Kind::kText : Kind::kInt, value});
                }
            timed("without indexes", [&] { return plain.Ask(text, markers); });
            timed("with indexes", [&] { return indexed.Ask(text, markers); });
            return;
        }
        count = static_cast<int>(Setting("KOR_DIFF_QUERIES", static_cast<uint64_t>(count)));
        const uint64_t shown = Setting("KOR_DIFF_SHOWN", 25);
        const bool listed = Setting("KOR_DIFF_LIST", 0) != 0;
        uint64_t mismatches = 0;
        for (int i = 0; i < count; ++i) {
            const GeneratedQuery query = generator.Next();
            const auto start = std::chrono::steady_clock::now();
            const Answer expected = lite.Ask(query.text.lite);
            ASSERT_TRUE(expected.failure.empty())
                << "SQLite refuses query " << i << " of seed " << seed << ": " << expected.failure << "\n"
                << query.text.lite;
            const Answer withoutIndexes = plain.Ask(query.text.ours, query.markers);
            const Answer withIndexes = indexed.Ask(query.text.ours, query.markers);
            if (listed)
                std::printf("%d (%lld ms): %s\n", i,
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now() - start)
                                                       .count()),
                            query.text.ours.c_str());
            const bool plainAgrees = Agree(withoutIndexes, expected, query.ordered);
            const bool indexedAgrees = Agree(withIndexes, expected, query.ordered);
            if (plainAgrees && indexedAgrees) continue;
            if (++mismatches > shown) continue;
            std::string report = "seed " + std::to_string(seed) + ", query " + std::to_string(i) +
                                 (query.ordered ? " (ordered)" : "") + ":\n  " + query.text.ours +
                                 "\nSQLite:  " + query.text.lite + "\nSQLite answers:\n" + Show(expected);
            if (!plainAgrees) report += "without indexes:\n" + Show(withoutIndexes);
            if (!indexedAgrees) report += "with indexes:\n" + Show(withIndexes);
            ADD_FAILURE() << report;
        }
        EXPECT_EQ(mismatches, 0u) << "of " << count << " queries, seed " << seed;
    }

    const uint64_t seed = Setting("KOR_DIFF_SEED", kSeed);
    StoragePlace place;
    EngineSide plain{place, "plain"};
    EngineSide indexed{place, "indexed"};
    SqliteSide lite;
};

TEST_F(DifferentialQueries, AgreeWithSqliteWithAndWithoutIndexes) {
    Fill(1);
    QueryGenerator generator(seed);
    RunQueries(generator, kQueries);
}

// UPDATE, DELETE and INSERT from a query, generated as the queries are: after each, the
// engines have touched as many records and hold the same rows. The tables pass 36 records,
// above which an update reads only the fields it needs.
TEST_F(DifferentialQueries, ChangeTheSameRows) {
    Fill(2);
    QueryGenerator generator(seed + 2);
    const int count = static_cast<int>(Setting("KOR_DIFF_CHANGES", kChanges));
    for (int i = 0; i < count; ++i) {
        std::string table;
        const Dual change = generator.NextChange(table);
        const std::string expected = lite.Change(change.lite);
        ASSERT_EQ(expected.rfind("failed", 0), std::string::npos)
            << "SQLite refuses change " << i << " of seed " << seed << ": " << expected << "\n"
            << change.lite;
        if (Setting("KOR_DIFF_LIST", 0) != 0) std::printf("%d (%s): %s\n", i, expected.c_str(), change.ours.c_str());
        const std::string withoutIndexes = plain.Change(change.ours);
        const std::string withIndexes = indexed.Change(change.ours);
        const std::string everything = "SELECT * FROM " + table;
        const Answer rows = lite.Ask(everything);
        const Answer plainRows = plain.Ask(everything);
        const Answer indexedRows = indexed.Ask(everything);
        if (withoutIndexes == expected && withIndexes == expected && Agree(plainRows, rows, false) &&
            Agree(indexedRows, rows, false))
            continue;
        ADD_FAILURE() << "seed " << seed << ", change " << i << ":\n  " << change.ours << "\nSQLite:  " << change.lite
                      << "\nrecords changed: SQLite " << expected << ", without indexes " << withoutIndexes
                      << ", with indexes " << withIndexes << "\nSQLite holds:\n"
                      << Show(rows) << "without indexes:\n"
                      << Show(plainRows) << "with indexes:\n"
                      << Show(indexedRows);
        return;
    }
}

// Tables of a few thousand records: results past the size that derived and set-operation tables
// keep in memory, and indexes of many pages. Joins take integer keys only, whose spread grows
// with the rows, so that no join multiplies the rows beyond a few thousand.
TEST_F(DifferentialQueries, AgreeOverLargerTables) {
    Fill(kLargeScale);
    QueryGenerator generator(seed + 1, true);
    RunQueries(generator, kLargeQueries);
}

// The text with the values of its markers written in.
std::string WrittenOut(std::string text, const std::vector<Marker>& markers) {
    // From the last marker down, so that ":1" never cuts into ":12".
    for (size_t n = markers.size(); n >= 1; --n) {
        const std::string marker = ":" + std::to_string(n);
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
            const size_t end = at + marker.size();
            if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
                at = end;
                continue;
            }
            text.replace(at, marker.size(), markers[n - 1].literal);
            at += markers[n - 1].literal.size();
        }
    }
    return text;
}

// The text with other values for about half of its literals: mostly of the same kind, and for
// texts of the same length, so that texts of one shape come often; now and then of another kind,
// a whole number beyond 32 bits, or a text of another length.
std::string OtherLiterals(const std::string& text, std::mt19937_64& random) {
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    static const char* const kTexts[][3] = {
        {"''", "''", "''"}, {"'a'", "'b'", "'c'"}, {"'ab'", "'ba'", "'ca'"}, {"'abc'", "'bab'", "'cab'"}};
    static const char* const kOthers[] = {"2147483647", "2147483648", "1.5", "'x'", "'abcd'", "0", "-1"};
    std::string varied;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = i;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            varied += text.substr(i, end - i);
            i = end;
            continue;
        }
        const bool isText = c == '\'';
        if (!isText && !std::isdigit(static_cast<unsigned char>(c))) {
            varied += c;
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (isText) {
            while (end < text.size() && text[end] != '\'') ++end;
            ++end;
        } else {
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
                ++end;
        }
        const std::string literal = text.substr(i, end - i);
        const int roll = pick(100);
        if (roll < 40) {
            varied += literal;
        } else if (roll < 45) {
            varied += kOthers[pick(7)];
        } else if (isText) {
            const size_t length = std::min<size_t>(literal.size() - 2, 3);
            varied += kTexts[roll < 85 ? length : size_t(pick(4))][pick(3)];
        } else if (literal.find('.') != std::string::npos) {
            varied += std::to_string(pick(8)) + (pick(2) ? ".5" : ".25");
        } else {
            varied += std::to_string(pick(8));
        }
        i = end;
    }
    return varied;
}

// Generated queries with their markers written out, each run again with other values for its
// literals: through the plans of the texts' shapes and on each text's own parse. The two answer
// alike, failures included, with and without indexes; rows that no ORDER BY orders may come in
// another order.
TEST_F(DifferentialQueries, ShapesAnswerAsTheirOwnParses) {
    Fill(1);
    QueryGenerator generator(seed + 3);
    std::mt19937_64 random(seed + 4);
    const int count = static_cast<int>(Setting("KOR_DIFF_QUERIES", kQueries / 2));
    constexpr int kVariants = 5;
    u32 served = 0;
    u32 mismatches = 0;
    for (EngineSide* side : {&plain, &indexed}) {
        ksql::SqlPlanPool& pool = *query_interface<ksql::I_SqlDatabaseEx>(side->sql.get())->get_SqlPlanPool();
        const u32 servedBefore = pool.get_ShapeReuseCount();
        for (int i = 0; i < count; ++i) {
            const GeneratedQuery query = generator.Next();
            const std::string written = WrittenOut(query.text.ours, query.markers);
            for (int variant = 0; variant <= kVariants; ++variant) {
                const std::string text = variant == 0 ? written : OtherLiterals(written, random);
                const Answer shaped = side->Ask(text);
                pool.put_TakesShapes(false);
                const Answer own = side->Ask(text);
                pool.put_TakesShapes(true);
                const bool alike = shaped.failure.empty() ? own.failure.empty() && Agree(shaped, own, query.ordered)
                                                          : shaped.failure == own.failure;
                if (alike) continue;
                if (++mismatches > 10) continue;
                ADD_FAILURE() << "seed " << seed << ", query " << i << ":\n  " << text << "\nits own parse:\n"
                              << Show(own) << "the plan of its shape:\n"
                              << Show(shaped);
            }
        }
        served += pool.get_ShapeReuseCount() - servedBefore;
    }
    EXPECT_EQ(mismatches, 0u);
    // Most generated texts are of shapes the plans do not take (joins, views, set operations,
    // subqueries); the kept plans still serve some hundreds of the others.
    EXPECT_GT(served, u32(count / 10));
}

// Random writes to a parent and to children of each referential action, mostly one row a
// statement, on the engine and on SQLite with its foreign keys on: each statement goes through on both or
// on neither, touches as many rows, and leaves the same rows in every table.
TEST(DifferentialForeignKeys, ActOnTheSameRows) {
    struct Child {
        const char* name;
        const char* rules;
    };
    static constexpr Child kChildren[] = {{"c_cascade", "ON DELETE CASCADE ON UPDATE CASCADE"},
                                          {"c_set_null", "ON DELETE SET NULL ON UPDATE SET NULL"},
                                          {"c_restrict", "ON DELETE RESTRICT ON UPDATE RESTRICT"},
                                          {"c_mixed", "ON DELETE CASCADE ON UPDATE SET NULL"},
                                          {"c_default", "ON DELETE SET DEFAULT ON UPDATE SET DEFAULT DEFAULT 3"}};
    StoragePlace place;
    EngineSide engine(place, "keys");
    SqliteSide lite;
    lite.Run("PRAGMA foreign_keys = ON");
    engine.Run("CREATE TABLE p (id LONG PRIMARY KEY, v LONG)");
    lite.Run("CREATE TABLE p (id INT NOT NULL PRIMARY KEY, v INT)");
    // A self-reference on the parent as well: a chain of records whose deletion cascades.
    engine.Run("CREATE TABLE chain (id LONG PRIMARY KEY, up LONG REFERENCES chain (id) ON DELETE CASCADE)");
    lite.Run("CREATE TABLE chain (id INT NOT NULL PRIMARY KEY, up INT REFERENCES chain (id) ON DELETE CASCADE)");
    for (const Child& child : kChildren) {
        engine.Run(std::string("CREATE TABLE ") + child.name + " (n LONG, pid LONG REFERENCES p (id) " + child.rules +
                   ")");
        lite.Run(std::string("CREATE TABLE ") + child.name + " (n INT, pid INT REFERENCES p (id) " + child.rules + ")");
    }

    std::mt19937_64 random(Setting("KOR_DIFF_SEED", kSeed));
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const auto key = [&] { return std::to_string(1 + pick(8)); };
    const auto keyOrNull = [&] { return pick(6) == 0 ? std::string("NULL") : key(); };
    const int count = static_cast<int>(Setting("KOR_DIFF_CHANGES", 400));
    for (int i = 0, n = 0; i < count; ++i) {
        const std::string child = kChildren[pick(5)].name;
        std::string change;
        bool shift = false;
        std::string shiftBy, shiftedV;
        switch (pick(11)) {
            case 0:
            case 1:
                change = "INSERT INTO p VALUES (" + key() + ", " + std::to_string(pick(4)) + ")";
                break;
            case 2:
            case 3:
                change = "INSERT INTO " + child + " VALUES (" + std::to_string(++n) + ", " + keyOrNull() + ")";
                break;
            case 4:
                change = "DELETE FROM p WHERE id = " + key();
                break;
            case 5:
                change = "UPDATE p SET id = " + key() + " WHERE id = " + key();
                break;
            case 6:
                change =
                    "UPDATE " + child + " SET pid = " + keyOrNull() + " WHERE n = " + std::to_string(1 + pick(n + 1));
                break;
            case 7:
                change = "INSERT INTO chain VALUES (" + std::to_string(1 + pick(12)) + ", " +
                         (pick(4) == 0 ? std::string("NULL") : std::to_string(1 + pick(12))) + ")";
                break;
            case 9:
                change = "DELETE FROM p WHERE v = " + std::to_string(pick(4));
                break;
            case 10:
                shiftBy = std::to_string(1 + pick(9));
                shiftedV = std::to_string(pick(4));
                change = "UPDATE p SET id = id + " + shiftBy + " WHERE v = " + shiftedV;
                shift = true;
                break;
            default:
                change = pick(2) == 0 ? "DELETE FROM chain WHERE id = " + std::to_string(1 + pick(12))
                                      : "DELETE FROM " + child + " WHERE n = " + std::to_string(1 + pick(n + 1));
        }
        // Both sides check a key at each row as the statement reaches it, each in its own order
        // of the rows, so a shift of several keys may meet a key not yet shifted, or a default
        // key about to go, on one side only.
        // Where one side alone refuses it so, SQLite is brought to the engine's outcome: the
        // shift made in two steps through keys that meet none, or its change taken back.
        if (shift) lite.Run("SAVEPOINT shift");
        std::string expected = lite.Change(change);
        const std::string got = engine.Change(change);
        if (shift) {
            const bool liteMet = expected.rfind("failed: UNIQUE", 0) == 0;
            const bool engineMet = got.find("key is violated") != std::string::npos;
            if (liteMet && got.rfind("failed", 0) != 0) {
                expected = lite.Change("UPDATE p SET id = id + 1000000 WHERE v = " + shiftedV);
                if (expected.rfind("failed", 0) != 0)
                    expected = lite.Change("UPDATE p SET id = id - 1000000 + " + shiftBy + " WHERE id > 1000000");
            } else if (engineMet && expected.rfind("failed", 0) != 0) {
                expected = got;
            }
            if (expected.rfind("failed", 0) == 0) lite.Run("ROLLBACK TO shift");
            lite.Run("RELEASE shift");
        }
        const bool bothFailed = expected.rfind("failed", 0) == 0 && got.rfind("failed", 0) == 0;
        ASSERT_TRUE(bothFailed || got == expected)
            << "change " << i << ": " << change << "\nSQLite: " << expected << "\nengine: " << got;
        for (const char* table : {"p", "chain", "c_cascade", "c_set_null", "c_restrict", "c_mixed", "c_default"}) {
            const std::string everything = std::string("SELECT * FROM ") + table;
            const Answer rows = lite.Ask(everything);
            const Answer ours = engine.Ask(everything);
            ASSERT_TRUE(Agree(ours, rows, false)) << "after change " << i << ": " << change << "\nSQLite holds:\n"
                                                  << Show(rows) << "the engine holds:\n"
                                                  << Show(ours);
        }
    }
}

}  // namespace
}  // namespace kor::test::differential
