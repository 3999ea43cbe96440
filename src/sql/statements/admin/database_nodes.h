#pragma once

#include <string>

#include "sql/statements/admin/maintenance_nodes.h"

namespace kor::ksql {

// CREATE DATABASE [IF NOT EXISTS] path: makes the files of a new disk database there. The new
// database is neither made current nor kept open.
class Node_DatabaseCreateDef final : public SqlNode {
public:
    Node_DatabaseCreateDef(const std::string& name, bool ifNotExists);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    String mName;
    bool mIfNotExists;
};

// DROP DATABASE [IF EXISTS] path: deletes the files of the disk database there. A database
// that this process has open is refused with 0x99516: its files must not go from under it.
class Node_DatabaseDropDef final : public SqlNode {
public:
    Node_DatabaseDropDef(const std::string& name, bool ifExists);

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

private:
    String mName;
    bool mIfExists;
};

// DIAGNOSE ... [[VERBOSE] level] ['folder']: runs the checks and writes their report to
// "Diagnose_report.txt", beside the database's files unless a folder is named. Each run
// replaces the report. Verbosity 0 to 4 (NONE to VERYHIGH): each step adds a layer of
// sections, and a section whose check fails is written one level more verbosely.
class Node_Diagnose : public SqlNode {
public:
    static constexpr const char* kReportName = "Diagnose_report.txt";

    void Check(SqlEnvironment* env) override;
    void Execute(SqlEnvironment* env, smart_ptr<Node_Explain> explain) override;

    u32 get_Verbosity() const noexcept { return mVerbosity; }
    const String& get_Folder() const noexcept { return mFolder; }

protected:
    Node_Diagnose(u32 verbosity, const std::string& folder);

    // Writes the sections of the statement's objects.
    virtual void Diagnose(SqlEnvironment& env, I_OStream& report) = 0;

private:
    // The report's place; 0x51501 when the database has none and no folder is named.
    smart_ptr<I_Location> ReportLocation(SqlEnvironment& env) const;

    u32 mVerbosity;
    String mFolder;
};

class Node_DiagnoseDatabase final : public Node_Diagnose {
public:
    Node_DiagnoseDatabase(u32 verbosity, const std::string& folder) : Node_Diagnose(verbosity, folder) {}

    void Dump(I_OStream& stream) override;

private:
    void Diagnose(SqlEnvironment& env, I_OStream& report) override;
};

class Node_DiagnoseTable final : public Node_Diagnose {
public:
    Node_DiagnoseTable(TableNames names, u32 verbosity, const std::string& folder)
        : Node_Diagnose(verbosity, folder), mNames(std::move(names)) {}

    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;

private:
    void Diagnose(SqlEnvironment& env, I_OStream& report) override;

    TableNames mNames;
};

class Node_DiagnoseField final : public Node_Diagnose {
public:
    Node_DiagnoseField(smart_ptr<FieldReferences> fields, u32 verbosity, const std::string& folder)
        : Node_Diagnose(verbosity, folder), mFields(std::move(fields)) {}

    void Check(SqlEnvironment* env) override;
    void Dump(I_OStream& stream) override;

private:
    void Diagnose(SqlEnvironment& env, I_OStream& report) override;

    smart_ptr<FieldReferences> mFields;
};

}  // namespace kor::ksql
