#pragma once

#include <vector>

#include "kor/sql.h"
#include "table/values/value_table.h"

namespace kor::ksql {

class SqlEnvironment;

// The value cursor that answers GET PROPERTY: the rows as they are, the columns named
// "No_name" and their position.
smart_ptr<I_Cursor> MakePropertyCursor(SqlEnvironment& env, std::vector<ValueRow> rows);

}  // namespace kor::ksql
