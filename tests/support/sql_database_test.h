#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "database/storage/storage_place.h"
#include "kor/kor.h"
#include "kor/sql.h"
#include "support/code_of.h"

namespace kor::test {

// An SQL database in a folder of its own, created for one test, with the calls SQL tests make.
class SqlDatabaseTest : public testing::Test {
protected:
    explicit SqlDatabaseTest(EStorageType type = kStorageDisk) : mType(type) { Open(true); }
    ~SqlDatabaseTest() override {
        if (db && db->get_IsOpen()) db->Close();
    }

    // Closes the database and opens it again from its files.
    void Reopen() {
        db->Close();
        Open(false);
    }

    u32 Run(const std::string& text) { return sql->SqlExecute(String(text.c_str())); }
    smart_ptr<ksql::I_Cursor> Select(const std::string& text) { return sql->SqlSelect(String(text.c_str())); }
    // The code a text fails with; 0 when it runs.
    u32 FailureCode(const std::string& text) {
        return CodeOf([&] { Run(text); });
    }
    // A text and the code it is refused with.
    struct Refusal {
        const char* text;
        u32 code;
    };
    void ExpectRefusals(std::initializer_list<Refusal> refusals) {
        for (const Refusal& r : refusals) EXPECT_EQ(FailureCode(r.text), r.code) << r.text;
    }

    StoragePlace place;
    smart_ptr<ksql::I_SqlDatabase> sql;
    smart_ptr<I_DatabaseEx> db;

private:
    void Open(bool create) {
        sql = ksql::CreateSqlDatabase(mType);
        db = query_interface<I_DatabaseEx>(sql.get());
        db->put_Location(place.Location("sql"));
        if (create)
            db->Create();
        else
            db->Open();
    }

    EStorageType mType;
};

}  // namespace kor::test
