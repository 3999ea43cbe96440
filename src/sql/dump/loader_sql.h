#pragma once

#include "kor/sql.h"
#include "kshared/base/unknown.h"
#include "kshared/io/location.h"

namespace kor::ksql {

// Runs an SQL script file statement by statement on an SQL database: the file is decoded by its
// byte-order mark, or else by the encoding name given (UTF-8 when that is empty too), cut at its
// top-level semicolons and each statement run through `SqlExecute` without bound values. A
// statement that fails with an `xException` is logged in the warnings log, counted and skipped;
// any other failure, and every failure of the file or its decoding, leaves the load. Text after
// the last statement-ending semicolon, or after a character 0, is not run.
//
// From its making to its end the loader keeps `gOnChangeTypeZeroedObjectPtr` false, so that the
// script's changes of number columns into ObjectPtr columns keep their values; it then puts back
// the value it found.
class Loader_SQL final : public Unknown_Imp<I_Unknown> {
public:
    Loader_SQL(const smart_ptr<I_Location>& dump, const smart_ptr<I_SqlDatabase>& database, const String& encoding);

    // Loads the whole file; the number of statements that ran without an exception.
    u32 DoLoad();
    u32 get_FailedCount() const { return mFailed; }

protected:
    ~Loader_SQL() override;

private:
    void Run(const std::u16string& statement);

    smart_ptr<I_Location> mDump;
    smart_ptr<I_SqlDatabase> mDatabase;
    String mEncoding;
    u32 mExecuted = 0;
    u32 mFailed = 0;
    bool mSavedZeroedObjectPtr;
};

}  // namespace kor::ksql
