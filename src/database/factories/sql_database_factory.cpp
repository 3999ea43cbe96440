/*
 * Holds the function pointer through which SQL databases are made; until another function is
 * assigned, calling it throws kFeatureNotSupported.
 */
#include "database/factories/sql_database_factory.h"

#include "frame/error_codes.h"
#include "kor/exceptions.h"

namespace kor {

namespace {

smart_ptr<I_Database> RefuseSqlDatabase(EStorageType) {
    throw xFeatureError(err::kFeatureNotSupported, String("CreateSqlDatabase"));
}

}  // namespace

CreateSqlDatabaseFunc pCreateSqlDatabase = &RefuseSqlDatabase;

}  // namespace kor
