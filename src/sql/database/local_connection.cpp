/*
 * Passes SQL text to the current database and hands out the one shared local connection. Without a
 * current database the calls run nothing and return an empty pointer or 0.
 */
#include "sql/database/local_connection.h"

#include "database/factories/sql_database_factory.h"
#include "sql/database/sql_database.h"

namespace kor {

CreateSqlDatabaseFunc pCreateDatabaseFactory = &ksql::MakeSqlDatabase;

void QueryResult::put_AsCursor(smart_ptr<ksql::I_Cursor> cursor) {
    mKind = Kind::kCursor;
    mCursor = std::move(cursor);
}

// The kind says which payload counts; a cursor stored earlier stays referenced.
void QueryResult::put_AsULong(u32 count) {
    mKind = Kind::kULong;
    mCount = count;
}

QueryResult::~QueryResult() = default;

}  // namespace kor

namespace kor::ksql {

u32 LocalConnection::Release() const noexcept {
    // The count is copied because the member is gone after the delete: from 1, left is 0 and is
    // still returned.
    const u32 left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

smart_ptr<I_Cursor> LocalConnection::SqlSelect(const String& text, u32 firstOption, u32 lockOption, u32 thirdOption,
                                               smart_ptr<BoundValues> values) {
    if (mCurrent == nullptr) return {};
    return mCurrent->SqlSelect(text, firstOption, lockOption, thirdOption, std::move(values));
}

u32 LocalConnection::SqlExecute(const String& text, smart_ptr<BoundValues> values) {
    // A 0 from here means that no statement ran.
    if (mCurrent == nullptr) return 0;
    return mCurrent->SqlExecute(text, std::move(values));
}

smart_ptr<QueryResult> LocalConnection::SqlQuery(const String& text, u32 firstOption, u32 lockOption, u32 thirdOption,
                                                 smart_ptr<BoundValues> values) {
    if (mCurrent == nullptr) return {};
    return mCurrent->SqlQuery(text, firstOption, lockOption, thirdOption, std::move(values));
}

smart_ptr<I_SqlConnection> GetLocalConnection() {
    // Built on the first call; the static's own reference keeps callers' releases from deleting
    // it.
    static const smart_ptr<I_SqlConnection> connection(new LocalConnection);
    return connection;
}

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType type) {
    const smart_ptr<I_SqlDatabase> database(new SqlDatabase(type));
    // The schema is made before any caller gets the database.
    query_interface<I_DatabaseEx>(database.get())->MakeSchema();
    return database;
}

}  // namespace kor::ksql
