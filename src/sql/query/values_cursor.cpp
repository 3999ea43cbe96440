/*
 * Moves computed rows and their names into one cursor that the environment and the caller then
 * share.
 */
#include "sql/query/values_cursor.h"

#include "sql/core/sql_environment.h"
#include "sql/cursor/cursor_on_values.h"

namespace kor::ksql {

smart_ptr<I_Cursor> MakeValuesCursor(SqlEnvironment& env, std::vector<ValueRow> rows, std::vector<String> names,
                                     RowWindow window) {
    smart_ptr<I_Cursor> cursor(new CursorOnValues(env.get_SqlDatabase(), std::move(rows), std::move(names), window));
    // Set only after construction, so a throwing constructor leaves the previous result cursor in
    // place.
    env.resultCursor = cursor;
    return cursor;
}

}  // namespace kor::ksql
