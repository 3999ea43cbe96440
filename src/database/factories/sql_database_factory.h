#pragma once

#include "kor/database.h"

namespace kor {

// Makes an SQL-capable database of a storage type with its schema object, neither created nor
// opened. Whatever builds a whole new database for a host (a copy, a conversion) makes it
// through this, so that the new database has its triggers and SQL objects.
using CreateSqlDatabaseFunc = smart_ptr<I_Database> (*)(EStorageType type);

// The SQL layer's factory of databases.
KOR_API extern CreateSqlDatabaseFunc pCreateDatabaseFactory;

}  // namespace kor
