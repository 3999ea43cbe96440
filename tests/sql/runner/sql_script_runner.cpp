// Runs one SQL script file of records in the logic-test form against a fresh database:
//
//   statement ok             the SQL text below runs without failure
//   statement error 0A000    it fails with this code (five hexadecimal digits), at the latest
//                            as its rows are read
//   query [rowsort]          it answers with a cursor whose rows are those after "----":
//                            values joined by "|", NULL as NULL; rowsort compares them sorted
//   reopen                   the database is closed and opened again
//
// A record's SQL text runs from the line after its header to a "----" line or a blank line; a
// query's rows run to a blank line, and so do the lines after "----" of a statement error, which
// are its message word for word. Lines starting with "#" are comments. Every mismatch is
// reported with its line; the exit status is the number of failed records (at most 100).

#include <kor/kor.h>
#include <kor/sql.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cursor_rows.h"

namespace {

using kor::test::CursorRows;
using kor::test::ValueText;

struct Record {
    enum class Kind { kStatementOk, kStatementError, kQuery, kReopen } kind = Kind::kStatementOk;
    int line = 0;
    unsigned errorCode = 0;
    bool rowSort = false;
    std::string sql;
    std::vector<std::string> rows;
    std::string message;
};

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

std::string Trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// Reads the records; a malformed header is reported and ends the reading.
bool ReadRecords(std::istream& input, std::vector<Record>& records, std::string& problem) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(input, line);) lines.push_back(Trimmed(line));
    size_t i = 0;
    while (i < lines.size()) {
        if (IsBlank(lines[i]) || lines[i][0] == '#') {
            ++i;
            continue;
        }
        Record record;
        record.line = static_cast<int>(i) + 1;
        std::istringstream header(lines[i]);
        std::string word, option;
        header >> word >> option;
        if (word == "statement" && option == "ok") {
            record.kind = Record::Kind::kStatementOk;
        } else if (word == "statement" && option == "error") {
            record.kind = Record::Kind::kStatementError;
            std::string code;
            header >> code;
            if (code.size() != 5 || code.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                problem = "line " + std::to_string(record.line) + ": the error code must be five hexadecimal digits";
                return false;
            }
            record.errorCode = static_cast<unsigned>(std::stoul(code, nullptr, 16));
        } else if (word == "query") {
            record.kind = Record::Kind::kQuery;
            record.rowSort = option == "rowsort";
        } else if (word == "reopen") {
            record.kind = Record::Kind::kReopen;
            records.push_back(record);
            ++i;
            continue;
        } else {
            problem = "line " + std::to_string(record.line) + ": unknown record \"" + lines[i] + "\"";
            return false;
        }
        ++i;
        while (i < lines.size() && !IsBlank(lines[i]) && lines[i] != "----") record.sql += lines[i++] + "\n";
        if (record.kind == Record::Kind::kQuery && i < lines.size() && lines[i] == "----") {
            ++i;
            while (i < lines.size() && !IsBlank(lines[i])) record.rows.push_back(lines[i++]);
        } else if (record.kind == Record::Kind::kStatementError && i < lines.size() && lines[i] == "----") {
            ++i;
            while (i < lines.size() && !IsBlank(lines[i]))
                record.message += (record.message.empty() ? "" : "\n") + lines[i++];
        }
        records.push_back(std::move(record));
    }
    return true;
}

class Script {
public:
    Script(std::string file, std::filesystem::path folder) : mFile(std::move(file)), mFolder(std::move(folder)) {}

    int Run(const std::vector<Record>& records) {
        Open(false);
        for (const Record& record : records) {
            if (mFailures >= 100) break;
            RunRecord(record);
        }
        Close();
        return mFailures;
    }

private:
    void Open(bool existing) {
        mSql = kor::ksql::CreateSqlDatabase(kor::kStorageDisk);
        mDatabase = kor::query_interface<kor::I_Database>(mSql.get());
        mDatabase->put_Location(
            kor::smart_ptr<kor::I_Location>(kor::CreateDiskLocation((mFolder / "script").string()).get()));
        if (existing)
            mDatabase->Open();
        else
            mDatabase->Create();
    }

    void Close() {
        if (mDatabase && mDatabase->get_IsOpen()) mDatabase->Close();
        mDatabase = nullptr;
        mSql = nullptr;
    }

    void Fail(const Record& record, const std::string& what) {
        ++mFailures;
        std::fprintf(stderr, "%s:%d: %s\n%s", mFile.c_str(), record.line, what.c_str(), record.sql.c_str());
    }

    void RunRecord(const Record& record) {
        if (record.kind == Record::Kind::kReopen) {
            try {
                Close();
                Open(true);
            } catch (const kor::xException& failure) {
                Fail(record, std::string("reopen failed: ") + failure.what());
            }
            return;
        }
        try {
            const kor::smart_ptr<kor::QueryResult> answer = mSql->SqlQuery(kor::String(record.sql.c_str()));
            if (record.kind == Record::Kind::kStatementError) {
                // A failure may come only as the rows are read, as a user reads them.
                if (answer && answer->get_Cursor()) CursorRows(*answer->get_Cursor());
                Fail(record, "expected error " + Hex(record.errorCode) + ", but the statement ran");
                return;
            }
            if (record.kind != Record::Kind::kQuery) return;
            if (!answer || !answer->get_Cursor()) {
                Fail(record, "expected rows, but the statement made no cursor");
                return;
            }
            CompareRows(record, CursorRows(*answer->get_Cursor()));
        } catch (const kor::xException& failure) {
            if (record.kind == Record::Kind::kStatementError && failure.get_ErrorCode() == record.errorCode) {
                if (!record.message.empty() && record.message != failure.what())
                    Fail(record,
                         "message differs\nexpected: " + record.message + "\ngot:      " + failure.what() + "\n");
                return;
            }
            Fail(record, "failed with " + Hex(failure.get_ErrorCode()) + ": " + failure.what());
        }
    }

    void CompareRows(const Record& record, std::vector<std::string> got) {
        std::vector<std::string> expected = record.rows;
        if (record.rowSort) {
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
        }
        if (got == expected) return;
        std::string what = "rows differ\nexpected:\n";
        for (const std::string& row : expected) what += "  " + row + "\n";
        what += "got:\n";
        for (const std::string& row : got) what += "  " + row + "\n";
        Fail(record, what);
    }

    static std::string Hex(unsigned code) {
        char text[16];
        std::snprintf(text, sizeof text, "%05X", code);
        return text;
    }

    std::string mFile;
    std::filesystem::path mFolder;
    kor::smart_ptr<kor::ksql::I_SqlDatabase> mSql;
    kor::smart_ptr<kor::I_Database> mDatabase;
    int mFailures = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sql_script_runner FILE\n");
        return 100;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 100;
    }
    std::vector<Record> records;
    std::string problem;
    if (!ReadRecords(input, records, problem)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], problem.c_str());
        return 100;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("sql_script_" + std::filesystem::path(argv[1]).stem().string() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    kor::KestrolanInit(4 << 20);
    int failures = 0;
    try {
        failures = Script(argv[1], folder).Run(records);
    } catch (const kor::xException& failure) {
        std::fprintf(stderr, "%s: the database failed: %s\n", argv[1], failure.what());
        failures = 100;
    }
    kor::KestrolanShutDown();
    std::filesystem::remove_all(folder);
    return std::min(failures, 100);
}
