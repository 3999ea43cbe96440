/*
 * Wraps SQLite's C handles in owning classes that turn error codes into std::runtime_error. A
 * SqliteDb opens a fresh file and lends its connection to statements and blob handles, which must
 * be destroyed before it. A statement is bound, stepped and then reset before it is bound again.
 */
#include "sqlite_db.h"

#include <filesystem>
#include <stdexcept>

namespace kor::bench {
namespace {

// Must follow the failing call directly, since sqlite3_errmsg describes the connection's most
// recent call.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error("SQLite: " + what + ": " + sqlite3_errmsg(db));
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : mDb(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &mStatement, nullptr) != SQLITE_OK) Fail(db, sql);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(mStatement); }

SqliteStatement& SqliteStatement::Bind(int index, long long value) {
    if (sqlite3_bind_int64(mStatement, index, value) != SQLITE_OK) Fail(mDb, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const void* bytes, int count) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller may reuse its buffer at once.
    if (sqlite3_bind_blob(mStatement, index, bytes, count, SQLITE_TRANSIENT) != SQLITE_OK) Fail(mDb, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::BindDouble(int index, double value) {
    if (sqlite3_bind_double(mStatement, index, value) != SQLITE_OK) Fail(mDb, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::BindText(int index, const std::string& text) {
    if (sqlite3_bind_text(mStatement, index, text.data(), int(text.size()), SQLITE_STATIC) != SQLITE_OK)
        Fail(mDb, "bind");
    return *this;
}

// The length -1 makes SQLite read up to the terminating zero; the text isn't copied, so it must
// outlive the run.
SqliteStatement& SqliteStatement::BindText(int index, const char* text) {
    if (sqlite3_bind_text(mStatement, index, text, -1, SQLITE_STATIC) != SQLITE_OK) Fail(mDb, "bind");
    return *this;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(mStatement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(mDb, "step");
}

void SqliteStatement::Run() {
    while (Step()) {
    }
    Reset();
}

// sqlite3_reset alone keeps the bindings; clearing them sets each parameter to NULL and drops
// pointers to uncopied text.
void SqliteStatement::Reset() {
    sqlite3_reset(mStatement);
    sqlite3_clear_bindings(mStatement);
}

SqliteDb::SqliteDb(const std::string& path, long long cacheBytes) : mPath(path) {
    // A missing file is no error here, but one that can't be removed throws.
    std::filesystem::remove(path);
    if (sqlite3_open(path.c_str(), &mDb) != SQLITE_OK) Fail(mDb, "open " + path);
    // The page size has to be set before the first table is written. The cache size is passed in
    // KiB: 1073741824 bytes become -1048576.
    Exec("PRAGMA page_size = 4096");
    Exec("PRAGMA journal_mode = OFF");
    Exec("PRAGMA synchronous = OFF");
    Exec("PRAGMA locking_mode = EXCLUSIVE");
    Exec("PRAGMA temp_store = MEMORY");
    // A negative size is in KiB.
    Exec("PRAGMA cache_size = -" + std::to_string(cacheBytes / 1024));
}

SqliteDb::~SqliteDb() {
    // With a statement or blob handle still open, this returns SQLITE_BUSY and leaves the
    // connection open.
    sqlite3_close(mDb);
    std::error_code ignored;
    std::filesystem::remove(mPath, ignored);
}

void SqliteDb::Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied first, because the message is freed before the throw.
        const std::string text = message ? message : "";
        sqlite3_free(message);
        throw std::runtime_error("SQLite: " + sql + ": " + text);
    }
}

long long SqliteDb::QueryInt(const std::string& sql) {
    SqliteStatement statement(mDb, sql);
    if (!statement.Step()) throw std::runtime_error("SQLite: no row from " + sql);
    return statement.ColumnInt(0);
}

SqliteBlob::SqliteBlob(sqlite3* db, const char* table, const char* column, long long firstRow, bool forWrite)
    : mDb(db) {
    if (sqlite3_blob_open(db, "main", table, column, firstRow, forWrite ? 1 : 0, &mBlob) != SQLITE_OK)
        Fail(db, "blob open");
}

SqliteBlob::~SqliteBlob() { sqlite3_blob_close(mBlob); }

// Cheaper than opening a new handle; the table and column stay the same.
void SqliteBlob::MoveTo(long long row) {
    if (sqlite3_blob_reopen(mBlob, row) != SQLITE_OK) Fail(mDb, "blob reopen");
}

void SqliteBlob::Read(void* buffer, int count) {
    if (sqlite3_blob_read(mBlob, buffer, count, 0) != SQLITE_OK) Fail(mDb, "blob read");
}

// Overwrites from offset 0 and can't grow the value: a count beyond its size throws, as does a
// handle opened without `forWrite`.
void SqliteBlob::Write(const void* buffer, int count) {
    if (sqlite3_blob_write(mBlob, buffer, count, 0) != SQLITE_OK) Fail(mDb, "blob write");
}

}  // namespace kor::bench
