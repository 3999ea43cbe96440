#pragma once

#include <optional>
#include <vector>

#include "expressions/fields/held_trigger_rows.h"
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

// Inside a trigger's body, or a procedure it calls, a statement on a table whose record is
// being written by the statement that fired the trigger would move that table's record buffer,
// so that the outer write would store another record's values or blanks. The guard keeps the
// buffer (current record, values, old values and change marks) and puts it back when the
// statement is done, however it ends: OLD of a trigger on DELETE reads the old values once the
// record is gone. Outside a trigger it does nothing.
class RecordBufferGuard {
public:
    RecordBufferGuard(const SqlEnvironment& env, const smart_ptr<I_Table>& table);
    ~RecordBufferGuard();
    RecordBufferGuard(const RecordBufferGuard&) = delete;
    RecordBufferGuard& operator=(const RecordBufferGuard&) = delete;

private:
    struct Saved {
        smart_ptr<I_Field> field;
        smart_ptr<I_Value> value;
        smart_ptr<I_Value> before;  // the old-value buffer, which OLD of a row trigger reads
        std::vector<u8> bytes;
        bool isNull = false;
        bool changed = false;
    };

    smart_ptr<I_TableEx> mTable;
    RecID mRecord = kNoRecord;
    std::vector<Saved> mFields;
    // NEW and OLD of the firing record, read while the statement moves the buffer.
    std::optional<HeldTriggerRows::Hold> mHeld;
};

}  // namespace kor::ksql
