/*
 * Runs BACKUP, CLONE, COMPACT, DEFRAGMENT and REINDEX on the current database, and refuses REPAIR.
 * BACKUP does the most work here: it flushes the database, makes a dated folder and copies the
 * volume files into it in chunks, removing what it made if a step fails. The other statements
 * mostly pass the work on to the database, its tables or its fields. `DatabaseOf`,
 * `CheckTableNames` and `ResolveFieldReferences` are also used by the DIAGNOSE nodes, so a change
 * to them reaches those statements too. Nodes that store a location or resolved fields in `Check`
 * need it to run before `Execute`.
 */
#include "sql/statements/admin/maintenance_nodes.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "database/storage/db_storage.h"
#include "expressions/fields/field_desc.h"
#include "expressions/fields/field_lists.h"
#include "expressions/node.h"
#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/storages.h"
#include "kor/view.h"
#include "kshared/base/exception.h"
#include "kshared/io/disk_location.h"
#include "kshared/io/file_win.h"
#include "kshared/io/stream.h"
#include "sql/core/named_tables.h"
#include "sql/core/sql_environment.h"
#include "sql/core/sql_errors.h"
#include "storage/volume/volume_on_file.h"

namespace kor::ksql {

namespace {

// The most bytes read at once: a file of 250000 bytes is copied in steps of 100000, 100000 and
// 50000.
constexpr u32 kCopyChunk = 100000;

// "YYYYMMDD_hhmmss/" of the local time `when`.
String StampFolderName(std::time_t when) {
    std::tm local{};
    // The variant that fills the caller's own struct, so threads do not share a static result.
    localtime_r(&when, &local);
    char text[64];
    // `tm_year` counts from 1900 and `tm_mon` from 0, hence the two additions: month 0 prints as
    // 01. Fixed widths with leading zeros make the names sort by time, and the slash at the end
    // marks a folder.
    std::snprintf(text, sizeof text, "%.4d%.2u%.2u_%.2u%.2u%.2u/", local.tm_year + 1900,
                  static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                  static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                  static_cast<unsigned>(local.tm_sec));
    return String(text);
}

// A dated folder that no earlier backup made: within the second of an earlier one, the next
// second is waited for.
smart_ptr<I_Disk_Location> MakeStampFolder(I_Location& parent) {
    for (;;) {
        const auto now = std::chrono::system_clock::now();
        const String name = StampFolderName(std::chrono::system_clock::to_time_t(now));
        const smart_ptr<I_Location> existing = parent.get_ChildLocation(name);
        if (!existing || !existing->get_Exists()) return CreateFolder(&parent, name);
        // Rounds up to the next whole second. The added millisecond matters when the clock stands
        // exactly on a second: 12.000 would round to itself and the loop would not wait, whereas
        // 12.001 rounds to 13. A time of 12.4 gives 13 as well.
        const auto next = std::chrono::ceil<std::chrono::seconds>(now + std::chrono::milliseconds(1));
        std::this_thread::sleep_until(next);
    }
}

// The open files of the description, data and BLOB volumes, each once; a file that holds only
// the index volume is left out.
std::vector<I_File*> FilesToCopy(const I_DatabaseStorage& storage) {
    std::vector<I_File*> files;
    std::vector<I_Volume*> seen;
    for (const EVolumeSlot slot : {kVolumeDescription, kVolumeData, kVolumeBlobs}) {
        const smart_ptr<I_Volume> volume = storage.get_Volume(slot, false);
        // One volume can serve several slots. It is recognised by its address, so its file enters
        // the list for the first slot and is skipped for the later ones.
        if (!volume || std::find(seen.begin(), seen.end(), volume.get()) != seen.end()) continue;
        seen.push_back(volume.get());
        // A volume that is not kept on a file, or has no file open, adds nothing to the list.
        if (auto* onFile = dynamic_cast<VolumeOnFile*>(volume.get()); onFile && onFile->get_OSFile())
            files.push_back(onFile->get_OSFile());
    }
    return files;
}

// The copy keeps the source's file name inside the new folder. An empty source skips the loop and
// still gives an empty copy.
void CopyFile(I_File& source, I_Location& folder) {
    const smart_ptr<I_Location> place = folder.get_ChildLocation(source.get_Location()->get_Name());
    if (!place) throw xOSFileError(kor::err::kFileIoFailed, source.get_Name());
    const smart_ptr<I_File> copy = CreateFileA(place.get());
    copy->Create();
    std::vector<char> buffer(kCopyChunk);
    // Taken once before the loop, so bytes added to the file later are not part of the copy.
    const u64 length = source.get_Length();
    for (u64 offset = 0; offset < length;) {
        // The minimum is taken in 64 bits before the cast. It is at most 100000, so narrowing
        // loses nothing even for files over 4 GB.
        const u32 wanted = static_cast<u32>(std::min<u64>(kCopyChunk, length - offset));
        const u32 read = source.Read(buffer.data(), offset, wanted);
        // A file that ends before its length would make a short copy that looks whole.
        if (read == 0) throw xOSFileError(kor::err::kFileIoFailed, source.get_Name());
        // Writes the bytes that were really read, not those wanted. After a short read of 60000
        // the next round goes on at offset 60000, so no gap is left.
        copy->Write(buffer.data(), offset, read);
        offset += read;
    }
    copy->Close();
}

// Takes away a folder that a failed backup made, with what it holds. Nothing to report: the
// failure that reaches the caller is the backup's own.
void RemoveMadeFolder(const I_Location& folder) {
    // The cast drops const for the interface query alone; the location is not changed.
    const smart_ptr<I_Disk_Location> disk = query_interface<I_Disk_Location>(const_cast<I_Location*>(&folder));
    if (!disk) return;
    std::error_code ignored;
    // With an error code the call reports file system failures there instead of throwing. It runs
    // inside a catch block, where a new exception would take the place of the one that made the
    // backup fail.
    std::filesystem::remove_all(std::filesystem::path(disk->get_Path().toUTF8()), ignored);
}

void DumpFlag(I_OStream& stream, bool flag, const char* name) {
    if (flag) DumpNameValueLine(stream, 1, String(name));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// BACKUP

Node_Backup::Node_Backup(const std::string& path, bool withDiagnose)
    : mPath(StringFromUTF8(path)), mWithDiagnose(withDiagnose) {}

// Settles where the backup goes but creates nothing on disk, so a statement that is checked and
// never run leaves no folder behind.
void Node_Backup::Check(SqlEnvironment* env) {
    I_DatabaseEx& database = DatabaseOf(env);
    const smart_ptr<I_DatabaseStorage> storage = database.get_Storage();
    // A database in memory has no volume files to copy.
    if (!storage || storage->get_StorageType() == kStorageRAM) throw xBackupError(err::kBackupOfRamDatabase, mPath);
    if (mPath.isEmpty()) {
        const smart_ptr<I_Location> location = database.get_Location();
        const smart_ptr<I_Location> parent = location ? location->get_Parent() : nullptr;
        if (!parent) throw xBackupError(err::kBackupFolderNotFound, mPath);
        // Without a path just the parent is kept, and `Execute` makes "Backup/" under it. An empty
        // `mFolder` is what tells `Execute` to do so.
        mParent = parent;
        mFolder = nullptr;
        return;
    }
    String folder = mPath;
    if (!folder.endsWith(String("/"))) folder += "/";
    smart_ptr<I_Disk_Location> location = CreateDiskLocation(folder);
    // A named folder must already exist; unlike the default one, it is not made.
    if (!location || !location->get_Exists()) throw xBackupError(err::kBackupFolderNotFound, mPath);
    mFolder = location;
}

void Node_Backup::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    I_DatabaseEx& database = DatabaseOf(env);
    if (!mFolder && !mParent) throw xInternalError(kor::err::kNullArgument, "BACKUP runs only once checked");
    // Runs before any folder is made, so a database that fails its diagnosis leaves nothing to
    // clean up. The null stream means that no report is written and only the verdict counts.
    if (mWithDiagnose && !database.Diagnose(nullptr, 2))
        throw xBackupError(err::kBackupDiagnoseFailed, database.get_Name());
    // Changes still held in memory have to reach the files first, because the copy is made from
    // the files.
    database.Flush();
    smart_ptr<I_Location> made;  // the folder this run made, the backup folder or the dated one
    smart_ptr<I_Location> folder = mFolder;
    try {
        if (!folder) {
            const smart_ptr<I_Location> existing = mParent->get_ChildLocation(String("Backup/"));
            // Asked before `CreateFolder`, since afterwards the folder exists in either case. The
            // answer decides whether a failure may remove "Backup/" as a whole.
            const bool existed = existing && existing->get_Exists();
            folder = CreateFolder(mParent.get(), String("Backup/"));
            if (!existed) made = folder;
        }
        const smart_ptr<I_Disk_Location> stamped = MakeStampFolder(*folder);
        // If this run made "Backup/", removing that takes the dated folder with it. If it was
        // there before, only the dated folder is noted, so a failed run does not delete earlier
        // backups.
        if (!made) made = stamped;
        for (I_File* file : FilesToCopy(*database.get_Storage())) CopyFile(*file, *stamped);
    } catch (...) {
        if (made) RemoveMadeFolder(*made);
        // Passes on the original exception once the partial copy is gone.
        throw;
    }
}

void Node_Backup::Dump(I_OStream& stream) {
    DumpLine(stream, "Backup");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mPath);
    DumpFlag(stream, mWithDiagnose, "WithDiagnose");
}

// ---------------------------------------------------------------------------------------------
// CLONE, COMPACT, DEFRAGMENT

Node_Clone::Node_Clone(const std::string& path, bool withData) : mPath(StringFromUTF8(path)), mWithData(withData) {}

void Node_Clone::Check(SqlEnvironment* env) {
    // Called for its exception alone: the statement needs a current database.
    DatabaseOf(env);
    mTarget = CreateDiskLocation(mPath);
    if (!mTarget) throw xDBError(kor::err::kStorageWithoutLocation, mPath);
}

void Node_Clone::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    if (!mTarget) throw xInternalError(kor::err::kNullArgument, "CLONE runs only once checked");
    // `mWithData` decides whether the records go along with the structure.
    DatabaseOf(env).CopyToLocation(mTarget, mWithData);
}

void Node_Clone::Dump(I_OStream& stream) {
    DumpLine(stream, "Clone");
    DumpIndentGuard indent(stream);
    DumpStringLine(stream, mPath);
    DumpFlag(stream, mWithData, "WithData");
}

void Node_Compact::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) { DatabaseOf(env).Compact(); }
void Node_Compact::Dump(I_OStream& stream) { DumpLine(stream, "Compact"); }

void Node_Defragment::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) { DatabaseOf(env).Defragment(); }
void Node_Defragment::Dump(I_OStream& stream) { DumpLine(stream, "Defragment"); }

// ---------------------------------------------------------------------------------------------
// Names and references

I_DatabaseEx& DatabaseOf(const SqlEnvironment* env) {
    // Guards the statements that reach their database through here, so none has to test the
    // pointers itself.
    if (env == nullptr || env->database == nullptr)
        throw xInternalError(kor::err::kNullArgument, "A statement needs its database");
    return *env->database;
}

// The tables found are dropped; what counts is that `FindStoredTable` throws for a name it
// refuses. The first such name ends the check, and `forView` is the text used for a view.
void CheckTableNames(SqlEnvironment& env, const TableName_List& names, const char* forView) {
    I_DatabaseEx& database = DatabaseOf(&env);
    for (const String& name : names.get_Names()) FindStoredTable(database, name, forView);
}

// Works in two passes: the table qualifiers are tested first, so that a view gets the statement's
// own message, and then the whole list is resolved to fields.
void ResolveFieldReferences(SqlEnvironment& env, FieldReferences& fields, const char* forView) {
    I_DatabaseEx& database = DatabaseOf(&env);
    for (const smart_ptr<I_ENode>& field : fields)
        if (const smart_ptr<ENode_Field_Desc> desc = ENode_Field_Desc::CastFrom(field)) {
            const String table = StringFromUTF8(desc->get_QualifierText());
            // A view, or a name of nothing, is refused as the table statements refuse it.
            if (!table.isEmpty() && !database.FindTable(table)) FindStoredTable(database, table, forView);
        }
    // The callers hold the list in a smart pointer of their own, which keeps it alive when this
    // temporary one lets go.
    FieldsOfExpressions(smart_ptr<FieldReferences>(&fields), &env, true);
}

namespace {

constexpr const char* kReindexOfView =
    "REINDEX of %s, which is a view and has no indexes of its own; REINDEX of the tables its query reads "
    "rebuilds theirs";

void DumpNames(I_OStream& stream, const TableNames& names) {
    if (names) names->Dump(stream);
}

void DumpReferences(I_OStream& stream, const smart_ptr<FieldReferences>& fields) {
    if (!fields) return;
    for (const smart_ptr<I_ENode>& field : *fields) DumpNodeAndRelease(stream, query_interface<I_Node>(field));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// REINDEX, REPAIR

void Node_ReindexDatabase::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) { DatabaseOf(env).Reindex(); }
void Node_ReindexDatabase::Dump(I_OStream& stream) { DumpLine(stream, "Reindex_Database"); }

// The node needs a name list, and `CreateReindex` chooses it only when there is one.
void Node_ReindexTable::Check(SqlEnvironment* env) { CheckTableNames(*env, *mNames, kReindexOfView); }

// Looked up again: the tables may have changed since the statement was checked.
void Node_ReindexTable::Execute(SqlEnvironment* env, smart_ptr<Node_Explain>) {
    // Tables are rebuilt one after another, so a name refused midway leaves those before it
    // already rebuilt.
    for (const String& name : mNames->get_Names()) FindStoredTable(DatabaseOf(env), name, kReindexOfView)->Reindex();
}

void Node_ReindexTable::Dump(I_OStream& stream) {
    DumpLine(stream, "Reindex_Table");
    DumpIndentGuard indent(stream);
    DumpNames(stream, mNames);
}

void Node_ReindexField::Check(SqlEnvironment* env) {
    if (mFields) ResolveFieldReferences(*env, *mFields, kReindexOfView);
}

// Unlike the table form, this uses the fields that `Check` resolved and does not look them up
// again. A reference without a field is passed over.
void Node_ReindexField::Execute(SqlEnvironment*, smart_ptr<Node_Explain>) {
    if (!mFields) return;
    for (const smart_ptr<I_ENode>& reference : *mFields) {
        const smart_ptr<I_Field> field = reference ? reference->get_Field() : nullptr;
        if (field) field->Reindex();
    }
}

void Node_ReindexField::Dump(I_OStream& stream) {
    DumpLine(stream, "Reindex_Field");
    DumpIndentGuard indent(stream);
    DumpReferences(stream, mFields);
}

namespace {

// One message for the three REPAIR forms. The attribute tells the compiler that control does not
// come back.
[[noreturn]] void RefuseRepair() {
    throw xFeatureError(err::kFeatureNotSupported,
                        String("REPAIR, which would mend nothing: DIAGNOSE reports what is damaged and REINDEX "
                               "builds the indexes again"));
}

}  // namespace

// The target is not looked at, so REPAIR of a table that does not exist gives this same error and
// not one about the name.
void Node_RepairDatabase::Check(SqlEnvironment*) { RefuseRepair(); }
void Node_RepairTable::Check(SqlEnvironment*) { RefuseRepair(); }
void Node_RepairField::Check(SqlEnvironment*) { RefuseRepair(); }

void Node_RepairDatabase::Dump(I_OStream& stream) { DumpLine(stream, "Repair_Database"); }

// Prints the names as parsed, which works although `Check` refuses the statement.
void Node_RepairTable::Dump(I_OStream& stream) {
    DumpLine(stream, "Repair_Table");
    DumpIndentGuard indent(stream);
    DumpNames(stream, mNames);
}

void Node_RepairField::Dump(I_OStream& stream) {
    DumpLine(stream, "Repair_Field");
    DumpIndentGuard indent(stream);
    DumpReferences(stream, mFields);
}

}  // namespace kor::ksql
