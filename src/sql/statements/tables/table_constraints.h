#pragma once

#include <string>

#include "kor/constraint.h"
#include "kor/table.h"
#include "kshared/base/string.h"
#include "sql/core/sql_node.h"
#include "sql/statements/tables/field_def.h"

namespace kor {
class IndexColumn_List;
class Name_List;
}  // namespace kor

namespace kor::ksql {

// A constraint of CREATE TABLE or ALTER TABLE, table-level or written on a column. The
// statement hands it its table for each phase instead of storing one in it, so a checked node
// can run again on another run's table:
// - `CheckOn` for a constraint whose columns exist or are declared by the same CREATE TABLE
//   (`table` is null there, and `newTableName` names the table being created);
// - `CheckForNewColumn` for one that comes with a column the table does not have yet;
// - `ExecuteOn` creates the kernel's constraint and puts it in force.
// Every check ends by emptying the plan pool.
class Tbl_Constraint : public SqlNode {
public:
    const String& get_Name() const noexcept { return mName; }
    EConstraintLevel get_Level() const noexcept { return mLevel; }
    // The walker raises the level of a table-level constraint once it is built.
    void put_Level(EConstraintLevel level) noexcept { mLevel = level; }

    void Dump(I_OStream& stream) override;
    virtual void DumpKind(I_OStream& stream) = 0;

    virtual void CheckOn(SqlEnvironment& env, I_TableEx* table, const String& newTableName) = 0;
    virtual void CheckForNewColumn(SqlEnvironment& env, I_TableEx* table) = 0;
    virtual void ExecuteOn(SqlEnvironment& env, I_TableEx& table) = 0;

protected:
    Tbl_Constraint(const std::string& name, EConstraintLevel level);
    ~Tbl_Constraint() override = default;

    // 0x2350A when the table already has a constraint of this name.
    void CheckNameIsFree(const I_TableEx* table) const;
    // Creates the constraint of `kind` from `properties` and puts it in force; existing records
    // that break it take it off the table again and fail the statement.
    void CreateOnTable(SqlEnvironment& env, I_TableEx& table, EConstraintKind kind,
                       const smart_ptr<const I_PropertyContainer>& properties) const;

    String mName;
    EConstraintLevel mLevel;
};

// UNIQUE, PRIMARY KEY and INDEX: one kind each over a list of columns; the kernel keeps keys
// of one column only.
class Tbl_Constraint_Keyed : public Tbl_Constraint {
public:
    const smart_ptr<IndexColumn_List>& get_Columns() const noexcept { return mColumns; }

    void CheckOn(SqlEnvironment& env, I_TableEx* table, const String& newTableName) override;
    void CheckForNewColumn(SqlEnvironment& env, I_TableEx* table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;

protected:
    Tbl_Constraint_Keyed(const std::string& name, smart_ptr<IndexColumn_List> columns, EConstraintLevel level,
                         EConstraintKind kind);
    ~Tbl_Constraint_Keyed() override = default;

    void DumpColumns(I_OStream& stream, const char* label);
    // The check of one kind against the table it is added to.
    virtual void CheckAgainstTable(const I_TableEx& table) const = 0;

    smart_ptr<IndexColumn_List> mColumns;
    EConstraintKind mKind;
};

class Tbl_Constraint_Unique final : public Tbl_Constraint_Keyed {
public:
    Tbl_Constraint_Unique(const std::string& name, smart_ptr<IndexColumn_List> columns, EConstraintLevel level);
    void DumpKind(I_OStream& stream) override { DumpColumns(stream, "Unique_Constraint"); }

private:
    ~Tbl_Constraint_Unique() override = default;
    void CheckAgainstTable(const I_TableEx& table) const override;
};

class Tbl_Constraint_Primary final : public Tbl_Constraint_Keyed {
public:
    Tbl_Constraint_Primary(const std::string& name, smart_ptr<IndexColumn_List> columns, EConstraintLevel level);
    void DumpKind(I_OStream& stream) override { DumpColumns(stream, "Primary_Constraint"); }

private:
    ~Tbl_Constraint_Primary() override = default;
    void CheckAgainstTable(const I_TableEx& table) const override;
};

class Tbl_Constraint_Index final : public Tbl_Constraint_Keyed {
public:
    Tbl_Constraint_Index(const std::string& name, smart_ptr<IndexColumn_List> columns, EConstraintLevel level);
    void DumpKind(I_OStream& stream) override { DumpColumns(stream, "Index_Constraint"); }

    // CREATE UNIQUE INDEX checks its index beside the unique key, but only the unique key is
    // made: it indexes the column already, and one name cannot stand for two constraints.
    void put_CheckOnly() noexcept { mCheckOnly = true; }
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;

private:
    ~Tbl_Constraint_Index() override = default;
    void CheckAgainstTable(const I_TableEx& table) const override;

    bool mCheckOnly = false;
};

// CHECK (condition). The condition is bound to the table's fields only when the constraint
// is made, and its source text goes with it, so the table can store and compile it again.
class Tbl_Constraint_Check final : public Tbl_Constraint {
public:
    Tbl_Constraint_Check(const std::string& name, smart_ptr<I_ENode> condition, EConstraintLevel level);

    // The condition as the statement's text writes it (UTF-8); the table stores it.
    void put_Text(const std::string& text) { mText = StringFromUTF8(text); }

    void DumpKind(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx* table, const String& newTableName) override;
    void CheckForNewColumn(SqlEnvironment& env, I_TableEx* table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;

    const smart_ptr<I_ENode>& get_Condition() const noexcept { return mCondition; }
    const String& get_Text() const noexcept { return mText; }

private:
    ~Tbl_Constraint_Check() override = default;

    // A column-level check may read one of the table's fields at most (0x99000). The condition
    // is unbound here, so the distinct names it reads are counted.
    void CheckFieldCount(SqlEnvironment& env, const I_TableEx* table) const;

    smart_ptr<I_ENode> mCondition;
    String mText;
};

// The referencing columns of a foreign key with its REFERENCES part.
class Tbl_References_Specification final : public SqlNode {
public:
    void put_Columns(smart_ptr<Name_List> columns) { mColumns = std::move(columns); }
    void put_References(smart_ptr<Fld_References_Specification> references) { mReferences = std::move(references); }
    const smart_ptr<Name_List>& get_Columns() const noexcept { return mColumns; }
    const smart_ptr<Fld_References_Specification>& get_References() const noexcept { return mReferences; }

    void Dump(I_OStream& stream) override;

    // `table` is the table the key is added to, null in CREATE TABLE; `newColumn` says its
    // column is not in the table yet. A referenced table must exist unless it is the one being
    // created.
    void CheckOn(SqlEnvironment& env, const I_TableEx* table, const String& newTableName, bool newColumn) const;
    // Makes the foreign key `name`, or sets the link of an ObjectPtr column.
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table, const String& name, EConstraintLevel level) const;

private:
    ~Tbl_References_Specification() override = default;

    u32 get_ColumnCount() const noexcept;
    const String& get_Column() const;

    smart_ptr<Name_List> mColumns;
    smart_ptr<Fld_References_Specification> mReferences;
};

class Tbl_Constraint_Reference final : public Tbl_Constraint {
public:
    Tbl_Constraint_Reference(const std::string& name, smart_ptr<Tbl_References_Specification> references,
                             EConstraintLevel level);

    const smart_ptr<Tbl_References_Specification>& get_References() const noexcept { return mReferences; }

    void DumpKind(I_OStream& stream) override;
    void CheckOn(SqlEnvironment& env, I_TableEx* table, const String& newTableName) override;
    void CheckForNewColumn(SqlEnvironment& env, I_TableEx* table) override;
    void ExecuteOn(SqlEnvironment& env, I_TableEx& table) override;

private:
    ~Tbl_Constraint_Reference() override = default;

    smart_ptr<Tbl_References_Specification> mReferences;
};

using FieldDefList = ArrayOfSmartPtrs<Node_FieldDef>;
using ConstraintList = ArrayOfSmartPtrs<Tbl_Constraint>;

// Each entry's own dump, in order; empty entries are skipped.
void DumpFieldDefs(I_OStream& stream, const FieldDefList& fields);
void DumpTblConstraints(I_OStream& stream, const ConstraintList& constraints);

}  // namespace kor::ksql
