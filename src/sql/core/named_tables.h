#pragma once

#include <string>

#include "kor/database.h"

namespace kor::ksql {

// The table that a statement on stored tables names. A view of the name is not "no table":
// it is refused (0x0A000) with `forView`, the words that say what the statement would do to a
// view and what works instead: "%s" in them stands for the quoted name, "%n" for the name as a
// statement writes it. No table and no view of the name is 0x70503.
smart_ptr<I_TableEx> FindStoredTable(const I_DatabaseEx& database, const String& name, const char* forView);

// Refuses, when `name` is a table, a statement on views that found no view of the name.
void RefuseTableAsView(const I_DatabaseEx& database, const String& name, const char* forTable);

}  // namespace kor::ksql
