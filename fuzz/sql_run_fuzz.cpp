// Any SQL text, run against a fresh small database in RAM, must end in an answer or an
// xException, leak nothing, and leave the database sound by its own diagnosis: no statement may
// damage what it changes. The texts may name files (CREATE DATABASE, CLONE, DIAGNOSE into a
// folder); the program's writes are confined to its scratch folder and to the folder it was
// started in, and a write refused there is one more failure the engine must report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fuzz_engine.h"

namespace {

std::string gScratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gScratch = kor::fuzz::StartEngine(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kor;
    const smart_ptr<ksql::I_SqlDatabase> sql = ksql::CreateSqlDatabase(kStorageRAM);
    const smart_ptr<I_Database> database = query_interface<I_Database>(sql.get());
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(gScratch + "/small").get()));
    database->Create();
    sql->SqlExecute(String(fuzz::kSmallDatabaseSql));

    fuzz::RunSql(*sql, String(reinterpret_cast<const char*>(data), static_cast<i32>(size)));

    if (database->get_IsOpen()) {
        std::string report;
        if (!fuzz::Diagnose(*database, &report)) {
            std::fprintf(stderr, "The database diagnoses unsound after the text:\n%s\n", report.c_str());
            std::abort();
        }
        database->Close();
    }
    fuzz::ForgetProcessState();
    return 0;
}
