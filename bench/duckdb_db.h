#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kor::bench {

// DuckDB reached through its C API in a shared library loaded at run time, so that the program
// builds and runs without it. The few functions used are declared here; their library is the
// file named by $KOR_DUCKDB_LIB.
struct DuckApi;

// One materialised answer of a query, destroyed with its owner.
class DuckResult {
public:
    ~DuckResult();
    DuckResult(const DuckResult&) = delete;
    DuckResult& operator=(const DuckResult&) = delete;

    // A value of the answer, converted to a 64-bit integer (0 for NULL).
    std::int64_t Int(std::uint64_t column, std::uint64_t row);
    std::uint64_t RowCount();
    // Hands every row of the two BIGINT columns `first` and `second` to `sink(x, y)`, a chunk of
    // rows at a time; throws when a column has another type.
    template <class Sink>
    void ForEachPair(std::uint64_t first, std::uint64_t second, Sink sink);

private:
    friend class DuckStatement;
    friend class DuckDb;
    explicit DuckResult(const DuckApi& api);
    // The next chunk of the two columns: its rows, or 0 at the end.
    std::uint64_t NextChunk(std::uint64_t first, std::uint64_t second, const std::int64_t*& x, const std::int64_t*& y);

    const DuckApi& mApi;
    alignas(8) unsigned char mResult[64] = {};  // the library's duckdb_result (48 bytes)
    void* mChunk = nullptr;
};

// A prepared statement with 64-bit integer parameters.
class DuckStatement {
public:
    DuckStatement(const DuckApi& api, void* connection, const std::string& sql);
    ~DuckStatement();
    DuckStatement(const DuckStatement&) = delete;
    DuckStatement& operator=(const DuckStatement&) = delete;

    // `index` counts from 1.
    DuckStatement& Bind(std::uint64_t index, std::int64_t value);
    std::unique_ptr<DuckResult> Run();

private:
    const DuckApi& mApi;
    void* mStatement = nullptr;
};

// Appends rows to one table, faster than INSERT statements; the rows are there after Close.
class DuckAppender {
public:
    DuckAppender(const DuckApi& api, void* connection, const char* table);
    ~DuckAppender();
    DuckAppender(const DuckAppender&) = delete;
    DuckAppender& operator=(const DuckAppender&) = delete;

    DuckAppender& Int(std::int64_t value);
    DuckAppender& Double(double value);
    DuckAppender& Text(const char* value);
    void EndRow();
    void Close();

private:
    void Check(int state);

    const DuckApi& mApi;
    void* mAppender = nullptr;
};

// A DuckDB database in memory, with one connection, working on one thread.
class DuckDb {
public:
    // The database, or null when $KOR_DUCKDB_LIB is not set; throws when it is set and its
    // library does not load.
    static std::unique_ptr<DuckDb> Open();
    // The library's version, or an empty text when it is not set.
    static std::string Version();
    ~DuckDb();
    DuckDb(const DuckDb&) = delete;
    DuckDb& operator=(const DuckDb&) = delete;

    void Exec(const std::string& sql);
    std::unique_ptr<DuckResult> Query(const std::string& sql);
    // The first column of the first row of a query.
    std::int64_t QueryInt(const std::string& sql);
    std::unique_ptr<DuckStatement> Prepare(const std::string& sql);
    std::unique_ptr<DuckAppender> Append(const char* table);

private:
    explicit DuckDb(const DuckApi& api);

    const DuckApi& mApi;
    void* mDatabase = nullptr;
    void* mConnection = nullptr;
};

template <class Sink>
void DuckResult::ForEachPair(std::uint64_t first, std::uint64_t second, Sink sink) {
    const std::int64_t *x = nullptr, *y = nullptr;
    while (const std::uint64_t rows = NextChunk(first, second, x, y))
        for (std::uint64_t row = 0; row < rows; ++row) sink(x[row], y[row]);
}

}  // namespace kor::bench
