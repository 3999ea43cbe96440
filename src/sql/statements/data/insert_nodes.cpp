#include "sql/statements/data/insert_nodes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "expressions/fields/field_lists.h"
#include "expressions/node_explain.h"
#include "frame/error_codes.h"
#include "kor/table.h"
#include "kor/trigger.h"
#include "kor/view.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "sql/expressions/subqueries.h"
#include "sql/query/query_expr.h"
#include "sql/query/select_list.h"
#include "sql/statements/data/data_targets.h"
#include "sql/statements/data/field_writes.h"
#include "table/record_buffer.h"
#include "table/write_undo.h"

namespace kor::ksql {
namespace {

// The target field of column `i` (from 1): the listed column's field, or the table's field i.
I_Field& TargetField(I_Table& table, const ColumnList* columns, u32 i, smart_ptr<I_Field>& holder) {
    holder = columns ? columns->get_Item(i)->get_Field() : table.get_Field(u16(i));
    return *holder;
}

u32 TargetCount(const I_Table& table, const ColumnList* columns) {
    return columns ? columns->get_Count() : table.get_FieldCount();
}

// Whether a write of a value into the field replaces all that the field holds for the record,
// as it does for a stored field of a fixed kind; text, binary and large-object fields keep
// their data apart and are blanked first.
bool TakesWholeValue(const I_Field& field) {
    const VALUE_TYPE type = field.get_Type();
    return !field.get_IsMethod() && !IsBlobKind(type) && !IsBinaryKind(type) && type != kTypeText;
}

// More values than target columns is 0x21502, fewer is 0x21501; the message gives both numbers.
void CheckWidth(u32 values, u32 targets) {
    if (values == targets) return;
    const std::string text = " The INSERT gives " + std::to_string(values) + (values == 1 ? " value" : " values") +
                             " for " + std::to_string(targets) + (targets == 1 ? " column." : " columns.");
    throw xCardinalitySQLError(values > targets ? err::kRowCountMismatch : err::kNoRowFound, text.c_str());
}

// The fields of the column list, or of the table without one, that a record writes.
std::vector<const I_Field*> WrittenFields(I_Table& table, const ColumnList* columns) {
    std::vector<const I_Field*> written;
    const u32 count = TargetCount(table, columns);
    written.reserve(count);
    smart_ptr<I_Field> holder;
    for (u32 i = 1; i <= count; ++i) written.push_back(&TargetField(table, columns, i, holder));
    return written;
}

bool ListHasBlobColumns(const ColumnList& columns) {
    for (const smart_ptr<ENode_Field>& column : columns)
        if (IsBlobKind(column->get_Field()->get_Type())) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- fields left out

void UnfilledFields::Find(I_Table& table, std::vector<const I_Field*> written) {
    mFields.clear();
    std::sort(written.begin(), written.end());
    for (u16 i = 1, count = table.get_FieldCount(); i <= count; ++i) {
        smart_ptr<I_Field> field = table.get_Field(i);
        if (!field || field->get_IsMethod()) continue;
        if (!std::binary_search(written.begin(), written.end(), field.get())) mFields.push_back(std::move(field));
    }
}

void UnfilledFields::PutNull(EChangeKind kind) const {
    // Read at each record, since a statement kept for later runs (in a trigger or a procedure)
    // outlives an ALTER ... SET or DROP DEFAULT of a field it leaves out.
    for (const smart_ptr<I_Field>& field : mFields)
        if (!field->get_Nullable() && !field->get_DefaultValue()) WriteDefaultToField(*field, kind);
}

// ---------------------------------------------------------------- the target

void Node_Insert_Action::put_Table(smart_ptr<I_Table> table) noexcept {
    mTable = std::move(table);
    mUndoable = mTable ? UndoableTable(*mTable) : nullptr;
}

template <class Insert>
u32 Node_Insert_Action::InsertOneRecord(Insert&& insert) {
    // Without a trigger a record that is refused is never written.
    if (mUndoable == nullptr || !StatementUndo::SetsOffTriggers(*mUndoable, kTriggerOnInsert)) return insert();
    return WriteAllOrNothing(*mTable, kTriggerOnInsert, insert, TrialRun::kNever);
}

// ---------------------------------------------------------------- Node_Insert

Node_Insert::Node_Insert(const String& tableName, smart_ptr<Node_Insert_Action> action)
    : mTableName(tableName), mAction(std::move(action)) {}

void Node_Insert::Check(SqlEnvironment* env) {
    const DataTarget target = ResolveDataTarget(*env, mTableName);
    mView = target.view;
    if (mView) return;
    mAction->put_Table(target.table);
    mAction->Check(env);
    mAction->DetectBlobColumns();
}

void Node_Insert::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    if (mView) {
        FireInsteadOf(*mView, kTriggerOnInsert, mTableName);
        return;
    }
    const RecordBufferGuard buffer(*env, mAction->get_Table());
    mAction->Execute(env, std::move(explain));
}

void Node_Insert::Dump(I_OStream& stream) {
    DumpLine(stream, "Insert_Into_Table");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mTableName);
    if (mAction) mAction->Dump(stream);
}

// ---------------------------------------------------------------- DEFAULT VALUES

void Node_Insert_Default::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    UnfilledFields unfilled;
    unfilled.Find(*mTable, {});
    env->affectedCount += InsertOneRecord([&] {
        mTable->SetBlank(kKeepOldValue);
        unfilled.PutNull(kKeepOldValue);
        return mTable->AddRecord() != kNoRecord ? 1u : 0u;
    });
}

void Node_Insert_Default::Dump(I_OStream& stream) { DumpLine(stream, "Default"); }

// ---------------------------------------------------------------- a source query

Node_Insert_Source::Node_Insert_Source(smart_ptr<I_SqlNode> source) : mSource(std::move(source)) {}

const smart_ptr<ColumnList>& Node_Insert_Source::get_Columns() const noexcept {
    static const smart_ptr<ColumnList> none;
    return none;
}

void Node_Insert_Source::CheckSource(SqlEnvironment* env, u32 width) {
    mSource->Check(env);
    const ValueRows* rows = ValuesRowsOf(*mSource);
    if (!rows) return;
    // INSERT takes exactly one VALUES row.
    if (rows->get_Count() == 0) throw xCardinalitySQLError(err::kNoRowFound);
    if (rows->get_Count() > 1)
        throw xCardinalitySQLError(err::kRowCountMismatch,
                                   " INSERT takes one VALUES row: write one INSERT for each "
                                   "row, or INSERT ... SELECT.");
    smart_ptr<ValueRow> row = rows->get_Item(1);
    CheckWidth(row->get_Count(), width);
    for (u32 i = 1; i <= width; ++i) {
        const smart_ptr<I_ENode> value = row->get_Item(i);
        if (value->get_SpecialTag() == kTagDefault) continue;
        if (smart_ptr<I_ENode> replacement = value->Prepare(env)) row->put_Item(i, replacement);
    }
    mValuesRow = std::move(row);
}

void Node_Insert_Source::Check(SqlEnvironment* env) { CheckSource(env, mTable->get_FieldCount()); }

void Node_Insert_Source::DetectBlobColumns() { mHasBlobColumns = HasBlobFields(*mTable); }

void Node_Insert_Source::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    const ColumnList* columns = get_Columns().get();
    if (mValuesRow) {
        env->affectedCount +=
            InsertOneRecord([&] { return mValuesInsert.Run(*mTable, columns, *mValuesRow, mHasBlobColumns); });
        return;
    }
    // A row refused part way through takes back the records added before it.
    env->affectedCount += WriteAllOrNothing(*mTable, kTriggerOnInsert, [&] {
        return InsertRowsFromQuery(*env, *mTable, columns, *mSource, mHasBlobColumns);
    });
}

void Node_Insert_Source::Dump(I_OStream& stream) {
    DumpLine(stream, "Query");
    DumpIndentGuard indent(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mSource.get()));
}

Node_Insert_Columns_Source::Node_Insert_Columns_Source(smart_ptr<ColumnList> columns, smart_ptr<I_SqlNode> source)
    : Node_Insert_Source(std::move(source)), mColumns(std::move(columns)) {}

void Node_Insert_Columns_Source::Check(SqlEnvironment* env) {
    FieldsOfNames(mColumns, mTable, true);
    CheckSource(env, mColumns->get_Count());
}

void Node_Insert_Columns_Source::DetectBlobColumns() { mHasBlobColumns = ListHasBlobColumns(*mColumns); }

void Node_Insert_Columns_Source::Dump(I_OStream& stream) {
    DumpLine(stream, "Columns_Query");
    DumpIndentGuard indent(stream);
    for (const smart_ptr<ENode_Field>& column : *mColumns) column->Dump(stream);
    DumpNodeAndRelease(stream, query_interface<I_Node>(mSource.get()));
}

// ---------------------------------------------------------------- the two ways of writing

bool ValuesRowInsert::Fits(I_Table& table, const ColumnList* columns) {
    if (!mPrepared) return false;
    if (columns == nullptr && &table == mTable && mFieldList != nullptr &&
        mFieldList->get_FieldListChanges() == mFieldListChanges)
        return true;
    if (TargetCount(table, columns) != mTargets) return false;
    smart_ptr<I_Field> holder;
    for (const Column& column : mColumns)
        if (&TargetField(table, columns, column.element, holder) != column.target) return false;
    NoteFieldList(table);
    return true;
}

void ValuesRowInsert::NoteFieldList(I_Table& table) {
    mTable = &table;
    const smart_ptr<I_TableEx> ex = query_interface<I_TableEx>(&table);
    mRecord = ex ? ex->get_Record() : nullptr;
    mFieldList = dynamic_cast<const Record_Imp*>(mRecord.get());
    mFieldListChanges = mFieldList != nullptr ? mFieldList->get_FieldListChanges() : 0;
}

void ValuesRowInsert::Prepare(I_Table& table, const ColumnList* columns, ValueRow& row) {
    mPrepared = false;
    mColumns.clear();
    // The table may have changed under a statement without a column list.
    const u32 count = TargetCount(table, columns);
    CheckWidth(row.get_Count(), count);
    mColumns.reserve(count);
    mFillsRecord = columns == nullptr;
    smart_ptr<I_Field> holder;
    std::vector<const I_Field*> written;
    written.reserve(count);
    for (u32 i = 1; i <= count; ++i) {
        // DEFAULT keeps what the blank record gives the column.
        if (row.get_Item(i)->get_SpecialTag() == kTagDefault) {
            mFillsRecord = false;
            continue;
        }
        I_Field& field = TargetField(table, columns, i, holder);
        if (!TakesWholeValue(field)) mFillsRecord = false;
        written.push_back(&field);
        mColumns.push_back(Column{ExpressionWriter(holder), &field, i});
    }
    mUnfilled.Find(table, std::move(written));
    mTargets = count;
    NoteFieldList(table);
    mPrepared = true;
}

u32 ValuesRowInsert::Run(I_Table& table, const ColumnList* columns, ValueRow& row, bool keepPrevious) {
    if (mRunning) {
        // Evaluating a value ran this statement again: that run takes writers of its own.
        ValuesRowInsert inner;
        return inner.Run(table, columns, row, keepPrevious);
    }
    mRunning = true;
    const struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{mRunning};
    if (!Fits(table, columns)) Prepare(table, columns, row);
    const EChangeKind kind = keepPrevious ? kKeepOldValue : kChangeWithoutOldValue;
    // Every value is read before the record buffer is blanked: inside a trigger the values
    // may read the very buffer (NEW) that the blank record replaces.
    bool blank = !mFillsRecord || kind != kChangeWithoutOldValue;
    for (Column& column : mColumns) {
        column.writer.Take(*row.get_Item(column.element));
        if (column.writer.get_TookDefault()) blank = true;
    }
    if (blank) table.SetBlank(kind);
    mUnfilled.PutNull(kind);
    for (Column& column : mColumns) column.writer.Put(kind);
    table.AddRecord();
    return 1;
}

namespace {

// Whether a value of the source's rows runs a subquery as the row is read. The rows of a set
// operation or a derived table are worked out whole before they are read; the select list of a
// plain SELECT is worked out row by row.
bool ReadsSubqueriesRowByRow(I_SqlNode& source) {
    auto* select = dynamic_cast<Node_QuerySelect*>(&source);
    const smart_ptr<Node_SelectList> list = select != nullptr ? select->get_Select() : nullptr;
    if (!list) return false;
    std::vector<smart_ptr<I_ENode>> pending;
    for (const smart_ptr<SelectList_Elem>& element : list->get_Elements())
        if (const auto* expression = dynamic_cast<const SelectList_Elem_Expr*>(element.get()))
            if (expression->get_Expression()) pending.push_back(expression->get_Expression());
    while (!pending.empty()) {
        const smart_ptr<I_ENode> node = std::move(pending.back());
        pending.pop_back();
        auto* sqlNode = static_cast<I_SqlNode*>(node->QueryInterface(I_SqlNode::kIID));
        if (sqlNode != nullptr && sqlNode->get_OwnSubquery() != nullptr) return true;
        for (u32 i = 1, n = node->get_ChildCount(); i <= n; ++i)
            if (smart_ptr<I_ENode> child = node->get_Child(i)) pending.push_back(std::move(child));
    }
    return false;
}

}  // namespace

u32 InsertRowsFromQuery(SqlEnvironment& env, I_Table& table, const ColumnList* columns, I_SqlNode& source,
                        bool keepPrevious) {
    const smart_ptr<I_Cursor> cursor = RunSourceQuery(env, source);
    if (!cursor) return 0;
    const SourceCursorGuard closing(cursor);
    // The rows present now are copied, once each, also when the source reads the target.
    const u32 rows = cursor->get_RecordCount();
    if (rows == 0) return 0;
    I_TableEx& target = *query_interface<I_TableEx>(&table);
    if (const smart_ptr<I_Trigger> before = target.get_Trigger(kTriggerOnInsert, kTriggerBefore, false)) before->Fire();
    const u32 count = TargetCount(table, columns);
    CheckWidth(cursor->get_FieldCount(), count);

    std::vector<ColumnCopier> copiers;
    copiers.reserve(count);
    smart_ptr<I_Field> holder;
    for (u32 i = 1; i <= count; ++i) {
        TargetField(table, columns, i, holder);
        copiers.emplace_back(cursor->get_Field(u16(i)), holder);
    }
    UnfilledFields unfilled;
    unfilled.Find(table, WrittenFields(table, columns));
    const EChangeKind kind = keepPrevious ? kKeepOldValue : kChangeWithoutOldValue;
    u32 added = 0;
    const bool rowTriggers = target.get_Trigger(kTriggerOnInsert, kTriggerBefore, true) ||
                             target.get_Trigger(kTriggerOnInsert, kTriggerAfter, true);
    if (rowTriggers || ReadsSubqueriesRowByRow(source)) {
        // A subquery of the select list would see the rows added so far, and a row trigger may
        // change the source's records before their turn: every value is read before the first
        // row goes in.
        std::vector<std::vector<ColumnCopier>> taken;
        taken.reserve(rows);
        for (u32 row = 1; row <= rows; ++row) {
            if (!cursor->put_Position(row)) break;
            std::vector<ColumnCopier>& values = taken.emplace_back();
            values.reserve(count);
            for (u32 i = 1; i <= count; ++i) {
                TargetField(table, columns, i, holder);
                values.emplace_back(cursor->get_Field(u16(i)), holder).Take();
            }
        }
        for (std::vector<ColumnCopier>& values : taken) {
            table.SetBlank(kind);
            unfilled.PutNull(kind);
            for (ColumnCopier& value : values) value.Put(kind);
            target.AddRecordRow();
            ++added;
        }
    } else {
        for (u32 row = 1; row <= rows; ++row) {
            if (!cursor->put_Position(row)) break;
            for (ColumnCopier& copier : copiers) copier.Take();
            table.SetBlank(kind);
            unfilled.PutNull(kind);
            for (ColumnCopier& copier : copiers) copier.Put(kind);
            target.AddRecordRow();
            ++added;
        }
    }
    if (const smart_ptr<I_Trigger> after = target.get_Trigger(kTriggerOnInsert, kTriggerAfter, false)) after->Fire();
    return added;
}

const ValueRows* ValuesRowsOf(I_SqlNode& source) {
    const auto* values = dynamic_cast<const Node_QueryValues*>(&source);
    return values ? &values->get_Rows() : nullptr;
}

}  // namespace kor::ksql
