// A database of many tables of every kind of field, closed and opened again: each table comes
// back with the fields, settings and rows it was made with, and opening writes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/storage/storage_place.h"
#include "kor/encryptor.h"
#include "kor/fld_approximate.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"

namespace kor {
namespace {

using test::StoragePlace;

struct Column {
    const char* name;
    VALUE_TYPE type;
    u16 flags;
    const char* value;     // written to the table's one row; null leaves it NULL
    const char* fallback;  // the default; null for none
    u32 maxLength = 0;     // texts of a fixed room
    u16 precision = 0;     // reals: 0 keeps the field's own
    u16 scale = 0;
};

const std::vector<Column>& Columns() {
    static const std::vector<Column> columns = {
        {"flag", kTypeBoolean, kFieldNullable, "1", nullptr},
        {"tiny", kTypeByte, kFieldIndexed, "200", "3"},
        {"small", kTypeShort, kFieldNullable, "-300", nullptr},
        {"usmall", kTypeUShort, 0, "60000", nullptr},
        {"medium", kTypeMedium, kFieldNullable, "-70000", nullptr},
        {"umedium", kTypeUMedium, 0, "70000", nullptr},
        {"whole", kTypeLong, kFieldNullable | kFieldUnique, "-123456", "7"},
        {"uwhole", kTypeULong, 0, "4000000000", nullptr},
        {"big", kTypeLLong, 0, "-9000000000", nullptr},
        {"ubig", kTypeULLong, kFieldNullable, "18000000000000000000", nullptr},
        {"ratio", kTypeFloat, kFieldNullable, "1.5", nullptr, 0, 6, 2},
        {"amount", kTypeDouble, 0, "2.25", "0.5", 0, 12, 4},
        {"plain", kTypeDouble, kFieldNullable, nullptr, nullptr},
        {"day", kTypeDate, kFieldNullable, "2024-02-29", nullptr},
        {"moment", kTypeTime, 0, "13:45:10", nullptr},
        {"stamp", kTypeDateTime, kFieldNullable, "2023-12-31 23:59:58", nullptr},
        {"code", kTypeString, kFieldIndexed, "ab", "zz", 12},
        {"label", kTypeVarChar, kFieldNullable, "label", nullptr, 40},
        {"note", kTypeText, kFieldNullable, "a longer note", ""},
        {"bytes", kTypeVarBinary, kFieldNullable, nullptr, nullptr, 16},
        {"blob", kTypeBLOB, kFieldNullable, nullptr, nullptr},
    };
    return columns;
}

// Each index keeps pages of the cache, which the tests keep small.
constexpr u32 kTables = 30;
// The columns that the query of each table reads, which every table has.
constexpr size_t kQueriedNumber = 1;
constexpr size_t kQueriedText = 16;

// What a field shows of itself, as one line.
std::string Describe(I_Field& field) {
    std::string line = field.get_Name().toUTF8();
    line += " type " + std::to_string(field.get_Type()) + " id " + std::to_string(field.get_ID());
    line += field.get_Nullable() ? " nullable" : "";
    line += field.get_Indexed() ? " indexed" : "";
    line += field.get_Unique() ? " unique" : "";
    line += " length " + std::to_string(field.get_MaxLength());
    if (const smart_ptr<I_FldApproximate> real = query_interface<I_FldApproximate>(&field))
        line += " precision " + std::to_string(real->get_Precision()) + " scale " + std::to_string(real->get_Scale());
    const smart_ptr<I_Value> fallback = field.get_DefaultValue();
    line += fallback && !fallback->get_IsNull() ? " default '" + fallback->get_String().toUTF8() + "'" : " no default";
    return line;
}

// Every table, field by field, and the values of each table's rows.
std::map<std::string, std::vector<std::string>> Snapshot(I_Database& database) {
    std::map<std::string, std::vector<std::string>> all;
    for (u32 t = 1; t <= database.get_TableCount(); ++t) {
        const smart_ptr<I_Table> table = database.get_TableAt(t);
        std::vector<std::string>& lines = all[table->get_Name().toUTF8()];
        lines.push_back("records " + std::to_string(table->get_RecordCount()));
        for (RecID rec = 1; rec <= table->get_PhysicalRecordCount(); ++rec) {
            if (!table->IsRecordExists(rec)) continue;
            table->put_RecID(rec);
            std::string row;
            for (u16 f = 1; f <= table->get_FieldCount(); ++f) {
                const smart_ptr<I_Value> value = table->get_Field(f)->get_Value();
                row += value->get_IsNull() ? "NULL|" : value->get_String().toUTF8() + "|";
            }
            lines.push_back(row);
        }
        // After the rows: a text field tells the length of the value it holds.
        for (u16 f = 1; f <= table->get_FieldCount(); ++f) lines.push_back(Describe(*table->get_Field(f)));
    }
    return all;
}

std::map<std::string, std::string> FileBytes(const StoragePlace& place) {
    std::map<std::string, std::string> bytes;
    for (const std::string& name : place.Files()) {
        std::ifstream in(place / name, std::ios::binary);
        bytes[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

// A fresh connection to the test's database, not yet open.
smart_ptr<ksql::I_SqlDatabase> Connect(const StoragePlace& place) {
    smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageDisk);
    query_interface<I_Database>(sql.get())->put_Location(place.Location("kinds"));
    return sql;
}

// Makes the tables t1..tN of the columns above and returns the database, still open.
smart_ptr<ksql::I_SqlDatabase> MakeKinds(const StoragePlace& place) {
    const smart_ptr<ksql::I_SqlDatabase> sql = Connect(place);
    I_Database& database = *query_interface<I_Database>(sql.get());
    database.Create();
    for (u32 t = 1; t <= kTables; ++t) {
        String name("t");
        name.addULLong(t);
        const smart_ptr<I_Table> table =
            database.CreateTable(name, kTablePersistent, kStorageDefault, kTableStorageSeparate);
        // The tables differ in which of the columns they have, so that field ids and
        // positions differ from table to table.
        for (size_t c = 0; c < Columns().size(); ++c) {
            const Column& column = Columns()[c];
            if (c == t % Columns().size() && c != kQueriedNumber && c != kQueriedText) continue;
            smart_ptr<I_PropertyContainer> properties;
            if (column.maxLength != 0) {
                properties = new PropertyContainer;
                properties->Add(new Prop_MaxLen(column.maxLength));
            }
            const smart_ptr<I_Field> field =
                table->AddField(String(column.name), column.type, column.flags, properties);
            if (column.precision != 0) {
                const smart_ptr<I_FldApproximate> real = query_interface<I_FldApproximate>(field.get());
                if (!real) {
                    ADD_FAILURE() << column.name << " is not a real field";
                    continue;
                }
                real->put_Precision(column.precision);
                real->put_Scale(column.scale);
            }
            if (column.fallback != nullptr) {
                const smart_ptr<I_Value> value = field->get_Value()->Clone(false);
                value->put_String(String(column.fallback));
                field->put_DefaultValue(value);
            }
        }
        // Every table but the last has one row, the same apart from the table's number.
        if (t == kTables) continue;
        const smart_ptr<I_TableEx> writable = query_interface<I_TableEx>(table.get());
        writable->SetBlank(kKeepOldValue);
        for (const Column& column : Columns()) {
            const smart_ptr<I_FieldEx> field = writable->get_FieldEx(String(column.name));
            if (!field || column.value == nullptr) continue;
            std::string text = column.value;
            if (column.type == kTypeString || column.type == kTypeVarChar) text += std::to_string(t);
            field->get_ValueForChange(kKeepOldValue)->put_String(String(text.c_str()));
        }
        table->AddRecord();
    }
    return sql;
}

TEST(DatabaseReopen, EveryTableComesBackAsItWasMadeAndOpeningWritesNothing) {
    const StoragePlace place;
    std::map<std::string, std::vector<std::string>> made;
    {
        const smart_ptr<ksql::I_SqlDatabase> sql = MakeKinds(place);
        I_Database& database = *query_interface<I_Database>(sql.get());
        made = Snapshot(database);
        database.Close();
    }
    ASSERT_EQ(made.size(), kTables);
    // What was made is what the columns say, not merely what the engine shows of it.
    const std::vector<std::string>& first = made["t1"];
    const auto amount = std::find_if(first.begin(), first.end(),
                                     [](const std::string& line) { return line.rfind("amount type 13 ", 0) == 0; });
    ASSERT_NE(amount, first.end());
    EXPECT_NE(amount->find(" length 8 precision 12 scale 4 default '0.5'"), std::string::npos) << *amount;
    EXPECT_NE(std::find(first.begin(), first.end(), "records 1"), first.end());
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const std::string& line) {
        return line.find("|ab1|label1|a longer note|") != std::string::npos;
    }));

    const std::map<std::string, std::string> before = FileBytes(place);
    const smart_ptr<ksql::I_SqlDatabase> sql = Connect(place);
    I_Database& database = *query_interface<I_Database>(sql.get());
    database.Open();
    const auto opened = Snapshot(database);
    EXPECT_EQ(opened.size(), made.size());
    for (const auto& [table, lines] : made) {
        const auto found = opened.find(table);
        ASSERT_NE(found, opened.end()) << table;
        EXPECT_EQ(found->second.size(), lines.size()) << table;
        for (size_t i = 0; i < std::min(lines.size(), found->second.size()); ++i)
            EXPECT_EQ(found->second[i], lines[i]) << table;
    }
    // A query per table reaches its row through SQL as well, by an indexed field and by a text.
    for (u32 t = 1; t < kTables; ++t) {
        const std::string table = "t" + std::to_string(t);
        const smart_ptr<ksql::I_Cursor> byNumber =
            sql->SqlSelect(String(("SELECT * FROM " + table + " WHERE tiny = 200").c_str()));
        EXPECT_EQ(byNumber->get_RecordCount(), 1u) << table;
        const smart_ptr<ksql::I_Cursor> byText =
            sql->SqlSelect(String(("SELECT * FROM " + table + " WHERE code = 'ab" + std::to_string(t) + "'").c_str()));
        EXPECT_EQ(byText->get_RecordCount(), 1u) << table;
    }
    database.Close();
    EXPECT_EQ(FileBytes(place), before);
}

// A parent p with one key and a child c whose one row points to it.
void AddKeyedPair(ksql::I_SqlDatabase& sql) {
    sql.SqlExecute(String("CREATE TABLE p (id INT PRIMARY KEY)"));
    sql.SqlExecute(String("CREATE TABLE c (y INT REFERENCES p (id))"));
    sql.SqlExecute(String("INSERT INTO p VALUES (1)"));
    sql.SqlExecute(String("INSERT INTO c VALUES (1)"));
}

// The first row of a query, its values joined by '|'.
std::string FirstRow(ksql::I_SqlDatabase& sql, const std::string& text) {
    const smart_ptr<ksql::I_Cursor> cursor = sql.SqlSelect(String(text.c_str()));
    if (!cursor || !cursor->First()) return "no row";
    std::string row;
    for (u16 f = 1; f <= cursor->get_FieldCount(); ++f) {
        const smart_ptr<I_Value> value = cursor->get_Field(f)->get_Value();
        row += (f > 1 ? "|" : "") + (value->get_IsNull() ? std::string("NULL") : value->get_String().toUTF8());
    }
    return row;
}

// Each table is reached first by another road after the open; every road answers as the tables
// were made, and what the roads changed is what a second open finds.
TEST(DatabaseReopen, EachTableAnswersWhicheverRoadReachesItFirst) {
    const StoragePlace place;
    std::map<std::string, std::vector<std::string>> made;
    std::map<std::string, u16> fieldCounts;
    {
        const smart_ptr<ksql::I_SqlDatabase> sql = MakeKinds(place);
        I_Database& database = *query_interface<I_Database>(sql.get());
        AddKeyedPair(*sql);
        sql->SqlExecute(
            String("CREATE TRIGGER keep_small BEFORE UPDATE ON t9 FOR EACH ROW BEGIN SET NEW.small = 77; END"));
        made = Snapshot(database);
        for (u32 t = 1; t <= database.get_TableCount(); ++t) {
            const smart_ptr<I_Table> table = database.get_TableAt(t);
            fieldCounts[table->get_Name().toUTF8()] = table->get_FieldCount();
        }
        database.Close();
    }
    const std::map<std::string, std::string> before = FileBytes(place);
    {
        const smart_ptr<ksql::I_SqlDatabase> sql = Connect(place);
        I_Database& database = *query_interface<I_Database>(sql.get());
        database.Open();
        // t2 and t3 lack the column of their number; t1 has every column.
        EXPECT_EQ(FirstRow(*sql, "SELECT code, small, label FROM t1 WHERE tiny = 200"), "ab1|-300|label1");

        const smart_ptr<I_Table> t2 = database.get_Table(String("t2"));
        ASSERT_TRUE(t2);
        EXPECT_EQ(t2->get_FieldCount(), fieldCounts["t2"]);
        EXPECT_FALSE(t2->get_Field(String("small")));

        const smart_ptr<I_Table> t3 = database.get_Table(String("t3"));
        ASSERT_TRUE(t3);
        const smart_ptr<I_Field> label = t3->get_Field(String("label"));
        ASSERT_TRUE(label);
        const std::vector<std::string>& t3Made = made["t3"];
        EXPECT_NE(std::find(t3Made.begin(), t3Made.end(), Describe(*label)), t3Made.end()) << Describe(*label);
        t3->put_RecID(1);
        EXPECT_EQ(label->get_Value()->get_String().toUTF8(), "label3");

        EXPECT_EQ(sql->SqlExecute(String("UPDATE t4 SET small = 5")), 1u);
        EXPECT_EQ(sql->SqlExecute(String("DELETE FROM t5")), 1u);
        sql->SqlExecute(String("ALTER TABLE t7 ADD extra INT DEFAULT 9"));
        EXPECT_EQ(FirstRow(*sql, "SELECT extra, code FROM t7"), "9|ab7");
        sql->SqlExecute(String("DROP TABLE t8"));
        EXPECT_FALSE(database.get_Table(String("t8")));
        EXPECT_EQ(sql->SqlExecute(String("UPDATE t9 SET tiny = 201")), 1u);
        EXPECT_EQ(FirstRow(*sql, "SELECT small, tiny FROM t9"), "77|201");
        EXPECT_EQ(FirstRow(*sql, "SELECT COUNT(*) FROM t10 WHERE whole = -123456"), "1");
        // The child is reached before its parent: the key still holds.
        EXPECT_THROW(sql->SqlExecute(String("INSERT INTO c VALUES (2)")), xException);
        EXPECT_EQ(FirstRow(*sql, "SELECT COUNT(*) FROM c"), "1");
        database.Flush();
        database.Close();
    }
    EXPECT_NE(FileBytes(place), before);

    const smart_ptr<ksql::I_SqlDatabase> sql = Connect(place);
    I_Database& database = *query_interface<I_Database>(sql.get());
    database.Open();
    auto opened = Snapshot(database);
    EXPECT_EQ(opened.count("t8"), 0u);
    EXPECT_EQ(opened.size(), made.size() - 1);
    EXPECT_EQ(FirstRow(*sql, "SELECT small FROM t4"), "5");
    EXPECT_EQ(FirstRow(*sql, "SELECT COUNT(*) FROM t5"), "0");
    EXPECT_EQ(FirstRow(*sql, "SELECT extra FROM t7"), "9");
    EXPECT_EQ(FirstRow(*sql, "SELECT small FROM t9"), "77");
    // The tables no road reached are as they were made.
    for (u32 t = 11; t <= kTables; ++t) {
        const std::string table = "t" + std::to_string(t);
        EXPECT_EQ(opened[table], made[table]) << table;
    }
    for (const char* table : {"t1", "t2", "t3", "t10", "p", "c"}) EXPECT_EQ(opened[table], made[table]) << table;
    database.Close();
}

void PutBack(const StoragePlace& place, const std::map<std::string, std::string>& bytes) {
    for (const std::string& name : place.Files())
        if (!bytes.count(name)) std::remove((place / name).c_str());
    for (const auto& [name, content] : bytes) std::ofstream(place / name, std::ios::binary) << content;
}

// Each case opens the same database of many tables and reaches its tables first by one road;
// that road, and every table after it, finds what was made. A road that only reads leaves the
// files as they were, and what a road changed is what the next open finds.
TEST(DatabaseReopen, EveryRoadThatReachesTheTablesFirstFindsThemAsMade) {
    const StoragePlace place;
    const StoragePlace elsewhere;
    std::map<std::string, std::vector<std::string>> made;
    i32 idOfT5 = 0;
    u16 fieldsOfT5 = 0;
    {
        const smart_ptr<ksql::I_SqlDatabase> sql = MakeKinds(place);
        I_Database& database = *query_interface<I_Database>(sql.get());
        AddKeyedPair(*sql);
        made = Snapshot(database);
        const smart_ptr<I_Table> t5 = database.get_Table(String("t5"));
        idOfT5 = t5->get_ID();
        fieldsOfT5 = t5->get_FieldCount();
        database.Close();
    }
    const std::map<std::string, std::string> before = FileBytes(place);
    const smart_ptr<EncryptionKey> key(new EncryptionKey("roads", 5));

    using Reach = std::function<void(ksql::I_SqlDatabase&, I_Database&)>;
    struct Road {
        const char* name;
        bool writes;
        Reach reach;
        const char* gone = nullptr;     // a table the road takes away
        const char* changed = nullptr;  // a table the road changes, checked by the road
        bool encrypts = false;
    };
    const Road roads[] = {
        {"position", false,
         [&](auto&, I_Database& db) {
             const smart_ptr<I_Table> table = db.get_TableAt(5);
             EXPECT_EQ(table->get_Name().toUTF8(), "t5");
             EXPECT_EQ(table->get_FieldCount(), fieldsOfT5);
         }},
        {"name", false,
         [&](auto&, I_Database& db) { EXPECT_EQ(db.get_Table(String("t5"))->get_FieldCount(), fieldsOfT5); }},
        {"id", false,
         [&](auto&, I_Database& db) { EXPECT_EQ(db.get_TableByID(idOfT5)->get_FieldCount(), fieldsOfT5); }},
        {"list", false,
         [&](auto&, I_Database& db) {
             const auto& tables = query_interface<I_DatabaseEx>(&db)->get_Tables();
             for (const smart_ptr<I_Table>& table : tables)
                 if (table->get_Name() == String("t5")) {
                     EXPECT_EQ(table->get_FieldCount(), fieldsOfT5);
                 }
         }},
        {"query", false,
         [](ksql::I_SqlDatabase& sql, auto&) {
             EXPECT_EQ(FirstRow(sql, "SELECT code, small, label FROM t5 WHERE tiny = 200"), "ab5|-300|label5");
         }},
        {"columns", false,
         [&](ksql::I_SqlDatabase& sql, auto&) {
             const smart_ptr<ksql::I_Cursor> cursor = sql.SqlSelect(String("SHOW COLUMNS FROM t5"));
             ASSERT_TRUE(cursor);
             EXPECT_EQ(cursor->get_RecordCount(), fieldsOfT5);
         }},
        {"foreign key", true,
         [](ksql::I_SqlDatabase& sql, auto&) {
             EXPECT_THROW(sql.SqlExecute(String("INSERT INTO c VALUES (2)")), xException);
         }},
        {"diagnose", false, [](auto&, I_Database& db) { EXPECT_TRUE(db.Diagnose(nullptr, 0)); }},
        {"size", false, [&](auto&, I_Database& db) { EXPECT_GT(db.get_Size(), 0u); }},
        {"dump", false,
         [&](auto&, I_Database& db) {
             db.Dump(elsewhere.Location("all.xml"), kDumpXml, kDumpStructureAndRecords, false, kLineEndLf, "UTF-8");
             std::ifstream in(elsewhere / "all.xml", std::ios::binary);
             const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
             EXPECT_NE(text.find("label29"), std::string::npos);
         }},
        {"encryption", true, [&](auto&, I_Database& db) { query_interface<I_Encryptable>(&db)->Encrypt(key.get()); },
         nullptr, nullptr, true},
        {"drop", true, [](ksql::I_SqlDatabase& sql, auto&) { sql.SqlExecute(String("DROP TABLE t5")); }, "t5"},
        {"alter", true,
         [](ksql::I_SqlDatabase& sql, auto&) {
             sql.SqlExecute(String("ALTER TABLE t5 ADD extra INT DEFAULT 9"));
             EXPECT_EQ(FirstRow(sql, "SELECT extra, code FROM t5"), "9|ab5");
         },
         nullptr, "t5"},
        {"compact", true, [](auto&, I_Database& db) { db.Compact(); }},
    };
    {
        // No road at all, on the files as they were made (a foreign key among them): the count
        // and the names are there, and the open and the close write nothing.
        const smart_ptr<ksql::I_SqlDatabase> sql = Connect(place);
        I_Database& database = *query_interface<I_Database>(sql.get());
        database.Open();
        EXPECT_EQ(database.get_TableCount(), made.size());
        database.Flush();
        database.Close();
        EXPECT_TRUE(FileBytes(place) == before);
    }
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        PutBack(place, before);
        for (int round = 0; round < 2; ++round) {
            const smart_ptr<ksql::I_SqlDatabase> sql = Connect(place);
            I_Database& database = *query_interface<I_Database>(sql.get());
            if (round == 1 && road.encrypts) query_interface<I_Encryptable>(&database)->UseDataKey(key.get());
            database.Open();
            if (round == 0) road.reach(*sql, database);
            const auto opened = Snapshot(database);
            EXPECT_EQ(opened.size(), made.size() - (road.gone ? 1 : 0));
            for (const auto& [table, lines] : made) {
                if (road.gone && table == road.gone) {
                    EXPECT_EQ(opened.count(table), 0u);
                    continue;
                }
                if (road.changed && table == road.changed) continue;
                const auto found = opened.find(table);
                ASSERT_NE(found, opened.end()) << table;
                EXPECT_EQ(found->second, lines) << table;
            }
            if (road.changed) {
                EXPECT_EQ(FirstRow(*sql, "SELECT extra FROM t5"), "9");
            }
            database.Close();
            if (!road.writes) {
                EXPECT_TRUE(FileBytes(place) == before);
            }
        }
    }
}

}  // namespace
}  // namespace kor
