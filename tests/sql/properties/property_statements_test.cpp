/*
 * Runs property statements as SQL text and reads the outcome back through the engine's interfaces,
 * the process globals or the cursor a GET returns. SET pairs names with values by position, for
 * the owner after OF or for the process when there is none. Refusals are checked by error code and
 * by the settings still in force. Other tests call the setters directly, or carry settings to a
 * second database through a dump.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kor/engine.h"
#include "kshared/text/text_services.h"
#include "sql/dump/dump_fixture.h"
#include "support/code_of.h"

namespace kor::test {
namespace {

// The attribute number for get_CollationAttribute and put_CollationAttribute; the next two are
// values of it, written UCOL_PRIMARY and UCOL_SECONDARY in the statements.
constexpr i32 kStrength = 5;
constexpr i32 kPrimary = 0;
constexpr i32 kSecondary = 1;

class PropertyStatements : public SqlDumpTest {
protected:
    PropertyStatements() {
        t = Table("t");
        Field(t, "n", kTypeLong);
        Field(t, "s", kTypeVarChar, kFieldNullable, 20);
    }

    // Gives 0 when the text runs through. Only xException becomes a code; an exception of another
    // type leaves the helper and fails the test.
    u32 FailureCode(const char* text) {
        try {
            sql->SqlExecute(String(text));
        } catch (const xException& failure) {
            return failure.get_ErrorCode();
        }
        return 0;
    }
    smart_ptr<I_Localizable> TableSettings() const { return query_interface<I_Localizable>(t.get()); }

    smart_ptr<I_TableEx> t;
};

TEST_F(PropertyStatements, DatabaseSettingsTakeTheirValues) {
    // Lower case is accepted both in the name datesep and in the enumerator text 'kdmy', which
    // sets kDMY.
    sql->SqlExecute(
        String("SET PROPERTY datesep, TimeSep, CenturyBound, SchemaVersion, DateTimeFormat OF DATABASE "
               "TO '-/', '.', 50, 7, 'kdmy'"));
    EXPECT_EQ(db->get_DateSep(), u'-');  // only the first character counts
    EXPECT_EQ(db->get_TimeSep(), u'.');
    EXPECT_EQ(db->get_DateBound(), 50u);
    EXPECT_EQ(db->get_SchemaVersion(), 7u);
    EXPECT_EQ(db->get_DateFormat(), kDMY);

    sql->SqlExecute(
        String("SET PROPERTY CollationStrength, Mode, SegmentSize OF DATABASE mine TO 'UCOL_PRIMARY', 1, 2"));
    EXPECT_EQ(query_interface<I_Localizable>(db.get())->get_CollationAttribute(kStrength), kPrimary);
}

TEST_F(PropertyStatements, TableAndFieldSettingsApplyInOrder) {
    // Applied from left to right, the strength becomes primary and then secondary; the reverse
    // order would leave 0 instead of 1.
    sql->SqlExecute(
        String("SET PROPERTY StorageEncoding, CollationStrength, CollationStrength OF TABLE t "
               "TO 'UTF-8', 'UCOL_PRIMARY', 'ucol_secondary'"));
    EXPECT_EQ(TableSettings()->get_StorageEncoding().toUTF8(), "UTF-8");
    EXPECT_EQ(TableSettings()->get_CollationAttribute(kStrength), kSecondary);  // the last one wins

    // The table is at secondary by now, so primary read from s must be the field's own setting,
    // not the table's.
    sql->SqlExecute(String("SET PROPERTY CollationStrength OF FIELD t.s TO 'UCOL_PRIMARY'"));
    EXPECT_EQ(query_interface<I_Localizable>(t->get_Field(String("s")).get())->get_CollationAttribute(kStrength),
              kPrimary);
}

TEST_F(PropertyStatements, GlobalSettingsSwitchForTheProcess) {
    // Both are globals of the process, so later tests would see the changes if they were not put
    // back. A failed EXPECT does not end the test, so the restoring lines still run.
    const EWarningMode warnings = gWarningsMode;
    const bool zeroed = gOnChangeTypeZeroedObjectPtr;
    sql->SqlExecute(String("SET PROPERTY WarningMode, OnChangeTypeZeroPtr TO '1', FALSE"));
    EXPECT_EQ(gWarningsMode, kWarningsOn);
    EXPECT_FALSE(gOnChangeTypeZeroedObjectPtr);
    // Flips both globals, so each has really changed at least once, whatever state the process
    // began in.
    sql->SqlExecute(String("SET PROPERTY WarningMode, OnChangeTypeZeroPtr TO 0, TRUE"));
    EXPECT_EQ(gWarningsMode, kWarningsOff);
    EXPECT_TRUE(gOnChangeTypeZeroedObjectPtr);
    gWarningsMode = warnings;
    gOnChangeTypeZeroedObjectPtr = zeroed;
}

TEST_F(PropertyStatements, WrongNamesCountsAndOwnersFailBeforeAnythingChanges) {
    // Fewer values than names give 0x21501 and more give 0x21502, even for a connection, which
    // accepts unknown names. An unknown table gives 0x70503, an unknown field of a known table
    // 0x8050B. The others share 0x22023, such as 65536, one past the largest 16-bit number. Letter
    // case matters for some names: storageencoding is refused for a table, while datesep passes
    // for a database.
    const struct {
        const char* text;
        u32 code;
    } cases[] = {
        {"SET PROPERTY LocaleName, StorageEncoding OF TABLE t TO 'UTF-8'", 0x21501},
        {"SET PROPERTY StorageEncoding OF TABLE t TO 'UTF-8', 'UTF-8'", 0x21502},
        {"SET PROPERTY warningmode TO 1", 0x22023},
        {"SET PROPERTY Bogus OF DATABASE TO 1", 0x22023},
        {"SET PROPERTY DateSep OF TABLE t TO '-'", 0x22023},
        {"SET PROPERTY storageencoding OF TABLE t TO 'UTF-8'", 0x22023},
        {"SET PROPERTY CollationStrength OF DATABASE TO 'UCOL_BOGUS'", 0x22023},
        {"SET PROPERTY SchemaVersion OF DATABASE TO -3", 0x22023},
        {"SET PROPERTY CenturyBound OF DATABASE TO 65536", 0x22023},
        {"SET PROPERTY StorageEncoding OF TABLE nope TO 'UTF-8'", 0x70503},
        {"SET PROPERTY StorageEncoding OF FIELD nope.s TO 'UTF-8'", 0x70503},
        {"SET PROPERTY StorageEncoding OF FIELD t.zz TO 'UTF-8'", 0x8050B},
        {"SET PROPERTY StorageEncoding OF FIELD t.n TO 'UTF-8'", 0x22023},  // a number has no locale settings
        {"SET PROPERTY a, b OF CONNECTION TO 1", 0x21501},
        {"GET PROPERTY DateSep OF DATABASE", 0x22023},
        {"GET PROPERTY dateformat OF DATABASE", 0x22023},
        {"GET PROPERTY Strength OF TABLE nope", 0x70503},
        {"GET PROPERTY SchemaVersion OF TABLE t", 0x22023},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FailureCode(c.text), c.code);
    }
    // The second case offers a valid encoding before its surplus value, so a statement applied
    // piece by piece would have left the table an encoding of its own.
    EXPECT_FALSE(TableSettings()->get_HasOwnStorageEncoding());
}

// One row, a text or number column for each name in the order written.
// A host setting a separator that a date or a time would read as one of its parts is refused as
// the statement is, and the separator in force stays.
TEST_F(PropertyStatements, AHostCannotSeparateDatesByALetterOrADigit) {
    db->put_DateSep(u'/');
    db->put_TimeSep(u'.');
    for (const UChar mark : {u'5', u'0', u'a', u'Z'}) {
        EXPECT_EQ(test::CodeOf([&] { db->put_DateSep(mark); }), 0x22023u);
        EXPECT_EQ(test::CodeOf([&] { db->put_TimeSep(mark); }), 0x22023u);
    }
    EXPECT_EQ(db->get_DateSep(), u'/');
    EXPECT_EQ(db->get_TimeSep(), u'.');
}

// A host's change of the date settings is refused, and every setting stays, while a stored
// text would read as another day or time under it; a change that reads it alike is taken.
TEST_F(PropertyStatements, AHostKeepsTheDateSettingsAStoredTextIsReadWith) {
    db->put_DateSep(u'*');
    db->put_TimeSep(u'.');
    // Year 2000 under the century bound of 20, and of 50; year 0 with none.
    sql->SqlExecute(
        String("CREATE VIEW v AS SELECT n FROM t WHERE DATE '00*01*31' < DATE '2001-01-01' "
               "AND TIME '10.20' < TIME '11:00'"));
    // Held as callables so that each change is made inside CodeOf, one at a time, while the view
    // exists.
    const struct {
        const char* what;
        std::function<void()> change;
    } refused[] = {
        {"order", [&] { db->put_DateFormat(kDMY); }},
        {"date separator", [&] { db->put_DateSep(u'-'); }},
        {"time separator", [&] { db->put_TimeSep(u':'); }},
        {"century bound", [&] { db->put_DateBound(0); }},
    };
    // All four settings are compared after each refusal, so a refused change may not disturb the
    // others. This test never set kYMD and 20 itself.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(test::CodeOf(c.change), 0x0A000u);
        EXPECT_EQ(db->get_DateFormat(), kYMD);
        EXPECT_EQ(db->get_DateSep(), u'*');
        EXPECT_EQ(db->get_TimeSep(), u'.');
        EXPECT_EQ(db->get_DateBound(), 20u);
    }
    // Year 00 lies below both 20 and 50, so it still reads as 2000 and the change is taken. With
    // the view dropped, the order refused above is accepted too.
    db->put_DateBound(50);
    EXPECT_EQ(db->get_DateBound(), 50u);
    sql->SqlExecute(String("DROP VIEW v"));
    db->put_DateFormat(kDMY);
    EXPECT_EQ(db->get_DateFormat(), kDMY);
}

TEST_F(PropertyStatements, GetAnswersOneRowOfTheCurrentValues) {
    sql->SqlExecute(
        String("SET PROPERTY DateSep, CenturyBound, SchemaVersion OF DATABASE TO '-', 40, 6; "
               "SET PROPERTY LocaleName, CollationStrength OF TABLE t TO 'de_DE', 'UCOL_PRIMARY'"));
    // Reads the single row of a GET as texts, with fields counted from 1 and columns named
    // No_name1, No_name2 and so on. Without a cursor it gives an empty list, which matches none of
    // the rows expected below.
    const auto row = [&](const char* text) {
        const smart_ptr<ksql::I_Cursor> cursor = sql->SqlSelect(String(text));
        std::vector<std::string> values;
        if (!cursor) return values;
        EXPECT_EQ(cursor->get_RecordCount(), 1u);
        cursor->FirstRecord();
        for (u16 i = 1; i <= cursor->get_FieldCount(); ++i) {
            EXPECT_EQ(cursor->get_Field(i)->get_Name().toUTF8(), "No_name" + std::to_string(i));
            values.push_back(cursor->get_Field(i)->get_Value()->get_String().toUTF8());
        }
        return values;
    };
    using Row = std::vector<std::string>;
    // GET has names of its own: DateSeparator reads what SET calls DateSep, and strength reads
    // CollationStrength. GET with DateSep is refused.
    EXPECT_EQ(row("GET PROPERTY DateSeparator, CenturyBound, SchemaVersion OF DATABASE"), (Row{"-", "40", "6"}));
    EXPECT_EQ(row("GET PROPERTY IOEncoding OF DATABASE"), (Row{"UTF-16"}));  // never set
    EXPECT_EQ(row("GET PROPERTY strength, LOCALENAME OF TABLE t"), (Row{"UCOL_PRIMARY", "de_DE"}));
    EXPECT_EQ(row("GET PROPERTY kFrenchCollation OF TABLE t"), (Row{"UCOL_OFF"}));
    EXPECT_EQ(row("GET PROPERTY DateFormat OF DATABASE"), (Row{"kYMD"}));
}

TEST_F(PropertyStatements, ServerConnectionAndShowChangeNothing) {
    EXPECT_EQ(FailureCode("SET PROPERTY anything OF SERVER TO 1; SET PROPERTY y1 OF CONNECTION TO 'y'"), 0u);
    // A GET for a connection or without an owner gives no cursor at all, unlike one for a table or
    // database.
    for (const char* text : {"SHOW PROPERTIES", "SHOW PROPERTIES OF TABLE t", "SHOW PROPERTIES OF DATABASE",
                             "SHOW PROPERTIES OF FIELD t.s", "SHOW PROPERTIES OF SERVER",
                             "GET PROPERTY anything OF CONNECTION", "GET PROPERTY anything"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(sql->SqlSelect(String(text)), nullptr);
    }
}

TEST_F(PropertyStatements, SetPropertyChangesTheSchemaSoItsTextIsNoPlan) {
    const auto ex = query_interface<ksql::I_SqlDatabaseEx>(sql.get());
    const smart_ptr<ksql::BoundValues> values(new ksql::BoundValues);
    // The same text runs twice because only the second run could reuse a plan left by the first.
    for (int i = 0; i < 2; ++i) sql->SqlExecute(String("SET PROPERTY CenturyBound OF DATABASE TO 30"), values);
    EXPECT_EQ(ex->get_PlanReuseCount(), 0u);
}

// The dump's database block is a SET PROPERTY statement: loaded into another database, it
// gives that database the same settings.
TEST_F(PropertyStatements, DumpedDatabasePropertiesLoadBack) {
    db->put_DateSep(u'/');
    db->put_SchemaVersion(9);
    // Differs from the kYMD that the GET test reads from an unchanged database, so finding kMDY in
    // the copy shows that the dump carried it.
    db->put_DateFormat(kMDY);
    query_interface<I_Localizable>(db.get())->put_CollationAttribute(kStrength, kPrimary);
    db->Dump(place.Location("props.sql"), kDumpSql, kDumpStructure, false, kLineEndCrLf, "UTF-8");

    const smart_ptr<ksql::I_SqlDatabase> copy = ksql::CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> target = query_interface<I_Database>(copy.get());
    target->LoadDump(place.Location("props.sql"), place.Location("copy"), kDumpSql, "");
    EXPECT_EQ(target->get_DateSep(), u'/');
    EXPECT_EQ(target->get_SchemaVersion(), 9u);
    EXPECT_EQ(target->get_DateFormat(), kMDY);
    EXPECT_EQ(query_interface<I_Localizable>(target.get())->get_CollationAttribute(kStrength), kPrimary);
    target->Close();
}

}  // namespace
}  // namespace kor::test
