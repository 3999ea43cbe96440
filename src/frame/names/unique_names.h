#pragma once

#include "kor/database.h"
#include "kshared/base/string.h"

// Generated names for tables and links that nobody named. Each maker starts from its prefix
// and appends `number` in decimal until no table or link of the database has the name. The
// number is appended again on every clash rather than counted up: with 7 the candidates are
// "Link_7", "Link_77", "Link_777" ... Names once generated this way stay in existing
// schemas, so the scheme does not change.
namespace kor {

// "_LNK_": the links the SQL layer makes for joins.
String MakeUniqueAutoLinkName(const I_Database& database, i32 number);
// "Link_": the links that ObjectPtr fields make.
String MakeUniqueLinkName(const I_Database& database, i32 number);
// "tmp_table_": temporary tables.
String MakeUniqueTmpTableName(const I_Database& database, i32 number);
// "table_": tables created without a name.
String MakeUniqueTableName(const I_Database& database, i32 number);

}  // namespace kor
