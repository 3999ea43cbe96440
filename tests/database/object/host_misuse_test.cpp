#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/storage/db_storage.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/io/file.h"
#include "kshared/io/stream.h"
#include "kshared/values/value_factory.h"
#include "storage/volume/volume_on_file.h"
#include "support/address_space.h"
#include "support/sql_database_test.h"

namespace kor::test {
namespace {

// What a host may do wrong through the interfaces: each call gives an exception that says what
// is wrong, and nothing crashes or answers as if all were well.
class HostMisuse : public SqlDatabaseTest {
protected:
    HostMisuse() {
        Run("CREATE TABLE t (a LONG INDEXED, s VARCHAR(20), b BLOB); INSERT INTO t (a, s) VALUES (1, 'x'); "
            "INSERT INTO t (a, s) VALUES (2, 'y')");
        table = db->get_Table(String("t"));
    }

    // Opens the database again as from files that this user may not write; root may write any.
    void ReopenReadOnly() {
        table = nullptr;
        db->Close();
        const auto* storage = dynamic_cast<const DbStorage*>(db->get_Storage().get());
        ASSERT_NE(storage, nullptr);
        for (const EVolumeSlot slot : {kVolumeDescription, kVolumeData, kVolumeBlobs, kVolumeIndexes})
            dynamic_cast<File*>(dynamic_cast<VolumeOnFile&>(*storage->get_Volume(slot, false)).get_OSFile())
                ->put_ReadOnly(true);
        db->Open();
        ASSERT_TRUE(db->get_IsReadOnly());
    }

    // Each call is refused with `code`, in words that hold `words`.
    static void ExpectRefused(const std::vector<std::function<void()>>& calls, u32 code, const char* words) {
        for (size_t i = 0; i < calls.size(); ++i) {
            try {
                calls[i]();
                ADD_FAILURE() << "call " << i << " was not refused";
            } catch (const xException& failure) {
                EXPECT_EQ(failure.get_ErrorCode(), code) << "call " << i;
                EXPECT_NE(std::string(failure.what()).find(words), std::string::npos) << failure.what();
            }
        }
    }

    static u32 Code(const std::function<void()>& call) {
        try {
            call();
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }

    smart_ptr<I_Table> table;
};

TEST_F(HostMisuse, FieldsOfAClosedDatabaseSearchNothingAndSaySo) {
    const smart_ptr<I_Field> a = table->get_Field(String("a"));
    const smart_ptr<I_Field> s = table->get_Field(String("s"));
    smart_ptr<I_Value> one = a->get_Value()->Clone(false);
    one->put_Long(1);
    smart_ptr<I_Value> pattern = s->get_Value()->Clone(false);
    pattern->put_String(u"%");
    db->Close();
    ExpectRefused({
                      [&] { a->FindValue(one, nullptr, false); },  // through the index
                      [&] { a->FindValue(one, nullptr, true); },   // record by record
                      [&] { a->FindNulls(nullptr); },
                      [&] { s->FindLike(pattern, u'\\', nullptr, false); },
                  },
                  0x51504, "its database was closed");
}

// A setting would go to the schema and the files of a database that is closed: it is refused
// in the words of the searches, and the reopened database keeps the field as it was.
TEST_F(HostMisuse, FieldsOfAClosedDatabaseTakeNoSettings) {
    const smart_ptr<I_Field> a = table->get_Field(String("a"));
    const smart_ptr<I_Field> s = table->get_Field(String("s"));
    smart_ptr<I_Value> seven = a->get_Value()->Clone(false);
    seven->put_Long(7);
    db->Close();
    ExpectRefused({[&] { a->put_Indexed(false); }, [&] { a->put_Unique(true); }, [&] { a->put_Nullable(false); },
                   [&] { a->put_DefaultValue(seven); }, [&] { a->put_Name(String("b")); }, [&] { a->Reindex(); },
                   [&] { s->put_MaxLength(5); }},
                  0x51504, "its database was closed");
    Reopen();
    const smart_ptr<I_Field> reopened = db->get_Table(String("t"))->get_Field(String("a"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->get_Indexed());
    EXPECT_FALSE(reopened->get_Unique());
    EXPECT_EQ(reopened->get_DefaultValue(), nullptr);
    EXPECT_EQ(db->get_Table(String("t"))->get_Field(String("s"))->get_MaxLength(), 20u);
}

TEST_F(HostMisuse, ACursorOfAClosedDatabaseMovesNoMore) {
    const smart_ptr<ksql::I_Cursor> cursor = Select("SELECT a FROM t");
    ASSERT_TRUE(cursor->First());
    db->Close();
    EXPECT_EQ(Code([&] { cursor->Next(); }), 0x56502u);
    EXPECT_EQ(Code([&] { cursor->First(); }), 0x56502u);
}

// A table that a host holds after its database closed, or after it was dropped, writes nothing,
// and says why in words of its own.
TEST_F(HostMisuse, ATableOfAClosedDatabaseOrDroppedWritesNothingAndSaysWhy) {
    Run("CREATE TABLE gone (a LONG); INSERT INTO gone VALUES (1)");
    const smart_ptr<I_Table> gone = db->get_Table(String("gone"));
    db->DropTable(gone);
    db->Close();
    for (const smart_ptr<I_Table>& held : {table, gone}) {
        SCOPED_TRACE(held->get_Name().toUTF8());
        ExpectRefused({[&] { held->AddRecord(); }, [&] { held->DeleteRecord(1); },
                       [&] { held->AddField(String("z"), kTypeLong, kFieldNullable, nullptr); }},
                      0x70503, "dropped, or its database was closed");
    }
    Reopen();
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 2u);
    EXPECT_EQ(db->get_Table(String("gone")), nullptr);
}

// Nor does it write or run its query again: each says that it is closed, where it did nothing.
TEST_F(HostMisuse, ACursorOfAClosedDatabaseWritesNothingAndSaysSo) {
    const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String("SELECT a FROM t"), 2, 3);
    ASSERT_TRUE(cursor->First());
    db->Close();
    EXPECT_EQ(Code([&] { cursor->UpdateRecord(0); }), 0x56502u);
    EXPECT_EQ(Code([&] { cursor->DeleteRecord(1); }), 0x56502u);
    EXPECT_EQ(Code([&] { cursor->AddRecord(); }), 0x56502u);
    EXPECT_EQ(Code([&] { cursor->DeleteRecords(nullptr); }), 0x56502u);
    EXPECT_EQ(cursor->Requery(), 0x56502u);
    EXPECT_EQ(cursor->get_ErrorCode(), 0x56502u);
    Reopen();
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 2u);
}

TEST_F(HostMisuse, AFailedMoveOfACursorLeavesItOnItsRow) {
    const smart_ptr<ksql::I_Cursor> cursor = Select("SELECT a FROM t ORDER BY a");
    ASSERT_TRUE(cursor->First());
    EXPECT_FALSE(cursor->put_Position(999));
    EXPECT_EQ(cursor->get_Field(String("a"))->get_Value()->get_Long(), 1);
    ASSERT_TRUE(cursor->Next());  // on to the second row, not back to the first
    EXPECT_EQ(cursor->get_Field(String("a"))->get_Value()->get_Long(), 2);
}

// A statement owns no lock, so the records a cursor holds, shared or exclusive, are not its to
// write, whether an UPDATE sets constants, values it computes for each record or a BLOB; the
// records it does not hold are.
TEST_F(HostMisuse, StatementsLeaveTheRecordsThatACursorHoldsAlone) {
    for (const u32 lock : {2u, 3u}) {
        SCOPED_TRACE(lock);
        const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String("SELECT a FROM t WHERE a = 1"), 2, lock);
        ASSERT_TRUE(cursor->First());
        for (const char* update : {"UPDATE t SET a = 5 WHERE a = 1", "UPDATE t SET a = a + 4, s = s || 'z' WHERE a = 1",
                                   "UPDATE t SET b = NULL, s = 'z' WHERE a = 1"})
            EXPECT_EQ(Code([&] { Run(update); }), 0x70505u) << update;
        EXPECT_EQ(Code([&] { Run("DELETE FROM t WHERE a < 3"); }), 0x70505u);
        EXPECT_EQ(Run("UPDATE t SET a = 7 WHERE a = 2"), 1u);
        cursor->Close();
        EXPECT_EQ(Run("UPDATE t SET a = 2 WHERE a = 7"), 1u);
        const smart_ptr<ksql::I_Cursor> rows = Select("SELECT a, s FROM t ORDER BY a");
        ASSERT_EQ(rows->get_RecordCount(), 2u);
        ASSERT_TRUE(rows->First());
        EXPECT_EQ(rows->get_Field(String("a"))->get_Value()->get_Long(), 1);
        EXPECT_EQ(rows->get_Field(String("s"))->get_Value()->get_String(), String("x"));
    }
    EXPECT_EQ(Run("UPDATE t SET a = 5 WHERE a = 1"), 1u);  // once let go, the record is free
}

TEST_F(HostMisuse, BlobDataNeedsABufferForItsBytes) {
    const smart_ptr<I_FldBlob> blob = query_interface<I_FldBlob>(table->get_Field(String("b")).get());
    table->put_RecID(1);
    EXPECT_EQ(Code([&] { blob->WriteData(nullptr, 10); }), 0x99513u);
    EXPECT_EQ(Code([&] { blob->ReadData(nullptr, 10); }), 0x99513u);
    EXPECT_EQ(Code([&] { blob->WriteData(nullptr, 0); }), 0u);  // no bytes need no buffer
}

TEST_F(HostMisuse, APersistentTableNeedsAName) {
    EXPECT_EQ(Code([&] { db->CreateTable(String(), kTablePersistent, kStorageDefault, kTableStorageSeparate); }),
              0x70502u);
    EXPECT_EQ(db->get_TableCount(), 1u);
}

// A stored table or field is renamed only to a name that SQL can name again: an empty one, or
// one that begins with a digit, is refused and the old name stays, over a reopen too.
TEST_F(HostMisuse, AStoredTableOrFieldIsRenamedOnlyToAName) {
    const smart_ptr<I_Field> a = table->get_Field(String("a"));
    for (const char* name : {"", "1st", " t"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Code([&] { table->put_Name(String(name)); }), 0x70502u);
        EXPECT_EQ(Code([&] { a->put_Name(String(name)); }), 0x80502u);
    }
    Reopen();
    ASSERT_NE(db->get_Table(String("t")), nullptr);
    EXPECT_NE(db->get_Table(String("t"))->get_Field(String("a")), nullptr);
    EXPECT_EQ(Select("SELECT a FROM t WHERE a = 2")->get_RecordCount(), 1u);
}

// A database object that the host keeps while the engine stops and starts again works on the
// new start's caches: it opens, reads and writes as before, and its files keep every record.
TEST_F(HostMisuse, ADatabaseKeptOverARestartOfTheEngineOpensAgain) {
    table = nullptr;
    KestrolanShutDown();
    ASSERT_FALSE(db->get_IsOpen());
    KestrolanInit(4 << 20);
    db->Open();
    EXPECT_EQ(Select("SELECT a FROM t WHERE a = 2")->get_RecordCount(), 1u);
    EXPECT_EQ(Run("INSERT INTO t (a) VALUES (3)"), 1u);
    Reopen();
    EXPECT_EQ(Select("SELECT a FROM t")->get_RecordCount(), 3u);
}

// Indexes built again could never be written to files the database may only read, and its close
// would fail on them: a read-only database refuses the rebuild and closes as it opened.
TEST_F(HostMisuse, AReadOnlyDatabaseRefusesToReindexAndClosesAgain) {
    ReopenReadOnly();
    EXPECT_EQ(Code([&] { db->Reindex(); }), 0x51503u);
    EXPECT_EQ(Code([&] { db->get_Table(String("t"))->Reindex(); }), 0x51503u);
    EXPECT_EQ(FailureCode("REINDEX TABLE t"), 0x51503u);
    EXPECT_EQ(Select("SELECT s FROM t WHERE a = 2")->get_RecordCount(), 1u);
    EXPECT_EQ(Code([&] { db->Close(); }), 0u);
    EXPECT_FALSE(db->get_IsOpen());
}

// Nor does it take a definition or setting that it could keep only until the close: each is
// refused, and the database stays as its files hold it.
TEST_F(HostMisuse, AReadOnlyDatabaseRefusesChangesOfItsSchema) {
    ReopenReadOnly();
    const smart_ptr<I_Table> t = db->get_Table(String("t"));
    ExpectRefusals({{"CREATE INDEX si ON t (s)", 0x51503},
                    {"CREATE VIEW v AS SELECT a FROM t", 0x51503},
                    {"CREATE PROCEDURE p() BEGIN SELECT a FROM t; END", 0x51503},
                    {"CREATE TABLE u (a LONG)", 0x51503},
                    {"ALTER TABLE t ADD COLUMN z LONG", 0x51503},
                    {"DROP TABLE t", 0x51503}});
    EXPECT_EQ(Code([&] { t->AddField(String("z"), kTypeLong, kFieldNullable, nullptr); }), 0x51503u);
    EXPECT_EQ(Code([&] { t->DropField(t->get_Field(String("s"))); }), 0x51503u);
    EXPECT_EQ(Code([&] { db->CreateTable(String("u"), kTablePersistent, kStorageDefault, kTableStorageSeparate); }),
              0x51503u);
    EXPECT_EQ(Code([&] { db->DropTable(t); }), 0x51503u);
    EXPECT_EQ(Code([&] { t->put_Name(String("renamed")); }), 0x51503u);
    EXPECT_EQ(Code([&] { t->get_Field(String("s"))->put_Indexed(true); }), 0x51503u);
    EXPECT_EQ(Code([&] { db->put_DateFormat(kMDY); }), 0x51503u);
    EXPECT_EQ(t->get_Name(), String("t"));
    EXPECT_FALSE(t->get_Field(String("s"))->get_Indexed());
    EXPECT_EQ(db->get_ViewCount(), 0u);
    EXPECT_EQ(db->get_StoredProcedureCount(), 0u);
    EXPECT_EQ(db->get_TableCount(), 1u);
    EXPECT_EQ(t->get_FieldCount(), 3u);
    EXPECT_EQ(Select("SELECT a FROM t WHERE s = 'y'")->get_RecordCount(), 1u);
    // Reading goes on as before, computed columns and sorts too.
    const smart_ptr<ksql::I_Cursor> rows = Select("SELECT a * 10 AS d FROM t ORDER BY a DESC");
    ASSERT_TRUE(rows->First());
    EXPECT_EQ(rows->get_Field(String("d"))->get_Value()->get_Long(), 20);
    EXPECT_EQ(Code([&] { db->Close(); }), 0u);
}

// A second object on the files of an open database, or one without a place, is refused in words
// that fit the call: the lock that stops it is met in this process as in another.
TEST_F(HostMisuse, ADatabaseOpenedTwiceOrWithoutAPlaceSaysWhy) {
    const auto what = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const xException& failure) {
            return std::to_string(failure.get_ErrorCode()) + " " + failure.what();
        }
        return "no failure";
    };
    const smart_ptr<I_Database> second = query_interface<I_Database>(ksql::CreateSqlDatabase(kStorageDisk).get());
    second->put_Location(place.Location("sql"));
    EXPECT_EQ(what([&] { second->Open(); }).rfind(std::to_string(0x59504) + " ", 0), 0u);
    EXPECT_NE(what([&] { second->Open(); }).find("in this process or another"), std::string::npos);
    EXPECT_EQ(Code([&] { second->Create(); }), 0x51506u);
    EXPECT_FALSE(second->get_IsOpen());

    const smart_ptr<I_Database> placeless = query_interface<I_Database>(ksql::CreateSqlDatabase(kStorageDisk).get());
    EXPECT_NE(what([&] { placeless->Open(); }).find("created or opened"), std::string::npos);
    EXPECT_EQ(Code([&] { placeless->Open(); }), 0x51501u);
    EXPECT_EQ(Select("SELECT a FROM t")->get_RecordCount(), 2u);
}

// A host's report stream that fails at its n-th write.
class FailingStream final : public Unknown_Imp<I_OStream> {
public:
    explicit FailingStream(int writes) : mLeft(writes) {}
    void Write(const void*, u32) override { Count(); }
    void WriteText(const char*, i32) override { Count(); }
    void WriteText(const UChar*, i32) override { Count(); }
    void WriteChar(char) override { Count(); }
    void WriteNumber(i64) override { Count(); }
    void WriteUNumber(u64) override { Count(); }
    void Flush() override {}
    u32 get_Indent() const override { return 0; }
    void put_Indent(u32) override {}
    void WriteIndent() override {}

private:
    void Count() {
        if (--mLeft == 0) throw std::runtime_error("the host's stream is full");
    }
    int mLeft;
};

// The failure of a host's stream reaches the host, at whatever write it comes, and the database
// goes on as before: the sections that it leaves write nothing more into the failed stream.
TEST_F(HostMisuse, AFailingReportStreamFailsTheDiagnosisAlone) {
    int failures = 0;
    for (int writes = 1; writes <= 400; ++writes) {
        const smart_ptr<FailingStream> stream(new FailingStream(writes));
        try {
            db->Diagnose(stream.get(), 3);
        } catch (const std::runtime_error&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 100);
    EXPECT_TRUE(db->Diagnose(nullptr, 3));
    EXPECT_EQ(Run("INSERT INTO t (a) VALUES (3)"), 1u);
    Reopen();
    EXPECT_EQ(Select("SELECT a FROM t")->get_RecordCount(), 3u);
}

// Positions count the user tables from 1: none lies at 0 or past the count, not even where the
// position and the schema's own tables add up past the top of the range.
TEST_F(HostMisuse, ATablePositionOutsideTheCountFindsNoTable) {
    EXPECT_EQ(db->get_TableAt(1), table);
    for (const u32 position : {0u, 2u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(db->get_TableAt(position), nullptr);
        EXPECT_EQ(db->get_UserTableAt(position), nullptr);
    }
}

// Each database drops only its own tables and links: one of another database, or one that is
// gone already, is refused, and both databases keep every table, record and linked pair over a
// reopen.
TEST_F(HostMisuse, ADatabaseDropsOnlyTablesAndLinksOfItsOwn) {
    const smart_ptr<ksql::I_SqlDatabase> otherSql = ksql::CreateSqlDatabase(kStorageDisk);
    const smart_ptr<I_Database> other = query_interface<I_Database>(otherSql.get());
    other->put_Location(place.Location("other"));
    other->Create();
    otherSql->SqlExecute(
        String("CREATE TABLE t (a LONG); INSERT INTO t VALUES (7); CREATE TABLE p (a LONG); "
               "INSERT INTO p VALUES (8); CREATE BINARY LINK tp ON TABLES (t, p) AS ONE TO MANY"));
    other->get_Link(String("tp"))->LinkRecords({1, 1});
    EXPECT_EQ(Code([&] { db->DropTable(other->get_Table(String("t"))); }), 0x70503u);
    EXPECT_EQ(Code([&] { db->DropLink(other->get_Link(String("tp"))); }), 0x81502u);

    Run("CREATE TABLE gone (a LONG)");
    const smart_ptr<I_Table> gone = db->get_Table(String("gone"));
    db->DropTable(gone);
    EXPECT_EQ(Code([&] { db->DropTable(gone); }), 0x70503u);

    other->Close();
    other->Open();
    Reopen();
    table = db->get_Table(String("t"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_RecordCount(), 2u);
    EXPECT_EQ(db->get_TableCount(), 1u);
    ASSERT_NE(other->get_Table(String("t")), nullptr);
    EXPECT_EQ(other->get_Table(String("t"))->get_RecordCount(), 1u);
    ASSERT_NE(other->get_Link(String("tp")), nullptr);
    EXPECT_TRUE(other->get_Link(String("tp"))->IsLinked({1, 1}));
    other->Close();
}

// A drop is given an object of this database: none at all is refused, and so is another
// database's view, procedure, trigger or index style, whose schema row number names a row of
// this schema; a cursor is no stored table to drop. Both databases keep every object over a
// reopen, and the other's trigger still fires.
TEST_F(HostMisuse, ADropNeedsAnObjectOfThisDatabase) {
    const smart_ptr<ksql::I_SqlDatabase> otherSql = ksql::CreateSqlDatabase(kStorageDisk);
    const smart_ptr<I_DatabaseEx> other = query_interface<I_DatabaseEx>(otherSql.get());
    other->put_Location(place.Location("other"));
    other->Create();
    // The same objects in the same order, so that their schema rows have the same numbers.
    const char* objects =
        "CREATE TABLE log (n LONG); CREATE VIEW v AS SELECT a FROM t; CREATE PROCEDURE pr() BEGIN END; "
        "CREATE TRIGGER tr AFTER INSERT ON t FOR EACH STATEMENT BEGIN INSERT INTO log VALUES (1); END";
    otherSql->SqlExecute(String("CREATE TABLE t (a LONG INDEXED, s VARCHAR(20), b BLOB)"));
    otherSql->SqlExecute(String(objects));
    Run(objects);
    for (I_DatabaseEx* each : {db.get(), other.get()}) each->CreateIndexStyle(String("st"), false);

    const std::function<void()> nulls[] = {
        [&] { db->DropTable(nullptr); },      [&] { db->DropLink(nullptr); },
        [&] { db->DropIndexStyle(nullptr); }, [&] { db->DropView(nullptr); },
        [&] { db->DropTrigger(nullptr); },    [&] { db->DropStoredProcedure(nullptr); },
        [&] { table->DropField(nullptr); },
    };
    for (const auto& drop : nulls) EXPECT_EQ(Code(drop), 0x99513u);
    const struct {
        std::function<void()> drop;
        u32 code;
    } foreign[] = {
        {[&] { db->DropView(other->get_View(String("v"))); }, 0x88501},
        {[&] { db->DropStoredProcedure(other->get_StoredProcedure(String("pr"))); }, 0x92501},
        {[&] { db->DropTrigger(other->get_Trigger(String("tr"))); }, 0x91501},
        {[&] { db->DropIndexStyle(other->get_IndexStyle(String("st"))); }, 0x99513},
        {[&] { db->DropTable(smart_ptr<I_Table>(Select("SELECT a FROM t WHERE a > 1").get())); }, 0x70503},
    };
    for (size_t i = 0; i < std::size(foreign); ++i) EXPECT_EQ(Code(foreign[i].drop), foreign[i].code) << "drop " << i;

    other->Close();
    other->Open();
    Reopen();
    for (I_DatabaseEx* each : {db.get(), other.get()}) {
        EXPECT_NE(each->get_View(String("v")), nullptr);
        EXPECT_NE(each->get_StoredProcedure(String("pr")), nullptr);
        EXPECT_NE(each->get_Trigger(String("tr")), nullptr);
        EXPECT_NE(each->get_IndexStyle(String("st")), nullptr);
        EXPECT_NE(each->get_Table(String("log")), nullptr);
    }
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 2u);
    otherSql->SqlExecute(String("INSERT INTO t (a) VALUES (5)"));
    EXPECT_EQ(other->get_Table(String("log"))->get_RecordCount(), 1u);
    other->Close();
}

// A table drops or retypes only a field of its own: one of another table is refused, and that
// table keeps its field and values over a reopen.
TEST_F(HostMisuse, ATableChangesOnlyFieldsOfItsOwn) {
    Run("CREATE TABLE u (a LONG, w LONG); INSERT INTO u VALUES (3, 30)");
    const smart_ptr<I_Table> u = db->get_Table(String("u"));
    const std::function<void()> changes[] = {
        [&] { table->DropField(u->get_Field(String("w"))); },
        [&] { table->ChangeFieldType(u->get_Field(String("a")), kTypeDouble, kFieldNullable, nullptr); },
    };
    for (const auto& change : changes) EXPECT_EQ(Code(change), 0x8050Bu);
    Reopen();
    const smart_ptr<ksql::I_Cursor> rows = Select("SELECT a, w FROM u");
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->First());
    EXPECT_EQ(rows->get_Field(String("a"))->get_Value()->get_Long(), 3);
    EXPECT_EQ(rows->get_Field(String("w"))->get_Value()->get_Long(), 30);
    EXPECT_EQ(db->get_Table(String("t"))->get_FieldCount(), 3u);
}

// A search range without bounds, or without a range at all, is read as a search value is: an
// absent bound is open, and a NULL one, like a missing range, matches no record. Both roads
// answer alike.
TEST_F(HostMisuse, ARangeSearchReadsAnAbsentBoundAsOpenAndAMissingRangeAsNoMatch) {
    const smart_ptr<I_Field> a = table->get_Field(String("a"));
    smart_ptr<I_Value> two = a->get_Value()->Clone(false);
    two->put_Long(2);
    smart_ptr<I_Value> null = a->get_Value()->Clone(false);
    null->put_IsNull(true);
    const auto count = [](const smart_ptr<BitSet>& found) { return found ? found->get_Count() : 0u; };
    for (const bool noIndex : {false, true}) {
        SCOPED_TRACE(noIndex);
        EXPECT_EQ(count(a->FindRange(make_counted<Range>(false, nullptr, two, false), nullptr, noIndex)), 1u);
        EXPECT_EQ(count(a->FindRange(make_counted<Range>(false, nullptr, nullptr, false), nullptr, noIndex)), 2u);
        EXPECT_EQ(a->FindRange(make_counted<Range>(true, null, two, true), nullptr, noIndex), nullptr);
        EXPECT_EQ(Code([&] { EXPECT_EQ(a->FindRange(nullptr, nullptr, noIndex), nullptr); }), 0u);
        EXPECT_EQ(Code([&] { EXPECT_EQ(a->FindRangeAsArraySet(nullptr, nullptr, 5, noIndex), nullptr); }), 0u);
    }
}

// Kinds, storage types and value types outside their lists build nothing: each is refused, and
// the database has the tables it had.
TEST_F(HostMisuse, MadeUpKindsOfTablesAndValuesAreRefused) {
    const std::function<void()> calls[] = {
        [&] { db->CreateTable(String("k"), ETableKind(77), kStorageDefault, kTableStorageSeparate); },
        [&] { db->CreateTable(String("k"), kTablePersistent, EStorageType(9), kTableStorageSeparate); },
        [&] { db->CreateTable(String("k"), kTablePersistent, kStorageDefault, ETableStorageKind(0)); },
        [&] { db->CreateTable(String("k"), kTablePersistent, kStorageDefault, ETableStorageKind(99)); },
        [&] { db->CreateValue(VALUE_TYPE(99), 0, nullptr); },
        [&] { db->CreateValue(kTypeDecimal, 0, nullptr); },
    };
    for (const auto& call : calls) EXPECT_EQ(Code(call), 0x0A000u);
    EXPECT_EQ(db->get_Table(String("k")), nullptr);
    Reopen();
    EXPECT_EQ(db->get_TableCount(), 1u);
}

// The room of a text or binary value is the number the context holds: the address of a number
// is no room and is refused, where it gave a value of billions of characters.
TEST_F(HostMisuse, AValueTakesItsRoomAsANumberAndNotThroughAnAddress) {
    EXPECT_EQ(db->CreateValue(kTypeVarChar, 0, reinterpret_cast<void*>(5))->get_MaxChars(), 5u);
    EXPECT_EQ(db->CreateValue(kTypeString, 0, nullptr)->get_MaxChars(), 2044u);
    u32 room = 5;
    for (const VALUE_TYPE type : {kTypeString, kTypeVarChar, kTypeText, kTypeFixedBinary, kTypeVarBinary}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Code([&] { db->CreateValue(type, 0, &room); }), 0x99513u);
    }
    EXPECT_EQ(Code([&] { db->CreateValue(kTypeVarBinary, 0, reinterpret_cast<void*>(0xFFFF)); }), 0u);
    EXPECT_EQ(Code([&] { db->CreateValue(kTypeVarBinary, 0, reinterpret_cast<void*>(0x10000)); }), 0x99513u);
}

// A table that a host holds after its database closed, or after it was dropped, neither selects
// nor sorts: it says why, as its writes do, where it answered as if it were empty.
TEST_F(HostMisuse, ATableOfAClosedDatabaseOrDroppedNeitherSelectsNorSorts) {
    Run("CREATE TABLE gone (a LONG); INSERT INTO gone VALUES (1)");
    const smart_ptr<I_Table> gone = db->get_Table(String("gone"));
    const smart_ptr<I_Field> goneA = gone->get_Field(String("a"));
    db->DropTable(gone);
    const smart_ptr<I_Field> a = table->get_Field(String("a"));
    EXPECT_EQ(table->Sort(nullptr, a, false)->get_Count(), 2u);
    db->Close();
    for (const auto& [held, field] : {std::pair{table, a}, std::pair{gone, goneA}}) {
        SCOPED_TRACE(held->get_Name().toUTF8());
        ExpectRefused({[&] { held->SelectAllRecords(); }, [&] { held->SelectAllRecordsExcept(nullptr); },
                       [&] { held->Sort(nullptr, field, true); }},
                      0x70503, "dropped, or its database was closed");
    }
}

// A closed database has no tables to read: its upkeep and its dumps, of the whole or of a table,
// are refused and leave no dump file behind, where they did nothing, or wrote a dump without the
// tables and records its files hold, and reported success.
TEST_F(HostMisuse, AClosedDatabaseNeitherKeepsUpNorDumpsAndSaysSo) {
    db->Close();
    const auto dumpTable = [&](EDumpKind kind, const char* name) {
        db->DumpTable(table, place.Location(name), kind, kDumpStructureAndRecords, false, kLineEndLf, "UTF-8");
    };
    const auto dump = [&](EDumpKind kind, const char* name) {
        db->Dump(place.Location(name), kind, kDumpStructureAndRecords, false, kLineEndLf, "UTF-8");
    };
    ExpectRefused({[&] { db->Compact(); }, [&] { db->Defragment(); }, [&] { db->Reindex(); },
                   [&] { dump(kDumpSql, "db.sql"); }, [&] { dump(kDumpXml, "db.xml"); },
                   [&] { dumpTable(kDumpSql, "t.sql"); }, [&] { dumpTable(kDumpXml, "t.xml"); }},
                  0x51504, "no open database");
    for (const char* name : {"db.sql", "db.xml", "t.sql", "t.xml"}) EXPECT_FALSE(place.Location(name)->get_Exists());
    Reopen();
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 2u);
    EXPECT_TRUE(db->Diagnose(nullptr, 3));
}

// Nor does a table of a closed database, or a dropped one, dump, load or diagnose itself: each
// says why as its writes do, where a dump failed in words of an internal error and a diagnosis
// answered that all was right.
TEST_F(HostMisuse, ATableOfAClosedDatabaseOrDroppedNeitherDumpsNorDiagnoses) {
    Run("CREATE TABLE gone (a LONG); INSERT INTO gone VALUES (1)");
    const smart_ptr<I_Table> gone = db->get_Table(String("gone"));
    table->Dump(place.Location("t.xml"), kDumpXml, kDumpStructureAndRecords, false, kLineEndLf, "UTF-8");
    db->DropTable(gone);
    db->Close();
    for (const smart_ptr<I_Table>& held : {table, gone}) {
        SCOPED_TRACE(held->get_Name().toUTF8());
        ExpectRefused(
            {[&] {
                 held->Dump(place.Location("again.xml"), kDumpXml, kDumpStructureAndRecords, false, kLineEndLf, "");
             },
             [&] { held->LoadDump(place.Location("t.xml"), kDumpXml, ""); }, [&] { held->Diagnose(nullptr, 3); }},
            0x70503, "dropped, or its database was closed");
    }
    EXPECT_FALSE(place.Location("again.xml")->get_Exists());
    Reopen();
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 2u);
}

// The files of an open database stay where they are: a new place is refused until the close,
// where it was taken and the next open looked for a database there.
TEST_F(HostMisuse, AnOpenDatabaseKeepsItsPlace) {
    const String before = db->get_Location()->get_LocationText();
    EXPECT_EQ(Code([&] { db->put_Location(place.Location("elsewhere")); }), 0x99516u);
    EXPECT_EQ(db->get_Location()->get_LocationText(), before);
    Reopen();
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 2u);
}

// A database given no place says so and keeps its own, where the call was taken without a word
// and the next Open, Create or ThrowOut went on at the old place.
TEST_F(HostMisuse, ADatabaseGivenNoPlaceSaysSoAndKeepsItsOwn) {
    const String before = db->get_Location()->get_LocationText();
    table = nullptr;
    db->Close();
    EXPECT_EQ(Code([&] { db->put_Location(nullptr); }), 0x99513u);
    EXPECT_EQ(db->get_Location()->get_LocationText(), before);
    db->Open();
    EXPECT_EQ(db->get_Table(String("t"))->get_RecordCount(), 2u);
}

// A RAM table of a database on disk is one of its temporary tables: it has a negative ID, is
// found by it, and is gone after a reopen, where it was stored as an ordinary table.
TEST_F(HostMisuse, ARamTableOfADiskDatabaseIsTemporary) {
    Run("CREATE RAM TABLE r (a LONG); INSERT INTO r VALUES (1); CREATE RAM TABLE rc AS SELECT a FROM t");
    for (const char* name : {"r", "rc"}) {
        SCOPED_TRACE(name);
        const smart_ptr<I_Table> ram = db->get_Table(String(name));
        ASSERT_NE(ram, nullptr);
        EXPECT_LT(ram->get_ID(), 0);
        EXPECT_TRUE(ram->get_IsTemporary());
        EXPECT_EQ(db->get_TableByID(ram->get_ID()), ram);
    }
    EXPECT_EQ(Select("SELECT a FROM rc")->get_RecordCount(), 2u);
    Reopen();
    EXPECT_EQ(db->get_Table(String("r")), nullptr);
    EXPECT_EQ(db->get_Table(String("rc")), nullptr);
    EXPECT_EQ(db->get_TableCount(), 1u);
}

// A field whose type changed is a new field object: the one a host held before searches and
// takes settings no more, and says so as after a drop, where it answered from no records.
TEST_F(HostMisuse, AFieldReplacedByAChangeOfTypeSaysSoAsADroppedOneDoes) {
    Run("CREATE TABLE u (k LONG INDEXED, d LONG); INSERT INTO u VALUES (1, 10); INSERT INTO u VALUES (2, 20)");
    const smart_ptr<I_Table> u = db->get_Table(String("u"));
    const smart_ptr<I_Field> bySql = u->get_Field(String("d"));
    const smart_ptr<I_Field> byHost = u->get_Field(String("k"));
    Run("ALTER TABLE u MODIFY d DOUBLE");
    const smart_ptr<I_Field> k = u->ChangeFieldType(byHost, kTypeLLong, kFieldIndexed, nullptr);
    smart_ptr<I_Value> twenty = internal::CreateValue(kTypeDouble);
    twenty->put_Double(20);
    for (const smart_ptr<I_Field>& held : {bySql, byHost}) {
        SCOPED_TRACE(held->get_Name().toUTF8());
        ExpectRefused({[&] { held->FindValue(twenty, nullptr, true); },
                       [&] { held->FindValue(twenty, nullptr, false); }, [&] { held->put_Indexed(false); }},
                      0x8050B, "Take the table's fields from the table again");
    }
    const smart_ptr<BitSet> found = u->get_Field(String("d"))->FindValue(twenty, nullptr, true);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->Include(2));
    EXPECT_EQ(k->get_Type(), kTypeLLong);
    EXPECT_TRUE(k->get_Indexed());
}

// A real field takes from a host no real that SQL refuses for it: NaN, an infinity, a number
// beyond a Float's range, given as a real or as the text of one, through put_Value, the text
// written into the value for change and the default alike. Each is refused in the words SQL
// refuses it with, and the field keeps its value; the reals it holds are taken on the same roads.
TEST_F(HostMisuse, ARealFieldTakesNoRealThatSqlRefuses) {
    Run("CREATE TABLE r (f FLOAT, d DOUBLE); INSERT INTO r VALUES (1.5, 2.5)");
    const smart_ptr<I_Table> r = db->get_Table(String("r"));
    r->put_RecID(1);
    const auto what = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const xException& failure) {
            return std::to_string(failure.get_ErrorCode()) + " " + failure.what();
        }
        return "taken";
    };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* field;
        double real;
        const char* text;
    } refused[] = {
        {"d", std::numeric_limits<double>::quiet_NaN(), "nan"},
        {"d", kInf, "inf"},
        {"d", -kInf, " -infinity "},
        {"f", 1e39, "inf"},
        {"f", -1e300, "nan"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.real << " '" << c.text << "'");
        const smart_ptr<I_Field> field = r->get_Field(String(c.field));
        const double held = field->get_Value()->get_Double();
        smart_ptr<I_Value> real = internal::CreateValue(kTypeDouble);
        real->put_Double(c.real);
        smart_ptr<I_Value> text = internal::CreateValue(kTypeText);
        text->put_String(String(c.text));
        const std::string bySql = what([&] { Run(std::string("UPDATE r SET ") + c.field + " = '" + c.text + "'"); });
        ASSERT_EQ(bySql.rfind(std::to_string(0x62507) + " ", 0), 0u) << bySql;
        const std::function<void()> byText[] = {
            [&] { field->put_Value(text); },
            [&] { field->get_ValueForChange(kKeepOldValue)->put_String(String(c.text)); },
            [&] { field->put_DefaultValue(text); },
        };
        for (const auto& call : byText) {
            EXPECT_EQ(what(call), bySql);
            EXPECT_EQ(field->get_Value()->get_Double(), held);
        }
        const std::function<void()> byReal[] = {
            [&] { field->put_Value(real); },
            [&] { field->get_ValueForChange(kKeepOldValue)->put_Double(c.real); },
            [&] { field->put_DefaultValue(real); },
        };
        for (const auto& call : byReal) {
            EXPECT_EQ(Code(call), 0x62507u);
            EXPECT_EQ(field->get_Value()->get_Double(), held);
        }
        EXPECT_EQ(field->get_DefaultValue(), nullptr);
    }
    const smart_ptr<I_Field> d = r->get_Field(String("d"));
    smart_ptr<I_Value> large = internal::CreateValue(kTypeFloat);
    large->put_Double(3e38);
    d->put_Value(large);
    EXPECT_EQ(d->get_Value()->get_Double(), double(3e38f));
    d->get_ValueForChange(kKeepOldValue)->put_String(String("-1e300"));
    EXPECT_EQ(d->get_Value()->get_Double(), -1e300);
    r->UpdateRecord(1);
    Reopen();
    const smart_ptr<ksql::I_Cursor> rows = Select("SELECT f, d FROM r");
    ASSERT_TRUE(rows->First());
    EXPECT_EQ(rows->get_Field(String("f"))->get_Value()->get_Double(), 1.5);
    EXPECT_EQ(rows->get_Field(String("d"))->get_Value()->get_Double(), -1e300);
    EXPECT_EQ(db->get_Table(String("r"))->get_Field(String("d"))->get_DefaultValue(), nullptr);
}

// The other roads of a host's real into a real field refuse the same reals: `Assign` of a real
// or of its text into the value for change, and a value bound to a statement's parameter, which
// goes into the column as it is when it has the column's type. The field and the stored rows
// keep their values; a real the column holds is taken on each road.
TEST_F(HostMisuse, AnAssignOrABoundValueGivesARealFieldNoRealThatSqlRefuses) {
    Run("CREATE TABLE r (f FLOAT, d DOUBLE); INSERT INTO r VALUES (1.5, 2.5)");
    const smart_ptr<I_Table> r = db->get_Table(String("r"));
    r->put_RecID(1);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* field;
        double real;
        const char* text;
    } refused[] = {
        {"d", std::numeric_limits<double>::quiet_NaN(), "nan"},
        {"d", -kInf, " -inf "},
        {"f", kInf, "infinity"},
        {"f", 1e39, "-1e39"},
    };
    const auto bound = [](const smart_ptr<I_Value>& value) {
        smart_ptr<ksql::BoundValues> values(new ksql::BoundValues);
        values->AddItem(value);
        return values;
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.real << " '" << c.text << "'");
        const smart_ptr<I_Field> field = r->get_Field(String(c.field));
        const double held = field->get_Value()->get_Double();
        smart_ptr<I_Value> real = internal::CreateValue(field->get_Type(), kValueNullable);
        real->put_Double(c.real);
        smart_ptr<I_Value> text = internal::CreateValue(kTypeText);
        text->put_String(String(c.text));
        for (const smart_ptr<I_Value>& given : {real, text}) {
            EXPECT_EQ(Code([&] { field->get_ValueForChange(kKeepOldValue)->Assign(*given); }), 0x62507u);
            EXPECT_EQ(field->get_Value()->get_Double(), held);
        }
        const std::string column(c.field);
        EXPECT_EQ(Code([&] { sql->SqlExecute(String(("UPDATE r SET " + column + " = ?").c_str()), bound(real)); }),
                  0x62507u);
        EXPECT_EQ(
            Code([&] { sql->SqlExecute(String(("INSERT INTO r (" + column + ") VALUES (?)").c_str()), bound(real)); }),
            0x62507u);
    }
    const smart_ptr<ksql::I_Cursor> rows = Select("SELECT f, d FROM r");
    ASSERT_EQ(rows->get_RecordCount(), 1u);
    EXPECT_EQ(rows->get_Field(String("f"))->get_Value()->get_Double(), 1.5);
    EXPECT_EQ(rows->get_Field(String("d"))->get_Value()->get_Double(), 2.5);

    const smart_ptr<I_Field> f = r->get_Field(String("f"));
    smart_ptr<I_Value> large = internal::CreateValue(kTypeDouble);
    large->put_Double(-3e38);
    f->get_ValueForChange(kKeepOldValue)->Assign(*large);
    EXPECT_EQ(f->get_Value()->get_Double(), double(-3e38f));
    smart_ptr<I_Value> tiny = internal::CreateValue(kTypeDouble, kValueNullable);
    tiny->put_Double(-1e-300);
    EXPECT_EQ(sql->SqlExecute(String("UPDATE r SET d = ?"), bound(tiny)), 1u);
    EXPECT_EQ(Select("SELECT d FROM r")->get_Field(String("d"))->get_Value()->get_Double(), -1e-300);
}

// `Assign` into an integer field's value for change refuses what put_Value refuses, a number
// beyond the type's range and a fraction, rather than keeping its low bits or its whole part.
TEST_F(HostMisuse, AnAssignGivesAnIntegerFieldNoNumberItCannotHold) {
    Run("CREATE TABLE n (b BYTE, l LONG); INSERT INTO n VALUES (1, 2)");
    const smart_ptr<I_Table> n = db->get_Table(String("n"));
    n->put_RecID(1);
    const auto make = [](VALUE_TYPE type, auto put) {
        smart_ptr<I_Value> value = internal::CreateValue(type, kValueNullable);
        put(*value);
        return value;
    };
    const struct {
        const char* field;
        smart_ptr<I_Value> given;
    } refused[] = {
        {"b", make(kTypeLLong, [](I_Value& v) { v.put_LLong(300); })},
        {"b", make(kTypeShort, [](I_Value& v) { v.put_LLong(-1); })},
        {"l", make(kTypeULLong, [](I_Value& v) { v.put_ULLong(u64(1) << 32); })},
        {"l", make(kTypeDouble, [](I_Value& v) { v.put_Double(2.5); })},
        {"l", make(kTypeDouble, [](I_Value& v) { v.put_Double(std::numeric_limits<double>::quiet_NaN()); })},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.given->get_String().toUTF8());
        const smart_ptr<I_Field> field = n->get_Field(String(c.field));
        const i64 held = field->get_Value()->get_LLong();
        EXPECT_EQ(Code([&] { field->get_ValueForChange(kKeepOldValue)->Assign(*c.given); }), 0x62507u);
        EXPECT_EQ(field->get_Value()->get_LLong(), held);
    }
    const smart_ptr<I_Field> b = n->get_Field(String("b"));
    b->get_ValueForChange(kKeepOldValue)->Assign(*make(kTypeDouble, [](I_Value& v) { v.put_Double(255); }));
    EXPECT_EQ(b->get_Value()->get_LLong(), 255);
}

// A host's own write of one record meets the locks that a cursor holds as a statement's write
// does: the record that the cursor holds, shared or exclusive, is neither updated nor deleted
// (0x70505) and keeps its value, while the record it does not hold is written.
TEST_F(HostMisuse, AHostsRecordWritesLeaveTheRecordsThatACursorHoldsAlone) {
    const smart_ptr<I_Field> a = table->get_Field(String("a"));
    const auto write = [&](RecID current, RecID rec, i32 value) {
        table->put_RecID(current);
        a->get_ValueForChange(kKeepOldValue)->put_Long(value);
        return Code([&] { table->UpdateRecord(rec); });
    };
    const auto drop = [&](RecID current, RecID rec) {
        table->put_RecID(current);
        return Code([&] { table->DeleteRecord(rec); });
    };
    for (const u32 lock : {2u, 3u}) {
        SCOPED_TRACE(lock);
        const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String("SELECT a FROM t WHERE a = 1"), 2, lock);
        ASSERT_TRUE(cursor->First());
        EXPECT_EQ(write(1, 1, 5), 0x70505u);
        EXPECT_EQ(write(1, 0, 5), 0x70505u);
        EXPECT_EQ(drop(2, 1), 0x70505u);
        EXPECT_EQ(drop(1, 0), 0x70505u);
        EXPECT_EQ(write(2, 2, 7), 0u);
        EXPECT_EQ(write(2, 2, 2), 0u);
        cursor->Close();
        const smart_ptr<ksql::I_Cursor> rows = Select("SELECT a FROM t ORDER BY a");
        ASSERT_EQ(rows->get_RecordCount(), 2u);
        ASSERT_TRUE(rows->First());
        EXPECT_EQ(rows->get_Field(String("a"))->get_Value()->get_Long(), 1);
    }
    EXPECT_EQ(write(1, 1, 5), 0u);  // once let go, the record is free
    EXPECT_EQ(drop(1, 1), 0u);
    EXPECT_EQ(table->get_RecordCount(), 1u);
}

// The cursor that holds its rows exclusively writes them itself, one by one or all at once, and
// deletes them.
TEST_F(HostMisuse, ACursorWritesTheRowsItLocks) {
    const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String("SELECT a FROM t ORDER BY a"), 2, 3);
    ASSERT_TRUE(cursor->First());
    const smart_ptr<I_Field> a = cursor->get_Field(String("a"));
    a->get_ValueForChange(kKeepOldValue)->put_Long(10);
    EXPECT_EQ(Code([&] { cursor->UpdateRecord(0); }), 0u);
    a->get_ValueForChange(kKeepOldValue)->put_Long(20);
    EXPECT_EQ(Code([&] { cursor->UpdateRecords(nullptr); }), 0u);
    EXPECT_EQ(Select("SELECT a FROM t WHERE a = 20")->get_RecordCount(), 2u);
    EXPECT_EQ(Code([&] { cursor->DeleteRecord(0); }), 0u);
    EXPECT_EQ(Code([&] { cursor->DeleteRecords(nullptr); }), 0u);
    EXPECT_EQ(table->get_RecordCount(), 0u);

    // So does a cursor over a join, whose rows are records of its tables.
    Run("CREATE TABLE p (k LONG, v LONG); CREATE TABLE q (k LONG, w LONG); INSERT INTO p VALUES (1, 10); "
        "INSERT INTO q VALUES (1, 30)");
    const smart_ptr<ksql::I_Cursor> joined = sql->SqlSelect(String("SELECT p.v, q.w FROM p, q WHERE p.k = q.k"), 2, 3);
    ASSERT_TRUE(joined->First());
    joined->get_Field(String("v"))->get_ValueForChange(kKeepOldValue)->put_Long(11);
    EXPECT_EQ(Code([&] { joined->UpdateRecord(0); }), 0u);
    joined->get_Field(String("w"))->get_ValueForChange(kKeepOldValue)->put_Long(31);
    EXPECT_EQ(Code([&] { joined->UpdateRecords(nullptr); }), 0u);
    joined->Close();
    const smart_ptr<ksql::I_Cursor> rows = Select("SELECT p.v, q.w FROM p, q WHERE p.k = q.k");
    ASSERT_TRUE(rows->First());
    EXPECT_EQ(rows->get_Field(String("v"))->get_Value()->get_Long(), 11);
    EXPECT_EQ(rows->get_Field(String("w"))->get_Value()->get_Long(), 31);
}

// A table that the host defines before the open and that the files do not hold fails the open
// (0x70503), and the database is closed again, not left half open: it closes, the next open
// fails the same way, and another database object opens the files with every record.
TEST_F(HostMisuse, AnOpenThatMissesATableDefinedBeforeItLeavesTheDatabaseClosed) {
    table = nullptr;
    db->Close();
    const smart_ptr<I_Table> q = db->CreateTable(String("q"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    ASSERT_NE(q, nullptr);
    q->AddField(String("z"), kTypeLong, kFieldNullable, nullptr);
    EXPECT_NE(Code([&] { q->AddRecord(); }), 0u);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(Code([&] { db->Open(); }), 0x70503u);
        EXPECT_FALSE(db->get_IsOpen());
        EXPECT_EQ(Code([&] { db->Close(); }), 0u);
    }
    const smart_ptr<I_Database> other = query_interface<I_Database>(ksql::CreateSqlDatabase(kStorageDisk).get());
    other->put_Location(place.Location("sql"));
    other->Open();
    ASSERT_NE(other->get_Table(String("t")), nullptr);
    EXPECT_EQ(other->get_Table(String("t"))->get_RecordCount(), 2u);
    EXPECT_EQ(other->get_Table(String("q")), nullptr);
    other->Close();
}

// A stored field takes no formula: the text is refused (0x0A000), where it was taken without a
// word and changed nothing, and the field keeps its values.
TEST_F(HostMisuse, AStoredFieldTakesNoFormula) {
    const smart_ptr<I_Field> a = table->get_Field(String("a"));
    EXPECT_EQ(Code([&] { a->put_MethodText(String("2 * 3")); }), 0x0A000u);
    EXPECT_FALSE(a->get_IsMethod());
    EXPECT_EQ(a->get_MethodText(), String());
    Reopen();
    EXPECT_EQ(Select("SELECT a FROM t WHERE a = 2")->get_RecordCount(), 1u);
}

// The address space is bounded in a child process, which a build with the address sanitizer
// cannot do: its shadow memory takes more than the bound.
#if !defined(__SANITIZE_ADDRESS__)
// A RAM database whose table t holds 1,000,000 records of key 7, each linked by its foreign key
// to the one record of p: each search, sort or walk of the link over t makes a set of a size
// that memory holds only when there is room for it.
class HostOutOfMemory : public SqlDatabaseTest {
protected:
    HostOutOfMemory() : SqlDatabaseTest(kStorageRAM) {
        Run("CREATE TABLE d (k LONG, v LONG); CREATE TABLE p (id LONG PRIMARY KEY); INSERT INTO p VALUES (7); "
            "CREATE TABLE t (k LONG REFERENCES p (id), v LONG)");
        for (int v = 0; v < 1000; ++v) Run("INSERT INTO d VALUES (7, " + std::to_string(v) + ")");
        Run("INSERT INTO t SELECT 7, a.v * 1000 + b.v FROM d a JOIN d b ON a.k = b.k");
        t = db->get_Table(String("t"));
        p = db->get_Table(String("p"));
        link = db->get_LinkAt(1);
        seven = internal::CreateValue(kTypeLong);
        seven->put_Long(7);
    }

    // Runs `call` in a child whose memory is all taken but a block of 32 KB: small needs are
    // met, and any need of a larger piece at once is not. 0 when the call failed with 0x53502.
    static int CodeBeyondMemory(const std::function<void()>& call) {
        return RunWithinAddressSpace(size_t{16} << 20, [&] {
            constexpr size_t kBlock = size_t{32} << 10;
            std::vector<std::unique_ptr<char[]>> taken;
            taken.reserve(4096);
            try {
                while (taken.size() < taken.capacity()) taken.emplace_back(new char[kBlock]);
            } catch (const std::bad_alloc&) {
                // All there is has been taken.
            }
            if (taken.empty() || taken.size() == taken.capacity()) return false;
            taken.pop_back();
            return Code(call) == 0x53502;
        });
    }
    static u32 Code(const std::function<void()>& call) {
        try {
            call();
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }

    smart_ptr<I_Table> t, p;
    smart_ptr<I_Link> link;
    smart_ptr<I_Value> seven;
};

// A search, a sort or a walk of a link that needs more memory than the process can have fails
// with 0x53502, as a statement does, where std::bad_alloc reached the host; the table then
// answers as before.
TEST_F(HostOutOfMemory, ASearchSortOrLinkWalkBeyondMemoryFailsWithTheEnginesCode) {
    const smart_ptr<I_Field> k = t->get_Field(String("k"));
    const smart_ptr<I_Field> v = t->get_Field(String("v"));
    const struct {
        const char* what;
        std::function<void()> call;
    } calls[] = {
        {"FindValue by index", [&] { k->FindValue(seven, nullptr, false); }},
        {"FindValue by records", [&] { k->FindValue(seven, nullptr, true); }},
        {"FindValueAsArraySet", [&] { k->FindValueAsArraySet(seven, nullptr, 0xFFFFFFFF, true); }},
        {"FindNotNulls", [&] { v->FindNotNulls(nullptr); }},
        {"SelectAllRecords", [&] { t->SelectAllRecords(); }},
        {"Sort", [&] { t->Sort(nullptr, v, false); }},
        {"FindLinkedForSet", [&] { link->FindLinkedForSet(smart_ptr<Set>(p->SelectAllRecords().get()), p, t, false); }},
        {"FindAllLinked", [&] { link->FindAllLinked(p, t, false); }},
    };
    for (const auto& c : calls) EXPECT_EQ(CodeBeyondMemory(c.call), 0) << c.what;
    const smart_ptr<ArraySet> sorted = t->Sort(nullptr, v, false);
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(sorted->get_Count(), 1000000u);
    const smart_ptr<ArraySet> linked = link->FindLinked(1, p, t, false);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->get_Count(), 1000000u);
}
#endif

}  // namespace
}  // namespace kor::test
