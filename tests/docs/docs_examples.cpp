// Runs the examples of one document as they are written, and checks that each shows what the
// text around it says.
//
//   docs_examples DOCUMENT.md FIXTURE.sql
//
// The fixture makes the tables the examples read before the first one runs. Two kinds of
// example are read:
//
//   an ```sql block       its statements run in order, one at a time; each runs without failure,
//                         or fails with the code that its trailing comment names ("(0x0A000)").
//                         A comment "-- one row: 1 | 5" or "-- rows: a | 1; b | 2" names the
//                         rows that the statement's cursor answers.
//   `expression` is V     in the text and tables: the expression, selected from the fixture's
//                         table `sample` (one row), answers V: a number (V... a number that begins
//                         so), a quoted text, NULL, or a date or time as the engine writes it.
//                         A V that is no such literal ("is this year") is prose and not read.
//
// An example of the list of known faults below must fail, and passes the run: when it no longer
// fails, the run fails and says so, so that the example is taken off the list. Every other
// failure is reported with its line. The exit status is the number of failures (at most 100).

#include <kor/kor.h>
#include <kor/sql.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "statement_reader.h"
#include "support/cursor_rows.h"

namespace {

using kor::test::CursorRows;
using kor::test::ValueText;

// Examples that fail today through a fault of the engine that is being mended: the start of the
// example's text as written, why it fails, and what runs in its place so that the examples after
// it find what it would have made.
struct KnownFault {
    const char* example;
    const char* reason;
    const char* standIn = nullptr;
};

const std::vector<KnownFault> kKnownFaults = {};

struct Example {
    int line = 0;
    std::string sql;
    std::optional<unsigned> errorCode;
    std::optional<std::vector<std::string>> rows;
    std::string text;  // the example as written, for the report and the list of known faults
};

std::string Trimmed(std::string text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(Trimmed(text.substr(from, at - from)));
    parts.push_back(Trimmed(text.substr(from)));
    return parts;
}

// The comments of a statement's text, joined: what its author says of it.
std::string Comments(const std::string& sql) {
    std::string said;
    bool inString = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] == '\'') inString = !inString;
        if (!inString && sql.compare(i, 2, "--") == 0) {
            const size_t end = sql.find('\n', i);
            said += sql.substr(i + 2, end - i - 2) + " ";
            i = end;
        }
    }
    return said;
}

Example StatementExample(int line, const std::string& sql) {
    Example example{line, sql, {}, {}, Trimmed(sql)};
    const std::string said = Comments(sql);
    std::smatch match;
    if (std::regex_search(said, match, std::regex("\\(0x([0-9A-F]{5})\\)")))
        example.errorCode = static_cast<unsigned>(std::stoul(match[1].str(), nullptr, 16));
    if (std::regex_search(said, match, std::regex("(?:one row|rows): (.*)$"))) {
        std::vector<std::string> rows;
        for (const std::string& row : Split(Trimmed(match[1].str()), "; ")) {
            std::string joined;
            for (const std::string& cell : Split(row, " | ")) joined += (joined.empty() ? "" : "|") + cell;
            rows.push_back(joined);
        }
        example.rows = rows;
    }
    return example;
}

// The literal that a claim "`e` is V" ends with, as the engine writes it: a quoted text loses
// its quotes; a number, a date or a time stands as it is.
std::optional<std::string> ClaimedValue(const std::string& rest, bool& prefix) {
    std::smatch match;
    prefix = false;
    if (std::regex_search(rest, match, std::regex("^`?'((?:[^']|'')*)'`?"))) {
        return std::regex_replace(match[1].str(), std::regex("''"), "'");
    }
    if (std::regex_search(rest, match, std::regex("^(NULL)\\b"))) return match[1].str();
    if (std::regex_search(rest, match, std::regex("^`?(-?[0-9][0-9.:-]*(?: [0-9][0-9.:]*)?)(\\.\\.\\.)?`?"))) {
        std::string value = match[1].str();
        prefix = match[2].matched || (value.size() > 3 && value.compare(value.size() - 3, 3, "...") == 0);
        while (!value.empty() && (value.back() == '.' || value.back() == ':')) value.pop_back();
        return value;
    }
    return std::nullopt;
}

// The claims of one line of text outside the code blocks.
void ReadClaims(int line, std::string text, std::vector<Example>& examples) {
    text = std::regex_replace(text, std::regex("\\\\\\|"), "|");
    static const std::regex claim("`([^`]+)` is ");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), claim); it != std::sregex_iterator(); ++it) {
        const std::string expression = (*it)[1].str();
        // "where `a` is NULL" speaks of a column, not of a value to select.
        if (std::regex_match(expression, std::regex("\\w+"))) continue;
        bool prefix = false;
        const std::optional<std::string> value = ClaimedValue(it->suffix().str(), prefix);
        if (!value) continue;
        Example example;
        example.line = line;
        // An aggregate over links reads the current record of the table it names first.
        std::smatch linked;
        const bool overLinks = std::regex_search(expression, linked, std::regex("^\\w+_linked\\((\\w+),"));
        example.sql = "SELECT " + expression + " FROM " + (overLinks ? linked[1].str() : "sample");
        example.text = "`" + expression + "` is " + *value;
        example.rows = std::vector<std::string>{(prefix ? "~" : "") + *value};
        examples.push_back(example);
    }
}

std::vector<Example> ReadDocument(std::istream& input) {
    std::vector<Example> examples;
    std::string line;
    int number = 0;
    bool inBlock = false;
    bool inSql = false;
    StatementReader reader;
    int blockStart = 0;
    auto flush = [&] {
        if (!reader.Empty()) examples.push_back(StatementExample(blockStart + reader.get_FirstLine(), reader.Take()));
        reader = StatementReader();
    };
    while (std::getline(input, line)) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            if (inBlock) {
                if (inSql) flush();
                inBlock = inSql = false;
            } else {
                inBlock = true;
                inSql = Trimmed(line.substr(3)) == "sql";
                blockStart = number;
            }
            continue;
        }
        if (inSql) {
            if (reader.Add(line))
                examples.push_back(StatementExample(blockStart + reader.get_FirstLine(), reader.Take()));
        } else if (!inBlock) {
            ReadClaims(number, line, examples);
        }
    }
    return examples;
}

// A claimed row matches the answer: equal texts, equal numbers, or a number that begins so
// ("~3.14159").
bool Matches(const std::string& claimed, const std::string& got) {
    if (claimed == got) return true;
    if (!claimed.empty() && claimed[0] == '~') return got.rfind(claimed.substr(1), 0) == 0;
    char* end = nullptr;
    const double a = std::strtod(claimed.c_str(), &end);
    if (claimed.empty() || *end != '\0') return false;
    const double b = std::strtod(got.c_str(), &end);
    return !got.empty() && *end == '\0' && a == b;
}

std::string Hex(unsigned code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%05X", code);
    return text;
}

class DocumentRun {
public:
    DocumentRun(std::string document, const std::filesystem::path& folder) : mDocument(std::move(document)) {
        mSql = kor::ksql::CreateSqlDatabase(kor::kStorageDisk);
        mDatabase = kor::query_interface<kor::I_Database>(mSql.get());
        mDatabase->put_Location(
            kor::smart_ptr<kor::I_Location>(kor::CreateDiskLocation((folder / "shop").string()).get()));
        mDatabase->Create();
    }

    ~DocumentRun() {
        try {
            if (mDatabase->get_IsOpen()) mDatabase->Close();
        } catch (const kor::xException& failure) {
            std::fprintf(stderr, "closing the database failed: %s\n", failure.what());
        }
    }

    // The fixture runs first; its failures are the test's own.
    int RunFixture(std::istream& input) {
        StatementReader reader;
        int failures = 0;
        auto run = [&](const std::string& sql) {
            try {
                mSql->SqlQuery(kor::String(sql.c_str()));
            } catch (const kor::xException& failure) {
                std::fprintf(stderr, "the fixture fails: %s\n%s", failure.what(), sql.c_str());
                ++failures;
            }
        };
        for (std::string line; std::getline(input, line);)
            if (reader.Add(line)) run(reader.Take());
        if (!reader.Empty()) run(reader.Take());
        return failures;
    }

    int Run(const std::vector<Example>& examples) {
        int failures = 0;
        std::set<const KnownFault*> seen;
        for (const Example& example : examples) {
            const std::optional<std::string> problem = Check(example);
            const KnownFault* known = Known(example);
            if (known) seen.insert(known);
            if (problem && known && known->standIn) RunStandIn(*known);
            if (problem && !known) {
                std::fprintf(stderr, "%s:%d: %s\n%s\n\n", mDocument.c_str(), example.line, problem->c_str(),
                             example.text.c_str());
                ++failures;
            } else if (!problem && known) {
                std::fprintf(stderr, "%s:%d: works now; take it off the list of known faults (%s)\n%s\n\n",
                             mDocument.c_str(), example.line, known->reason, example.text.c_str());
                ++failures;
            }
        }
        std::printf("%s: %zu examples, %zu known faults, %d failures\n", mDocument.c_str(), examples.size(),
                    seen.size(), failures);
        return failures;
    }

private:
    static const KnownFault* Known(const Example& example) {
        for (const KnownFault& fault : kKnownFaults)
            if (example.text.rfind(fault.example, 0) == 0) return &fault;
        return nullptr;
    }

    void RunStandIn(const KnownFault& fault) {
        try {
            mSql->SqlQuery(kor::String(fault.standIn));
        } catch (const kor::xException& failure) {
            std::fprintf(stderr, "the stand-in of a known fault fails: %s\n%s\n", failure.what(), fault.standIn);
        }
    }

    std::optional<std::string> Check(const Example& example) {
        try {
            const kor::smart_ptr<kor::QueryResult> answer = mSql->SqlQuery(kor::String(example.sql.c_str()));
            if (example.errorCode) return "should fail with " + Hex(*example.errorCode) + ", but it ran";
            if (!example.rows) return std::nullopt;
            if (!answer || !answer->get_Cursor()) return std::string("should answer rows, but made no cursor");
            const std::vector<std::string> got = CursorRows(*answer->get_Cursor());
            const std::vector<std::string>& claimed = *example.rows;
            bool same = got.size() == claimed.size();
            for (size_t i = 0; same && i < got.size(); ++i) same = Matches(claimed[i], got[i]);
            if (same) return std::nullopt;
            std::string what = "answers";
            for (const std::string& row : got) what += "\n  " + row;
            if (got.empty()) what += " no row";
            return what;
        } catch (const kor::xException& failure) {
            if (example.errorCode && failure.get_ErrorCode() == *example.errorCode) return std::nullopt;
            return "fails with " + Hex(failure.get_ErrorCode()) + ": " + failure.what();
        }
    }

    std::string mDocument;
    kor::smart_ptr<kor::ksql::I_SqlDatabase> mSql;
    kor::smart_ptr<kor::I_Database> mDatabase;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: docs_examples DOCUMENT.md FIXTURE.sql\n");
        return 100;
    }
    std::ifstream document(argv[1], std::ios::binary);
    std::ifstream fixture(argv[2], std::ios::binary);
    if (!document || !fixture) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
        return 100;
    }
    const std::vector<Example> examples = ReadDocument(document);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("docs_examples_" + std::filesystem::path(argv[1]).stem().string() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    // The folders that the examples of DIAGNOSE and BACKUP name.
    std::filesystem::create_directories(folder / "reports");
    std::filesystem::create_directories(folder / "backup");
    const std::filesystem::path home = std::filesystem::current_path();
    // The examples that write files (reports, copies, backups) write them beside the database.
    std::filesystem::current_path(folder);
    kor::KestrolanInit(4 << 20);
    int failures = 0;
    try {
        DocumentRun run(std::filesystem::path(argv[1]).filename().string(), folder);
        failures = run.RunFixture(fixture);
        failures += run.Run(examples);
    } catch (const kor::xException& failure) {
        std::fprintf(stderr, "%s: the database failed: %s\n", argv[1], failure.what());
        failures = 100;
    }
    kor::KestrolanShutDown();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(folder);
    return std::min(failures, 100);
}
