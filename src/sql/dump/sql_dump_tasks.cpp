#include "sql/dump/sql_dump_tasks.h"

#include "database/dumps/date_settings_kept.h"
#include "frame/error_codes.h"
#include "kor/engine.h"
#include "kshared/base/exception.h"

namespace kor::ksql {

namespace {

smart_ptr<I_SqlDatabase> SqlFaceOf(I_Database& database) {
    smart_ptr<I_SqlDatabase> face = query_interface<I_SqlDatabase>(&database);
    if (!face) LogWarning("SQL Dump", "There is no SqlDatabase.", true);
    return face;
}

String EncodingName(const char* encoding) { return String(encoding != nullptr ? encoding : ""); }

// A dump sets the date settings its values were written in. Loaded as a table dump, or as
// records alone into tables the database has, it leaves the database its own settings; a dump
// that builds a database, or a part of one, brings the settings of the one it was written from,
// unless an SQL text the database held before would read another date under them.
void Load(I_Database& database, const smart_ptr<I_SqlDatabase>& face, const smart_ptr<I_Location>& dump,
          const char* encoding, bool ofTable) {
    const auto loader = make_counted<Loader_SQL>(dump, face, EncodingName(encoding));
    if (!database.get_Exists())
        database.Create();
    else if (!database.get_IsOpen())
        database.Open();
    DateSettingsKept kept(database);
    const bool hadTables = database.get_TableCount() != 0;
    const StoredDateTexts before(database);
    {
        const auto task = make_counted<Task_SqlLoader>(loader);
        RunAndUnregister(*task);
    }
    if (!ofTable && (loader->get_MakesTables() || !hadTables)) {
        try {
            before.RequireReadAlike(kept.get_Kept(), *database.get_DTFormat());
        } catch (const xException&) {
            // What the dump loaded stays; the database keeps the settings its own texts need.
            kept.Restore();
            database.Flush();
            throw;
        }
        kept.Release();
    }
    database.Flush();
    loader->ThrowFailures();
}

}  // namespace

void DumpSql(I_Database& database, const smart_ptr<I_Location>& dump, EDumpData data, const char* encoding) {
    const smart_ptr<I_SqlDatabase> face = SqlFaceOf(database);
    if (!face) return;
    const auto task = make_counted<Task_SqlDumper>(make_counted<Dumper_SQL>(dump, face, data, EncodingName(encoding)));
    RunAndUnregister(*task);
}

void DumpSqlTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpData data,
                  const char* encoding) {
    if (!table) throw xInternalError(kor::err::kNullArgument, "DumpTable");
    const auto task = make_counted<Task_SqlDumper>(make_counted<Dumper_SQL>(dump, table, data, EncodingName(encoding)));
    RunAndUnregister(*task);
}

void LoadSqlDump(I_Database& database, const smart_ptr<I_Location>& dump, const smart_ptr<I_Location>& databaseLocation,
                 const char* encoding) {
    if (!database.get_Location() && databaseLocation) database.put_Location(databaseLocation);
    if (const smart_ptr<I_SqlDatabase> face = SqlFaceOf(database)) Load(database, face, dump, encoding, false);
}

void LoadSqlDumpTable(I_Database& database, const smart_ptr<I_Location>& dump, const char* encoding) {
    if (const smart_ptr<I_SqlDatabase> face = SqlFaceOf(database)) Load(database, face, dump, encoding, true);
}

}  // namespace kor::ksql
