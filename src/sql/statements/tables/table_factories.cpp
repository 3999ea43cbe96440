/*
 * Builds constraint, ALTER TABLE action and statement nodes from token texts and finished child
 * nodes. Children come first: constraints and actions are gathered in lists, and a statement node
 * then takes the list over. The two index statements have no node of their own here; they turn
 * into an ALTER TABLE with a single action by way of `AlterOne` and `CreateAlterTable`. No state
 * is kept between calls, so the only order that matters is child before parent.
 */
#include "sql/statements/tables/table_factories.h"

#include <utility>

namespace kor::ksql {

namespace {

// Forwards the arguments unchanged, so a child list passed with std::move is moved on into T's
// constructor. T must convert to I_SqlNode, the type callers get back.
template <class T, class... Args>
smart_ptr<I_SqlNode> MakeStatement(Args&&... args) {
    return smart_ptr<I_SqlNode>(new T(std::forward<Args>(args)...));
}

// Only 0 means column level; 1, 2 or any other number gives kConstraintOfTable.
EConstraintLevel Level(u32 level) noexcept { return level == 0 ? kConstraintOfField : kConstraintOfTable; }

// Takes the table name still as UTF-8 text, since `CreateAlterTable` converts it; converting it
// here too would do it twice.
smart_ptr<I_SqlNode> AlterOne(const std::string& table, smart_ptr<Node_AlterAction> action) {
    const smart_ptr<AlterActionList> actions = make_counted<AlterActionList>();
    actions->AddItem(std::move(action));
    return CreateAlterTable(table, actions);
}

}  // namespace

smart_ptr<Tbl_Constraint> CreateTblConstraintPrimary(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                                     u32 level) {
    return make_counted<Tbl_Constraint_Primary>(name, std::move(columns), Level(level));
}

smart_ptr<Tbl_Constraint> CreateTblConstraintUnique(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                                    u32 level) {
    return make_counted<Tbl_Constraint_Unique>(name, std::move(columns), Level(level));
}

smart_ptr<Tbl_Constraint> CreateTblConstraintIndex(const std::string& name, smart_ptr<IndexColumn_List> columns,
                                                   u32 level) {
    return make_counted<Tbl_Constraint_Index>(name, std::move(columns), Level(level));
}

smart_ptr<Tbl_Constraint> CreateTblConstraintReference(const std::string& name,
                                                       smart_ptr<Tbl_References_Specification> references, u32 level) {
    return make_counted<Tbl_Constraint_Reference>(name, std::move(references), Level(level));
}

// Leaves the condition's source text unset, and the returned base type has no `put_Text`. A check
// whose text must be stored is built as Tbl_Constraint_Check, as `AddCheckConstraint` does.
smart_ptr<Tbl_Constraint> CreateTblConstraintCheck(const std::string& name, smart_ptr<I_ENode> condition, u32 level) {
    return make_counted<Tbl_Constraint_Check>(name, std::move(condition), Level(level));
}

// The name goes to the node without StringFromUTF8, unlike in `CreateDropTable` and
// `CreateAlterTable`, so its conversion is left to the node.
smart_ptr<I_SqlNode> CreateTableDef(const std::string& name, u32 location, bool onRam, bool system,
                                    smart_ptr<FieldDefList> fields, smart_ptr<ConstraintList> constraints, u32 action,
                                    bool ifNotExists) {
    return MakeStatement<Node_TabledDef>(name, location, onRam, system, std::move(fields), std::move(constraints),
                                         action, ifNotExists);
}

smart_ptr<I_SqlNode> CreateTableDefFromSelect(const std::string& name, u32 location, bool onRam, bool ifNotExists,
                                              smart_ptr<I_SqlNode> query) {
    return MakeStatement<Node_TabledDef_FromSelect>(name, location, onRam, ifNotExists, std::move(query));
}

smart_ptr<I_SqlNode> CreateDropTable(const std::string& name, u32 behavior, bool ifExists) {
    return MakeStatement<Node_DropTable>(StringFromUTF8(name), behavior, ifExists);
}

smart_ptr<I_SqlNode> CreateAlterTable(const std::string& name, smart_ptr<AlterActionList> actions) {
    return MakeStatement<Node_AlterTable>(StringFromUTF8(name), std::move(actions));
}

smart_ptr<Node_AlterAction> CreateAlterAddColumns(smart_ptr<FieldDefList> fields,
                                                  smart_ptr<ConstraintList> constraints) {
    return make_counted<Node_Alter_AddColumns>(std::move(fields), std::move(constraints));
}

smart_ptr<Node_AlterAction> CreateAlterAddConstraints(smart_ptr<ConstraintList> constraints) {
    return make_counted<Node_Alter_AddConstraints>(std::move(constraints));
}

smart_ptr<Node_AlterAction> CreateAlterChange(const std::string& column, smart_ptr<Node_FieldDef> definition,
                                              smart_ptr<ConstraintList> constraints) {
    return make_counted<Node_Alter_Change_Modify>(StringFromUTF8(column), std::move(definition),
                                                  std::move(constraints));
}

// MODIFY shares the node of CHANGE and takes the column to alter from the definition itself:
// CHANGE a b passes column a with a definition named b, MODIFY a passes a for both.
smart_ptr<Node_AlterAction> CreateAlterModify(smart_ptr<Node_FieldDef> definition,
                                              smart_ptr<ConstraintList> constraints) {
    // Copied out before the call below, where `definition` is moved: the order in which arguments
    // are evaluated is not fixed. The definition must not be null here.
    const String column = definition->get_Name();
    return make_counted<Node_Alter_Change_Modify>(column, std::move(definition), std::move(constraints));
}

smart_ptr<Node_AlterAction> CreateAlterSetDefault(smart_ptr<I_ENode> column, smart_ptr<I_ENode> value) {
    return make_counted<Node_Alter_SetDefault>(std::move(column), std::move(value));
}

smart_ptr<Node_AlterAction> CreateAlterDropDefault(smart_ptr<I_ENode> column) {
    return make_counted<Node_Alter_DropDefault>(std::move(column));
}

smart_ptr<Node_AlterAction> CreateAlterDropColumn(smart_ptr<I_ENode> column, u32 behavior) {
    return make_counted<Node_Alter_DropColumn>(std::move(column), behavior);
}

smart_ptr<Node_AlterAction> CreateAlterDropIndex(const std::string& name) {
    return make_counted<Node_Alter_DropIndex>(StringFromUTF8(name));
}

smart_ptr<Node_AlterAction> CreateAlterDropConstraint(const std::string& name) {
    return make_counted<Node_Alter_DropConstraint>(StringFromUTF8(name));
}

smart_ptr<Node_AlterAction> CreateAlterDropPrimary() { return make_counted<Node_Alter_DropPrimary>(); }

smart_ptr<Node_AlterAction> CreateAlterRename(const std::string& name) {
    return make_counted<Node_Alter_Rename>(StringFromUTF8(name));
}

// With UNIQUE, index i on column a yields two entries named i, first the unique key and then the
// check-only index; without it, the index alone. Both entries hold the same column list.
smart_ptr<I_SqlNode> CreateIndexDef(bool unique, const std::string& name, const std::string& table,
                                    smart_ptr<IndexColumn_List> columns) {
    const smart_ptr<ConstraintList> constraints = make_counted<ConstraintList>();
    // `columns` is copied here and moved only afterwards; moving it at this point would leave the
    // index without its columns.
    if (unique) constraints->AddItem(CreateTblConstraintUnique(name, columns, 0));
    // Built as the concrete type, because `CreateTblConstraintIndex` returns the base, which has
    // no `put_CheckOnly`.
    const smart_ptr<Tbl_Constraint_Index> index =
        make_counted<Tbl_Constraint_Index>(name, std::move(columns), kConstraintOfField);
    if (unique) index->put_CheckOnly();
    // A second handle on the same node, which relies on the reference count being kept in the node
    // itself.
    constraints->AddItem(smart_ptr<Tbl_Constraint>(index.get()));
    return AlterOne(table, CreateAlterAddConstraints(constraints));
}

// The index comes first and the table second, the reverse of `AlterOne`; both are strings, so a
// swap would still compile.
smart_ptr<I_SqlNode> CreateDropIndex(const std::string& name, const std::string& table) {
    return AlterOne(table, CreateAlterDropIndex(name));
}

smart_ptr<I_SqlNode> CreateRoleCreate(const std::string&) { return nullptr; }

smart_ptr<I_SqlNode> CreateRoleDrop(const std::string&) { return nullptr; }

}  // namespace kor::ksql
