#pragma once

#include <sqlite3.h>

#include <string>

namespace kor::bench {

// A prepared SQLite statement, finalised with its owner.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int index, long long value);
    SqliteStatement& Bind(int index, const void* bytes, int count);
    SqliteStatement& BindDouble(int index, double value);
    // A UTF-8 text that stays alive until the statement has run.
    SqliteStatement& BindText(int index, const std::string& text);
    SqliteStatement& BindText(int index, const char* text);
    // Steps once: true while a row is there, false when done; throws on an error.
    bool Step();
    // Steps to the end, then resets the statement and clears its bindings for the next use.
    void Run();
    void Reset();
    long long ColumnInt(int column) const { return sqlite3_column_int64(mStatement, column); }

private:
    sqlite3* mDb;
    sqlite3_stmt* mStatement = nullptr;
};

// A SQLite database file, opened for the benchmarks: no journal, no disk syncs and one
// connection, so that it does the same work as the engine's files, which sync nothing either.
class SqliteDb {
public:
    // Creates the file anew, with pages of 4096 bytes and a page cache of `cacheBytes`.
    SqliteDb(const std::string& path, long long cacheBytes);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    sqlite3* get() const { return mDb; }
    void Exec(const std::string& sql);
    // The first column of the first row of a query.
    long long QueryInt(const std::string& sql);

private:
    std::string mPath;
    sqlite3* mDb = nullptr;
};

// An open incremental blob handle on one column of a table, moved from row to row.
class SqliteBlob {
public:
    SqliteBlob(sqlite3* db, const char* table, const char* column, long long firstRow, bool forWrite);
    ~SqliteBlob();
    SqliteBlob(const SqliteBlob&) = delete;
    SqliteBlob& operator=(const SqliteBlob&) = delete;

    void MoveTo(long long row);
    void Read(void* buffer, int count);
    void Write(const void* buffer, int count);

private:
    sqlite3* mDb;
    sqlite3_blob* mBlob = nullptr;
};

}  // namespace kor::bench
