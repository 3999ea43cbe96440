// Runs SQL texts on a database and prints their answers.
//
//   run_sql [--db PATH] [FILE]
//
// Opens the database at PATH, or creates it there; without --db, a database in RAM. Reads UTF-8
// from FILE, or from standard input, as texts separated by blank lines, and sends each text to the
// database as one call. A cursor prints its column names, one line for each row (values joined by
// "|", NULL as NULL) and "(N rows)"; any other answer prints "(N changed)". A failure prints
// "error XXXXX: message" on standard error; the run goes on and ends with status 1.

#include <kor/kor.h>
#include <kor/sql.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string ValueText(const kor::smart_ptr<kor::I_Value>& value) {
    if (!value || value->get_IsNull()) return "NULL";
    std::vector<kor::UChar> buffer(value->get_StringLength() + 1);
    value->get_String(buffer.data(), static_cast<kor::i32>(buffer.size()));
    return kor::String(buffer.data()).toUTF8();
}

void PrintCursor(kor::ksql::I_Cursor& cursor) {
    const kor::u16 columns = cursor.get_FieldCount();
    std::string line;
    for (kor::u16 i = 1; i <= columns; ++i) {
        if (i > 1) line += '|';
        line += cursor.get_Field(i)->get_Name().toUTF8();
    }
    std::printf("%s\n", line.c_str());
    kor::u32 rows = 0;
    while (cursor.Next()) {
        line.clear();
        for (kor::u16 i = 1; i <= columns; ++i) {
            if (i > 1) line += '|';
            line += ValueText(cursor.get_Field(i)->get_Value());
        }
        std::printf("%s\n", line.c_str());
        ++rows;
    }
    std::printf("(%u rows)\n", static_cast<unsigned>(rows));
}

// Runs one text; false when it failed.
bool Run(kor::ksql::I_SqlDatabase& database, const std::string& text) {
    try {
        const kor::smart_ptr<kor::QueryResult> answer = database.SqlQuery(kor::String(text.c_str()));
        if (answer && answer->get_Cursor())
            PrintCursor(*answer->get_Cursor());
        else
            std::printf("(%u changed)\n", static_cast<unsigned>(answer ? answer->get_ULong() : 0));
    } catch (const kor::xException& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "error %05X: %s\n", static_cast<unsigned>(failure.get_ErrorCode()),
                     failure.get_ErrorString().toUTF8().c_str());
        std::fflush(stderr);
        return false;
    }
    std::fflush(stdout);
    return true;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

int RunAll(std::istream& input, kor::ksql::I_SqlDatabase& database) {
    bool allRan = true;
    std::string text;
    std::string line;
    auto flushText = [&] {
        if (!text.empty()) allRan = Run(database, text) && allRan;
        text.clear();
    };
    while (std::getline(input, line)) {
        if (IsBlank(line)) {
            flushText();
            continue;
        }
        text += line;
        text += '\n';
    }
    flushText();
    return allRan ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr, "usage: run_sql [--db PATH] [FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--db" && i + 1 < argc)
            path = argv[++i];
        else if (file.empty() && argument.rfind("--", 0) != 0)
            file = argument;
        else
            return Usage();
    }
    std::ifstream named;
    if (!file.empty()) {
        named.open(file, std::ios::binary);
        if (!named) {
            std::fprintf(stderr, "run_sql: cannot read %s\n", file.c_str());
            return 2;
        }
    }

    kor::KestrolanInit(16 << 20);
    int status = 0;
    {
        const bool inRam = path.empty();
        if (inRam) path = (std::filesystem::temp_directory_path() / "run_sql_ram.kdb").string();
        const kor::smart_ptr<kor::ksql::I_SqlDatabase> sql =
            kor::ksql::CreateSqlDatabase(inRam ? kor::kStorageRAM : kor::kStorageDisk);
        const auto database = kor::query_interface<kor::I_Database>(sql.get());
        try {
            database->put_Location(kor::smart_ptr<kor::I_Location>(kor::CreateDiskLocation(path).get()));
            if (!inRam && database->get_Exists())
                database->Open();
            else
                database->Create();
        } catch (const kor::xException& failure) {
            std::fprintf(stderr, "error %05X: %s\n", static_cast<unsigned>(failure.get_ErrorCode()),
                         failure.get_ErrorString().toUTF8().c_str());
            kor::KestrolanShutDown();
            return 1;
        }
        status = RunAll(file.empty() ? std::cin : named, *sql);
        try {
            database->Close();
        } catch (const kor::xException& failure) {
            std::fprintf(stderr, "error %05X: %s\n", static_cast<unsigned>(failure.get_ErrorCode()),
                         failure.get_ErrorString().toUTF8().c_str());
            status = 1;
        }
    }
    kor::KestrolanShutDown();
    return status;
}
