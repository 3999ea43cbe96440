#pragma once

#include "frame/task.h"
#include "kor/database.h"
#include "sql/dump/dumper_sql.h"
#include "sql/dump/loader_sql.h"

namespace kor::ksql {

// The tasks that SQL dumps and loads run in, so that the process's task manager lists them
// while they run. Both run at once in the caller's thread, to their end, whatever the task's
// stop state; their progress is always 1.
class Task_SqlLoader final : public Task {
public:
    explicit Task_SqlLoader(const smart_ptr<Loader_SQL>& loader) : Task(String("SQL Loader")), mLoader(loader) {}

    double get_Progress() const override { return 1.0; }
    void Run() override { mLoader->DoLoad(); }

private:
    ~Task_SqlLoader() override = default;
    smart_ptr<Loader_SQL> mLoader;
};

class Task_SqlDumper final : public Task {
public:
    explicit Task_SqlDumper(const smart_ptr<Dumper_SQL>& dumper) : Task(String("SQL Dumper")), mDumper(dumper) {}

    double get_Progress() const override { return 1.0; }
    void Run() override { mDumper->DoDump(); }

private:
    ~Task_SqlDumper() override = default;
    smart_ptr<Dumper_SQL> mDumper;
};

// The SQL-script kind of the database's dump operations. Each runs its worker in a task, which
// leaves the task manager when the run ends, also when it fails.
//
// A whole-database dump of a database without an SQL face logs "There is no SqlDatabase." under
// "SQL Dump" and writes nothing; so does a load. A load gives a database without a location
// `databaseLocation`, makes it when it does not exist and opens it when it is closed, and flushes
// it at the end; a table load runs the script on the database as it stands.
void DumpSql(I_Database& database, const smart_ptr<I_Location>& dump, EDumpData data, const char* encoding);
void DumpSqlTable(const smart_ptr<I_Table>& table, const smart_ptr<I_Location>& dump, EDumpData data,
                  const char* encoding);
void LoadSqlDump(I_Database& database, const smart_ptr<I_Location>& dump, const smart_ptr<I_Location>& databaseLocation,
                 const char* encoding);
void LoadSqlDumpTable(I_Database& database, const smart_ptr<I_Location>& dump, const char* encoding);

}  // namespace kor::ksql
