#pragma once

#include <string>

#include "sql/statements/tables/alter_table.h"
#include "sql/statements/tables/create_table.h"
#include "sql/statements/tables/drop_table.h"
#include "sql/statements/tables/show_nodes.h"

// The node factories of the table statements, called by the tree walker with the token texts
// (UTF-8) and the child nodes it has built. They only construct: every name is resolved when
// the statement is checked.
namespace kor::ksql {

smart_ptr<Tbl_Constraint> CreateTblConstraintPrimary(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                                     u32 level);
smart_ptr<Tbl_Constraint> CreateTblConstraintUnique(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                                    u32 level);
smart_ptr<Tbl_Constraint> CreateTblConstraintIndex(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                                   u32 level);
smart_ptr<Tbl_Constraint> CreateTblConstraintReference(const std::string& name,
                                                       smart_ptr<Tbl_References_Specification> references, u32 level);
smart_ptr<Tbl_Constraint> CreateTblConstraintCheck(const std::string& name, smart_ptr<I_ENode> condition, u32 level);

smart_ptr<I_SqlNode> CreateTableDef(const std::string& name, u32 location, bool onRam, bool system,
                                    smart_ptr<FieldDefList> fields, smart_ptr<ConstraintList> constraints, u32 action,
                                    bool ifNotExists);
smart_ptr<I_SqlNode> CreateTableDefFromSelect(const std::string& name, u32 location, bool onRam, bool ifNotExists,
                                              smart_ptr<I_SqlNode> query);
smart_ptr<I_SqlNode> CreateDropTable(const std::string& name, u32 behavior, bool ifExists);

smart_ptr<I_SqlNode> CreateAlterTable(const std::string& name, smart_ptr<AlterActionList> actions);
smart_ptr<Node_AlterAction> CreateAlterAddColumns(smart_ptr<FieldDefList> fields,
                                                  smart_ptr<ConstraintList> constraints);
smart_ptr<Node_AlterAction> CreateAlterAddConstraints(smart_ptr<ConstraintList> constraints);
smart_ptr<Node_AlterAction> CreateAlterChange(const std::string& column, smart_ptr<Node_FieldDef> definition,
                                              smart_ptr<ConstraintList> constraints);
smart_ptr<Node_AlterAction> CreateAlterModify(smart_ptr<Node_FieldDef> definition,
                                              smart_ptr<ConstraintList> constraints);
smart_ptr<Node_AlterAction> CreateAlterSetDefault(smart_ptr<I_ENode> column, smart_ptr<I_ENode> value);
smart_ptr<Node_AlterAction> CreateAlterDropDefault(smart_ptr<I_ENode> column);
smart_ptr<Node_AlterAction> CreateAlterDropColumn(smart_ptr<I_ENode> column, u32 behavior);
smart_ptr<Node_AlterAction> CreateAlterDropIndex(const std::string& name);
smart_ptr<Node_AlterAction> CreateAlterDropConstraint(const std::string& name);
smart_ptr<Node_AlterAction> CreateAlterDropPrimary();
smart_ptr<Node_AlterAction> CreateAlterRename(const std::string& name);

// CREATE [UNIQUE] INDEX name ON table (columns): an ALTER TABLE that adds the index. With
// UNIQUE both the unique key and the index are checked, and the unique key alone is made.
smart_ptr<I_SqlNode> CreateIndexDef(bool unique, const std::string& name, const std::string& table,
                                    smart_ptr<IndexColumn_List> columns);
// DROP INDEX name ON table: an ALTER TABLE that drops the index.
smart_ptr<I_SqlNode> CreateDropIndex(const std::string& name, const std::string& table);

// Roles are not kept: CREATE ROLE and DROP ROLE build no node, so the statement list refuses
// them in their turn.
smart_ptr<I_SqlNode> CreateRoleCreate(const std::string& name);
smart_ptr<I_SqlNode> CreateRoleDrop(const std::string& name);

}  // namespace kor::ksql
