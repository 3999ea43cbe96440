/*
 * Runs CREATE DATABASE, DROP DATABASE and DIAGNOSE. The first two work on a disk path through a
 * database object made for that one run, while DIAGNOSE works on the environment's current
 * database. `Node_Diagnose::Execute` opens the report file and passes it to the subclass's
 * `Diagnose`, which writes the sections for its database, tables or fields. `Check` comes first
 * and finds unusable places and names early; places and tables are looked up again on execution,
 * but field references are used as `Check` resolved them.
 */
#include "sql/statements/admin/database_nodes.h"

#include "frame/error_codes.h"
#include "frame/queries/closed_file_queries.h"
#include "kor/database.h"
#include "kshared/io/db_file_names.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/text_stream.h"
#include "kshared/registry/database_manager.h"
#include "sql/core/named_tables.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"

namespace kor::ksql {

namespace {

// Never returns null, so callers use the result without a test. The `Check` methods call it for
// its exception alone and drop the location.
smart_ptr<I_Disk_Location> PlaceOf(const String& name) {
    smart_ptr<I_Disk_Location> location = CreateDiskLocation(name);
    if (!location) throw xDBError(kor::err::kStorageWithoutLocation, name);
    return location;
}

// A database object over the disk files at `location`; it is not opened.
smart_ptr<I_Database> DiskDatabaseAt(const smart_ptr<I_Disk_Location>& location) {
    smart_ptr<I_Database> database = CreateDatabase(kStorageDisk);
    database->put_Location(smart_ptr<I_Location>(location.get()));
    return database;
}

// The path of a database's description file: "shop" and "shop.kdb" name the same files.
String DescriptionPath(const I_Disk_Location& location) {
    return MakeDbFileNames(location.get_Path())[kDbDescriptionFile];
}

// Whether a database of this process has the files at `location` open.
bool IsOpenInProcess(const I_Disk_Location& location) {
    // Comparing description paths instead of the names as written lets "shop" match a database
    // that was opened as "shop.kdb".
    const String path = DescriptionPath(location);
    for (I_RegisteredDatabase* registered : DatabaseManager::get_DatabaseManager()->get_Databases()) {
        // A registered database that is closed does not count, so it does not stand in the way of
        // a DROP.
        if (registered == nullptr || !registered->get_IsOpen()) continue;
        const smart_ptr<I_Database> database = query_interface<I_Database>(registered);
        // A database whose location is not on disk gives null here and cannot match a disk path.
        const smart_ptr<I_Disk_Location> place =
            database ? query_interface<I_Disk_Location>(database->get_Location()) : nullptr;
        if (place && DescriptionPath(*place) == path) return true;
    }
    return false;
}

// A flag that is off leaves no line, so a dump shows just the options that were given.
void DumpFlag(I_OStream& stream, bool flag, const char* name) {
    if (flag) DumpNameValueLine(stream, 1, String(name));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CREATE and DROP DATABASE: each run makes its own database object and lets go of it.

Node_DatabaseCreateDef::Node_DatabaseCreateDef(const std::string& name, bool ifNotExists)
    : mName(StringFromUTF8(name)), mIfNotExists(ifNotExists) {}

// Tests the path alone. Whether a database already exists there is asked in `Execute`, as that can
// change between the two calls.
void Node_DatabaseCreateDef::Check(SqlEnvironment*) { PlaceOf(mName); }

void Node_DatabaseCreateDef::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {
    const smart_ptr<I_Database> database = DiskDatabaseAt(PlaceOf(mName));
    if (database->get_Exists()) {
        // IF NOT EXISTS makes this a quiet success and leaves the existing files as they are.
        if (mIfNotExists) return;
        throw xDBError(kor::err::kDatabaseExists, mName);
    }
    database->Create();
    // Creating leaves the object open; closing it here means the statement keeps no hold on the
    // new files.
    database->Close();
}

void Node_DatabaseCreateDef::Dump(I_OStream& stream) {
    DumpLine(stream, "Create Database");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
    DumpFlag(stream, mIfNotExists, "IfNotExists");
}

Node_DatabaseDropDef::Node_DatabaseDropDef(const std::string& name, bool ifExists)
    : mName(StringFromUTF8(name)), mIfExists(ifExists) {}

void Node_DatabaseDropDef::Check(SqlEnvironment*) { PlaceOf(mName); }

void Node_DatabaseDropDef::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {
    const smart_ptr<I_Disk_Location> location = PlaceOf(mName);
    // This comes before the test for existence, and IF EXISTS does not soften it: an open database
    // is refused either way.
    if (IsOpenInProcess(*location)) throw xInternalError(kor::err::kStorageStillOpen, location->get_Path());
    const smart_ptr<I_Database> database = DiskDatabaseAt(location);
    if (database->get_Exists()) {
        // Files that only bear a database's names are left alone: this fails for any file that
        // is not a database.
        GetDatabaseVersion(smart_ptr<I_Location>(PlaceOf(DescriptionPath(*location)).get()));
        database->ThrowOut();
        return;
    }
    // Reached when nothing exists at the path, which is an error unless IF EXISTS was given.
    if (!mIfExists) throw xDBError(kor::err::kDatabaseNotOpen, mName);
}

void Node_DatabaseDropDef::Dump(I_OStream& stream) {
    DumpLine(stream, "Drop Database");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mName);
    DumpFlag(stream, mIfExists, "IfExists");
}

// ---------------------------------------------------------------------------------------------
// DIAGNOSE

Node_Diagnose::Node_Diagnose(u32 verbosity, const std::string& folder)
    : mVerbosity(verbosity), mFolder(StringFromUTF8(folder)) {}

// Without a folder the report goes into the parent of the database's location, so a database
// without a location, such as one held in memory, needs a folder to be named.
smart_ptr<I_Location> Node_Diagnose::ReportLocation(SqlEnvironment& env) const {
    smart_ptr<I_Location> folder;
    if (mFolder.isEmpty()) {
        const smart_ptr<I_Location> database = DatabaseOf(&env).get_Location();
        folder = database ? database->get_Parent() : nullptr;
        if (!folder) throw xDBError(kor::err::kStorageWithoutLocation, DatabaseOf(&env).get_Name());
    } else {
        String path = mFolder;
        // Makes the path that of a folder: "reports" becomes "reports/", and "reports/" stays as
        // it is.
        if (!path.endsWith(String("/"))) path += "/";
        folder = PlaceOf(path);
    }
    smart_ptr<I_Location> report = folder->get_ChildLocation(String(kReportName));
    if (!report) throw xDBError(kor::err::kStorageWithoutLocation, mFolder);
    return report;
}

// Called for its exceptions; the location is dropped and `Execute` works it out again.
void Node_Diagnose::Check(SqlEnvironment* env) { ReportLocation(*env); }

// The report is written anew by every run, and complete once the statement ends.
void Node_Diagnose::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    const smart_ptr<I_Location> place = ReportLocation(*env);
    const smart_ptr<I_TextStream> report = CreateTextStream(place.get(), TextStreamMode::kWrite);
    // The virtual call into the subclass. The report file is already open for writing here, so a
    // failure inside leaves a report with the sections written so far.
    Diagnose(*env, *report);
    report->Flush();
}

void Node_DiagnoseDatabase::Diagnose(SqlEnvironment& env, I_OStream& report) {
    DatabaseOf(&env).Diagnose(&report, get_Verbosity());
}

void Node_DiagnoseDatabase::Dump(I_OStream& stream) { DumpLine(stream, "Diagnose_Database"); }

namespace {

// The view's name takes the place of %s. Both the check and the run pass this text, so a view is
// refused in the same words at either point.
constexpr const char* kDiagnoseOfView =
    "DIAGNOSE of %s, which is a view and keeps no files of its own; DIAGNOSE of the tables its query reads "
    "checks theirs";

}  // namespace

// The names are tested before the report's place, so a wrong table name is the error reported when
// both are wrong.
void Node_DiagnoseTable::Check(SqlEnvironment* env) {
    CheckTableNames(*env, *mNames, kDiagnoseOfView);
    Node_Diagnose::Check(env);
}

void Node_DiagnoseTable::Diagnose(SqlEnvironment& env, I_OStream& report) {
    I_DatabaseEx& database = DatabaseOf(&env);
    // Tables are found by name again, in the order written, and their sections follow each other
    // in one report.
    for (const String& name : mNames->get_Names()) {
        FindStoredTable(database, name, kDiagnoseOfView)->Diagnose(&report, get_Verbosity());
    }
}

void Node_DiagnoseTable::Dump(I_OStream& stream) {
    DumpLine(stream, "DiagnoseTable");
    DumpIndentGuard indent(stream);
    mNames->Dump(stream);
}

void Node_DiagnoseField::Check(SqlEnvironment* env) {
    if (mFields) ResolveFieldReferences(*env, *mFields, kDiagnoseOfView);
    Node_Diagnose::Check(env);
}

// Relies on `Check` having resolved the references. One that yields no field is passed over, and
// without a list the report stays empty.
void Node_DiagnoseField::Diagnose(SqlEnvironment&, I_OStream& report) {
    if (!mFields) return;
    for (const smart_ptr<I_ENode>& reference : *mFields) {
        const smart_ptr<I_Field> field = reference ? reference->get_Field() : nullptr;
        if (field) field->Diagnose(&report, get_Verbosity());
    }
}

void Node_DiagnoseField::Dump(I_OStream& stream) {
    DumpLine(stream, "DiagnoseField");
    DumpIndentGuard indent(stream);
    if (!mFields) return;
    for (const smart_ptr<I_ENode>& field : *mFields) DumpNodeAndRelease(stream, query_interface<I_Node>(field));
}

}  // namespace kor::ksql
