#pragma once

#include <string>

#include "sql/statements/tables/table_constraints.h"

namespace kor::ksql {

// One action of ALTER TABLE. The statement checks every action against the table as it was
// before the statement, then runs them in order; each action finds its table and columns
// again when it runs, so it sees what the earlier actions made of them.
class Node_AlterAction : public SqlNode {
public:
    virtual void CheckOn(SqlEnvironment& env, I_TableEx& table) = 0;
    virtual void ExecuteOn(SqlEnvironment& env, I_TableEx& table) = 0;
    // True for an action that flushes what it made itself: one that takes it all back when
    // the flush fails, or one that cannot be taken back once it is done. The statement
    // flushes after the others.
    virtual bool get_StoresItself() const noexcept { return false; }

protected:
    ~Node_AlterAction() override = default;
};

using AlterActionList = ArrayOfSmartPtrs<Node_AlterAction>;

// Each action's own dump, in order; empty entries are skipped.
void DumpAlterActions(I_OStream& stream, const AlterActionList& actions);

// ALTER TABLE name action, ...; also CREATE [UNIQUE] INDEX and DROP INDEX ... ON name. Each
// action is flushed before the next one starts; a failing action leaves the earlier ones done.
class Node_AlterTable final : public SqlNode {
public:
    Node_AlterTable(const String& name, smart_ptr<AlterActionList> actions);

    const AlterActionList& get_Actions() const noexcept { return *mActions; }

    void Dump(I_OStream& stream) override;
    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

private:
    ~Node_AlterTable() override = default;

    String mName;
    smart_ptr<AlterActionList> mActions;
};

// ADD columns, with the constraints written on them.
class Node_Alter_AddColumns final : public Node_AlterAction {
public:
    Node_Alter_AddColumns(smart_ptr<FieldDefList> fields, smart_ptr<ConstraintList> constraints);
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;
    bool get_StoresItself() const noexcept override { return true; }

private:
    ~Node_Alter_AddColumns() override = default;
    smart_ptr<FieldDefList> mFields;
    smart_ptr<ConstraintList> mConstraints;
};

// ADD table constraints; CREATE INDEX is one of these.
class Node_Alter_AddConstraints final : public Node_AlterAction {
public:
    explicit Node_Alter_AddConstraints(smart_ptr<ConstraintList> constraints);
    const ConstraintList& get_Constraints() const noexcept { return *mConstraints; }
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;
    bool get_StoresItself() const noexcept override { return true; }

private:
    ~Node_Alter_AddConstraints() override = default;
    smart_ptr<ConstraintList> mConstraints;
};

// CHANGE column definition and MODIFY definition: the field takes the definition's name, type,
// flags, properties and default. A refused change keeps the old field and its name.
class Node_Alter_Change_Modify final : public Node_AlterAction {
public:
    Node_Alter_Change_Modify(const String& column, smart_ptr<Node_FieldDef> definition,
                             smart_ptr<ConstraintList> constraints);
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;
    bool get_StoresItself() const noexcept override { return true; }

private:
    ~Node_Alter_Change_Modify() override = default;
    String mColumn;
    smart_ptr<Node_FieldDef> mDefinition;
    smart_ptr<ConstraintList> mConstraints;
};

// The actions on one column: SET DEFAULT, DROP DEFAULT and DROP column.
class Node_Alter_ColumnAction : public Node_AlterAction {
public:
    const smart_ptr<I_ENode>& get_Column() const noexcept { return mColumn; }

protected:
    explicit Node_Alter_ColumnAction(smart_ptr<I_ENode> column);
    ~Node_Alter_ColumnAction() override = default;

    String get_ColumnName() const;
    // The column's field, or the failure of `code`, thrown as the action's class.
    template <class Failure>
    smart_ptr<I_Field> FindColumn(const I_TableEx& table, u32 code) const;

    smart_ptr<I_ENode> mColumn;
};

class Node_Alter_SetDefault final : public Node_Alter_ColumnAction {
public:
    Node_Alter_SetDefault(smart_ptr<I_ENode> column, smart_ptr<I_ENode> value);
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;

private:
    ~Node_Alter_SetDefault() override = default;
    smart_ptr<I_ENode> mValue;
};

class Node_Alter_DropDefault final : public Node_Alter_ColumnAction {
public:
    explicit Node_Alter_DropDefault(smart_ptr<I_ENode> column);
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;

private:
    ~Node_Alter_DropDefault() override = default;
};

class Node_Alter_DropColumn final : public Node_Alter_ColumnAction {
public:
    // CASCADE is 0, also when neither word is written.
    enum Behavior : u32 { kCascade = 0, kRestrict = 1 };
    Node_Alter_DropColumn(smart_ptr<I_ENode> column, u32 behavior);
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;
    bool get_StoresItself() const noexcept override { return true; }

private:
    ~Node_Alter_DropColumn() override = default;
    u32 mBehavior;
};

// DROP INDEX name: the named index or unique constraint goes, and with it the field's index
// unless another constraint keeps the field indexed. An unknown name changes nothing.
class Node_Alter_DropIndex final : public Node_AlterAction {
public:
    explicit Node_Alter_DropIndex(const String& name);
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;
    bool get_StoresItself() const noexcept override { return true; }

private:
    ~Node_Alter_DropIndex() override = default;
    String mName;
};

// DROP constraint-name; an unknown name changes nothing.
class Node_Alter_DropConstraint final : public Node_AlterAction {
public:
    explicit Node_Alter_DropConstraint(const String& name);
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;
    bool get_StoresItself() const noexcept override { return true; }

private:
    ~Node_Alter_DropConstraint() override = default;
    String mName;
};

// DROP PRIMARY KEY; nothing when the table has none.
class Node_Alter_DropPrimary final : public Node_AlterAction {
public:
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;
    bool get_StoresItself() const noexcept override { return true; }

private:
    ~Node_Alter_DropPrimary() override = default;
};

// RENAME [AS] name.
class Node_Alter_Rename final : public Node_AlterAction {
public:
    explicit Node_Alter_Rename(const String& name);
    void Dump(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx& table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;
    bool get_StoresItself() const noexcept override { return true; }

private:
    ~Node_Alter_Rename() override = default;
    String mName;
};

}  // namespace kor::ksql
