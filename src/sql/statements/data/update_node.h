#pragma once

#include "sql/statements/data/insert_nodes.h"

namespace kor {
class BitSet;
class Set;
}  // namespace kor

namespace kor::ksql {

// UPDATE t SET c1 = e1, ... [WHERE condition]. Constant values on ordinary columns are
// written by the table into all selected records at once; any other assignment walks the
// selected records, fixed before the first write, and evaluates its values against each. A
// view fires its INSTEAD OF UPDATE trigger and nothing else.
class Node_Update final : public SqlNode {
public:
    Node_Update(const String& tableName, smart_ptr<ColumnList> columns, smart_ptr<ValueRow> values,
                smart_ptr<I_ENode> where);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

    const String& get_TableName() const noexcept { return mTableName; }
    const smart_ptr<ColumnList>& get_Columns() const noexcept { return mColumns; }
    const smart_ptr<ValueRow>& get_Values() const noexcept { return mValues; }
    const smart_ptr<I_ENode>& get_Where() const noexcept { return mWhere; }
    bool get_HasVariableValues() const noexcept { return mHasVariableValues; }
    bool get_HasBlobColumns() const noexcept { return mHasBlobColumns; }

    // A walk over more records than this reads only the fields the statement needs.
    static constexpr u32 kWholeRecordLimit = 36;

private:
    void CheckColumns();
    void CheckValues(SqlEnvironment* env);
    bool NeedsFieldList(const Set* selection) const;
    // The fields that a walk must read for each record: the SET columns, what the values read
    // and the fields of the table's non-index constraints. Null when something else may read
    // any field of the record (row triggers, calculated fields, links): then whole records.
    // Found at each run, since a statement kept in a trigger or a procedure runs again after
    // such a reader came.
    smart_ptr<BitSet> FieldsToLoad() const;

    String mTableName;
    smart_ptr<ColumnList> mColumns;
    smart_ptr<ValueRow> mValues;
    smart_ptr<I_ENode> mWhere;
    smart_ptr<I_Table> mTable;
    smart_ptr<I_View> mView;
    bool mHasVariableValues = false;
    bool mHasBlobColumns = false;
};

// Writes the constant values into every record of the selection (null: all records) in one
// pass of the table; answers the number of records.
u32 UpdateByConstants(I_Table& table, const ColumnList& columns, ValueRow& values, const smart_ptr<Set>& selection);
// Rewrites the selected records one by one, between the statement-level update triggers;
// answers the number of records.
u32 UpdateRecordByRecord(I_Table& table, const smart_ptr<BitSet>& loadFields, const ColumnList& columns,
                         ValueRow& values, const smart_ptr<Set>& selection);

}  // namespace kor::ksql
