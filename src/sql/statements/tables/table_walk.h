#pragma once

#include <string>

#include "sql/statements/tables/table_factories.h"

// What the tree walker's table rules call beside the factories: the small steps that turn a
// column's own constraint into a table constraint over that column.
namespace kor::ksql {

// The key of one column, as INDEXED, UNIQUE and PRIMARY KEY written on the column make it.
smart_ptr<IndexColumn_List> ColumnKey(const Node_FieldDef& column);

// A FOREIGN KEY over `columns` with its REFERENCES part.
smart_ptr<Tbl_References_Specification> MakeReferences(smart_ptr<Name_List> columns,
                                                       smart_ptr<Fld_References_Specification> references);
// REFERENCES written on a column: a foreign key over that column alone.
smart_ptr<Tbl_Constraint> MakeColumnReference(const std::string& name, const Node_FieldDef& column,
                                              smart_ptr<Fld_References_Specification> references);

// Appends a CHECK with the condition's source text.
void AddCheckConstraint(ConstraintList& constraints, const std::string& name, smart_ptr<I_ENode> condition,
                        const std::string& text);

// A table-level constraint: the one just appended takes level 1.
void RaiseLastLevel(ConstraintList& constraints);

}  // namespace kor::ksql
