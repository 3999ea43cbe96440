#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/error_codes.h"
#include "kor/encryptor.h"
#include "support/sql_database_test.h"

namespace kor::ksql {
namespace {

smart_ptr<EncryptionKey> Key(const std::string& text) {
    return smart_ptr<EncryptionKey>(new EncryptionKey(text.data(), static_cast<u32>(text.size())));
}

// A table of texts and an indexed number, encrypted with its own key and opened again.
class EncryptedTable : public test::SqlDatabaseTest {
protected:
    EncryptedTable() {
        Run("CREATE TABLE t (a LONG, s VARCHAR(40), INDEX (a))");
        for (int i = 1; i <= kRows; ++i)
            Run("INSERT INTO t VALUES (" + std::to_string(i) + ", 'text " + std::to_string(i) + "')");
        Table()->Encrypt(Key("table key").get());
        Reopen();
    }

    smart_ptr<I_Encryptable> Table() { return query_interface<I_Encryptable>(db->get_Table(String("t"))); }

    // The rows of `text`, one "a s" line each.
    std::string Rows(const std::string& text) {
        std::string rows;
        for (smart_ptr<I_Cursor> cursor = Select(text); cursor->Next();)
            rows += cursor->get_Field(1)->get_Value()->get_String().toUTF8() + " " +
                    cursor->get_Field(2)->get_Value()->get_String().toUTF8() + "\n";
        return rows;
    }

    static constexpr int kRows = 50;
};

// Without the key, statements that read or write the table are refused, where a search found
// nothing and an INSERT lost every text of the table.
TEST_F(EncryptedTable, WithoutItsKeyEveryStatementOnItIsRefusedAndTheRowsStay) {
    ExpectRefusals({
        {"SELECT a, s FROM t WHERE a = 3", kor::err::kWrongKey},
        {"SELECT a, s FROM t WHERE a + 0 < 3", kor::err::kWrongKey},
        {"INSERT INTO t VALUES (99, 'plain')", kor::err::kWrongKey},
        {"UPDATE t SET s = 'changed' WHERE a = 5", kor::err::kWrongKey},
        {"DELETE FROM t WHERE s = 'text 7'", kor::err::kWrongKey},
    });
    Reopen();
    EXPECT_EQ(FailureCode("SELECT s FROM t"), kor::err::kWrongKey);
    Table()->OpenEncrypted(Key("table key").get());
    EXPECT_EQ(Rows("SELECT a, s FROM t WHERE a IN (3, 5, 7, 99)"), "3 text 3\n5 text 5\n7 text 7\n");
    EXPECT_EQ(Rows("SELECT COUNT(*), MAX(s) FROM t"), "50 text 9\n");
}

// A table whose TEXT and BLOB columns keep their values in segments: the database opens
// without the table's key, so that the key can be given, and the texts read back with it.
TEST_F(EncryptedTable, ATableOfTextsAndBlobsOpensWithoutItsKeyAndTakesItLater) {
    Run("CREATE TABLE notes (n LONG, body TEXT, pic BLOB)");
    for (int i = 1; i <= 3; ++i)
        Run("INSERT INTO notes (n, body) VALUES (" + std::to_string(i) + ", 'note " + std::to_string(i) + "')");
    query_interface<I_Encryptable>(db->get_Table(String("notes")))->Encrypt(Key("notes key").get());
    Reopen();
    EXPECT_EQ(FailureCode("SELECT n, body FROM notes"), kor::err::kWrongKey);
    EXPECT_EQ(FailureCode("INSERT INTO notes (n, body) VALUES (4, 'plain')"), kor::err::kWrongKey);
    query_interface<I_Encryptable>(db->get_Table(String("notes")))->OpenEncrypted(Key("notes key").get());
    EXPECT_EQ(Rows("SELECT n, body FROM notes"), "1 note 1\n2 note 2\n3 note 3\n");
}

// A dump of the table without its key is refused and leaves no file, where an XML dump
// reported success with every value of the table left out.
TEST_F(EncryptedTable, ADumpOfItsRecordsWithoutItsKeyIsRefused) {
    for (const EDumpKind kind : {kDumpXml, kDumpSql}) {
        const std::string name = kind == kDumpXml ? "dump.xml" : "dump.sql";
        EXPECT_EQ(test::CodeOf([&] {
                      db->Dump(place.Location(name), kind, kDumpStructureAndRecords, false, ELineEnd(0), nullptr);
                  }),
                  kor::err::kWrongKey)
            << name;
        EXPECT_FALSE(std::filesystem::exists(place / name)) << name;
    }
}

}  // namespace
}  // namespace kor::ksql
