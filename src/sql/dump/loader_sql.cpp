#include "sql/dump/loader_sql.h"

#include <string>

#include "kor/engine.h"
#include "kshared/base/exception.h"
#include "sql/dump/dump_text_io.h"
#include "sql/dump/sql_script_splitter.h"

namespace kor::ksql {

namespace {

// The start of a statement for a message: its first line of code, cut at 80 characters.
std::u16string Excerpt(std::u16string_view statement) {
    constexpr size_t kLongest = 80;
    size_t start = 0;
    for (;;) {  // leading blank lines and comment lines are no part of what failed
        while (start < statement.size() && statement[start] <= u' ') ++start;
        if (statement.substr(start, 2) != u"--") break;
        const size_t end = statement.find_first_of(u"\r\n", start);
        start = end == std::u16string_view::npos ? statement.size() : end;
    }
    std::u16string_view line = statement.substr(start);
    line = line.substr(0, line.find_first_of(u"\r\n"));
    std::u16string excerpt(line.substr(0, kLongest));
    if (line.size() > kLongest || start + line.size() < statement.size()) excerpt += u"...";
    return excerpt;
}

std::u16string Decimal(u32 n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

Loader_SQL::Loader_SQL(const smart_ptr<I_Location>& dump, const smart_ptr<I_SqlDatabase>& database,
                       const String& encoding)
    : mDump(dump), mDatabase(database), mEncoding(encoding), mSavedZeroedObjectPtr(gOnChangeTypeZeroedObjectPtr) {
    gOnChangeTypeZeroedObjectPtr = false;
}

Loader_SQL::~Loader_SQL() { gOnChangeTypeZeroedObjectPtr = mSavedZeroedObjectPtr; }

u32 Loader_SQL::DoLoad() {
    mExecuted = 0;
    mFailed = 0;
    DumpTextInput input(mDump, mEncoding);
    SqlScriptSplitter splitter;
    char16_t c;
    bool ended = true;
    while (input.Next(c))
        if ((ended = splitter.Put(c))) Run(splitter.get_Statement());
    if (!ended && splitter.get_HasCode()) Run(splitter.get_Statement());
    input.Close();
    return mExecuted;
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
        mDatabase->SqlExecute(String(std::u16string_view(statement)), smart_ptr<BoundValues>());
        ++mExecuted;
    } catch (const xException& failure) {
        if (++mFailed == 1) {
            mFirstFailedCode = failure.get_ErrorCode();
            mFirstFailedNumber = mExecuted + mFailed;
            mFirstFailedStatement = String(std::u16string_view(Excerpt(statement)));
            mFirstFailedError = failure.get_ErrorString();
        }
        LogWarning("Load SQL Dump: Unepected SqlExecute() exception:", failure.get_ErrorString().c_str(), false);
    }
}

}  // namespace kor::ksql
