// The SQL shell as a user meets it: typed into at a terminal (a pseudo-terminal whose screen the
// test reads), fed through a pipe, and the reader that cuts its input into statements.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "statement_reader.h"

namespace {

// run_sql on a pseudo-terminal that does not echo what is typed: the screen holds only what
// the shell writes, with its line ends as "\n".
constexpr const char* kPrompt = "kor> ";
constexpr const char* kMore = "...> ";

class Terminal {
public:
    explicit Terminal(std::vector<std::string> arguments = {}) {
        termios settings{};
        cfmakeraw(&settings);
        settings.c_lflag = ICANON;  // whole lines, no echo
        settings.c_oflag = 0;
        settings.c_iflag = ICRNL;
        settings.c_cflag = CS8 | CREAD;
        settings.c_cc[VEOF] = 4;
        mChild = forkpty(&mMaster, nullptr, &settings, nullptr);
        if (mChild == 0) {
            std::vector<char*> argv{const_cast<char*>(RUN_SQL)};
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(RUN_SQL, argv.data());
            _exit(127);
        }
    }

    ~Terminal() {
        if (mMaster >= 0) close(mMaster);
        if (mChild > 0) waitpid(mChild, nullptr, 0);
    }

    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void Type(const std::string& text) { ASSERT_EQ(write(mMaster, text.data(), text.size()), ssize_t(text.size())); }

    // What the shell writes from now until the screen ends with `end`, or until ten seconds pass.
    std::string ReadUntil(const std::string& end) {
        std::string screen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (screen.size() < end.size() || screen.compare(screen.size() - end.size(), end.size(), end) != 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd ready{mMaster, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char bytes[4096];
            const ssize_t count = read(mMaster, bytes, sizeof bytes);
            if (count <= 0) break;
            for (ssize_t i = 0; i < count; ++i)
                if (bytes[i] != '\r') screen += bytes[i];
        }
        return screen;
    }

    // Types `text` and gives what the shell answers, up to and with `end`.
    std::string Answer(const std::string& text, const std::string& end = kPrompt) {
        Type(text);
        return ReadUntil(end);
    }

    // Ends the input as a user does with Ctrl-D; the shell's exit status.
    int EndInput() {
        Type("\x04");
        ReadUntil("\n");
        int status = 0;
        waitpid(mChild, &status, 0);
        mChild = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int mMaster = -1;
    pid_t mChild = -1;
};

TEST(ShellAtATerminal, PromptsAndAnswersEachStatementWhenItsLineEndsWithASemicolon) {
    Terminal terminal;
    EXPECT_EQ(terminal.ReadUntil(kPrompt), kPrompt);
    EXPECT_EQ(terminal.Answer("CREATE TABLE t (a INT, s VARCHAR(10));\n"), "(0 changed)\nkor> ");
    // Two statements on one line: each prints its own answer.
    EXPECT_EQ(terminal.Answer("INSERT INTO t VALUES (1, 'x;y'); INSERT INTO t VALUES (2, NULL);\n"),
              "(1 changed)\n(1 changed)\nkor> ");
    // A statement goes on over lines under the continuation prompt until its `;`.
    EXPECT_EQ(terminal.Answer("SELECT a, s\n", kMore), kMore);
    EXPECT_EQ(terminal.Answer("FROM t ORDER BY a;\n"), "a|s\n1|x;y\n2|\\N\n(2 rows)\nkor> ");
    // A blank line ends a statement too.
    EXPECT_EQ(terminal.Answer("SELECT COUNT(*) AS n FROM t\n", kMore), kMore);
    EXPECT_EQ(terminal.Answer("\n"), "n\n2\n(1 rows)\nkor> ");
    EXPECT_EQ(terminal.EndInput(), 0);
}

TEST(ShellAtATerminal, KeepsAProcedureWholeAndPrintsWhatPrintAndGetPropertyGive) {
    Terminal terminal;
    terminal.ReadUntil(kPrompt);
    EXPECT_EQ(terminal.Answer("CREATE PROCEDURE greet()\nBEGIN\n", "...> ...> "), "...> ...> ");
    EXPECT_EQ(terminal.Answer("    PRINT 'hello';\n", kMore), kMore);
    EXPECT_EQ(terminal.Answer("    CASE WHEN 1 = 1 THEN PRINT 'again'; END CASE\nEND;\n"), "...> (0 changed)\nkor> ");
    EXPECT_EQ(terminal.Answer("CALL greet();\n"), "hello\nagain\nkor> ");
    EXPECT_EQ(terminal.Answer("PRINT 'a' || 'b';\n"), "ab\nkor> ");
    const std::string property = terminal.Answer("GET PROPERTY LocaleName OF DATABASE;\n");
    EXPECT_NE(property.find("(1 rows)\n"), std::string::npos) << property;
    EXPECT_EQ(terminal.EndInput(), 0);
}

TEST(ShellAtATerminal, MarksThePlaceOfASyntaxErrorUnderItsLine) {
    Terminal terminal;
    terminal.ReadUntil(kPrompt);
    terminal.Answer("CREATE TABLE t (a INT);\n");
    const std::string screen = terminal.Answer("SELECT a\n  FROM t WHERE a = };\n");
    EXPECT_NE(screen.find("error 71000: "), std::string::npos) << screen;
    EXPECT_NE(screen.find("\n    FROM t WHERE a = };\n                     ^\n"), std::string::npos) << screen;
    // The mark stands under the bad token, not under the sound one before it.
    const std::string after = terminal.Answer("SELECT 'ab' {;\n");
    EXPECT_NE(after.find("unexpected token: {\n  SELECT 'ab' {;\n              ^\n"), std::string::npos) << after;
    // The shell goes on, and its status tells of the failure.
    EXPECT_EQ(terminal.Answer("SELECT a FROM t;\n"), "a\n(0 rows)\nkor> ");
    EXPECT_EQ(terminal.EndInput(), 1);
}

// A key given to a cipher function shows neither in the message nor in the line under it; the
// mark stays under its token.
TEST(ShellAtATerminal, ShowsNoKeyOfAFailedCipherCall) {
    Terminal terminal;
    terminal.ReadUntil(kPrompt);
    const std::string screen = terminal.Answer("SELECT ENCODE('t\xC3\xA4xt', 3 'topsecret');\n");
    EXPECT_EQ(screen.find("topsecret"), std::string::npos) << screen;
    EXPECT_NE(screen.find("found '*********'\n  SELECT ENCODE('****', 3 '*********');\n                          ^\n"),
              std::string::npos)
        << screen;
    // Texts of other statements show as they are.
    const std::string plain = terminal.Answer("SELECT 'topsecret' {;\n");
    EXPECT_NE(plain.find("  SELECT 'topsecret' {;\n"), std::string::npos) << plain;
}

TEST(ShellAtATerminal, SaysHowToListTablesAndColumns) {
    Terminal terminal;
    terminal.ReadUntil(kPrompt);
    const std::string help = terminal.Answer("help\n");
    EXPECT_NE(help.find("SHOW TABLES;"), std::string::npos) << help;
    EXPECT_NE(help.find("SHOW COLUMNS FROM t;"), std::string::npos) << help;
    terminal.Answer("CREATE TABLE t (a INT);\n");
    const std::string columns = terminal.Answer("SHOW COLUMNS FROM t;\n");
    EXPECT_NE(columns.find("(1 rows)"), std::string::npos) << columns;
    EXPECT_EQ(terminal.Answer("quit\n", "\n"), "\n");
}

// The output of run_sql with `input` on its standard input, and its exit status.
std::string Piped(const std::string& arguments, const std::string& input, int& status) {
    char name[] = "/tmp/run_sql_input_XXXXXX";
    const int file = mkstemp(name);
    EXPECT_EQ(write(file, input.data(), input.size()), ssize_t(input.size()));
    close(file);
    const std::string command = std::string(RUN_SQL) + " " + arguments + " < " + name + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char bytes[4096];
    for (size_t count; (count = fread(bytes, 1, sizeof bytes, pipe)) > 0;) output.append(bytes, count);
    status = WEXITSTATUS(pclose(pipe));
    unlink(name);
    return output;
}

TEST(ShellThroughAPipe, ShowsNoPromptAndRunsTextsSeparatedByBlankLinesAsBefore) {
    int status = -1;
    const std::string output = Piped("",
                                     "CREATE TABLE t (a INT)\n\nINSERT INTO t VALUES (1); INSERT INTO t VALUES (2)\n\n"
                                     "SELECT a FROM t\nORDER BY a\n",
                                     status);
    EXPECT_EQ(output, "(0 changed)\n(1 changed)\n(1 changed)\na\n1\n2\n(2 rows)\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Piped("--help", "", status).rfind("usage: run_sql [--db PATH] [FILE]\n", 0), 0u);
    EXPECT_EQ(status, 0);
}

TEST(ShellThroughAPipe, SaysWhatIsWrongWithACommandLineItCannotTake) {
    const struct {
        const char* arguments;
        const char* first;
    } cases[] = {
        {"--db", "run_sql: --db needs the PATH of a database file\n"},
        {"--verbose", "run_sql: there is no option --verbose; the options are --db PATH and --help\n"},
        {"a.sql b.sql", "run_sql: one script at a time: a.sql and b.sql were given\n"},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string output = Piped(c.arguments, "", status);
        EXPECT_EQ(output.substr(0, output.find('\n') + 1), c.first) << c.arguments;
        EXPECT_NE(output.find("usage: run_sql [--db PATH] [FILE]"), std::string::npos) << output;
        EXPECT_EQ(status, 2) << c.arguments;
    }
}

TEST(ShellThroughAPipe, WritesEachRowOnOneLineAndNullUnlikeAnyText) {
    int status = -1;
    const std::string output = Piped(
        "",
        "CREATE TABLE t (a INT, s VARCHAR(20));\n"
        "INSERT INTO t VALUES (1, 'two\\nlines'); INSERT INTO t VALUES (2, 'a|b'); INSERT INTO t VALUES (3, NULL);\n"
        "INSERT INTO t VALUES (4, 'c:\\\\x\\ty'); INSERT INTO t VALUES (5, chr(1) || chr(0) || 'z\\r');\n"
        "INSERT INTO t VALUES (6, 'NULL'); INSERT INTO t VALUES (7, '\\\\N');\n"
        "SELECT a, s AS \"s|t\" FROM t ORDER BY a;\n",
        status);
    EXPECT_EQ(output,
              "(0 changed)\n(1 changed)\n(1 changed)\n(1 changed)\n(1 changed)\n(1 changed)\n(1 changed)\n"
              "(1 changed)\n"
              "a|s\\|t\n1|two\\nlines\n2|a\\|b\n3|\\N\n4|c:\\\\x\\ty\n5|\\001\\000z\\r\n6|NULL\n7|\\\\N\n"
              "(7 rows)\n");
    EXPECT_EQ(status, 0);
}

TEST(ShellThroughAPipe, RefusesAFolderAsItsScriptOrItsDatabase) {
    char folder[] = "/tmp/run_sql_folder_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    int status = -1;
    EXPECT_NE(Piped(folder, "", status).find("it is a folder"), std::string::npos);
    EXPECT_EQ(status, 2);
    EXPECT_NE(Piped(std::string("--db ") + folder, "CREATE TABLE t (a INT);\n", status).find("is a folder"),
              std::string::npos);
    EXPECT_EQ(status, 2);
    // nothing is made beside the folder either
    EXPECT_NE(access((std::string(folder) + ".kdb").c_str(), F_OK), 0);
    rmdir(folder);
}

TEST(ShellThroughAPipe, RefusesAFileThatIsNoDatabaseAndMakesNoneBesideIt) {
    char name[] = "/tmp/run_sql_notes_XXXXXX";
    const int file = mkstemp(name);
    ASSERT_GE(file, 0);
    EXPECT_EQ(write(file, "notes\n", 6), 6);
    close(file);
    int status = -1;
    const std::string output = Piped(std::string("--db ") + name, "CREATE TABLE t (a INT);\n", status);
    EXPECT_NE(output.find("is no database"), std::string::npos) << output;
    EXPECT_EQ(output.find("changed"), std::string::npos) << output;
    EXPECT_EQ(status, 2);
    EXPECT_NE(access((std::string(name) + ".kdb").c_str(), F_OK), 0);
    unlink(name);
}

TEST(ShellThroughAPipe, RunsTheTourOfTheDialectWithoutAFailure) {
    int status = -1;
    const std::string output = Piped(TOUR_SQL, "", status);
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
    // the trigger of the tour noted each book it added
    EXPECT_NE(output.find("entry\nNotes on the Analytical Engine\nFrankenstein\nThe Last Man\n(3 rows)\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(status, 0);
}

// The reader's cuts: what each group of lines gives as statements.
TEST(StatementReader, EndsAStatementOnlyAtASemicolonThatEndsALineOutsideQuotesCommentsAndBlocks) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> statements;  // empty: the lines make no whole statement yet
    };
    const Case cases[] = {
        {{"SELECT 1;"}, {"SELECT 1;"}},
        {{"SELECT 1; SELECT 2;"}, {"SELECT 1;", " SELECT 2;"}},
        {{"SELECT 1; -- done"}, {"SELECT 1;"}},
        {{"SELECT ';'"}, {}},
        {{"SELECT 'it''s;"}, {}},
        {{"SELECT 'a\\';"}, {}},
        {{"SELECT \"a;\" FROM t /* ; */"}, {}},
        {{"SELECT 1 /* a", "; */ ;"}, {"SELECT 1 /* a\n; */ ;"}},
        {{"SELECT CASE WHEN a THEN 1 END;"}, {"SELECT CASE WHEN a THEN 1 END;"}},
        {{"CREATE PROCEDURE p() BEGIN", "  IF a THEN PRINT 'x'; END IF", "  CASE a WHEN 1 THEN PRINT 'y'; END CASE"},
         {}},
        {{"CREATE PROCEDURE p() BEGIN", "  WHILE a DO SET a = 0; END WHILE", "END;"},
         {"CREATE PROCEDURE p() BEGIN\n  WHILE a DO SET a = 0; END WHILE\nEND;"}},
        {{"CREATE TRIGGER g INSTEAD OF INSERT ON v FOR EACH STATEMENT BEGIN END;"},
         {"CREATE TRIGGER g INSTEAD OF INSERT ON v FOR EACH STATEMENT BEGIN END;"}},
        {{"SELECT 1", ""}, {"SELECT 1\n"}},
        // a blank line in a body ends nothing: the statements of the body never run on their own
        {{"CREATE PROCEDURE p() BEGIN", "", "  DELETE FROM t;", ""}, {}},
        {{"CREATE PROCEDURE p() BEGIN", "", "  DELETE FROM t;", "", "END;"},
         {"CREATE PROCEDURE p() BEGIN\n\n  DELETE FROM t;\n\nEND;"}},
        // a blank line after the last END ends the statement as a ; would
        {{"CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW", "BEGIN", "  INSERT INTO log VALUES (NEW.a);", "END", ""},
         {"CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW\nBEGIN\n  INSERT INTO log VALUES (NEW.a);\nEND\n"}},
        {{"CREATE PROCEDURE p() BEGIN", "  BEGIN", "    PRINT 'a';", "  END", "", "  PRINT 'b';"}, {}},
    };
    for (const Case& c : cases) {
        StatementReader reader;
        bool whole = false;
        for (const std::string& line : c.lines) whole = reader.Add(line);
        std::vector<std::string> statements;
        if (whole)
            for (std::string statement : reader.TakeStatements()) {
                if (!statement.empty() && statement.back() == '\n') statement.pop_back();
                statements.push_back(statement);
            }
        std::vector<std::string> expected = c.statements;
        for (std::string& statement : expected)
            if (!statement.empty() && statement.back() == '\n') statement.pop_back();
        EXPECT_EQ(statements, expected) << c.lines.front();
    }
}

}  // namespace
