#include "sql/dump/loader_sql.h"

#include "kor/engine.h"
#include "kshared/base/exception.h"
#include "sql/dump/dump_text_io.h"
#include "sql/dump/sql_script_splitter.h"

namespace kor::ksql {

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
    while (input.Next(c))
        if (splitter.Put(c)) Run(splitter.get_Statement());
    input.Close();
    return mExecuted;
}

void Loader_SQL::Run(const std::u16string& statement) {
    try {
        mDatabase->SqlExecute(String(std::u16string_view(statement)), smart_ptr<BoundValues>());
        ++mExecuted;
    } catch (const xException& failure) {
        ++mFailed;
        LogWarning("Load SQL Dump: Unepected SqlExecute() exception:", failure.get_ErrorString().c_str(), false);
    }
}

}  // namespace kor::ksql
