#pragma once

#include <vector>

#include "kshared/base/smart_ptr.h"

namespace kor {
class I_ENode;
class I_TableEx;
class Query;
class Table_Indirect;
}  // namespace kor

namespace kor::ksql {

// The result table of the last run of a look-up whose statement is kept for more runs: making
// a table and its columns costs more than the look-up itself. It serves the next run only when
// nobody else holds the table, one of its columns or a column's value, so that nothing a host
// kept of the last run changes under it, and only for a run that selects rows, so that no
// column shows a value of the last run. While it is kept its original stays busy; it goes with
// the statement, which a schema change or the database's close drops.
class KeptResult {
public:
    // The kept table, standing on no row and ready for the rows of a run over `original`, or
    // null when it may not serve.
    smart_ptr<Table_Indirect> Take(const I_TableEx& original);
    // Keeps `table`, just made by the run, for the next one.
    void Keep(const smart_ptr<Table_Indirect>& table);
    void Drop() noexcept;
    // The search of `condition` over `table`: the one of the last run, with its plan, when it
    // searched the same condition over the same table.
    smart_ptr<Query> QueryFor(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& condition);

private:
    smart_ptr<Query> mQuery;
    const I_TableEx* mQueryTable = nullptr;
    smart_ptr<Table_Indirect> mTable;
    // For each column, the holders of the column and of its value while only the table holds
    // them.
    std::vector<u32> mHolders;
};

}  // namespace kor::ksql
