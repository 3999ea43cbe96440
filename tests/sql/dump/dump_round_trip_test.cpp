#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "sql/dump/dump_fixture.h"
#include "sql/dump/loader_sql.h"
#include "support/code_of.h"
#include "support/sql_database_test.h"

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
    // Dumps the whole database, or only `table` when `oneTable`, into `file` and loads the dump
    // into a new database of that name (a "1" after it for one table), which it all loads into.
    Loaded DumpAndLoad(bool oneTable, const char* table, const char* file, const char* encoding = "") {
        if (oneTable)
            db->DumpTable(db->get_Table(String(table)), place.Location(file), kDumpSql, kDumpStructureAndRecords, false,
                          kLineEndCrLf, encoding);
        else
            db->Dump(place.Location(file), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, encoding);
        const std::string name = std::string(file, std::strchr(file, '.')) + (oneTable ? "1" : "");
        Loaded loaded = Load(file, name.c_str());
        EXPECT_EQ(loaded.failed, 0u);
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

// Values that no literal spells: a negative zero, the limits of a DOUBLE and a text holding
// the character 0 come back as they were, bit for bit and unit for unit.
TEST_F(SqlDumpRoundTrip, ValuesNoLiteralSpellsComeBackWhole) {
    sql->SqlExecute(String("CREATE TABLE v (n INT, d DOUBLE DEFAULT -0.0, f FLOAT, s VARCHAR(10), t TEXT)"));
    const smart_ptr<I_Table> table = db->get_Table(String("v"));
    const std::u16string zeroed(u"a\0b\0", 4);
    auto add = [&](i32 n, double d, double f, std::u16string_view s, std::u16string_view t) {
        table->SetBlank(kChangeWithoutOldValue);
        table->get_Field(1)->get_ValueForChange(kChangeWithoutOldValue)->put_Long(n);
        table->get_Field(2)->get_ValueForChange(kChangeWithoutOldValue)->put_Double(d);
        table->get_Field(3)->get_ValueForChange(kChangeWithoutOldValue)->put_Double(f);
        table->get_Field(4)->get_ValueForChange(kChangeWithoutOldValue)->put_String(s.data(), s.data() + s.size());
        table->get_Field(5)->get_ValueForChange(kChangeWithoutOldValue)->put_String(t.data(), t.data() + t.size());
        table->AddRecord();
    };
    const double largest = std::numeric_limits<double>::max();
    add(1, -0.0, -0.0, zeroed, std::u16string(u"\0", 1));
    add(2, largest, 1.5, u"it's", std::u16string(u"\0x\0\0'\\", 6));
    add(3, -largest, -1e-45, u"", u"\U0001F600");
    db->Dump(place.Location("values.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "UTF-8");
    const Loaded loaded = Load("values.sql", "values");
    EXPECT_EQ(loaded.failed, 0u);
    const smart_ptr<I_Table> copy = loaded.db->get_Table(String("v"));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->get_RecordCount(), 3u);
    for (RecID rec = 1; rec <= 3; ++rec) {
        table->put_RecID(rec);
        copy->put_RecID(rec);
        for (u16 i = 2; i <= 3; ++i) {
            const double was = table->get_Field(i)->get_Value()->get_Double();
            const double is = copy->get_Field(i)->get_Value()->get_Double();
            EXPECT_TRUE(is == was && std::signbit(is) == std::signbit(was))
                << rec << ": " << was << " came back as " << is;
        }
        for (u16 i = 4; i <= 5; ++i)
            EXPECT_EQ(copy->get_Field(i)->get_Value()->get_String().toU16(),
                      table->get_Field(i)->get_Value()->get_String().toU16())
                << rec;
    }
    // The default keeps its sign as well.
    loaded.sql->SqlExecute(String("INSERT INTO v (n) VALUES (4)"));
    copy->put_RecID(4);
    EXPECT_TRUE(std::signbit(copy->get_Field(2)->get_Value()->get_Double()));
    loaded.db->Close();
}

// What no statement can write back is refused, naming the value and where it stands, rather
// than written as a statement that fails or a text that loads changed.
TEST_F(SqlDumpRoundTrip, ValuesNoStatementWritesAreRefusedWithTheirPlace) {
    sql->SqlExecute(String("CREATE TABLE w (d DOUBLE, f FLOAT, s VARCHAR(10))"));
    const smart_ptr<I_Table> table = db->get_Table(String("w"));
    struct Case {
        u16 field;
        double number;
        std::u16string text;
        const char* named;
    };
    const Case cases[] = {
        {1, std::numeric_limits<double>::quiet_NaN(), u"", "NaN in \"w\".\"d\", record 1"},
        {2, std::numeric_limits<double>::infinity(), u"", "infinite number in \"w\".\"f\", record 1"},
        {1, -std::numeric_limits<double>::infinity(), u"", "infinite number in \"w\".\"d\", record 1"},
        {3, 0, u"a\xD800", "lone surrogate in \"w\".\"s\", record 1"},
        {3, 0,
         u"\xDC00"
         u"b",
         "lone surrogate in \"w\".\"s\", record 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        sql->SqlExecute(String("DELETE FROM w"));
        table->SetBlank(kChangeWithoutOldValue);
        const smart_ptr<I_Value> value = table->get_Field(c.field)->get_ValueForChange(kChangeWithoutOldValue);
        if (c.field == 3) {
            value->put_String(c.text.data(), c.text.data() + c.text.size());
        } else {
            // No write of a number plants them: only the bytes of the value can.
            value->put_Double(0);
            if (value->get_Type() == kTypeFloat) {
                const float narrow = static_cast<float>(c.number);
                std::memcpy(value->begin(), &narrow, sizeof narrow);
            } else {
                std::memcpy(value->begin(), &c.number, sizeof c.number);
            }
        }
        table->AddRecord();
        try {
            db->Dump(place.Location("refused.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
            ADD_FAILURE() << "the dump was written";
        } catch (const xException& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        // A script cut before its refused value would load as a shorter dump.
        EXPECT_FALSE(std::filesystem::exists(place / "refused.sql"));
    }
}

// A dump in an encoding that lacks a character of the data would load another text: both kinds
// of dump refuse it, naming the character and the encoding, and write it where it fits.
TEST_F(SqlDumpRoundTrip, ACharacterTheEncodingLacksRefusesTheDump) {
    sql->SqlExecute(
        String(std::u16string_view(u"CREATE TABLE n (s VARCHAR(10)); INSERT INTO n VALUES ('\u00e9\u20ac')")));
    struct Case {
        EDumpKind kind;
        const char* encoding;
        const char* lacked;  // null: the dump is written
    };
    for (const Case c : {Case{kDumpSql, "ISO-8859-1", "(U+20AC)"}, Case{kDumpXml, "ISO-8859-1", "(U+20AC)"},
                         Case{kDumpSql, "US-ASCII", "(U+00E9)"}, Case{kDumpXml, "windows-1252", nullptr},
                         Case{kDumpSql, "UTF-8", nullptr}}) {
        SCOPED_TRACE(std::string(c.encoding) + (c.kind == kDumpSql ? " SQL" : " XML"));
        try {
            db->Dump(place.Location("lossy.dmp"), c.kind, kDumpStructureAndRecords, false, kLineEndCrLf, c.encoding);
            EXPECT_EQ(c.lacked, nullptr) << "the dump was written";
        } catch (const xException& e) {
            ASSERT_NE(c.lacked, nullptr) << e.what();
            EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
            EXPECT_NE(std::string(e.what()).find(std::string(c.encoding) + " lacks " + c.lacked), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(std::filesystem::exists(place / "lossy.dmp"), c.lacked == nullptr);
    }
}

// A table's dump, or a dump of records alone, loads into a database of other date settings with
// the same dates, times and defaults, and that database keeps its own settings; ambiguous days
// (01/02) are the test.
TEST_F(SqlDumpRoundTrip, ATableDumpLoadsTheSameDatesUnderOtherDateSettings) {
    db->put_DateFormat(kMDY);
    db->put_DateSep(u'/');
    db->put_TimeSep(u'.');
    sql->SqlExecute(
        String("CREATE TABLE days (n INT, d DATE DEFAULT '01/02/2003', dt DATETIME, tm TIME);"
               "INSERT INTO days VALUES (1, '01/02/2003', '03/04/2005 06.07.08', '09.10.11');"
               "INSERT INTO days (n) VALUES (2)"));
    const char* query =
        "SELECT n, YEAR(d), MONTH(d), DAY(d), YEAR(dt), MONTH(dt), DAY(dt), HOUR(dt), MINUTE(tm) FROM days ORDER BY n";
    const std::string rows = "1|2003|1|2|2005|3|4|6|10\n2|2003|1|2|NULL|NULL|NULL|NULL|NULL\n";
    ASSERT_EQ(Rows(sql, query), rows);
    db->DumpTable(db->get_Table(String("days")), place.Location("days.sql"), kDumpSql, kDumpStructureAndRecords, false,
                  kLineEndCrLf, "");
    db->Dump(place.Location("records.sql"), kDumpSql, kDumpRecords, false, kLineEndCrLf, "");
    for (const EDateFormat format : {kDMY, kYMD}) {
        SCOPED_TRACE(format);
        const smart_ptr<ksql::I_SqlDatabase> other = ksql::CreateSqlDatabase(kStorageRAM);
        const smart_ptr<I_Database> target = query_interface<I_Database>(other.get());
        target->put_Location(place.Location(format == kDMY ? "dmy" : "ymd"));
        target->Create();
        target->put_DateFormat(format);
        target->put_DateSep(u'-');
        target->put_TimeSep(u':');
        target->LoadDumpTable(nullptr, place.Location("days.sql"), kDumpSql, "");
        EXPECT_EQ(Rows(other, query), rows);
        other->SqlExecute(String("INSERT INTO days (n) VALUES (3)"));
        EXPECT_EQ(Rows(other, "SELECT YEAR(d), MONTH(d), DAY(d) FROM days WHERE n = 3"), "2003|1|2\n");
        // The records alone, into the table the first load made, leave the settings too.
        other->SqlExecute(String("DELETE FROM days"));
        target->LoadDump(place.Location("records.sql"), nullptr, kDumpSql, "");
        EXPECT_EQ(Rows(other, query), rows);
        EXPECT_EQ(target->get_DateFormat(), format);
        EXPECT_EQ(target->get_DateSep(), u'-');
        EXPECT_EQ(target->get_TimeSep(), u':');
        target->Close();
    }
}

// A separator is one character: U+0000, which would end the dump's text where the setting
// stands, and half of a surrogate pair are refused and the setting stays; a quote is written
// doubled and loads back with the dates it separates.
TEST_F(SqlDumpRoundTrip, SeparatorsThatNoTextHoldsAreRefusedAndAQuoteComesBack) {
    for (const UChar refused : {UChar(0), UChar(0xD800), UChar(0xDFFF)}) {
        SCOPED_TRACE(int(refused));
        EXPECT_EQ(CodeOf([&] { db->put_DateSep(refused); }), 0x22023u);
        EXPECT_EQ(CodeOf([&] { db->put_TimeSep(refused); }), 0x22023u);
    }
    EXPECT_EQ(db->get_DateSep(), u'-');
    EXPECT_EQ(db->get_TimeSep(), u':');
    db->put_DateSep(u'\'');
    sql->SqlExecute(
        String("CREATE TABLE days (d DATE, e DATE DEFAULT '2004''05''06'); INSERT INTO days (d) "
               "VALUES ('2003''01''02')"));
    db->Dump(place.Location("quoted.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
    const Loaded loaded = Load("quoted.sql", "quoted");
    EXPECT_EQ(loaded.failed, 0u);
    EXPECT_EQ(loaded.db->get_DateSep(), u'\'');
    loaded.sql->SqlExecute(String("INSERT INTO days (d) VALUES (NULL)"));
    EXPECT_EQ(Rows(loaded.sql, "SELECT YEAR(d), MONTH(d), DAY(d), YEAR(e), MONTH(e), DAY(e) FROM days"),
              "2003|1|2|2004|5|6\nNULL|NULL|NULL|2004|5|6\n");
    loaded.db->Close();
}

// The settings a dump's records were written in serve those records alone, so a view and a
// CHECK constraint that hold a date text, which keep the database's own settings in place, do
// not keep the records out.
TEST_F(SqlDumpRoundTrip, RecordsOfOtherDateSettingsLoadBesideStoredDateTexts) {
    db->put_DateFormat(kMDY);
    db->put_DateSep(u'/');
    sql->SqlExecute(String("CREATE TABLE days (n INT, d DATE); INSERT INTO days VALUES (1, '01/02/2003')"));
    db->Dump(place.Location("records.sql"), kDumpSql, kDumpRecords, false, kLineEndCrLf, "");
    const smart_ptr<ksql::I_SqlDatabase> other = ksql::CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> target = query_interface<I_Database>(other.get());
    target->put_Location(place.Location("ymd"));
    target->Create();
    other->SqlExecute(
        String("CREATE TABLE days (n INT, d DATE CHECK (d > '2003-01-01'));"
               "CREATE VIEW later AS SELECT n, d FROM days WHERE d > DATE '2003-01-01'"));
    target->LoadDump(place.Location("records.sql"), nullptr, kDumpSql, "");
    EXPECT_EQ(Rows(other, "SELECT n, YEAR(d), MONTH(d), DAY(d) FROM later"), "1|2003|1|2\n");
    EXPECT_EQ(target->get_DateFormat(), kYMD);
    EXPECT_EQ(target->get_DateSep(), u'-');
    target->Close();
}

// A dump that builds tables brings its date settings into an open database only when the SQL
// texts that database held already read the same dates under them; otherwise the load is
// refused with the object named, and the database keeps its own settings, under which its view
// still means the first of February and the loaded records keep their days.
TEST_F(SqlDumpRoundTrip, ADumpsDateSettingsStayOutWhileTheDatabasesOwnTextsWouldReadOtherwise) {
    db->put_DateFormat(kMDY);
    sql->SqlExecute(String("CREATE TABLE days (n INT, d DATE); INSERT INTO days VALUES (1, '01-02-2003')"));
    db->Dump(place.Location("mdy.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
    const smart_ptr<ksql::I_SqlDatabase> other = ksql::CreateSqlDatabase(kStorageDisk);
    const smart_ptr<I_Database> target = query_interface<I_Database>(other.get());
    target->put_Location(place.Location("dmy"));
    target->Create();
    target->put_DateFormat(kDMY);
    other->SqlExecute(
        String("CREATE TABLE orders (placed DATE); INSERT INTO orders VALUES ('15-01-2003');"
               "CREATE VIEW early AS SELECT placed FROM orders WHERE placed < DATE '01-02-2003'"));
    std::string message;
    try {
        target->LoadDump(place.Location("mdy.sql"), nullptr, kDumpSql, "");
    } catch (const xException& failure) {
        EXPECT_EQ(failure.get_ErrorCode(), 0x0A000u);
        message = failure.get_ErrorString().toUTF8();
    }
    EXPECT_NE(message.find("view \"early\" holds the text '01-02-2003'"), std::string::npos) << message;
    EXPECT_EQ(target->get_DateFormat(), kDMY);
    EXPECT_EQ(Rows(other, "SELECT n, YEAR(d), MONTH(d), DAY(d) FROM days"), "1|2003|1|2\n");
    target->Close();
    target->Open();
    EXPECT_EQ(target->get_DateFormat(), kDMY);
    EXPECT_EQ(Rows(other, "SELECT COUNT(*) FROM early"), "1\n");
    target->Close();
}

// A dump of a whole database without tables builds one with its date settings.
TEST_F(SqlDumpRoundTrip, AnEmptyDatabasesDumpBringsItsDateSettings) {
    db->put_DateFormat(kMDY);
    db->put_DateSep(u'/');
    db->Dump(place.Location("empty.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
    const smart_ptr<ksql::I_SqlDatabase> other = ksql::CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> target = query_interface<I_Database>(other.get());
    target->LoadDump(place.Location("empty.sql"), place.Location("built"), kDumpSql, "");
    EXPECT_EQ(target->get_DateFormat(), kMDY);
    EXPECT_EQ(target->get_DateSep(), u'/');
    target->Close();
}

// The constraints of a table as "kind:field,field" items, in the table's order.
std::string ConstraintsOf(const smart_ptr<I_Table>& table) {
    const smart_ptr<I_Constrainable> list = query_interface<I_Constrainable>(table.get());
    std::string items;
    for (u16 i = 1; list && i <= list->get_ConstraintCount(); ++i) {
        const smart_ptr<I_Constraint> constraint = list->get_Constraint(i);
        items += (i > 1 ? " " : "") + std::to_string(constraint->get_Kind()) + ":";
        for (u16 f = 1; f <= constraint->get_FieldCount(); ++f)
            items += (f > 1 ? "," : "") + constraint->get_Field(f)->get_Name().toUTF8();
    }
    return items;
}

// The bytes of a FIXEDBINARY or VARBINARY value, and of a binary default, come back: the
// dump writes them as the hexadecimal text that a binary column reads.
TEST_F(SqlDumpRoundTrip, BinaryValuesComeBack) {
    sql->SqlExecute(
        String("CREATE TABLE b (a INT, vb VARBINARY(4) DEFAULT '0A0B', fb FIXEDBINARY(2));"
               "INSERT INTO b VALUES (1, '00FF41', 'ffee'); INSERT INTO b VALUES (2, NULL, NULL)"));
    for (const bool oneTable : {false, true}) {
        SCOPED_TRACE(oneTable ? "one table" : "whole database");
        const Loaded loaded = DumpAndLoad(oneTable, "b", "binary.sql", "UTF-8");
        loaded.sql->SqlExecute(String("INSERT INTO b (a) VALUES (3)"));
        EXPECT_EQ(Rows(loaded.sql, "SELECT a, vb, fb FROM b"), "1|00FF41|FFEE\n2|NULL|NULL\n3|0A0B|NULL\n");
        loaded.db->Close();
    }
}

// A BLOB or PICTURE column stores a text as its UTF-16 code units: data that is such units comes
// back whole, through SQL or a host's bytes; data that no text makes is refused with its place.
TEST_F(SqlDumpRoundTrip, BlobDataComesBackOrTheDumpIsRefused) {
    sql->SqlExecute(
        String(std::u16string_view(u"CREATE TABLE l (a INT, b BLOB, c BLOB(1024) COMPRESSED, p PICTURE);"
                                   u"INSERT INTO l VALUES (1, 'ab', 'it''s' || chr(0) || 'z', '\U0001F600');"
                                   u"INSERT INTO l VALUES (2, '', NULL, NULL)")));
    const smart_ptr<I_Table> table = db->get_Table(String("l"));
    const auto write = [&](RecID rec, u16 field, std::initializer_list<u8> bytes) {
        table->put_RecID(rec);
        const std::vector<u8> data(bytes);
        query_interface<I_FldBlob>(table->get_Field(field))->WriteData(data.data(), u32(data.size()));
        table->UpdateRecord(rec);
    };
    write(2, 4, {0xFF, 0x00, 0x41, 0x42});
    const std::string rows = Rows(sql, "SELECT a, b, c, p FROM l");
    ASSERT_EQ(rows, "1|61006200|690074002700730000007A00|3DD800DE\n2||NULL|FF004142\n");
    for (const bool oneTable : {false, true}) {
        SCOPED_TRACE(oneTable ? "one table" : "whole database");
        const Loaded loaded = DumpAndLoad(oneTable, "l", "blobs.sql");
        EXPECT_EQ(Rows(loaded.sql, "SELECT a, b, c, p FROM l"), rows);
        loaded.db->Close();
    }
    const struct {
        std::initializer_list<u8> bytes;
        const char* named;
    } refused[] = {
        {{0x61, 0x00, 0x62}, "BLOB of an odd number of bytes in \"l\".\"b\", record 2"},
        {{0x61, 0x00, 0x00, 0xD8}, "BLOB whose bytes are no UTF-16 text in \"l\".\"b\", record 2"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.named);
        write(2, 2, c.bytes);
        const auto [code, message] = FailureOf([&] {
            db->Dump(place.Location("refused.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
        });
        EXPECT_EQ(code, 0x0A000u);
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(place / "refused.sql"));
    }
}

// A key over one column is written on its column as PRIMARY KEY alone: it makes its own unique
// index, and a UNIQUE beside it would load as a second constraint.
TEST_F(SqlDumpRoundTrip, KeysComeBackAsTheyWere) {
    sql->SqlExecute(
        String("CREATE TABLE k (id INT PRIMARY KEY, u INT UNIQUE, v INT);"
               "CREATE TABLE both_ (id INT UNIQUE PRIMARY KEY, w INT);"
               "INSERT INTO k VALUES (1, 2, 3); INSERT INTO both_ VALUES (4, 5)"));
    for (const bool oneTable : {false, true}) {
        SCOPED_TRACE(oneTable ? "one table" : "whole database");
        const Loaded loaded = DumpAndLoad(oneTable, "k", "keys.sql");
        for (const char* name : {"k", "both_"}) {
            if (oneTable && name[0] == 'b') continue;
            const smart_ptr<I_Table> copy = loaded.db->get_Table(String(name));
            ASSERT_NE(copy, nullptr) << name;
            EXPECT_EQ(ConstraintsOf(copy), ConstraintsOf(db->get_Table(String(name)))) << name;
        }
        EXPECT_EQ(Rows(loaded.sql, "SELECT id, u, v FROM k"), "1|2|3\n");
        loaded.db->Close();
    }
}

// The CHECK constraints of a table come back by name and condition, in a dump of the database
// and of the table: the loaded table refuses what the first one refuses. One that reads an
// ObjectPtr column comes after the column is an ObjectPtr again.
TEST_F(SqlDumpRoundTrip, ChecksComeBack) {
    sql->SqlExecute(
        String("CREATE TABLE c (n INT CHECK (n > 0), s VARCHAR(10), CONSTRAINT no_semi CHECK (s <> 'it''s; x'));"
               "INSERT INTO c VALUES (1, 'a');"
               "CREATE TABLE u (a INT); ALTER TABLE u ADD (o OBJECTPTR REFERENCES u);"
               "ALTER TABLE u ADD CONSTRAINT pointed CHECK (o IS NOT NULL OR a = 0);"
               "INSERT INTO u (a) VALUES (0); INSERT INTO u (a, o) VALUES (1, 1)"));
    for (const bool oneTable : {false, true}) {
        SCOPED_TRACE(oneTable ? "one table" : "whole database");
        const Loaded loaded = DumpAndLoad(oneTable, "c", "checks.sql");
        const smart_ptr<I_Constrainable> checks = query_interface<I_Constrainable>(loaded.db->get_Table(String("c")));
        ASSERT_NE(checks, nullptr);
        ASSERT_EQ(checks->get_ConstraintCount(), 2u);
        EXPECT_EQ(checks->get_Constraint(1)->get_Name().toUTF8(), "CK_c_n");
        EXPECT_EQ(checks->get_Constraint(2)->get_Name().toUTF8(), "no_semi");
        for (const char* refused : {"INSERT INTO c VALUES (0, 'b')", "INSERT INTO c VALUES (2, 'it''s; x')"})
            EXPECT_EQ(CodeOf([&] { loaded.sql->SqlExecute(String(refused)); }), 0x23504u) << refused;
        EXPECT_EQ(Rows(loaded.sql, "SELECT n, s FROM c"), "1|a\n");
        if (!oneTable) {
            const smart_ptr<I_Table> u = loaded.db->get_Table(String("u"));
            EXPECT_EQ(u->get_Field(String("o"))->get_Type(), kTypeObjectPtr);
            EXPECT_EQ(ConstraintsOf(u), "2:a,o 4:o");
            EXPECT_EQ(CodeOf([&] { loaded.sql->SqlExecute(String("INSERT INTO u (a) VALUES (2)")); }), 0x23504u);
            EXPECT_EQ(Rows(loaded.sql, "SELECT a, o FROM u"), "0|NULL\n1|1\n");
        }
        loaded.db->Close();
    }
}

// A trigger that was switched off stays off after a load, and one that was on stays on.
TEST_F(SqlDumpRoundTrip, ASwitchedOffTriggerStaysOff) {
    sql->SqlExecute(
        String("CREATE TABLE c (n INT);"
               "CREATE TABLE log (w VARCHAR(10));"
               "CREATE TRIGGER on_add AFTER INSERT ON c FOR EACH ROW BEGIN INSERT INTO log (w) VALUES ('add'); END;"
               "CREATE TRIGGER on_del AFTER DELETE ON c FOR EACH ROW BEGIN INSERT INTO log (w) VALUES ('del'); END;"
               "ALTER TRIGGER on_add DISABLE"));
    db->Dump(place.Location("triggers.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
    const Loaded loaded = Load("triggers.sql", "triggers");
    EXPECT_EQ(loaded.failed, 0u);
    loaded.sql->SqlExecute(String("INSERT INTO c VALUES (2); DELETE FROM c WHERE n = 2"));
    EXPECT_EQ(Rows(loaded.sql, "SELECT w FROM log"), "del\n");
    loaded.db->Close();
}

// An ObjectPtr column is made as a number column with its keys and indexes, and then turned
// into an ObjectPtr: it comes back with each of them once.
TEST_F(SqlDumpRoundTrip, AnObjectPtrColumnKeepsOneOfEachIndex) {
    sql->SqlExecute(
        String("CREATE TABLE p (a INT); CREATE TABLE u (a INT);"
               "ALTER TABLE p ADD (o OBJECTPTR REFERENCES p);"
               "ALTER TABLE u ADD (o OBJECTPTR REFERENCES u ON DELETE CASCADE);"
               "ALTER TABLE u MODIFY o OBJECTPTR REFERENCES u ON DELETE CASCADE UNIQUE"));
    ASSERT_EQ(ConstraintsOf(db->get_Table(String("p"))), "4:o");
    ASSERT_EQ(ConstraintsOf(db->get_Table(String("u"))), "1:o 4:o");
    db->Dump(place.Location("pointers.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
    const Loaded loaded = Load("pointers.sql", "pointers");
    EXPECT_EQ(loaded.failed, 0u);
    EXPECT_EQ(ConstraintsOf(loaded.db->get_Table(String("p"))), "4:o");
    EXPECT_EQ(ConstraintsOf(loaded.db->get_Table(String("u"))), "1:o 4:o");
    loaded.db->Close();
}

// A binary link comes back with the table that owns it, so that its ON DELETE rule acts on the
// records it acted on: deleting a dept deletes its people, and deleting a person deletes no dept.
// A host makes the right table the owner, where OWNER in SQL makes its table the left one. A
// link of a table to itself keeps each pair's direction.
TEST_F(SqlDumpRoundTrip, BinaryLinksKeepTheirOwnerAndTheDirectionOfTheirPairs) {
    sql->SqlExecute(
        String("CREATE TABLE person (n INT); CREATE TABLE dept (d INT);"
               "INSERT INTO person VALUES (1); INSERT INTO person VALUES (2); INSERT INTO person VALUES (3);"
               "INSERT INTO dept VALUES (10); INSERT INTO dept VALUES (20);"
               "CREATE BINARY LINK works_in ON TABLES (person, dept) AS MANY TO ONE ON DELETE CASCADE;"
               "LINK RECORDS (1, 2) OF person WITH EACH RECORD (2) OF dept USING works_in;"
               "LINK RECORDS (3) OF person WITH EACH RECORD (1) OF dept USING works_in;"
               "CREATE BINARY LINK boss ON TABLES (person, person) AS ONE TO MANY ON DELETE SET NULL;"
               "LINK RECORDS (1) OF person WITH EACH RECORDS (2, 3) OF person USING boss"));
    db->get_Link(String("works_in"))->put_LinkOwner(db->get_Table(String("dept")));
    const Loaded loaded = DumpAndLoad(false, nullptr, "owners.sql");
    const smart_ptr<I_Link> link = loaded.db->get_Link(String("works_in"));
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->get_LinkOwner(), nullptr);
    EXPECT_EQ(link->get_LinkOwner()->get_Name().toUTF8(), "dept");
    EXPECT_EQ(
        Rows(loaded.sql, "SELECT n, count_linked(person, boss), count_linked(person, boss, TOPARENT) FROM person"),
        "1|2|0\n2|0|1\n3|0|1\n");
    loaded.sql->SqlExecute(String("DELETE FROM person WHERE n = 3"));
    EXPECT_EQ(Rows(loaded.sql, "SELECT d FROM dept"), "10\n20\n");
    loaded.sql->SqlExecute(String("DELETE FROM dept WHERE d = 20"));
    EXPECT_EQ(Rows(loaded.sql, "SELECT n FROM person"), "");
    loaded.db->Close();
}

// The names that statements gave keys, unique constraints and indexes come back, so that the
// statements that name them work on the loaded database; generated names come back as well.
TEST_F(SqlDumpRoundTrip, NamedKeysAndIndexesKeepTheirNames) {
    sql->SqlExecute(
        String("CREATE TABLE n (id INT CONSTRAINT my_key PRIMARY KEY, e INT CONSTRAINT one_e UNIQUE,"
               " s INT CONSTRAINT \"by \"\"s\"\"\" INDEXED, t INT UNIQUE, v INT INDEXED, w INT);"
               "CREATE INDEX by_w ON n (w)"));
    const auto names = [](const smart_ptr<I_Table>& table) {
        const smart_ptr<I_Constrainable> list = query_interface<I_Constrainable>(table.get());
        std::string items;
        for (u16 i = 1; list && i <= list->get_ConstraintCount(); ++i)
            items += (i > 1 ? " " : "") + list->get_Constraint(i)->get_Name().toUTF8();
        return items;
    };
    ASSERT_EQ(names(db->get_Table(String("n"))), "my_key one_e U_n_t by \"s\" I_n_v by_w");
    db->Dump(place.Location("names.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
    const Loaded loaded = Load("names.sql", "names");
    EXPECT_EQ(loaded.failed, 0u);
    const smart_ptr<I_Table> copy = loaded.db->get_Table(String("n"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ConstraintsOf(copy), "0:id 1:e 1:t 4:s 4:v 4:w");
    EXPECT_EQ(names(copy), "my_key one_e U_n_t by \"s\" I_n_v by_w");
    loaded.sql->SqlExecute(
        String("DROP INDEX by_w ON n; ALTER TABLE n DROP CONSTRAINT one_e; ALTER TABLE n DROP CONSTRAINT my_key"));
    EXPECT_EQ(names(copy), "U_n_t by \"s\" I_n_v");
    loaded.db->Close();
}

// A temporary table, and a table in memory in a database on disk, load as tables of their kind,
// which are never stored, and keep their rows for as long as the database stays open.
class SqlDumpOnDisk : public SqlDatabaseTest {};

TEST_F(SqlDumpOnDisk, TemporaryAndMemoryTablesLoadAsTheyWere) {
    Run("CREATE TABLE kept (a INT); CREATE GLOBAL TEMPORARY TABLE tt (a INT) ON COMMIT PRESERVE ROWS;"
        "CREATE RAM TABLE rr (a INT); CREATE TEMPORARY RAM TABLE tr (a INT);"
        "INSERT INTO kept VALUES (1); INSERT INTO tt VALUES (2); INSERT INTO rr VALUES (3); INSERT INTO tr VALUES (4)");
    db->Dump(place.Location("kinds.sql"), kDumpSql, kDumpStructureAndRecords, false, kLineEndCrLf, "");
    const smart_ptr<ksql::I_SqlDatabase> other = ksql::CreateSqlDatabase(kStorageDisk);
    const smart_ptr<I_DatabaseEx> loaded = query_interface<I_DatabaseEx>(other.get());
    loaded->LoadDump(place.Location("kinds.sql"), place.Location("loaded"), kDumpSql, "");
    // Each table as its source is: its kind, its storage and its row.
    for (const char* name : {"kept", "tt", "rr", "tr"}) {
        SCOPED_TRACE(name);
        const smart_ptr<I_TableEx> source = query_interface<I_TableEx>(db->get_Table(String(name)));
        const smart_ptr<I_TableEx> table = query_interface<I_TableEx>(loaded->get_Table(String(name)));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->get_Storage()->get_TableKind(), source->get_Storage()->get_TableKind());
        EXPECT_EQ(table->get_Storage()->get_StorageType(), source->get_Storage()->get_StorageType());
        EXPECT_EQ(table->get_IsTemporary(), name != std::string("kept"));
        ASSERT_TRUE(table->FirstRecord());
        EXPECT_EQ(table->get_Field(u16(1))->get_Value()->get_String(),
                  source->get_Field(u16(1))->get_Value()->get_String());
    }
    EXPECT_EQ(query_interface<I_TableEx>(loaded->get_Table(String("rr")))->get_Storage()->get_StorageType(),
              kStorageRAM);
    loaded->Close();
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
