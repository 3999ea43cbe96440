// A shell for SQL texts over one database.
//
//   run_sql [--db PATH] [FILE]
//
// Opens the database at PATH, or creates it there; without --db, a database in RAM. A PATH that
// is a folder, or a file that is no database, is refused. Reads UTF-8 statements from FILE, or
// from standard input: at a terminal it shows the prompt "kor> " and, while a statement goes on,
// "...> ". A statement ends at a line whose last token is a `;` outside strings, comments and
// the BEGIN ... END of a procedure or trigger, or at a blank line.
// Each statement prints its own answer: a cursor its column names, one line for each row
// (values joined by "|") and "(N rows)"; any other statement "(N changed)". In a name or a
// value, a backslash, a "|" and a control character are written as the escapes of a string
// literal ("\\", "\|", "\n", "\t", "\001"), so that each row is one line; NULL is "\N", which
// no text shows as, since a text's backslash shows doubled. PRINT
// prints its text, and DIAGNOSE the report it wrote. A failure prints "error XXXXX: message" on
// standard error, and under it the line of the place it names with a mark; the run goes on and
// ends with status 1. The texts of a failed statement that calls ENCODE or DECODE, one of them
// its key, show there as stars.

#include <kor/kor.h>
#include <kor/sql.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "statement_reader.h"

namespace {

constexpr const char* kPrompt = "kor> ";
constexpr const char* kContinuation = "...> ";

constexpr const char* kHelp =
    "usage: run_sql [--db PATH] [FILE]\n"
    "\n"
    "Runs SQL statements on the database at PATH (made there when it does not exist), or on a\n"
    "database in memory, read from FILE or typed at the prompt.\n"
    "\n"
    "  A statement ends with a ; at the end of a line, or with a blank line; a procedure or\n"
    "  trigger ends with the ; after its last END, or with a blank line after it.\n"
    "  SHOW TABLES;              lists the tables\n"
    "  SHOW COLUMNS FROM t;      lists the columns of the table t\n"
    "  SHOW TRIGGERS;            lists the triggers\n"
    "  help                      shows this text; quit (or end of input) leaves\n"
    "\n"
    "A row is one line of values joined by |, NULL as \\N; in a text, \\, | and control\n"
    "characters are written as the escapes of a string: \\\\, \\|, \\n, \\t, \\001, so the\n"
    "text 'NULL' shows as NULL and no text shows as \\N.\n"
    "\n"
    "docs/sql.md describes the dialect, docs/functions.md its functions.\n";

// `text` as a row shows it: a backslash, the separator and the control characters as the
// escapes of a string literal, so that a text of several lines, or with a "|", stays one value
// of one line.
std::string Shown(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                shown += "\\\\";
                break;
            case '|':
                shown += "\\|";
                break;
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char octal[8];
                    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    shown += octal;
                } else {
                    shown += c;
                }
        }
    }
    return shown;
}

// NULL as "\N": a text's own backslash shows doubled, so no text shows as NULL does.
std::string ValueText(const kor::smart_ptr<kor::I_Value>& value) {
    if (!value || value->get_IsNull()) return "\\N";
    std::vector<kor::UChar> buffer(value->get_StringLength() + 1);
    const kor::UChar* end = value->get_String(buffer.data(), static_cast<kor::i32>(buffer.size()));
    return Shown(kor::String(buffer.data(), static_cast<kor::i32>(end - buffer.data())).toUTF8());
}

void PrintCursor(kor::ksql::I_Cursor& cursor) {
    const kor::u16 columns = cursor.get_FieldCount();
    std::string line;
    for (kor::u16 i = 1; i <= columns; ++i) {
        if (i > 1) line += '|';
        line += Shown(cursor.get_Field(i)->get_Name().toUTF8());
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

// PRINT's handler: the line, and a note that the statement has answered.
void PrintLine(const kor::String& text, void* printed) {
    std::printf("%s\n", text.toUTF8().c_str());
    *static_cast<bool*>(printed) = true;
}

// A statement that calls ENCODE or DECODE holds a key among its texts.
bool HoldsKey(const std::string& statement) {
    static const std::regex cipher("\\b(ENCODE|DECODE)\\s*\\(", std::regex::icase);
    return std::regex_search(statement, cipher);
}

// The texts between single quotes in `statement` (a doubled quote stands for one).
std::vector<std::string> TextsOf(const std::string& statement) {
    std::vector<std::string> texts;
    for (size_t at = statement.find('\''); at != std::string::npos; at = statement.find('\'', at + 1)) {
        std::string text;
        for (++at; at < statement.size(); ++at) {
            if (statement[at] != '\'') {
                text += statement[at];
            } else if (at + 1 < statement.size() && statement[at + 1] == '\'') {
                text += '\'';
                ++at;
            } else {
                break;
            }
        }
        if (!text.empty()) texts.push_back(std::move(text));
        if (at >= statement.size()) break;
    }
    return texts;
}

// `line` with each character of the quoted texts as a star: the columns stay where they were.
std::string StarTexts(const std::string& line) {
    std::string shown;
    bool inText = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '\'') {
            inText = !inText;
            shown += '\'';
        } else if (!inText) {
            shown += line[i];
        } else if ((c & 0xC0) != 0x80) {  // one star for each character, not for each byte
            shown += '*';
        }
    }
    return shown;
}

// `message` with every text of `statement` that it quotes, in single or double quotes, as stars.
std::string StarTexts(std::string message, const std::string& statement) {
    for (const std::string& text : TextsOf(statement))
        for (size_t at = message.find(text); at != std::string::npos; at = message.find(text, at + text.size())) {
            const size_t end = at + text.size();
            const char before = at > 0 ? message[at - 1] : '\0';
            if ((before == '\'' || before == '"') && end < message.size() && message[end] == before)
                message.replace(at, text.size(), std::string(text.size(), '*'));
        }
    return message;
}

// The line of `statement` that a message's "line L:C" names, and a mark under column C (a byte
// count from 1), or nothing when the message names no place.
std::string PlaceOf(const std::string& statement, const std::string& message) {
    std::smatch place;
    if (!std::regex_search(message, place, std::regex("line ([0-9]+):([0-9]+)"))) return {};
    const int lineNumber = std::stoi(place[1].str());
    const size_t column = std::stoul(place[2].str());
    std::istringstream lines(statement);
    std::string line;
    for (int i = 0; i < lineNumber; ++i)
        if (!std::getline(lines, line)) return {};
    std::string mark;
    for (size_t i = 0; i + 1 < column && i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte of UTF-8 takes no column
        mark += c == '\t' ? '\t' : ' ';
    }
    return "  " + (HoldsKey(statement) ? StarTexts(line) : line) + "\n  " + mark + "^\n";
}

// DIAGNOSE writes Diagnose_report.txt into the folder it names, else beside the database.
std::filesystem::path ReportOf(const std::string& statement, const std::filesystem::path& databaseFolder) {
    std::smatch folder;
    if (std::regex_search(statement, folder, std::regex("'([^']*)'\\s*;?\\s*$")))
        return std::filesystem::path(folder[1].str()) / "Diagnose_report.txt";
    return databaseFolder / "Diagnose_report.txt";
}

class Shell {
public:
    Shell(kor::ksql::I_SqlDatabase& database, std::filesystem::path databaseFolder)
        : mDatabase(database), mDatabaseFolder(std::move(databaseFolder)) {
        kor::ksql::put_PrintHandler(&PrintLine, &mPrinted);
    }
    ~Shell() { kor::ksql::put_PrintHandler(nullptr); }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Reads statements to the end of `input` or a quit line; the exit status.
    int Run(std::istream& input, bool terminal) {
        StatementReader reader;
        std::string line;
        for (;;) {
            if (terminal) {
                std::fputs(reader.Empty() ? kPrompt : kContinuation, stdout);
                std::fflush(stdout);
            }
            if (!std::getline(input, line)) break;
            if (reader.Empty()) {
                const std::string word = Word(line);
                if (word == "help" || word == ".help") {
                    std::fputs(kHelp, stdout);
                    continue;
                }
                if (word == "quit" || word == "exit" || word == ".quit") break;
            }
            if (reader.Add(line))
                for (const std::string& statement : reader.TakeStatements()) Execute(statement);
        }
        if (input.bad()) {
            std::fprintf(stderr, "run_sql: reading the statements failed\n");
            mAllRan = false;
        }
        for (const std::string& statement : reader.TakeStatements()) Execute(statement);
        if (terminal) std::fputs("\n", stdout);
        return mAllRan ? 0 : 1;
    }

private:
    static std::string Word(const std::string& line) {
        std::istringstream words(line);
        std::string word, rest;
        words >> word;
        if (words >> rest) return {};
        while (!word.empty() && word.back() == ';') word.pop_back();
        return word;
    }

    static bool IsDiagnose(const std::string& statement) {
        static const std::regex diagnose("^(\\s*--[^\\n]*\\n)*\\s*DIAGNOSE\\b", std::regex::icase);
        return std::regex_search(statement, diagnose);
    }

    void Execute(const std::string& statement) {
        mPrinted = false;
        try {
            const kor::smart_ptr<kor::QueryResult> answer = mDatabase.SqlQuery(kor::String(statement.c_str()));
            if (answer && answer->get_Cursor())
                PrintCursor(*answer->get_Cursor());
            else if (IsDiagnose(statement))
                PrintReport(ReportOf(statement, mDatabaseFolder));
            else if (!mPrinted)  // the lines of PRINT are its answer
                std::printf("(%u changed)\n", static_cast<unsigned>(answer ? answer->get_ULong() : 0));
        } catch (const kor::xException& failure) {
            std::fflush(stdout);
            const std::string message = failure.get_ErrorString().toUTF8();
            // A key shows neither in the message nor in the line under it.
            const std::string shown = HoldsKey(statement) ? StarTexts(message, statement) : message;
            std::fprintf(stderr, "error %05X: %s\n%s", static_cast<unsigned>(failure.get_ErrorCode()), shown.c_str(),
                         PlaceOf(statement, message).c_str());
            std::fflush(stderr);
            mAllRan = false;
        }
        std::fflush(stdout);
    }

    static void PrintReport(const std::filesystem::path& report) {
        std::ifstream text(report, std::ios::binary);
        if (!text) {
            std::printf("(the report is in %s)\n", report.string().c_str());
            return;
        }
        std::cout << text.rdbuf();
        std::cout.flush();
    }

    kor::ksql::I_SqlDatabase& mDatabase;
    std::filesystem::path mDatabaseFolder;
    bool mAllRan = true;
    bool mPrinted = false;
};

// A command line it cannot take: what is wrong, then how it is written.
int Usage(const std::string& wrong) {
    std::fprintf(stderr, "run_sql: %s\nusage: run_sql [--db PATH] [FILE]   (run_sql --help says more)\n",
                 wrong.c_str());
    return 2;
}

void PrintFailure(const kor::xException& failure) {
    std::fprintf(stderr, "error %05X: %s\n", static_cast<unsigned>(failure.get_ErrorCode()),
                 failure.get_ErrorString().toUTF8().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (argument == "--db") {
            if (i + 1 == argc) return Usage("--db needs the PATH of a database file");
            path = argv[++i];
        } else if (argument.rfind("--", 0) == 0) {
            return Usage("there is no option " + argument + "; the options are --db PATH and --help");
        } else if (!file.empty()) {
            return Usage("one script at a time: " + file + " and " + argument + " were given");
        } else {
            file = argument;
        }
    }
    std::error_code error;
    if (!path.empty() && std::filesystem::is_directory(path, error)) {
        const std::string folder = path.substr(0, path.find_last_not_of('/') + 1);
        std::fprintf(stderr, "run_sql: %s is a folder: --db names the database file, such as %s/NAME\n", path.c_str(),
                     folder.c_str());
        return 2;
    }
    std::ifstream named;
    if (!file.empty()) {
        // A folder opens as a stream that gives no line: it would run as an empty script.
        const bool folder = std::filesystem::is_directory(file, error);
        if (!folder) named.open(file, std::ios::binary);
        if (!named.is_open()) {
            std::fprintf(stderr, "run_sql: cannot read %s%s\n", file.c_str(), folder ? ": it is a folder" : "");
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
            const bool exists = !inRam && database->get_Exists();
            // A file that is no database's first file would have a new database made beside it,
            // under its name with ".kdb" added, and the statements run there.
            if (!inRam && !exists && std::filesystem::exists(path, error)) {
                std::fprintf(stderr,
                             "run_sql: %s is no database of this engine: --db takes the .kdb file of a database, "
                             "or a name that no file has yet for a new one\n",
                             path.c_str());
                kor::KestrolanShutDown();
                return 2;
            }
            if (exists)
                database->Open();
            else
                database->Create();
        } catch (const kor::xException& failure) {
            PrintFailure(failure);
            kor::KestrolanShutDown();
            return 1;
        }
        const bool terminal = file.empty() && ::isatty(STDIN_FILENO) != 0;
        Shell shell(*sql, std::filesystem::absolute(path).parent_path());
        status = shell.Run(file.empty() ? std::cin : named, terminal);
        try {
            database->Close();
        } catch (const kor::xException& failure) {
            PrintFailure(failure);
            status = 1;
        }
    }
    kor::KestrolanShutDown();
    return status;
}
