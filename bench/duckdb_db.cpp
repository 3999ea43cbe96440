/*
 * Loads DuckDB's C library at run time, resolves its functions into one table of pointers and
 * wraps the library's handles in owning classes. DuckDb::Open fetches the table and opens a
 * database with its connection; queries, statements and appenders are then made on that
 * connection. Each wrapper keeps a reference to the same table, which lives until the process
 * ends. Failing states from opening, querying, binding and appending become a std::runtime_error,
 * with the library's own message where the code asks for one.
 */
#include "duckdb_db.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kor::bench {

// The C API's declarations, as its documentation gives them. Every handle (database,
// connection, config, prepared statement, appender, data chunk, vector) is a pointer; a state
// is 0 on success; indexes and counts are 64-bit unsigned; duckdb_result is a struct of six
// pointer-sized fields that the library fills and reads.
namespace {

using idx_t = std::uint64_t;
using Handle = void*;
constexpr int kSuccess = 0;
// NextChunk demands this type code of both columns before it reads their vectors as 64-bit
// integers.
constexpr int kTypeBigint = 5;

// fetch_chunk takes this struct by value, so its size and layout must match the library's, not
// just its address.
struct Result {
    idx_t deprecatedColumnCount;
    idx_t deprecatedRowCount;
    idx_t deprecatedRowsChanged;
    void* deprecatedColumns;
    char* deprecatedErrorMessage;
    void* internalData;
};
// Three 8-byte counts and three 8-byte pointers make 48, which fits the 64 bytes DuckResult sets
// aside. With 4-byte pointers the sum would be 36 and the build stops here.
static_assert(sizeof(Result) == 48);

}  // namespace

// dlsym yields a bare address, so each signature here must match the C function that TheApi loads
// into it.
struct DuckApi {
    int (*create_config)(Handle* config);
    int (*set_config)(Handle config, const char* name, const char* option);
    void (*destroy_config)(Handle* config);
    int (*open_ext)(const char* path, Handle* database, Handle config, char** error);
    void (*close)(Handle* database);
    int (*connect)(Handle database, Handle* connection);
    void (*disconnect)(Handle* connection);
    const char* (*library_version)();
    int (*query)(Handle connection, const char* sql, Result* result);
    void (*destroy_result)(Result* result);
    const char* (*result_error)(Result* result);
    idx_t (*row_count)(Result* result);
    int (*column_type)(Result* result, idx_t column);
    std::int64_t (*value_int64)(Result* result, idx_t column, idx_t row);
    Handle (*fetch_chunk)(Result result);
    void (*destroy_data_chunk)(Handle* chunk);
    idx_t (*data_chunk_get_size)(Handle chunk);
    Handle (*data_chunk_get_vector)(Handle chunk, idx_t column);
    void* (*vector_get_data)(Handle vector);
    int (*prepare)(Handle connection, const char* sql, Handle* statement);
    const char* (*prepare_error)(Handle statement);
    void (*destroy_prepare)(Handle* statement);
    int (*bind_int64)(Handle statement, idx_t index, std::int64_t value);
    int (*execute_prepared)(Handle statement, Result* result);
    int (*appender_create)(Handle connection, const char* schema, const char* table, Handle* appender);
    const char* (*appender_error)(Handle appender);
    int (*appender_close)(Handle appender);
    int (*appender_destroy)(Handle* appender);
    int (*appender_end_row)(Handle appender);
    int (*append_int64)(Handle appender, std::int64_t value);
    int (*append_double)(Handle appender, double value);
    int (*append_varchar)(Handle appender, const char* value);
};

namespace {

// Function is deduced from the member passed in, so the address gets the type declared in DuckApi.
// A missing symbol throws while loading instead of leaving a null pointer for a later call.
template <class Function>
void Load(void* library, const char* name, Function& function) {
    void* address = ::dlsym(library, name);
    if (!address) throw std::runtime_error(std::string("DuckDB: the library has no ") + name);
    function = reinterpret_cast<Function>(address);
}

// The API of the library named by $KOR_DUCKDB_LIB, loaded once; null when it is not set.
const DuckApi* TheApi() {
    // The local static runs the lambda once, even when threads race to the first call. If it
    // throws, the static stays unset and the next call tries again. A null for an unset or empty
    // path is kept, so setting the variable afterwards has no effect.
    static const DuckApi* const api = []() -> const DuckApi* {
        const char* path = std::getenv("KOR_DUCKDB_LIB");
        if (!path || !*path) return nullptr;
        // RTLD_NOW resolves the library's undefined functions here, so an unusable library fails
        // now and not in the middle of a query. The handle is not closed, which keeps the table's
        // pointers valid.
        void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!library) throw std::runtime_error(std::string("DuckDB: cannot load ") + path + ": " + ::dlerror());
        static DuckApi loaded;
        Load(library, "duckdb_create_config", loaded.create_config);
        Load(library, "duckdb_set_config", loaded.set_config);
        Load(library, "duckdb_destroy_config", loaded.destroy_config);
        Load(library, "duckdb_open_ext", loaded.open_ext);
        Load(library, "duckdb_close", loaded.close);
        Load(library, "duckdb_connect", loaded.connect);
        Load(library, "duckdb_disconnect", loaded.disconnect);
        Load(library, "duckdb_library_version", loaded.library_version);
        Load(library, "duckdb_query", loaded.query);
        Load(library, "duckdb_destroy_result", loaded.destroy_result);
        Load(library, "duckdb_result_error", loaded.result_error);
        Load(library, "duckdb_row_count", loaded.row_count);
        Load(library, "duckdb_column_type", loaded.column_type);
        Load(library, "duckdb_value_int64", loaded.value_int64);
        Load(library, "duckdb_fetch_chunk", loaded.fetch_chunk);
        Load(library, "duckdb_destroy_data_chunk", loaded.destroy_data_chunk);
        Load(library, "duckdb_data_chunk_get_size", loaded.data_chunk_get_size);
        Load(library, "duckdb_data_chunk_get_vector", loaded.data_chunk_get_vector);
        Load(library, "duckdb_vector_get_data", loaded.vector_get_data);
        Load(library, "duckdb_prepare", loaded.prepare);
        Load(library, "duckdb_prepare_error", loaded.prepare_error);
        Load(library, "duckdb_destroy_prepare", loaded.destroy_prepare);
        Load(library, "duckdb_bind_int64", loaded.bind_int64);
        Load(library, "duckdb_execute_prepared", loaded.execute_prepared);
        Load(library, "duckdb_appender_create", loaded.appender_create);
        Load(library, "duckdb_appender_error", loaded.appender_error);
        Load(library, "duckdb_appender_close", loaded.appender_close);
        Load(library, "duckdb_appender_destroy", loaded.appender_destroy);
        Load(library, "duckdb_appender_end_row", loaded.appender_end_row);
        Load(library, "duckdb_append_int64", loaded.append_int64);
        Load(library, "duckdb_append_double", loaded.append_double);
        Load(library, "duckdb_append_varchar", loaded.append_varchar);
        return &loaded;
    }();
    return api;
}

// DuckResult holds raw bytes because Result is known only here; the buffer's alignment of 8 is
// what this view of it needs.
Result& Of(unsigned char* bytes) { return *reinterpret_cast<Result*>(bytes); }

// The text is copied into the exception before unwinding starts, so `message` may belong to a
// result that is destroyed on the way out.
[[noreturn]] void Fail(const std::string& what, const char* message) {
    throw std::runtime_error("DuckDB: " + what + ": " + (message ? message : "failed"));
}

}  // namespace

DuckResult::DuckResult(const DuckApi& api) : mApi(api) {}

// This runs for failed queries too: Query and Run make the wrapper before they call the library,
// and the Result then holds the error text to release.
DuckResult::~DuckResult() {
    if (mChunk) mApi.destroy_data_chunk(&mChunk);
    mApi.destroy_result(&Of(mResult));
}

std::int64_t DuckResult::Int(std::uint64_t column, std::uint64_t row) {
    return mApi.value_int64(&Of(mResult), column, row);
}

std::uint64_t DuckResult::RowCount() { return mApi.row_count(&Of(mResult)); }

// On return x and y point into the chunk's own memory, so they hold only until the next call or
// the end of this result, both of which destroy the chunk. Chunks of 2048, 2048 and 904 rows would
// return those counts and then 0.
std::uint64_t DuckResult::NextChunk(std::uint64_t first, std::uint64_t second, const std::int64_t*& x,
                                    const std::int64_t*& y) {
    // No chunk is held on the first call, so the types are checked before any vector is read;
    // while one chunk follows another the check is skipped.
    if (!mChunk &&
        (mApi.column_type(&Of(mResult), first) != kTypeBigint || mApi.column_type(&Of(mResult), second) != kTypeBigint))
        throw std::runtime_error("DuckDB: the columns read in chunks are not BIGINT");
    if (mChunk) mApi.destroy_data_chunk(&mChunk);
    // The chunks come in one forward pass. Null means that none is left, and the 0 returned for it
    // ends the loop of ForEachPair.
    mChunk = mApi.fetch_chunk(Of(mResult));
    if (!mChunk) return 0;
    x = static_cast<const std::int64_t*>(mApi.vector_get_data(mApi.data_chunk_get_vector(mChunk, first)));
    y = static_cast<const std::int64_t*>(mApi.vector_get_data(mApi.data_chunk_get_vector(mChunk, second)));
    return mApi.data_chunk_get_size(mChunk);
}

DuckStatement::DuckStatement(const DuckApi& api, void* connection, const std::string& sql) : mApi(api) {
    if (api.prepare(connection, sql.c_str(), &mStatement) != kSuccess) {
        // The error text belongs to the statement, so it is copied before the handle is destroyed.
        // The handle has to be released here because the destructor does not run when a
        // constructor throws.
        const char* error = mStatement ? api.prepare_error(mStatement) : nullptr;
        const std::string message = error ? error : "";
        api.destroy_prepare(&mStatement);
        Fail(sql, message.c_str());
    }
}

DuckStatement::~DuckStatement() { mApi.destroy_prepare(&mStatement); }

DuckStatement& DuckStatement::Bind(std::uint64_t index, std::int64_t value) {
    if (mApi.bind_int64(mStatement, index, value) != kSuccess) Fail("bind", nullptr);
    return *this;
}

std::unique_ptr<DuckResult> DuckStatement::Run() {
    // The constructor is private and open to friends, which make_unique is not, hence the plain
    // new. Owning the result before the call means that it is released when Fail throws.
    std::unique_ptr<DuckResult> result(new DuckResult(mApi));
    if (mApi.execute_prepared(mStatement, &Of(result->mResult)) != kSuccess)
        Fail("execute", mApi.result_error(&Of(result->mResult)));
    return result;
}

DuckAppender::DuckAppender(const DuckApi& api, void* connection, const char* table) : mApi(api) {
    // A null schema name selects the default schema. The failure path follows DuckStatement's
    // constructor: copy the text, destroy the handle, throw.
    if (api.appender_create(connection, nullptr, table, &mAppender) != kSuccess) {
        const char* error = mAppender ? api.appender_error(mAppender) : nullptr;
        const std::string message = error ? error : "";
        api.appender_destroy(&mAppender);
        Fail(std::string("append to ") + table, message.c_str());
    }
}

// The state returned here is dropped, so a caller that must know whether its rows arrived calls
// Close first, which throws on failure.
DuckAppender::~DuckAppender() { mApi.appender_destroy(&mAppender); }

void DuckAppender::Check(int state) {
    if (state != kSuccess) Fail("append", mApi.appender_error(mAppender));
}

// Values fill the columns of the current row from left to right, one call for each, and EndRow
// completes the row. Returning the appender lets the calls be chained.
DuckAppender& DuckAppender::Int(std::int64_t value) {
    Check(mApi.append_int64(mAppender, value));
    return *this;
}

DuckAppender& DuckAppender::Double(double value) {
    Check(mApi.append_double(mAppender, value));
    return *this;
}

DuckAppender& DuckAppender::Text(const char* value) {
    Check(mApi.append_varchar(mAppender, value));
    return *this;
}

void DuckAppender::EndRow() { Check(mApi.appender_end_row(mAppender)); }

void DuckAppender::Close() { Check(mApi.appender_close(mAppender)); }

std::unique_ptr<DuckDb> DuckDb::Open() {
    const DuckApi* api = TheApi();
    return api ? std::unique_ptr<DuckDb>(new DuckDb(*api)) : nullptr;
}

std::string DuckDb::Version() {
    const DuckApi* api = TheApi();
    return api ? api->library_version() : "";
}

DuckDb::DuckDb(const DuckApi& api) : mApi(api) {
    Handle config = nullptr;
    if (api.create_config(&config) != kSuccess) Fail("config", nullptr);
    // The option has to be in the config before open_ext, which applies it. If it is refused,
    // nothing is opened and the check below throws.
    const bool configured = api.set_config(config, "threads", "1") == kSuccess;
    // A null path opens a database in memory.
    const bool opened = configured && api.open_ext(nullptr, &mDatabase, config, nullptr) == kSuccess;
    // The config is needed only while opening, so it is freed before the outcome is checked, on
    // success and failure alike.
    api.destroy_config(&config);
    if (!opened) Fail("open in memory on one thread", nullptr);
    // A throwing constructor gets no destructor call, so the database opened above is closed by
    // hand.
    if (api.connect(mDatabase, &mConnection) != kSuccess) {
        api.close(&mDatabase);
        Fail("connect", nullptr);
    }
}

// The connection belongs to the database and therefore goes first.
DuckDb::~DuckDb() {
    mApi.disconnect(&mConnection);
    mApi.close(&mDatabase);
}

std::unique_ptr<DuckResult> DuckDb::Query(const std::string& sql) {
    std::unique_ptr<DuckResult> result(new DuckResult(mApi));
    if (mApi.query(mConnection, sql.c_str(), &Of(result->mResult)) != kSuccess)
        Fail(sql, mApi.result_error(&Of(result->mResult)));
    return result;
}

// The answer is a temporary and is destroyed at once; a failing statement still throws from Query.
void DuckDb::Exec(const std::string& sql) { Query(sql); }

// Only an answer without rows throws. A max() over an empty table gives one row holding NULL,
// which comes back as 0.
std::int64_t DuckDb::QueryInt(const std::string& sql) {
    const std::unique_ptr<DuckResult> result = Query(sql);
    if (result->RowCount() == 0) throw std::runtime_error("DuckDB: no row from " + sql);
    return result->Int(0, 0);
}

std::unique_ptr<DuckStatement> DuckDb::Prepare(const std::string& sql) {
    return std::make_unique<DuckStatement>(mApi, mConnection, sql);
}

std::unique_ptr<DuckAppender> DuckDb::Append(const char* table) {
    return std::make_unique<DuckAppender>(mApi, mConnection, table);
}

}  // namespace kor::bench
