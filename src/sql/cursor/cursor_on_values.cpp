/*
 * Shows rows computed beforehand through a value table that reads them in place, so the rows must
 * outlive that table.
 */
#include "sql/cursor/cursor_on_values.h"

namespace kor::ksql {

CursorOnValues::CursorOnValues(I_SqlDatabaseEx* database, std::vector<ValueRow> rows, std::vector<String> columnNames,
                               RowWindow window)
    : Cursor(database, 1, 1, 2), mRows(std::move(rows)), mColumnNames(std::move(columnNames)), mWindow(window) {
    MakeValueTable();
    // Moves the new result table only; the cursor's own position stays 0, before the first row.
    FirstRecord();
}

// The value table goes before the rows it reads.
CursorOnValues::~CursorOnValues() { put_Result(nullptr); }

void CursorOnValues::MakeValueTable() {
    const smart_ptr<I_Database> database = get_Database();
    put_Result(TableOnValues::Make(database.get(), &mRows, String(), mColumnNames, mWindow));
}

}  // namespace kor::ksql
