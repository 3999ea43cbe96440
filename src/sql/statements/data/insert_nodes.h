#pragma once

#include <vector>

#include "expressions/fields/field_node.h"
#include "sql/core/sql_node.h"
#include "sql/statements/data/field_writes.h"

namespace kor {
class I_View;
class Record_Imp;
class Table;
}  // namespace kor

namespace kor::ksql {

// One row of a VALUES list, and the rows of one.
using ValueRow = ArrayOfSmartPtrs<I_ENode>;
using ValueRows = ArrayOfSmartPtrs<ValueRow>;
// The column list of INSERT and UPDATE, in the order written.
using ColumnList = ArrayOfSmartPtrs<ENode_Field>;

// The fields that a statement's records leave out (unlisted, or given DEFAULT), of which those
// that refuse NULL and have no default value take NULL: a blank record gives them an empty
// value, where a field left out is NULL. They are given NULL after the blank record, so that a
// record that no BEFORE INSERT trigger fills is refused as one that writes NULL there.
class UnfilledFields {
public:
    // `written` holds the fields that the statement writes, in any order.
    void Find(I_Table& table, std::vector<const I_Field*> written);
    void PutNull(EChangeKind kind) const;

private:
    std::vector<smart_ptr<I_Field>> mFields;
};

// Adds records from one prepared VALUES row; a DEFAULT element leaves its column at the default
// value. It keeps a writer for each other column, so that a statement run again, as a bound
// INSERT is once per record, reuses them: a run allocates nothing and follows no cast. Each run
// resolves the target fields as a new statement would, and takes new writers for any that
// changed.
class ValuesRowInsert {
public:
    // Adds one record and answers 1.
    u32 Run(I_Table& table, const ColumnList* columns, ValueRow& row, bool keepPrevious);

private:
    struct Column {
        ExpressionWriter writer;
        I_Field* target;  // the field the writer was made for; held by the writer
        u32 element;      // the row's element, from 1
    };

    // Whether the writers were made for the targets as they are now.
    bool Fits(I_Table& table, const ColumnList* columns);
    // Makes the writers for the row's targets as they are now.
    void Prepare(I_Table& table, const ColumnList* columns, ValueRow& row);
    // Remembers the table's field list as the targets were found in it.
    void NoteFieldList(I_Table& table);

    std::vector<Column> mColumns;  // the row's elements other than DEFAULT, in order
    u32 mTargets = 0;              // the target count the writers were made for
    UnfilledFields mUnfilled;      // the NOT NULL fields that the row leaves out
    // The table's record buffer and its field-list count when the targets were last found the
    // same: without a column list the targets are the table's fields by position, which stay
    // while the count does. A table keeps its record buffer for life.
    const I_Table* mTable = nullptr;
    smart_ptr<I_Record> mRecord;
    const Record_Imp* mFieldList = nullptr;  // mRecord's own type; null for a buffer of another kind
    u32 mFieldListChanges = 0;
    // Every user field of the table takes a whole value of its own from the row, which
    // overwrites what blanking the record would give it: without old values to keep, the row
    // needs no blank record first.
    bool mFillsRecord = false;
    bool mPrepared = false;
    bool mRunning = false;  // a value being evaluated may run the same statement again
};

// Where the records of an INSERT come from: DEFAULT VALUES, a source query filling the
// table's user fields in their order, or a source query filling the listed columns.
class Node_Insert_Action : public SqlNode {
public:
    // The target table, which the statement resolved.
    void put_Table(smart_ptr<I_Table> table) noexcept;
    const smart_ptr<I_Table>& get_Table() const noexcept { return mTable; }
    bool get_HasBlobColumns() const noexcept { return mHasBlobColumns; }
    // Decides from the target columns whether the record buffer keeps previous values while
    // a record is filled.
    virtual void DetectBlobColumns() {}

protected:
    EChangeKind BlankKind() const noexcept { return mHasBlobColumns ? kKeepOldValue : kChangeWithoutOldValue; }
    // Runs `insert`, which adds one record and answers 1, so that a trigger of the table that
    // fails takes back the record and what the triggers wrote.
    template <class Insert>
    u32 InsertOneRecord(Insert&& insert);

    smart_ptr<I_Table> mTable;
    Table* mUndoable = nullptr;  // mTable, when it is one of the engine's stored tables
    bool mHasBlobColumns = true;
};

// INSERT INTO t DEFAULT VALUES: one record of default values.
class Node_Insert_Default final : public Node_Insert_Action {
public:
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;
};

// INSERT INTO t [(columns)] query. A VALUES source holds exactly one row, which is prepared
// once and evaluated straight into the record buffer; any other source runs as a query whose
// rows are copied.
class Node_Insert_Source : public Node_Insert_Action {
public:
    explicit Node_Insert_Source(smart_ptr<I_SqlNode> source);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;
    void DetectBlobColumns() override;

    const smart_ptr<I_SqlNode>& get_Source() const noexcept { return mSource; }
    const smart_ptr<ValueRow>& get_ValuesRow() const noexcept { return mValuesRow; }
    // Null without a column list.
    virtual const smart_ptr<ColumnList>& get_Columns() const noexcept;

protected:
    // Takes the single row of a VALUES source, of `width` expressions, and prepares it.
    void CheckSource(SqlEnvironment* env, u32 width);

    smart_ptr<I_SqlNode> mSource;
    smart_ptr<ValueRow> mValuesRow;
    ValuesRowInsert mValuesInsert;
};

class Node_Insert_Columns_Source final : public Node_Insert_Source {
public:
    Node_Insert_Columns_Source(smart_ptr<ColumnList> columns, smart_ptr<I_SqlNode> source);

    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;
    void DetectBlobColumns() override;
    const smart_ptr<ColumnList>& get_Columns() const noexcept override { return mColumns; }

private:
    smart_ptr<ColumnList> mColumns;
};

// INSERT INTO name ...: a table takes the records of its action; a view fires its INSTEAD OF
// INSERT trigger and nothing else.
class Node_Insert final : public SqlNode {
public:
    Node_Insert(const String& tableName, smart_ptr<Node_Insert_Action> action);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

    const String& get_TableName() const noexcept { return mTableName; }
    const smart_ptr<Node_Insert_Action>& get_Action() const noexcept { return mAction; }

private:
    String mTableName;
    smart_ptr<Node_Insert_Action> mAction;
    smart_ptr<I_View> mView;
};

// Runs the source query and adds one record for each of its rows; answers their number.
u32 InsertRowsFromQuery(SqlEnvironment& env, I_Table& table, const ColumnList* columns, I_SqlNode& source,
                        bool keepPrevious);

// The rows of a VALUES query, or null for any other query.
const ValueRows* ValuesRowsOf(I_SqlNode& source);

}  // namespace kor::ksql
