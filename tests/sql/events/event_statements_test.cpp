/*
 * Runs event statements through SQL and then reads the stored rows straight from the "sysevent"
 * table, so a wrong write can't be hidden by a wrong SHOW. The fixture builds the tables, links
 * them and stores one database, "sales", for the statements to name. Find makes an event's row
 * current, and Text, Number and IsNull read the current row, so a successful Find has to come
 * before them. Refused statements are checked by their error code and by the row count staying the
 * same.
 */
#include <gtest/gtest.h>

#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/props/link_properties.h"
#include "kshared/values/date_time.h"
#include "support/sql_database_test.h"

namespace kor::ksql {
namespace {

// A database with the event tables a host makes: "sysdatabase", "sysevent" and the link between.
class EventStatements : public test::SqlDatabaseTest {
protected:
    EventStatements() {
        // The link below takes both tables, so they have to exist, with their fields, before it is
        // created.
        databases = db->CreateTableEx(String("sysdatabase"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        databases->AddField(String("name"), kTypeString, kFieldNullable, nullptr);
        events = db->CreateTableEx(String("sysevent"), kTablePersistent, kStorageDefault, kTableStorageSeparate);
        for (const char* name : {"name", "action", "comment"})
            events->AddField(String(name), kTypeString, kFieldNullable | kFieldIndexed, nullptr);
        for (const char* name : {"enabled", "preserve_on_completion"})
            events->AddField(String(name), kTypeBoolean, kFieldNullable, nullptr);
        // The time fields are nullable because the tests tell the two kinds of schedule apart by
        // which of these are NULL.
        for (const char* name : {"created", "modified", "last_executed", "execute_at", "starts", "ends"})
            events->AddField(String(name), kTypeDateTime, kFieldNullable, nullptr);
        for (const char* name : {"interval_value", "interval_unit"})
            events->AddField(String(name), kTypeUShort, kFieldNullable, nullptr);
        // The database is the one side and the events are the many side, and deletion cascades.
        // CountLinked is later given the tables in this same order.
        db->CreateLink(String("Lnk_sysevent_sysdatabase"), kLinkBinary,
                       smart_ptr<I_PropertyContainer>(
                           Create_Binary_Link_Properties(smart_ptr<I_Unknown>(static_cast<I_Table*>(databases.get())),
                                                         smart_ptr<I_Unknown>(static_cast<I_Table*>(events.get())),
                                                         kOneRecord, kManyRecords, kOnDeletionCascade, kStorageDefault)
                               .get()),
                       false, true);
        // The name is put into the field before AddRecord stores the row.
        SetText(databases, "name", "sales");
        databases->AddRecord();
    }

    static void SetText(const smart_ptr<I_TableEx>& table, const char* field, const char* text) {
        // put_String gets a begin and an end pointer into this string, so it has to stay alive
        // until the call returns.
        const String value(text);
        table->get_Field(String(field))
            ->get_ValueForChange(kChangeWithoutOldValue)
            ->put_String(value.c_str(), value.c_str() + value.length());
    }

    // The event of `name`, made current; false when there is none.
    bool Find(const char* name) {
        // The scan stops on the first match and leaves that row current for the readers below. The
        // comparison is exact, so the name must be given in the case it was stored in.
        for (bool more = events->FirstRecord(); more; more = events->NextRecord())
            if (Text("name") == name) return true;
        return false;
    }
    // A NULL field comes back as the text "NULL", so use IsNull where a stored string could be
    // spelled the same.
    std::string Text(const char* field) {
        const smart_ptr<I_Field> f = events->get_Field(String(field));
        if (f->get_IsNull()) return "NULL";
        // One place more than the length leaves room for the terminator, which String needs to
        // find the end of the buffer.
        std::vector<UChar> buffer(f->get_Value()->get_StringLength() + 1);
        f->get_Value()->get_String(buffer.data(), static_cast<i32>(buffer.size()));
        return String(buffer.data()).toUTF8();
    }
    // Reads numbers, booleans and encoded times alike and makes no NULL check, so a 0 does not
    // show that the field was set.
    i64 Number(const char* field) { return events->get_Field(String(field))->get_Value()->get_LLong(); }
    bool IsNull(const char* field) { return events->get_Field(String(field))->get_IsNull(); }

    smart_ptr<I_TableEx> databases;
    smart_ptr<I_TableEx> events;
};

TEST_F(EventStatements, CreateStoresTheActionAsWrittenAndLinksTheDatabase) {
    // The database is stored as "sales" and named here as Sales, so this also shows that its name
    // is found in any case.
    EXPECT_EQ(Run("CREATE EVENT Door FOR DATABASE Sales ON SCHEDULE EVERY 2 HOUR COMMENT 'nightly' DO  commit work;"
                  " COMMIT"),
              1u);
    ASSERT_TRUE(Find("Door"));
    // The action is the text from just after DO up to the semicolon, with both spaces and the
    // lower case kept. The COMMIT after the semicolon is a statement of its own.
    EXPECT_EQ(Text("action"), "  commit work");
    EXPECT_EQ(Text("comment"), "nightly");
    EXPECT_EQ(Number("enabled"), 1);
    EXPECT_EQ(Number("preserve_on_completion"), 0);
    EXPECT_EQ(Number("interval_value"), 2);
    // HOUR is stored as 5; DAY, in the next test, as 4.
    EXPECT_EQ(Number("interval_unit"), 5);
    // An EVERY schedule leaves execute_at NULL. It fills starts and ends even though the statement
    // has neither a STARTS nor an ENDS clause.
    EXPECT_TRUE(IsNull("execute_at"));
    EXPECT_FALSE(IsNull("starts"));
    EXPECT_EQ(Number("ends"), 0x004E1F9FBF7D8000);
    const smart_ptr<I_Link> link = db->get_Link(String("Lnk_sysevent_sysdatabase"));
    EXPECT_EQ(link->CountLinked(1, smart_ptr<I_Table>(databases.get()), smart_ptr<I_Table>(events.get()), false), 1u);
}

TEST_F(EventStatements, AnAtScheduleKeepsItsTimeAndRecordsTheInterval) {
    Run("CREATE EVENT e FOR sales ON SCHEDULE AT TIMESTAMP '2030-01-02 03:04:05' + INTERVAL 3 DAY "
        "ON COMPLETION PRESERVE DISABLED DO COMMIT");
    ASSERT_TRUE(Find("e"));
    // The interval is not added to the time: execute_at stays at 2 January 03:04:05, while 3 and
    // DAY go to the interval fields.
    EXPECT_EQ(Number("execute_at"), DateTimeEncoded(DateEncoded(2030, 1, 2), TimeEncoded(3, 4, 5, 0)));
    EXPECT_EQ(Number("interval_value"), 3);
    EXPECT_EQ(Number("interval_unit"), 4);
    EXPECT_EQ(Number("enabled"), 0);
    EXPECT_EQ(Number("preserve_on_completion"), 1);
}

TEST_F(EventStatements, AlterKeepsWhatItDoesNotName) {
    // DISABLED and PRESERVE are the opposite of what a plain CREATE stores, so an ALTER that fell
    // back to the defaults would be noticed.
    Run("CREATE EVENT e FOR sales ON SCHEDULE EVERY 1 DAY ON COMPLETION PRESERVE DISABLED COMMENT 'c' DO COMMIT");
    Run("ALTER EVENT e RENAME TO f COMMENT 'd'");
    ASSERT_TRUE(Find("f"));
    EXPECT_EQ(Number("enabled"), 0);
    EXPECT_EQ(Number("preserve_on_completion"), 1);
    EXPECT_EQ(Text("comment"), "d");
    EXPECT_EQ(Text("action"), " COMMIT");
    EXPECT_FALSE(IsNull("modified"));

    // Changing from EVERY to AT clears starts and ends, and the interval value becomes 0 because
    // no INTERVAL is given.
    Run("ALTER EVENT f ON SCHEDULE AT TIMESTAMP '2031-05-06 00:00:00' ENABLED DO ROLLBACK");
    ASSERT_TRUE(Find("f"));
    EXPECT_EQ(Number("enabled"), 1);
    EXPECT_EQ(Text("action"), " ROLLBACK");
    EXPECT_FALSE(IsNull("execute_at"));
    EXPECT_TRUE(IsNull("starts"));
    EXPECT_TRUE(IsNull("ends"));
    EXPECT_EQ(Number("interval_value"), 0);
}

TEST_F(EventStatements, IfNotExistsAddsNothingForAKnownName) {
    Run("CREATE EVENT e FOR sales ON SCHEDULE EVERY 1 DAY DO COMMIT");
    // The second statement asks for 5 days, so the 1 read below shows that the existing row was
    // not overwritten.
    EXPECT_EQ(Run("CREATE EVENT IF NOT EXISTS e FOR sales ON SCHEDULE EVERY 5 DAY DO ROLLBACK"), 0u);
    EXPECT_EQ(events->get_RecordCount(), 1u);
    ASSERT_TRUE(Find("e"));
    EXPECT_EQ(Number("interval_value"), 1);
}

TEST_F(EventStatements, DropRemovesTheEventOnce) {
    Run("CREATE EVENT e FOR sales ON SCHEDULE EVERY 1 DAY DO COMMIT");
    EXPECT_EQ(Run("DROP EVENT e"), 1u);
    EXPECT_EQ(events->get_RecordCount(), 0u);
    EXPECT_EQ(Run("DROP EVENT IF EXISTS e"), 0u);
    // Without IF EXISTS a missing event is an error, with the same code that ALTER gives for an
    // unknown event.
    EXPECT_EQ(FailureCode("DROP EVENT e"), 0x65505u);
}

TEST_F(EventStatements, ShowListsTheEventsOfOneDatabase) {
    Run("CREATE EVENT a FOR sales ON SCHEDULE EVERY 2 HOUR DO COMMIT");
    Run("CREATE EVENT b FOR sales ON SCHEDULE AT TIMESTAMP '2030-01-02 00:00:00' DISABLED DO ROLLBACK");
    const smart_ptr<I_Cursor> shown = sql->SqlSelect(String("SHOW EVENTS FROM Sales"));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->get_FieldCount(), 13u);
    EXPECT_EQ(shown->get_Field(2)->get_Name().toUTF8(), "Enabled");
    std::vector<std::string> rows;
    // Reads a column, numbered from 1, of the cursor's current row, so it may be called only after
    // Next has returned true.
    auto text = [&](u16 column) {
        const smart_ptr<I_Value> value = shown->get_Field(column)->get_Value();
        if (value->get_IsNull()) return std::string("NULL");
        std::vector<UChar> buffer(value->get_StringLength() + 1);
        value->get_String(buffer.data(), static_cast<i32>(buffer.size()));
        return String(buffer.data()).toUTF8();
    };
    while (shown->Next()) rows.push_back(text(1) + "|" + text(2) + "|" + text(10) + "|" + text(11) + "|" + text(7));
    // Event b has no interval, so it shows 0 and the unit name Unknown. Column 7 is NULL for both.
    EXPECT_EQ(rows, (std::vector<std::string>{"a|1|2|Hour|NULL", "b|0|0|Unknown|NULL"}));
    EXPECT_EQ(FailureCode("SHOW EVENTS FROM nowhere"), 0x51504u);
}

TEST_F(EventStatements, RefusalsChangeNothing) {
    // The counts 0 and 65536 lie just outside 1 to 65535, the range of the interval field. An end
    // equal to the start is refused too, and so are a plural unit and clauses in the wrong order.
    ExpectRefusals({
        {"CREATE EVENT e FOR nowhere ON SCHEDULE EVERY 1 DAY DO COMMIT", 0x65501},
        {"CREATE EVENT e FOR sales ON SCHEDULE EVERY 0 DAY DO COMMIT", 0x65504},
        {"CREATE EVENT e FOR sales ON SCHEDULE EVERY 65536 SECOND DO COMMIT", 0x65504},
        {"CREATE EVENT e FOR sales ON SCHEDULE EVERY 1 HOUR STARTS TIMESTAMP '2030-01-01 00:00:00' "
         "ENDS TIMESTAMP '2030-01-01 00:00:00' DO COMMIT",
         0x65500},
        {"CREATE EVENT e FOR sales ON SCHEDULE EVERY 1 DAYS DO COMMIT", 0x71000},
        {"ALTER EVENT nothing ENABLED", 0x65505},
        {"CREATE EVENT e FOR sales ON SCHEDULE EVERY 1 DAY COMMENT 'x' ON COMPLETION PRESERVE DO COMMIT", 0x71000},
    });
    // Too many units name the event, like every other refusal of its schedule.
    for (const char* text : {"CREATE EVENT big FOR sales ON SCHEDULE EVERY 86400 SECOND DO COMMIT",
                             "ALTER EVENT big ON SCHEDULE AT CURRENT_TIMESTAMP + INTERVAL 70000 DAY"}) {
        // No event "big" exists when the ALTER runs, yet it fails with the interval's code and not
        // with 0x65505: the amount is checked before the event is looked up.
        try {
            Run(text);
            ADD_FAILURE() << text;
        } catch (const xException& failure) {
            EXPECT_EQ(failure.get_ErrorCode(), 0x65504u) << text;
            // String is built from this pointer on the next line, so a null has to end the test
            // here.
            ASSERT_NE(failure.get_Text(1), nullptr) << text;
            EXPECT_EQ(String(failure.get_Text(1)), String("big")) << text;
        }
    }
    EXPECT_EQ(events->get_RecordCount(), 0u);
    // This must come last, since the row count above still needs the table. With the table gone
    // the code differs from that of a missing event.
    db->DropTable(smart_ptr<I_Table>(events.get()));
    EXPECT_EQ(FailureCode("DROP EVENT e"), 0x70503u);
}

}  // namespace
}  // namespace kor::ksql
