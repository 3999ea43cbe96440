// A database file damaged in any way must be refused, or opened, read and diagnosed, with every
// failure an xException: never a crash, a hang, a leak or a read outside what the engine holds.
//
// At start the target makes a small database in one file (all four volumes in the description
// file, small segments, so that the file is short) and keeps its bytes. Each input changes a
// copy of them and the copy is opened from disk: every table is read row by row, every indexed
// field searched, every link followed, the stored views run, and the database diagnosed.
//
// The input is a list of changes of four bytes each: a 24-bit offset (little-endian, taken
// modulo the file's length) and the byte to put there. One to three bytes left over at the end
// give, as a little-endian number modulo the file's length plus one, the length the file is cut
// to.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kor/db_mode.h"
#include "kshared/sets/array_set.h"
#include "support/fuzz_engine.h"

namespace {

using namespace kor;

std::string gScratch;
std::vector<std::uint8_t> gFile;

constexpr u32 kSegmentSize = 256;

std::string FileOf(const std::string& name) { return gScratch + "/" + name + ".kdb"; }

// A changed mode byte makes the open look for the volumes in files of their own, and makes them
// when they are missing; they go with the input, so that each input starts from the same files.
void RemoveDamagedFiles() {
    std::error_code ignored;
    for (const char* extension : {".kdb", ".dat", ".blb", ".ind"})
        std::filesystem::remove(gScratch + "/damaged" + extension, ignored);
}

smart_ptr<I_Database> DiskDatabase(const std::string& name, smart_ptr<ksql::I_SqlDatabase>& sql) {
    sql = ksql::CreateSqlDatabase(kStorageDisk);
    const smart_ptr<I_Database> database = query_interface<I_Database>(sql.get());
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(gScratch + "/" + name).get()));
    return database;
}

void MakeTemplate() {
    smart_ptr<ksql::I_SqlDatabase> sql;
    const smart_ptr<I_Database> database = DiskDatabase("template", sql);
    database->put_Mode(DbMode::kAllInOne);
    database->put_SegmentSize(kSegmentSize);
    database->Create();
    sql->SqlExecute(String(fuzz::kSmallDatabaseSql));
    std::string report;
    if (!fuzz::Diagnose(*database, &report)) {
        std::fprintf(stderr, "The template database diagnoses unsound:\n%s\n", report.c_str());
        std::abort();
    }
    database->Close();
    std::ifstream in(FileOf("template"), std::ios::binary);
    gFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (gFile.empty()) std::abort();
}

// Runs one step of the reading; a failure of the damaged file ends that step only.
template <class Step>
void Try(Step step) {
    try {
        step();
    } catch (const xException&) {
    }
}

void SearchField(I_Field& field) {
    field.FindNulls(nullptr);
    field.FindNotNulls(nullptr);
    field.FindDistinct(nullptr);
    const smart_ptr<I_Table> table = field.get_Table();
    if (table->FirstRecord()) {
        const smart_ptr<I_Value> value = field.get_Value();
        if (value) {
            field.FindValue(value, nullptr, false);
            field.FindValue(value, nullptr, true);
        }
    }
}

void FollowLink(I_Link& link) {
    const smart_ptr<I_Table> left = link.get_Table(kLeftSide);
    const smart_ptr<I_Table> right = link.get_Table(kRightSide);
    if (!left || !right) return;
    link.FindAllLinked(left, right, false);
    link.FindAllLinked(right, left, true);
    for (bool more = left->FirstRecord(); more; more = left->NextRecord())
        link.FindLinked(left->get_RecID(), left, right, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gScratch = kor::fuzz::StartEngine(*argc, *argv);
    MakeTemplate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = gFile;
    const std::size_t changes = size / 4;
    for (std::size_t i = 0; i < changes; ++i) {
        const std::uint8_t* change = data + 4 * i;
        const std::size_t offset = (change[0] | change[1] << 8 | change[2] << 16) % bytes.size();
        bytes[offset] = change[3];
    }
    if (size % 4 != 0) {
        std::size_t length = 0;
        for (std::size_t i = size; i-- > 4 * changes;) length = length << 8 | data[i];
        bytes.resize(length % (bytes.size() + 1));
    }
    RemoveDamagedFiles();
    std::ofstream(FileOf("damaged"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    smart_ptr<ksql::I_SqlDatabase> sql;
    const smart_ptr<I_Database> database = DiskDatabase("damaged", sql);
    Try([&] { database->Open(); });
    if (database->get_IsOpen()) {
        for (u32 i = 1; i <= database->get_TableCount(); ++i) {
            const smart_ptr<I_Table> table = database->get_TableAt(i);
            Try([&] { fuzz::ReadAllRows(*table); });
            for (u16 f = 1; f <= table->get_FieldCount(); ++f) {
                const smart_ptr<I_Field> field = table->get_Field(f);
                if (field->get_Indexed()) Try([&] { SearchField(*field); });
            }
        }
        for (u32 i = 1; i <= database->get_LinkCount(); ++i) Try([&] { FollowLink(*database->get_LinkAt(i)); });
        for (u32 i = 1; i <= database->get_ViewCount(); ++i)
            fuzz::RunSql(*sql, String("SELECT * FROM ") + database->get_ViewAt(i)->get_Name());
        Try([&] { fuzz::Diagnose(*database, nullptr); });
        Try([&] { database->Close(); });
    }
    RemoveDamagedFiles();
    fuzz::ForgetProcessState();
    return 0;
}
