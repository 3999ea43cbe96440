/*
 * Each test starts with a newly created database, which the fixture holds through three interfaces
 * queried from one object. A test builds its tables, fields and links with the helpers, adds rows,
 * then calls Dumped, which has the database write a file under the fixture's storage place and
 * decodes that file into UTF-16 units. The expected text can be written as a plain literal and
 * widened with U, or turned into file bytes with ToUtf16.
 */
#pragma once

// An SQL database in RAM with tables made through the kernel's interfaces, and the dump files
// its SQL dumps write, read back as bytes or as UTF-16 text.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "database/storage/storage_place.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "sql/expressions/sql_compilers.h"
#include "support/schema_builders.h"

namespace kor::test {

class SqlDumpTest : public testing::Test {
protected:
    SqlDumpTest()
        : sql(ksql::CreateSqlDatabase(kStorageRAM)),
          db(query_interface<I_Database>(sql.get())),
          ex(query_interface<I_DatabaseEx>(sql.get())) {
        ksql::InstallSqlCompilers();  // identity fields are calculated from their record's id
        db->put_Location(place.Location("db"));
        db->Create();
    }
    ~SqlDumpTest() override {
        // A test may have closed the database itself, so only an open one is closed here.
        if (db->get_IsOpen()) db->Close();
    }

    smart_ptr<I_TableEx> Table(const char* name) const {
        return ex->CreateTableEx(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    }
    // The schema builders of tests/support, on this fixture's database.
    static smart_ptr<I_FieldEx> Field(const smart_ptr<I_TableEx>& table, const char* name, VALUE_TYPE type,
                                      u16 flags = kFieldNullable, u32 length = 0) {
        // The qualifier is needed: inside the class, a bare Field finds this member, which would
        // call itself without end.
        return test::Field(table, name, type, flags, length);
    }
    static smart_ptr<I_FieldEx> Pointer(const smart_ptr<I_TableEx>& owner, const smart_ptr<I_TableEx>& target,
                                        const char* name) {
        return test::Pointer(owner, target, name);
    }
    smart_ptr<I_Link> Binary(const char* name, const smart_ptr<I_TableEx>& left, const smart_ptr<I_TableEx>& right) {
        return test::Binary(*db, name, left, right, kManyRecords, kManyRecords);
    }
    smart_ptr<I_Link> ForeignKey(const char* name, const smart_ptr<I_FieldEx>& key, const smart_ptr<I_FieldEx>& ptr) {
        return test::ForeignKey(*db, name, key, ptr);
    }
    static RecID Add(const smart_ptr<I_TableEx>& table, std::initializer_list<const char*> values) {
        return test::Add(table, values);
    }

    // Binary mode keeps line ends and zero bytes as they were written. A file that cannot be
    // opened gives an empty string.
    std::string FileBytes(const char* name) const {
        std::ifstream in(place / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Pairs bytes with the low one first, so 41 04 becomes 0x0441. An odd last byte is dropped:
    // five bytes give two units. Without the casts to unsigned char, a low byte of E9 could be
    // sign-extended and spoil the high half.
    static std::u16string FromUtf16(const std::string& bytes) {
        std::u16string text(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                            static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        return text;
    }
    static std::string ToUtf16(const std::u16string& text) {
        std::string bytes;
        for (const char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }

    // The whole database, or one table, dumped as UTF-16 without a mark.
    std::u16string Dumped(EDumpData data, const smart_ptr<I_Table>& table = nullptr) {
        if (table)
            db->DumpTable(table, place.Location("dump.sql"), kDumpSql, data, false, kLineEndCrLf, "utf-16le");
        else
            db->Dump(place.Location("dump.sql"), kDumpSql, data, false, kLineEndCrLf, "utf-16le");
        // FromUtf16 reads the low byte first, which matches the "utf-16le" passed in both branches
        // above.
        return FromUtf16(FileBytes("dump.sql"));
    }

    // Declared first, so it is destroyed last, after the pointers to the database located in it.
    // sql must stay ahead of db and ex, which are initialised from it.
    StoragePlace place;
    smart_ptr<ksql::I_SqlDatabase> sql;
    smart_ptr<I_Database> db;
    smart_ptr<I_DatabaseEx> ex;
};

// Widens byte by byte without decoding, so it suits ASCII literals; a UTF-8 letter of two bytes
// would become two units.
inline std::u16string U(const std::string& text) {
    std::u16string wide;
    for (const unsigned char c : text) wide += static_cast<char16_t>(c);
    return wide;
}

}  // namespace kor::test
