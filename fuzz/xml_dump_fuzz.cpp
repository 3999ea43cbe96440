// Any bytes loaded as an XML dump, of one table or of a whole database, must load or end in an
// xException, and leave a database that closes cleanly.
//
// The first byte picks the load and the encoding it is read with; the rest is the dump.
// With KOR_FUZZ_SEEDS=<folder> in the environment the target first writes dumps of a small
// database there, one of each load, to start a corpus from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

#include "kor/kor.h"
#include "kor/sql.h"
#include "kshared/io/disk_location.h"
#include "kshared/props/named_properties.h"
#include "kshared/props/property_container.h"
#include "scratch_folder.h"
#include "sql/expressions/sql_compilers.h"

namespace {

using namespace kor;

const char* const kEncodings[] = {nullptr, "UTF-8", "UTF-16", "ISO-8859-1"};

smart_ptr<I_Location> Location(const std::string& path) {
    return smart_ptr<I_Location>(CreateDiskLocation(path).get());
}

smart_ptr<I_Database> NewDatabase(EStorageType type) {
    const smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(type);
    return query_interface<I_Database>(sql.get());
}

struct Column {
    const char* name;
    VALUE_TYPE type;
    u32 length;
};

// The table a table dump is loaded into: one field of each kind of value.
smart_ptr<I_Table> AddSampleTable(const smart_ptr<I_Database>& db, const char* name) {
    const smart_ptr<I_Table> table =
        db->CreateTable(String(name), kTablePersistent, kStorageDefault, kTableStorageSeparate);
    for (const Column& column :
         {Column{"s", kTypeVarChar, 40}, Column{"c", kTypeString, 8}, Column{"t", kTypeText, 0},
          Column{"n", kTypeLong, 0}, Column{"u", kTypeULLong, 0}, Column{"r", kTypeDouble, 0},
          Column{"f", kTypeBoolean, 0}, Column{"d", kTypeDate, 0}, Column{"h", kTypeTime, 0},
          Column{"w", kTypeDateTime, 0}, Column{"v", kTypeVarBinary, 20}, Column{"b", kTypeBLOB, 0}}) {
        smart_ptr<I_PropertyContainer> properties;
        if (column.length != 0) {
            properties = new PropertyContainer;
            properties->Add(new Prop_MaxLen(column.length));
        }
        table->AddField(String(column.name), column.type, kFieldNullable, properties);
    }
    return table;
}

void WriteSeeds(const char* folder, const fuzz::ScratchFolder& scratch) {
    const smart_ptr<I_Database> db = NewDatabase(kStorageDisk);
    db->put_Location(Location(scratch / "seed.db"));
    db->Create();
    const smart_ptr<I_Table> table = AddSampleTable(db, "sample");
    const smart_ptr<ksql::I_SqlDatabase> sql = query_interface<ksql::I_SqlDatabase>(db.get());
    sql->SqlExecute(
        String("INSERT INTO sample (s, c, t, n, u, r, f, d, h, w) VALUES "
               "('a<b', 'x', 'long & text', -5, 7, 2.5, true, '2024-02-29', '12:30:00', "
               "'2001-01-01 00:00:01')"));
    sql->SqlExecute(String("INSERT INTO sample (s, n) VALUES (NULL, 2147483647)"));
    sql->SqlExecute(String("CREATE TABLE other (k LONG UNIQUE, name VARCHAR(10) INDEXED, p OBJECTPTR)"));
    sql->SqlExecute(String("INSERT INTO other (k, name) VALUES (1, 'one')"));
    sql->SqlExecute(String("CREATE VIEW v AS SELECT s FROM sample"));
    db->DumpTable(table, Location(scratch / "table.xml"), kDumpXml, kDumpStructureAndRecords, true, kLineEndLf,
                  "UTF-8");
    db->Dump(Location(scratch / "database.xml"), kDumpXml, kDumpStructureAndRecords, false, kLineEndLf, "UTF-8");
    db->Close();
    for (const char* name : {"table.xml", "database.xml"}) {
        std::ifstream in(scratch / name, std::ios::binary);
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out << (name[0] == 't' ? '\x01' : '\x00') << in.rdbuf();
    }
    scratch.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KestrolanInit(1 << 22);
    ksql::InstallSqlCompilers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch;
    static const bool seeded = [] {
        if (const char* folder = std::getenv("KOR_FUZZ_SEEDS")) WriteSeeds(folder, scratch);
        return true;
    }();
    (void)seeded;
    if (size == 0) return 0;
    const bool wholeDatabase = (data[0] & 1) == 0;
    const char* encoding = kEncodings[(data[0] >> 1) % std::size(kEncodings)];
    const smart_ptr<I_Location> dump = Location(scratch.Write("dump.xml", data + 1, size - 1));

    smart_ptr<I_Database> db;
    try {
        if (wholeDatabase) {
            // As a host loads a dump: into a new database that the load creates.
            db = NewDatabase(kStorageDisk);
            db->LoadDump(dump, Location(scratch / "loaded.db"), kDumpXml, encoding);
        } else {
            db = NewDatabase(kStorageRAM);
            db->put_Location(Location(scratch / "ram.db"));
            db->Create();
            db->LoadDumpTable(AddSampleTable(db, "sample"), dump, kDumpXml, encoding);
        }
    } catch (const xException&) {
    }
    if (db && db->get_IsOpen()) db->Close();
    scratch.Clear();
    return 0;
}
