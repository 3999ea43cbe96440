#pragma once

#include <string>
#include <vector>

#include "kor/sql.h"
#include "kshared/base/unknown.h"
#include "kshared/io/location.h"

namespace kor::ksql {

// Runs an SQL script file statement by statement on an SQL database: the file is decoded by its
// byte-order mark, or else by the encoding name given (UTF-8 when that is empty too), cut at its
// top-level semicolons and each statement run through `SqlExecute` without bound values; a last
// statement without its semicolon runs too. A statement that fails with an `xException` is logged
// in the warnings log, counted and skipped, and the first of them is kept for `ThrowFailures`;
// any other failure, and every failure of the file or its decoding, leaves the load. Text after
// a character 0 is not run. Before any statement runs, the tables the script creates are held
// against the database: a script that would make a table the database has already, whose rows
// would go into that table, is refused with 0x70506 and runs nothing.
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
    // Whether the script makes a table: it rebuilds a database, or a table, rather than only
    // adding records to those there are.
    bool get_MakesTables() const { return mMakesTables; }
    // After a load in which statements failed: throws the error of the first, under its own code,
    // with a message that says how many failed and which was the first.
    void ThrowFailures() const;

protected:
    ~Loader_SQL() override;

private:
    // Calls `take` with each statement of the file, in order.
    template <class Take>
    void ForEachStatement(Take&& take);
    // Throws 0x70506 for a CREATE TABLE of a table that the database has and the script has not
    // dropped before; a statement that does not parse is left to its run.
    void CheckCreated(const std::u16string& statement, std::vector<String>& dropped);
    void Run(const std::u16string& statement);

    smart_ptr<I_Location> mDump;
    smart_ptr<I_SqlDatabase> mDatabase;
    String mEncoding;
    u32 mExecuted = 0;
    u32 mFailed = 0;
    u32 mFirstFailedCode = 0;
    u32 mFirstFailedNumber = 0;  // counted from 1 over the statements run
    String mFirstFailedStatement;
    String mFirstFailedError;
    bool mSavedZeroedObjectPtr;
    bool mMakesTables = false;
};

}  // namespace kor::ksql
