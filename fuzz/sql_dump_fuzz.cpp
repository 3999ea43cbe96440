// Any file, loaded as an SQL dump into a new database, must load (running what it can and
// skipping what fails) or end in an xException, leak nothing, and leave a database that is sound
// by its own diagnosis. The first byte of the input picks the encoding the load is told; the
// rest is the file, which may still carry a byte-order mark of its own. Writes are confined as
// for the SQL target.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/fuzz_engine.h"

namespace {

std::string gScratch;

// The encodings a host names for a dump: none (UTF-8), the UTF-16 spellings, and 8-bit and
// multi-byte ones of other kinds.
constexpr const char* kEncodings[] = {"", "UTF-16LE", "UTF-16BE", "UTF-16", "ISO-8859-1", "Shift_JIS", "windows-1251"};

// Writes the small database's dumps, as the engine writes them, into `folder` as seeds: one for
// each encoding in the list that the dump writer takes, with the byte that names it in front.
void WriteSeeds(const std::string& folder) {
    using namespace kor;
    KestrolanInit(4u << 20);
    const smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> database = query_interface<I_Database>(sql.get());
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(folder + "/small").get()));
    database->Create();
    sql->SqlExecute(String(fuzz::kSmallDatabaseSql));
    const std::string written = folder + "/written.sql";
    for (std::size_t e = 0; e < std::size(kEncodings); ++e) {
        database->Dump(smart_ptr<I_Location>(CreateDiskLocation(written).get()), kDumpSql, kDumpStructureAndRecords,
                       false, e % 2 == 0 ? kLineEndLf : kLineEndCrLf, kEncodings[e]);
        std::ifstream in(written, std::ios::binary);
        std::ofstream out(folder + "/dump-" + std::to_string(e), std::ios::binary);
        out << static_cast<char>(e) << in.rdbuf();
    }
    database->Close();
    std::remove(written.c_str());
    KestrolanShutDown();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Seeds are the engine's own dumps of its own database, written where the script asks,
    // before any input is run.
    if (const char* seeds = std::getenv("KOR_FUZZ_WRITE_SEEDS")) {
        WriteSeeds(seeds);
        std::exit(0);
    }
    gScratch = kor::fuzz::StartEngine(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kor;
    if (size == 0) return 0;
    const char* encoding = kEncodings[data[0] % std::size(kEncodings)];
    const std::string dump = gScratch + "/input.sql";
    std::ofstream(dump, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));

    const smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> database = query_interface<I_Database>(sql.get());
    try {
        database->LoadDump(smart_ptr<I_Location>(CreateDiskLocation(dump).get()),
                           smart_ptr<I_Location>(CreateDiskLocation(gScratch + "/loaded").get()), kDumpSql, encoding);
    } catch (const xException&) {
        // A file the loader refuses, or statements that failed: what ran before and after stays.
    }

    if (database->get_IsOpen()) {
        for (u32 i = 1; i <= database->get_TableCount(); ++i) fuzz::ReadAllRows(*database->get_TableAt(i));
        std::string report;
        if (!fuzz::Diagnose(*database, &report)) {
            std::fprintf(stderr, "The database diagnoses unsound after the load:\n%s\n", report.c_str());
            std::abort();
        }
        database->Close();
    }
    fuzz::ForgetProcessState();
    return 0;
}
