#include "sql/statements/data/update_node.h"

#include <vector>

#include "expressions/environment/table_or_alias.h"
#include "expressions/fields/field_lists.h"
#include "expressions/node_explain.h"
#include "fields/value_writes.h"
#include "frame/error_codes.h"
#include "kor/constraint.h"
#include "kor/table.h"
#include "kor/trigger.h"
#include "kshared/base/exception.h"
#include "kshared/sets/bit_set.h"
#include "kshared/values/value.h"
#include "search/plan/query.h"
#include "sql/aggregates/aggregate_places.h"
#include "sql/core/sql_environment.h"
#include "sql/expressions/subqueries.h"
#include "sql/statements/data/data_targets.h"
#include "sql/statements/data/field_writes.h"
#include "table/locked_records.h"
#include "table/write_undo.h"

namespace kor::ksql {
namespace {

// What one run of a record walk writes: for each assignment its field, its value and, for an
// ordinary column, one value holder made once and refilled for each record. The statement's
// lists hold the fields and values for the run.
class RecordRewriter {
public:
    RecordRewriter(const ColumnList& columns, ValueRow& values) {
        const u32 count = columns.get_Count();
        mAssignments.reserve(count);
        for (u32 i = 1; i <= count; ++i) {
            I_Field& field = *columns.get_Item(i)->get_Field();
            Assignment assignment{&field, values.get_Item(i), nullptr};
            if (!IsBlobKind(field.get_Type()) && !IsBinaryKind(field.get_Type()) &&
                assignment.value->get_SpecialTag() != kTagDefault)
                assignment.holder = field.get_Value()->Clone(false);
            mAssignments.push_back(std::move(assignment));
        }
    }

    // Assignments run left to right, each reading the record as the ones before it left it.
    void RewriteCurrent(I_TableEx& table, RecID rec) {
        for (const Assignment& assignment : mAssignments) {
            if (!assignment.holder) {
                WriteExpressionToField(*assignment.field, *assignment.value, kKeepOldValue);
                continue;
            }
            WriteResultInRange(*assignment.holder, *assignment.value, 0);
            assignment.field->put_Value(assignment.holder);
        }
        table.UpdateRecordRow(rec);
    }

private:
    struct Assignment {
        I_Field* field;  // borrowed from the column list
        smart_ptr<I_ENode> value;
        smart_ptr<I_Value> holder;  // null: the value is written by its kind's own way
    };
    std::vector<Assignment> mAssignments;
};

bool HasUpdateTriggers(const I_TableEx& table) {
    for (const ETriggerTime time : {kTriggerBefore, kTriggerAfter})
        for (const bool forEachRow : {true, false})
            if (table.get_Trigger(kTriggerOnUpdate, time, forEachRow)) return true;
    return false;
}

bool AddFieldOnce(ArrayOfSmartPtrs<I_Field>& fields, const smart_ptr<I_Field>& field) {
    for (const smart_ptr<I_Field>& known : fields)
        if (known.get() == field.get()) return false;
    fields.AddItem(field);
    return true;
}

// UPDATE works out each record's values from that record alone.
void RefuseAggregateInRow(const smart_ptr<I_ENode>& where, const ValueRow& values) {
    constexpr const char* kWhatWorks =
        "UPDATE reads each record on its own, with no group of rows: compute the aggregate in a subquery "
        "(SET a = (SELECT MAX(a) FROM t), WHERE a > (SELECT AVG(a) FROM t)).";
    RefuseAggregate(where, kWhatWorks);
    for (u32 i = 1; i <= values.get_Count(); ++i) RefuseAggregate(values.get_Item(i), kWhatWorks);
}

}  // namespace

Node_Update::Node_Update(const String& tableName, smart_ptr<ColumnList> columns, smart_ptr<ValueRow> values,
                         smart_ptr<I_ENode> where)
    : mTableName(tableName), mColumns(std::move(columns)), mValues(std::move(values)), mWhere(std::move(where)) {}

void Node_Update::Check(SqlEnvironment* env) {
    RefuseAggregateInRow(mWhere, *mValues);
    const DataTarget target = ResolveDataTarget(*env, mTableName);
    mView = target.view;
    if (mView) return;
    mTable = target.table;
    env->tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable, static_cast<const UChar*>(nullptr))));
    CheckColumns();
    if (mWhere)
        if (smart_ptr<I_ENode> replacement = mWhere->Prepare(env)) mWhere = std::move(replacement);
    CheckValues(env);
}

void Node_Update::CheckColumns() {
    mHasBlobColumns = false;
    FieldsOfNames(mColumns, mTable, true);
    for (const smart_ptr<ENode_Field>& column : *mColumns) {
        const smart_ptr<I_Field> field = column->get_Field();
        if (field->get_IsMethod()) throw xFieldError(kor::err::kMethodFieldNotWritable, field->get_Name());
        if (IsBlobKind(field->get_Type())) mHasBlobColumns = true;
    }
}

void Node_Update::CheckValues(SqlEnvironment* env) {
    mHasVariableValues = false;
    for (u32 i = 1; i <= mColumns->get_Count(); ++i) {
        const smart_ptr<I_ENode> value = mValues->get_Item(i);
        // DEFAULT stands for the column's default value and has nothing to bind.
        if (value->get_SpecialTag() == kTagDefault) continue;
        smart_ptr<I_ENode> replacement = value->Prepare(env);
        if (!value->IsConstant() || (replacement && !replacement->IsConstant())) mHasVariableValues = true;
        // A binary column takes bytes, which the table's bulk write of one value cannot carry.
        if (IsBinaryKind(mColumns->get_Item(i)->get_Field()->get_Type())) mHasVariableValues = true;
        if (replacement) mValues->put_Item(i, replacement);
    }
}

smart_ptr<BitSet> Node_Update::FieldsToLoad() const {
    const smart_ptr<I_TableEx> table = query_interface<I_TableEx>(mTable.get());
    for (const ETriggerTime time : {kTriggerBefore, kTriggerAfter})
        if (table->get_Trigger(kTriggerOnUpdate, time, true)) return nullptr;
    if (table->get_LinkCount() != 0) return nullptr;
    for (u16 i = 1; i <= table->get_FieldCount(); ++i)
        if (table->get_Field(i)->get_IsMethod()) return nullptr;

    const smart_ptr<ArrayOfSmartPtrs<I_Field>> fields(new ArrayOfSmartPtrs<I_Field>(10));
    for (u32 i = 1; i <= mColumns->get_Count(); ++i) {
        AddFieldOnce(*fields, mColumns->get_Item(i)->get_Field());
        mValues->get_Item(i)->CollectFields(fields);
    }
    if (const smart_ptr<I_Constrainable> constrained = query_interface<I_Constrainable>(mTable.get())) {
        for (u16 c = 1; c <= constrained->get_ConstraintCount(); ++c) {
            const smart_ptr<I_Constraint> constraint = constrained->get_Constraint(c);
            if (constraint->get_Kind() == kConstraintIndex) continue;
            for (u16 f = 1; f <= constraint->get_FieldCount(); ++f) AddFieldOnce(*fields, constraint->get_Field(f));
        }
    }
    // The loads name the table's fields by their 1-based place among the table's own fields;
    // a field's position in the record buffer counts the pseudo-fields before them too.
    const u16 pseudo = table->get_PseudoFieldCount();
    smart_ptr<BitSet> positions(new BitSet(u32(table->get_FieldCount())));
    for (const smart_ptr<I_Field>& field : *fields) {
        // A value may read a field of another table through a link: such a table is read by
        // its own walk, not by this one's record loads.
        const smart_ptr<I_FieldEx> own = query_interface<I_FieldEx>(field.get());
        if (!own || own->get_Table().get() != mTable.get() || own->get_Position() <= pseudo) continue;
        positions->Append(u32(own->get_Position() - pseudo));
    }
    return positions;
}

bool Node_Update::NeedsFieldList(const Set* selection) const {
    const u32 records = selection ? selection->get_Count() : mTable->get_RecordCount();
    return records > kWholeRecordLimit;
}

void Node_Update::Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) {
    if (mView) {
        FireInsteadOf(*mView, kTriggerOnUpdate, mTableName);
        return;
    }
    const RecordBufferGuard buffer(*env, mTable);
    // An uncorrelated subquery of the condition or of a new value runs once in this run,
    // however many records ask it.
    SubqueryRun subqueries;
    subqueries.Add(mWhere);
    if (mValues)
        for (u32 i = 1; i <= mValues->get_Count(); ++i) subqueries.Add(mValues->get_Item(i));
    smart_ptr<Set> selection;
    if (mWhere) {
        const smart_ptr<Query> query(new Query(mTable, mWhere, false));
        selection = query->Execute(std::move(explain));
    }
    // A statement that reaches no record writes none, and so sets off no statement trigger.
    if (mWhere ? !selection || selection->get_IsEmpty() : mTable->get_RecordCount() == 0) {
        env->affectedCount = 0;
        return;
    }
    // A record refused part way through takes back the records changed before it. Where
    // triggers may add or delete records of the table, the walk counts the records it writes.
    if (!mHasBlobColumns && !mHasVariableValues && !HasUpdateTriggers(*query_interface<I_TableEx>(mTable.get()))) {
        env->affectedCount = WriteAllOrNothing(
            *mTable, kTriggerOnUpdate, [&] { return UpdateByConstants(*mTable, *mColumns, *mValues, selection); });
        return;
    }
    const smart_ptr<BitSet> load = NeedsFieldList(selection.get()) ? FieldsToLoad() : smart_ptr<BitSet>();
    env->affectedCount = WriteAllOrNothing(
        *mTable, kTriggerOnUpdate, [&] { return UpdateRecordByRecord(*mTable, load, *mColumns, *mValues, selection); });
}

void Node_Update::Dump(I_OStream& stream) {
    DumpLine(stream, "Update");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mTableName);
    const u32 count = mColumns ? mColumns->get_Count() : 0;
    for (u32 i = 1; i <= count; ++i) {
        DumpLine(stream, "=");
        DumpIndentGuard deeper(stream);
        const smart_ptr<I_Node> column = query_interface<I_Node>(mColumns->get_Item(i).get());
        const smart_ptr<I_Node> value =
            mValues && i <= mValues->get_Count() ? query_interface<I_Node>(mValues->get_Item(i).get()) : nullptr;
        if (column)
            column->Dump(stream);
        else
            DumpLine(stream, "NUL");
        if (value)
            value->Dump(stream);
        else
            DumpLine(stream, "NUL");
    }
    DumpIndentGuard deeper(stream);
    if (const smart_ptr<I_Node> where = query_interface<I_Node>(mWhere.get()))
        where->Dump(stream);
    else
        DumpLine(stream, "NUL");
}

u32 UpdateByConstants(I_Table& table, const ColumnList& columns, ValueRow& values, const smart_ptr<Set>& selection) {
    for (u16 i = 1; i <= table.get_FieldCount(); ++i) table.get_Field(i)->put_IsChanged(false);
    for (u32 i = 1; i <= columns.get_Count(); ++i) {
        const smart_ptr<I_Field> field = columns.get_Item(i)->get_Field();
        WriteExpressionToField(*field, *values.get_Item(i), kKeepOldValue);
        field->put_IsChanged(true);
    }
    table.UpdateRecords(selection);
    return selection ? selection->get_Count() : table.get_RecordCount();
}

u32 UpdateRecordByRecord(I_Table& table, const smart_ptr<BitSet>& loadFields, const ColumnList& columns,
                         ValueRow& values, const smart_ptr<Set>& selection) {
    I_TableEx& target = *query_interface<I_TableEx>(&table);
    RefuseLockedRecords(table, selection);
    if (const smart_ptr<I_Trigger> before = target.get_Trigger(kTriggerOnUpdate, kTriggerBefore, false)) before->Fire();
    // The records are fixed before the first write: a trigger's statement on this table moves
    // the record buffer and may add or delete records, which the walk must neither follow nor
    // revisit.
    std::vector<RecID> records;
    const auto takeBits = [&records](const BitSet& bits) {
        records.reserve(bits.get_Count());
        bits.ForEach_1_Bit([&](RecID rec) { records.push_back(rec); });
    };
    if (const auto* bits = dynamic_cast<const BitSet*>(selection.get())) {
        takeBits(*bits);
    } else if (selection) {
        records.reserve(selection->get_Count());
        const smart_ptr<SetIterator> it = selection->get_Iterator();
        for (bool on = it->First(); on; on = it->Next()) records.push_back(it->get_Item());
    } else if (const smart_ptr<BitSet> all = table.SelectAllRecords()) {
        takeBits(*all);
    }
    if (records.empty()) return 0;
    RecordRewriter rewriter(columns, values);
    // Records of the walk can go before their turn only through a trigger's statement (the
    // statement trigger that ran before, or a row trigger), or through what a link's cascade
    // sets off in another table.
    const bool mayLoseRecords = target.get_LinkCount() != 0 ||
                                target.get_Trigger(kTriggerOnUpdate, kTriggerBefore, false) ||
                                target.get_Trigger(kTriggerOnUpdate, kTriggerBefore, true) ||
                                target.get_Trigger(kTriggerOnUpdate, kTriggerAfter, true);
    u32 updated = 0;
    for (const RecID rec : records) {
        if (mayLoseRecords && !table.IsRecordExists(rec)) continue;
        target.put_RecID(rec, loadFields);
        rewriter.RewriteCurrent(target, rec);
        ++updated;
    }
    if (const smart_ptr<I_Trigger> after = target.get_Trigger(kTriggerOnUpdate, kTriggerAfter, false)) after->Fire();
    return updated;
}

}  // namespace kor::ksql
