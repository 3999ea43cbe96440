#pragma once

#include <vector>

#include "sql/cursor/cursor.h"
#include "table/values/value_table.h"

namespace kor::ksql {

// The cursor of rows that a statement computes itself (SHOW lists, GET PROPERTY, VALUES, a
// SELECT without FROM): it owns the rows, each a list of constant nodes, and shows them
// through a value table made from them. Writable and without locks (options 1, 1, 2); the
// value table ignores every change. Like any cursor it runs its query again for `Requery`:
// the rows it holds were computed once.
class CursorOnValues final : public Cursor {
public:
    // Columns without a name are "No_name" and their place; zero rows make no fields. The
    // cursor shows the rows of `window`, its columns typed after all rows.
    CursorOnValues(I_SqlDatabaseEx* database, std::vector<ValueRow> rows, std::vector<String> columnNames = {},
                   RowWindow window = {});

private:
    ~CursorOnValues() override;

    void MakeValueTable();

    // The value table reads them without a reference: they live as long as the cursor.
    std::vector<ValueRow> mRows;
    std::vector<String> mColumnNames;
    RowWindow mWindow;
};

}  // namespace kor::ksql
