/*
 * Loads a script in two passes over the same file, each decoding it anew and cutting it into
 * statements. The first pass only looks: statements that begin with CREATE or DROP are parsed and
 * the tables they make are compared with the database, so a refusal comes before anything has
 * changed. The second pass executes each statement and turns an `xException` into counters and a
 * record of the first failure. Those counters start afresh with each load and are what the later
 * error report is built from, so that report belongs after the load.
 */
#include "sql/dump/loader_sql.h"

#include <string>

#include "frame/error_codes.h"
#include "kor/database.h"
#include "kor/engine.h"
#include "kshared/base/exception.h"
#include "sql/database/sql_pools.h"
#include "sql/dump/dump_text_io.h"
#include "sql/dump/sql_script_splitter.h"
#include "sql/statements/tables/create_table.h"
#include "sql/statements/tables/drop_table.h"

namespace kor::ksql {

namespace {

// The statement from its first character of code on: blank lines and comment lines go.
std::u16string_view CodeOf(std::u16string_view statement) {
    size_t start = 0;
    for (;;) {
        while (start < statement.size() && statement[start] <= u' ') ++start;
        // Several comment lines in a row are taken one per turn; a text of nothing but comments
        // ends with `start` at its size and gives an empty view.
        if (statement.substr(start, 2) != u"--") break;
        const size_t end = statement.find_first_of(u"\r\n", start);
        start = end == std::u16string_view::npos ? statement.size() : end;
    }
    return statement.substr(start);
}

// Whether `code` starts with the word `lower`, in any letter case.
bool StartsWithWord(std::u16string_view code, std::u16string_view lower) {
    // A word with nothing after it does not count, which also keeps the read of
    // `code[lower.size()]` below in range.
    if (code.size() <= lower.size()) return false;
    // Setting bit 0x20 folds ASCII capitals only, so `lower` must consist of small ASCII letters.
    for (size_t i = 0; i < lower.size(); ++i)
        if ((code[i] | 0x20) != lower[i]) return false;
    // The word must end here: "CREATE TABLE" passes, "created" does not.
    const char16_t next = code[lower.size()];
    return next <= u' ' || next == u'(';
}

// The start of a statement for a message: its first line of code, cut at 80 characters.
std::u16string Excerpt(std::u16string_view statement) {
    constexpr size_t kLongest = 80;
    // Leading blank lines and comment lines are no part of what failed.
    const std::u16string_view code = CodeOf(statement);
    const std::u16string_view line = code.substr(0, code.find_first_of(u"\r\n"));
    std::u16string excerpt(line.substr(0, kLongest));
    // The dots also mark a short first line with more text below it, not just a cut one.
    if (line.size() > kLongest || line.size() < code.size()) excerpt += u"...";
    return excerpt;
}

std::u16string Decimal(u32 n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// The old value of the flag is taken in the initializer list, before the body overwrites it.
Loader_SQL::Loader_SQL(const smart_ptr<I_Location>& dump, const smart_ptr<I_SqlDatabase>& database,
                       const String& encoding)
    : mDump(dump), mDatabase(database), mEncoding(encoding), mSavedZeroedObjectPtr(gOnChangeTypeZeroedObjectPtr) {
    gOnChangeTypeZeroedObjectPtr = false;
}

Loader_SQL::~Loader_SQL() { gOnChangeTypeZeroedObjectPtr = mSavedZeroedObjectPtr; }

template <class Take>
void Loader_SQL::ForEachStatement(Take&& take) {
    DumpTextInput input(mDump, mEncoding);
    SqlScriptSplitter splitter;
    char16_t c;
    bool ended = true;
    while (input.Next(c))
        if ((ended = splitter.Put(c))) take(splitter.get_Statement());
    // In "A; B" this hands over B; after "A;" and a line end, text has followed the semicolon but
    // holds no code, so nothing is taken.
    if (!ended && splitter.get_HasCode()) take(splitter.get_Statement());
    input.Close();
}

u32 Loader_SQL::DoLoad() {
    mExecuted = 0;
    mFailed = 0;
    mMakesTables = false;
    std::vector<String> dropped;
    // `dropped` grows across the whole pass, so a DROP counts only for the CREATE statements after
    // it.
    ForEachStatement([&](const std::u16string& statement) { CheckCreated(statement, dropped); });
    ForEachStatement([&](const std::u16string& statement) { Run(statement); });
    return mExecuted;
}

void Loader_SQL::CheckCreated(const std::u16string& statement, std::vector<String>& dropped) {
    // Only a text that starts with one of the two words is parsed: rows are read once, as they run.
    const std::u16string_view code = CodeOf(statement);
    if (!StartsWithWord(code, u"create") && !StartsWithWord(code, u"drop")) return;
    const smart_ptr<I_DatabaseEx> database = query_interface<I_DatabaseEx>(mDatabase.get());
    if (!database) return;
    smart_ptr<StatementList> nodes;
    try {
        nodes = get_SqlParserPool().get_Set().MakeStatements(String(code));
    } catch (const xException&) {
        return;  // its run reports it
    }
    for (const smart_ptr<I_SqlNode>& node : *nodes) {
        // Stays empty for a DROP and for a CREATE with IF NOT EXISTS, so neither is refused nor
        // counts as making a table.
        String created;
        if (const auto* table = dynamic_cast<const Node_TabledDef*>(node.get()); table && !table->get_IfNotExists())
            created = table->get_Name();
        else if (const auto* copy = dynamic_cast<const Node_TabledDef_FromSelect*>(node.get());
                 copy && !copy->get_IfNotExists())
            created = copy->get_Name();
        else if (const auto* drop = dynamic_cast<const Node_DropTable*>(node.get()))
            dropped.push_back(drop->get_Name());
        if (!created.isEmpty()) mMakesTables = true;
        if (created.isEmpty() || !database->FindTable(created)) continue;
        bool freed = false;
        // Names match in any letter case: with a table T present, DROP TABLE T and then CREATE
        // TABLE t goes through, while the opposite order throws.
        for (const String& name : dropped) freed = freed || name.caseCompare(created) == 0;
        if (!freed) throw xTableError(kor::err::kTableNameNotUnique, created);
    }
}

void Loader_SQL::ThrowFailures() const {
    if (mFailed == 0) return;
    std::u16string message = Decimal(mFailed);
    message += mFailed == 1 ? u" statement of the dump failed and was skipped"
                            : u" statements of the dump failed and were skipped";
    message += u"; the first, statement ";
    message += Decimal(mFirstFailedNumber);
    message += u" (\"";
    message += mFirstFailedStatement.view();
    message += u"\"): ";
    message += mFirstFailedError.view();
    throw xWordedError(mFirstFailedCode, std::move(message));
}

void Loader_SQL::Run(const std::u16string& statement) {
    try {
        // The count goes up only once the call has returned, so a statement that throws is not
        // among the executed.
        mDatabase->SqlExecute(String(std::u16string_view(statement)), smart_ptr<BoundValues>());
        ++mExecuted;
    } catch (const xException& failure) {
        if (++mFailed == 1) {
            mFirstFailedCode = failure.get_ErrorCode();
            // `mFailed` already includes this failure: after 4 good statements the number is 4 + 1
            // = 5.
            mFirstFailedNumber = mExecuted + mFailed;
            mFirstFailedStatement = String(std::u16string_view(Excerpt(statement)));
            mFirstFailedError = failure.get_ErrorString();
        }
        LogWarning("Load SQL Dump: Unepected SqlExecute() exception:", failure.get_ErrorString().c_str(), false);
    }
}

}  // namespace kor::ksql
