#pragma once

#include "kor/trigger.h"
#include "kor/view.h"
#include "sql/core/sql_node.h"

namespace kor::ksql {

// The table or the view that a data-changing statement names.
struct DataTarget {
    smart_ptr<I_Table> table;
    smart_ptr<I_View> view;
};

// Resolves the name as a view or a table and records it as touched; neither is 0x70503 with
// the name.
DataTarget ResolveDataTarget(SqlEnvironment& env, const String& name);

// Fires the view's INSTEAD OF trigger of `event`; without one the view cannot be changed,
// 0x88506 with its name.
void FireInsteadOf(const I_View& view, ETriggerEvent event, const String& name);

// Runs a source query in the statement's environment and takes its result cursor, leaving the
// statement's own result as it was; null when the query made none.
smart_ptr<I_Cursor> RunSourceQuery(SqlEnvironment& env, I_SqlNode& source);

// Closes a source query's cursor when the statement is done with it, however it ends.
class SourceCursorGuard {
public:
    explicit SourceCursorGuard(smart_ptr<I_Cursor> cursor) : mCursor(std::move(cursor)) {}
    ~SourceCursorGuard();
    SourceCursorGuard(const SourceCursorGuard&) = delete;
    SourceCursorGuard& operator=(const SourceCursorGuard&) = delete;

private:
    smart_ptr<I_Cursor> mCursor;
};

}  // namespace kor::ksql
