/*
 * Wraps finished value rows in a cursor bound to the environment's SQL database.
 */
#include "sql/statements/properties/property_results.h"

#include "sql/core/sql_environment.h"
#include "sql/cursor/cursor_on_values.h"

namespace kor::ksql {

smart_ptr<I_Cursor> MakePropertyCursor(SqlEnvironment& env, std::vector<ValueRow> rows) {
    // `rows` is given up here, so read nothing from it afterwards.
    return smart_ptr<I_Cursor>(new CursorOnValues(env.get_SqlDatabase(), std::move(rows)));
}

}  // namespace kor::ksql
