#include <gtest/gtest.h>

#include <string>

#include "sql/dump/dump_fixture.h"
#include "sql/dump/loader_sql.h"

namespace kor::test {
namespace {

// A database made through SQL and the kernel, dumped, loaded into a new database and dumped
// again: the second dump equals the first byte for byte, so everything the script holds came
// back, and the loaded rows answer the same queries.
class SqlDumpRoundTrip : public SqlDumpTest {
protected:
    struct Loaded {
        smart_ptr<ksql::I_SqlDatabase> sql;
        smart_ptr<I_Database> db;
        u32 executed;
        u32 failed;
    };
    Loaded Load(const char* file, const char* name) {
        Loaded loaded{ksql::CreateSqlDatabase(kStorageRAM), nullptr, 0, 0};
        loaded.db = query_interface<I_Database>(loaded.sql.get());
        loaded.db->put_Location(place.Location(name));
        loaded.db->Create();
        const auto loader = make_counted<ksql::Loader_SQL>(place.Location(file), loaded.sql, String());
        loaded.executed = loader->DoLoad();
        loaded.failed = loader->get_FailedCount();
        return loaded;
    }
    static std::string Rows(const smart_ptr<ksql::I_SqlDatabase>& database, const char* query) {
        const smart_ptr<ksql::I_Cursor> cursor = database->SqlSelect(String(query));
        std::string rows;
        if (!cursor) return rows;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord()) {
            for (u16 i = 1; i <= cursor->get_FieldCount(); ++i) {
                const smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
                rows += (i > 1 ? "|" : "") + (value->get_IsNull() ? std::string("NULL") : value->get_String().toUTF8());
            }
            rows += "\n";
        }
        return rows;
    }
    // Two tables through SQL, with awkward texts, a deleted record, and a foreign key onto an
    // identity field added through the kernel.
    void Fill();
};

TEST_F(SqlDumpRoundTrip, LoadedDatabaseDumpsAgainByteForByte) {
    Fill();
    for (const char* encoding : {"", "UTF-8"}) {
        SCOPED_TRACE(encoding);
        db->Dump(place.Location("first.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, encoding);
        const Loaded loaded = Load("first.sql", encoding[0] == 0 ? "utf16" : "utf8");
        EXPECT_EQ(loaded.failed, 0u);
        loaded.db->Dump(place.Location("second.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf,
                        encoding);
        EXPECT_EQ(FileBytes("second.sql"), FileBytes("first.sql"));
        EXPECT_EQ(Rows(loaded.sql, "SELECT tag, name, born, ratio FROM parent"),
                  Rows(sql, "SELECT tag, name, born, ratio FROM parent"));
        EXPECT_EQ(Rows(loaded.sql, "SELECT tag, note FROM child"), Rows(sql, "SELECT tag, note FROM child"));
        // The foreign key points at the same record again, although the records were renumbered.
        EXPECT_EQ(Rows(loaded.sql, "SELECT tag, kid FROM child"), "10|NULL\n20|2\n");
        EXPECT_EQ(Rows(loaded.sql, "SELECT tag, id FROM parent"), "2|1\n3|2\n");
        loaded.db->Close();
    }
}

TEST_F(SqlDumpRoundTrip, ObjectPtrValuesPointAtTheSameRecordsAfterALoad) {
    Fill();
    const smart_ptr<I_TableEx> parent = query_interface<I_TableEx>(db->get_Table(String("parent")));
    const smart_ptr<I_TableEx> child = query_interface<I_TableEx>(db->get_Table(String("child")));
    Pointer(child, parent, "p");
    child->put_RecID(1);
    const smart_ptr<I_Value> p = child->get_Field(String("p"))->get_ValueForChange(kKeepOldValue);
    p->put_IsNull(false);
    p->put_ULong(3);
    child->UpdateRecord(1);
    db->Dump(place.Location("first.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
    const Loaded loaded = Load("first.sql", "copy");
    EXPECT_EQ(loaded.failed, 0u);
    const smart_ptr<I_Table> loadedChild = loaded.db->get_Table(String("child"));
    ASSERT_NE(loadedChild, nullptr);
    EXPECT_EQ(loadedChild->get_Field(String("p"))->get_Type(), kTypeObjectPtr);
    EXPECT_EQ(Rows(loaded.sql, "SELECT tag, p FROM child"), "10|2\n20|NULL\n");
    loaded.db->Close();
}

void SqlDumpRoundTrip::Fill() {
    sql->SqlExecute(
        String("CREATE TABLE parent (tag LONG NOT NULL, name VARCHAR(30) UNIQUE, born DATE, ratio DOUBLE DEFAULT 1.5);"
               "CREATE TABLE child (tag LONG, note TEXT);"
               "CREATE TABLE empty_one (x1 LONG);"
               "INSERT INTO parent VALUES (1, 'gone', NULL, 2);"
               "INSERT INTO parent VALUES (2, 'it''s; BEGIN', '2021-05-24', 0.25);"
               "INSERT INTO parent VALUES (3, 'back\\\\slash -- not a comment', NULL, NULL);"
               "INSERT INTO child VALUES (10, 'two\r\nlines');"
               "INSERT INTO child VALUES (20, NULL);"
               "DELETE FROM parent WHERE tag = 1"));
    const smart_ptr<I_TableEx> parent = query_interface<I_TableEx>(db->get_Table(String("parent")));
    const smart_ptr<I_TableEx> child = query_interface<I_TableEx>(db->get_Table(String("child")));
    // A foreign key onto an identity field, whose values are record ids as well.
    const smart_ptr<I_FieldEx> id = Field(parent, "id", kTypeULong, kFieldAutoInc | kFieldUnique | kFieldIndexed);
    const smart_ptr<I_FieldEx> kid = Field(child, "kid", kTypeULong, kFieldNullable | kFieldIndexed);
    child->put_RecID(2);
    const smart_ptr<I_Value> k = kid->get_ValueForChange(kKeepOldValue);
    k->put_IsNull(false);
    k->put_ULong(3);
    child->UpdateRecord(2);
    ForeignKey("fk", id, kid);
}

}  // namespace
}  // namespace kor::test
