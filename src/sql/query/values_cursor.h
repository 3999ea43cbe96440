#pragma once

#include <vector>

#include "kor/sql.h"
#include "kshared/base/string.h"
#include "table/values/value_table.h"

namespace kor::ksql {

class SqlEnvironment;

// A cursor over rows of computed values, which replaces the environment's result cursor.
// Columns are typed after the first row; a column without a name is "No_name" and its place.
// The cursor shows the rows of `window`.
smart_ptr<I_Cursor> MakeValuesCursor(SqlEnvironment& env, std::vector<ValueRow> rows, std::vector<String> names,
                                     RowWindow window = {});

}  // namespace kor::ksql
