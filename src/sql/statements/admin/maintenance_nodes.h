#pragma once

#include <string>

#include "sql/core/sql_node.h"
#include "sql/expressions/sql_names.h"

namespace kor {
class I_DatabaseEx;
class I_Location;
}  // namespace kor

namespace kor::ksql {

// BACKUP [DATABASE] [TO 'folder'] [WITH DIAGNOSE]: copies the database's files into a new
// folder named after the local time ("YYYYMMDD_hhmmss/") inside the backup folder, which is
// "Backup/" beside the database's files unless one is named. A named folder must exist. A
// file that holds nothing but the index volume is left out: opening the copy rebuilds the
// indexes. Each run makes its own dated folder and never writes into an earlier one. A backup
// that fails takes away the folders it made, and whatever it had copied into them.
class Node_Backup final : public SqlNode {
public:
    Node_Backup(const std::string& path, bool withDiagnose);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

    const String& get_Path() const noexcept { return mPath; }
    bool get_WithDiagnose() const noexcept { return mWithDiagnose; }

private:
    String mPath;
    bool mWithDiagnose;
    smart_ptr<I_Location> mFolder;  // the backup folder, as `Check` found it
    smart_ptr<I_Location> mParent;  // where `Execute` makes "Backup/" when none is named
};

// CLONE DATABASE [DATA | STRUCTURE] TO 'path': a new database at the path with this one's
// structure, and its records unless STRUCTURE is given. Existing database files there are
// refused with 0x51506; the new database is closed afterwards.
class Node_Clone final : public SqlNode {
public:
    Node_Clone(const std::string& path, bool withData);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

    bool get_WithData() const noexcept { return mWithData; }

private:
    String mPath;
    bool mWithData;
    smart_ptr<I_Location> mTarget;
};

// COMPACT and DEFRAGMENT: the database's space-reclaiming passes.
class Node_Compact final : public SqlNode {
public:
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;
};

class Node_Defragment final : public SqlNode {
public:
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;
};

// The table names of REINDEX, REPAIR and DIAGNOSE TABLE, in the order written.
using TableNames = smart_ptr<TableName_List>;
// The column references of the FIELD forms: `table.column` descriptors until `Check` puts the
// field leaves in their place.
using FieldReferences = ArrayOfSmartPtrs<I_ENode>;

// The database a statement works on; 0x99513 for an environment without one.
I_DatabaseEx& DatabaseOf(const SqlEnvironment* env);
// Each table named exists in the environment's database, else 0x70503 with the first name
// that is missing; a view of a name is refused with `forView` (see FindStoredTable).
void CheckTableNames(SqlEnvironment& env, const TableName_List& names, const char* forView);
// Resolves each reference to its field in place; a table that is missing is 0x51500, a column
// that is missing 0x8050B, and a view is refused with `forView` (see FindStoredTable).
void ResolveFieldReferences(SqlEnvironment& env, FieldReferences& fields, const char* forView);

// REINDEX DATABASE | TABLE names | FIELD references: builds the indexes again.
class Node_ReindexDatabase final : public SqlNode {
public:
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;
};

class Node_ReindexTable final : public SqlNode {
public:
    explicit Node_ReindexTable(TableNames names) : mNames(std::move(names)) {}

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    TableNames mNames;
};

class Node_ReindexField final : public SqlNode {
public:
    explicit Node_ReindexField(smart_ptr<FieldReferences> fields) : mFields(std::move(fields)) {}

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<FieldReferences> mFields;
};

// REPAIR DATABASE | TABLE names | FIELD references: parsed and refused when checked, as the
// engine has no repair that would mend what DIAGNOSE reports.
class Node_RepairDatabase final : public SqlNode {
public:
    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;
};

class Node_RepairTable final : public SqlNode {
public:
    explicit Node_RepairTable(TableNames names) : mNames(std::move(names)) {}

    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;

private:
    TableNames mNames;
};

class Node_RepairField final : public SqlNode {
public:
    explicit Node_RepairField(smart_ptr<FieldReferences> fields) : mFields(std::move(fields)) {}

    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;

private:
    smart_ptr<FieldReferences> mFields;
};

}  // namespace kor::ksql
