/*
 * Helpers that build constraints and their parts for a column definition or a constraint list.
 * Constraints made here start at column level, and `RaiseLastLevel` lifts the newest one in a list
 * to table level.
 */
#include "sql/statements/tables/table_walk.h"

#include "sql/expressions/sql_names.h"

namespace kor::ksql {

smart_ptr<IndexColumn_List> ColumnKey(const Node_FieldDef& column) {
    const smart_ptr<IndexColumn_List> key = make_counted<IndexColumn_List>();
    key->AddColumn(column.get_Name(), 0);
    return key;
}

smart_ptr<Tbl_References_Specification> MakeReferences(smart_ptr<Name_List> columns,
                                                       smart_ptr<Fld_References_Specification> references) {
    const smart_ptr<Tbl_References_Specification> spec = make_counted<Tbl_References_Specification>();
    spec->put_Columns(std::move(columns));
    spec->put_References(std::move(references));
    return spec;
}

// The referencing side is a list holding just this column's name, so column a gives the list (a).
smart_ptr<Tbl_Constraint> MakeColumnReference(const std::string& name, const Node_FieldDef& column,
                                              smart_ptr<Fld_References_Specification> references) {
    const smart_ptr<ColumnName_List> columns = make_counted<ColumnName_List>();
    columns->AddName(column.get_Name());
    return CreateTblConstraintReference(name, MakeReferences(columns, std::move(references)), 0);
}

void AddCheckConstraint(ConstraintList& constraints, const std::string& name, smart_ptr<I_ENode> condition,
                        const std::string& text) {
    // Kept as the concrete type until `put_Text` has run, since the base type lacks it.
    const smart_ptr<Tbl_Constraint_Check> check =
        make_counted<Tbl_Constraint_Check>(name, std::move(condition), kConstraintOfField);
    check->put_Text(text);
    constraints.AddItem(smart_ptr<Tbl_Constraint>(check.get()));
}

// Call it right after adding a constraint, as a later addition would be raised instead. Items
// count from 1, so with three entries it raises item 3; an empty list is left alone.
void RaiseLastLevel(ConstraintList& constraints) {
    if (constraints.get_Count() != 0) constraints.get_Item(constraints.get_Count())->put_Level(kConstraintOfTable);
}

}  // namespace kor::ksql
